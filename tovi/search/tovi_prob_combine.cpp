// Combination of branch results: a finished branch of the quantifier prefix
// is popped from the probability stack and folded into its level (maximum for
// an existential variable, minimum for a universal one, probability-weighted
// sum for a randomized one, each end rounded outward), with the accuracy
// bookkeeping, the value activities and the early closing of levels.
#include <cassert>
#include <cstdlib>
#include <iostream>

#include "aux_rounding.h"
#include "tovi_solver.h"

void tovi_solver::set_max_resolution_last_prob_stack_element() {
  assert(!_prob_stack.empty());
  prob_info& top = _prob_stack.back();
  top._current_inaccuracy = 0.0L;
  top._saved_resolution = budget_of_top_branch();
}

// Marks the current node of the solution tree solved; a node marked before
// keeps its mark.
void tovi_solver::mark_solution_node(const prob_interval& prob, long_real inaccuracy) {
  tovi_prob_tree::tovi_probsat_node* node = _solution_tree.get_current_node();
  if (node->is_sat()) return;
  node->set_sat(prob, inaccuracy);
}

// A level closed against a threshold while values of its variable are still
// untried: its fold covers only the tried values, so the end that the
// untried ones could still move is widened to where they could take it.
// The other end already decided the closing and stays.  maximum_exp_val
// bounds the expectation variable in every subtree of the level.
void tovi_solver::widen_over_untried_values(prob_info& level_info, quant_var* p_var,
                                            const std::vector<quant_value>& untried, aux::real maximum_exp_val) {
  if (untried.empty()) return;
  level_info._closed_early = true;
  level_info._shaped = true;
  long_real sum_up = 0.0L;
  if (p_var->is_random_var())
    for (const quant_value& w : untried) sum_up = aux::add_up(sum_up, w._prob_iv._prob_up);
  if (!_expected_value) {
    prob_interval& pr = level_info._prob;
    if (p_var->is_exist_var()) {
      pr._prob_up = 1.0L;
    } else if (p_var->is_forall_var()) {
      pr._prob_low = 0.0L;
    } else {
      const long_real up = aux::add_up(pr._prob_up, sum_up);
      pr._prob_up = up < 1.0L ? up : 1.0L;
    }
    return;
  }
  exp_val_interval& ev = level_info._exp_val;
  if (p_var->is_exist_var()) {
    if (maximum_exp_val > ev._exp_val_up) ev._exp_val_up = maximum_exp_val;
  } else {
    assert(p_var->is_random_var());
    const aux::real minimum_exp_val = _p_expect_variable->get_init_interval_exp()._exp_val_low;
    aux::round_up();
    const aux::real weight = static_cast<aux::real>(aux::opaque(sum_up));
    ev._exp_val_up =
        aux::add_up(ev._exp_val_up, aux::mul_up(aux::sub_up(maximum_exp_val, minimum_exp_val), weight));
  }
}

bool tovi_solver::result_shaped(const prob_info& pi) {
  if (pi._shaped) return true;
  // An existential level: a shaped branch matters only while its upper end
  // lies above the level's lower end; below it, the maximum cannot come
  // from that branch.  A universal level likewise with the minimum.
  if (pi._shaped_up_reach > pi._prob._prob_low) return true;
  if (pi._shaped_low_reach < pi._prob._prob_up) return true;
  return false;
}

void tovi_solver::fold_shapedness(prob_info& level, const prob_interval& branch, bool shaped,
                                  const variable* level_var) {
  if (!shaped) return;
  if (level_var->is_exist_var()) {
    if (branch._prob_up > level._shaped_up_reach) level._shaped_up_reach = branch._prob_up;
  } else if (level_var->is_forall_var()) {
    if (branch._prob_low < level._shaped_low_reach) level._shaped_low_reach = branch._prob_low;
  } else {
    level._shaped = true;
  }
}

bool tovi_solver::clauses_satisfied_by_quant_prefix(aux::card idx) {
  for (std::vector<clause*>& list : _base_clauses)
    for (clause* p_cl : list)
      if (!p_cl->satisfied_by_quant_prefix(idx, _min_split_width)) return false;
  return true;
}

void tovi_solver::complete_learnt_situation() {
  const size_t i = _prob_stack.size() - 1;
  if (i >= learnt_probabilities.size() || learnt_probabilities[i].empty()) return;
  learnt_prob& lp = learnt_probabilities[i].back();
  if (lp._complete) return;
  // Entries are stored only when a subtree is entered first and nothing is
  // pending on its level, and subtrees close only here, so the pending entry
  // is the closing subtree's own; another subtree's result would be cached
  // under a situation it does not belong to.
  assert(lp._subtree_id == _prob_stack.back()._subtree_id && "pending situation belongs to the closing subtree");
  lp._complete = true;
  ++_stats._num_completed_situations;
  lp._prob = _prob_stack.back()._prob;
  // A result shaped by thresholds is reused only where it lies strictly
  // outside the thresholds (situation_available).
  lp._inaccuracy = _prob_stack.back()._current_inaccuracy;
  lp._shaped = result_shaped(_prob_stack.back());
}

void tovi_solver::update_activities(quant_var* p_var, quant_value qval, long_real low, long_real up,
                                    bool neglect_other_branches, aux::card level) {
  if (!_expected_value) assert(low >= 0.0L && up <= 1.0L);
  assert(low <= up);
  const long_real mid = (low + up) * 0.5L;
  long_real amount;
  if (p_var->is_exist_var() || p_var->is_random_var()) {
    amount = mid;
  } else {
    assert(p_var->is_forall_var() && "p_var->is_random_var()");
    amount = 1.0L - mid;
  }
  p_var->update_activity(static_cast<aux::card>(qval._address_activity), amount);
  if (neglect_other_branches)
    for (const quant_value& w : p_var->get_domain(level))
      p_var->update_activity(static_cast<aux::card>(w._address_activity), amount);
}

bool tovi_solver::perform_backtrack_pruned_forall() {
  // Propagation or a learnt bound can prune a universal value before the
  // search decides that variable, which in expectation mode is refused.
  if (_expected_value) refuse_universal_in_expectation();
  assert(_pruned_forall_var);
  _pruned_forall_var = false;
  assert(_conflicting_clause == nullptr && _conflicting_atom == nullptr);
  const aux::card num_q = static_cast<aux::card>(_quant_vars.size());
  assert(_dl <= num_q);
  assert(_prob_stack.size() == _dl + 1);
  clear_iq();
  prob_info& top = _prob_stack.back();
  if (!top._probs_valid) {
    top._probs_valid = true;
    top._prob = prob_interval(0.0L, 0.0L);
    set_max_resolution_last_prob_stack_element();
  } else {
    assert(num_q > 0 && _prob_stack.size() <= num_q && _dl < num_q);
    if (_quant_vars[_dl]->is_forall_var()) {
      top._prob = prob_interval(0.0L, 0.0L);
      set_max_resolution_last_prob_stack_element();
    }
  }
  return fold_branch_and_backjump(/*allow_sdb=*/false);
}

bool tovi_solver::fold_branch_and_backjump(bool allow_sdb) {
  const int level = quant_backtrack(allow_sdb);
  if (level == search_complete) return false;
  backjump(static_cast<aux::card>(level));
  return true;
}

long_real tovi_solver::budget_left_by_skipped_values(const prob_info& pinfo, const prob_info& pinfo_update,
                                                     size_t count, long_real sum_up) {
  const long_real shares = aux::mul_down(static_cast<long_real>(count), pinfo_update._prob_res_for_each_branch_next_dl);
  if (pinfo._current_inaccuracy == 0.0L) return shares;
  const long_real s = sum_up < 1.0L ? sum_up : 1.0L;
  const long_real spent =
      aux::mul_up(aux::mul_up(pinfo_update._weight_current_subtree_actual, s), pinfo._current_inaccuracy);
  return aux::sub_down(shares, spent);
}

bool tovi_solver::may_skip_remaining_values(const prob_info& pinfo, const prob_info& pinfo_update, quant_var* p_var,
                                            aux::card level, bool allow_sdb) {
  long_real res = pinfo_update._prob_res_for_each_branch_next_dl;
  const std::vector<quant_value>& domain = p_var->get_domain(level);
  const size_t n_level = domain.size();
  // The budget the finished branch did not use is shared by the values
  // still to come.
  if (p_var->is_random_var() && n_level > 1)
    res = aux::add_down(res, aux::div_down(pinfo._saved_resolution, static_cast<long_real>(n_level - 1)));
  const bool sdb_allowed = res >= aux::mul_down(pinfo._current_inaccuracy, pinfo._weight_current_subtree_max);
  assert(sdb_allowed || _probability_resolution > 0.0L);
  if (!(_solution_directed_backjumping && allow_sdb && n_level > 1 && sdb_allowed)) return false;
  assert(!_expected_value);
  // Without inaccuracy the skipped values cost nothing beyond their shares.
  if (p_var->is_random_var() && pinfo._current_inaccuracy != 0.0L) {
    // The test above bounds the cost of the skipped values by their count
    // times the largest weight; the fold charges their actual mass, with its
    // own roundings, against the shares and the budget the branch left.
    // Skipping is sound only where that leaves nothing owed: a level that
    // overspends hands back budget its own values already used.
    const aux::integer tried = p_var->get_domain(level + 1)[0]._val;
    long_real sum_up = 0.0L;
    for (const quant_value& w : domain)
      if (w._val != tried) sum_up = aux::add_up(sum_up, w._prob_iv._prob_up);
    const long_real left = aux::add_down(
        pinfo._saved_resolution, budget_left_by_skipped_values(pinfo, pinfo_update, n_level - 1, sum_up));
    if (left < 0.0L) return false;
  }
  return clauses_satisfied_by_quant_prefix(level);
}

quant_value tovi_solver::take_tried_value(quant_var* p_var, aux::card dl_idx) {
  const aux::card level = dl_idx - 1;
  const std::vector<quant_value>& fixed = p_var->get_domain(dl_idx);
  assert(fixed.size() == 1 && "domain.size() == 1");
  const quant_value qval = fixed[0];
  bool ok = p_var->remove_value_from_domains(qval._val, level);
  assert(ok);
  (void)ok;
  return qval;
}

void tovi_solver::fold_extremum_probability(const prob_info& pinfo, prob_info& pinfo_update, bool maximum) {
  long_real low, up;
  if (!pinfo_update._probs_valid) {
    low = pinfo._prob._prob_low;
    up = pinfo._prob._prob_up;
    pinfo_update._probs_valid = true;
    assert(pinfo_update._saved_resolution == 0.0L);
    pinfo_update._saved_resolution = pinfo._saved_resolution;
    pinfo_update._current_inaccuracy = pinfo._current_inaccuracy;
  } else {
    const long_real ol = pinfo_update._prob._prob_low, ou = pinfo_update._prob._prob_up;
    const long_real bl = pinfo._prob._prob_low, bu = pinfo._prob._prob_up;
    bool moved_low, moved_up;
    if (maximum) {
      moved_low = bl > ol;
      moved_up = bu > ou;
    } else {
      moved_low = bl < ol;
      moved_up = bu < ou;
    }
    low = moved_low ? bl : ol;
    up = moved_up ? bu : ou;
    // The accuracy bookkeeping follows the ends the branch moved.
    if (moved_low && moved_up) {
      pinfo_update._saved_resolution = pinfo._saved_resolution;
      pinfo_update._current_inaccuracy = pinfo._current_inaccuracy;
    } else if (moved_low || moved_up) {
      if (pinfo._saved_resolution < pinfo_update._saved_resolution)
        pinfo_update._saved_resolution = pinfo._saved_resolution;
      if (pinfo._current_inaccuracy > pinfo_update._current_inaccuracy)
        pinfo_update._current_inaccuracy = pinfo._current_inaccuracy;
    }
  }
  assert(low <= up);
  pinfo_update._prob = prob_interval(low, up);
}

void tovi_solver::fold_weighted_probability(const prob_info& pinfo, prob_info& pinfo_update, quant_var* p_var,
                                            const quant_value& qval, bool neglect_other_branches, aux::card level) {
  const long_real p_low = qval._prob_iv._prob_low, p_up = qval._prob_iv._prob_up;
  long_real low, up;
  const long_real computed_prob_low = aux::mul_down(p_low, pinfo._prob._prob_low);
  const long_real computed_prob_up = aux::mul_up(p_up, pinfo._prob._prob_up);
  assert(computed_prob_low <= computed_prob_up);
  if (!pinfo_update._probs_valid) {
    assert(pinfo_update._current_inaccuracy == 0.0L);
    pinfo_update._probs_valid = true;
    low = computed_prob_low;
    up = computed_prob_up;
  } else {
    low = aux::add_down(pinfo_update._prob._prob_low, computed_prob_low);
    up = aux::add_up(pinfo_update._prob._prob_up, computed_prob_up);
  }
  assert(pinfo_update._saved_resolution == 0.0L);
  pinfo_update._saved_resolution = aux::add_down(pinfo_update._saved_resolution, pinfo._saved_resolution);
  pinfo_update._current_inaccuracy =
      aux::add_up(pinfo_update._current_inaccuracy, aux::mul_up(p_up, pinfo._current_inaccuracy));
  if (neglect_other_branches) {
    // The values still untried are folded in as if each had given the
    // finished branch's result.
    const std::vector<quant_value>& rest = p_var->get_domain(level);
    long_real sum_low = 0.0L, sum_up = 0.0L;
    for (const quant_value& w : rest) {
      assert(w._val != qval._val && "domain[i]._val != qval._val");
      sum_low = aux::add_down(sum_low, w._prob_iv._prob_low);
    }
    for (const quant_value& w : rest) sum_up = aux::add_up(sum_up, w._prob_iv._prob_up);
    low = aux::add_down(low, aux::mul_down(sum_low, pinfo._prob._prob_low));
    if (pinfo._current_inaccuracy != 0.0L) {
      const long_real s = sum_up < 1.0L ? sum_up : 1.0L;
      pinfo_update._current_inaccuracy =
          aux::add_up(pinfo_update._current_inaccuracy, aux::mul_up(s, pinfo._current_inaccuracy));
    }
    if (pinfo_update._current_inaccuracy > 1.0L) pinfo_update._current_inaccuracy = 1.0L;
    // What the skipped values cost beyond their shares is paid from what the
    // branch left (may_skip_remaining_values made sure it suffices); clipping
    // the difference at 0 would hand that budget back a second time.
    pinfo_update._saved_resolution = aux::add_down(
        pinfo_update._saved_resolution, budget_left_by_skipped_values(pinfo, pinfo_update, rest.size(), sum_up));
    assert(pinfo_update._saved_resolution >= 0.0L);
    up = aux::add_up(up, aux::mul_up(sum_up, pinfo._prob._prob_up));
  }
  assert(low <= up);
  pinfo_update._prob = prob_interval(low, up);
}

void tovi_solver::fold_expectation(const prob_info& pinfo, prob_info& pinfo_update, quant_var* p_var,
                                   const quant_value& qval) {
  assert(!pinfo._probs_valid && pinfo._exp_val_valid);
  assert(pinfo._exp_val._exp_val_low <= pinfo._exp_val._exp_val_up);
  assert(_p_expect_variable != nullptr);
  const aux::real minimum_exp_val = _p_expect_variable->get_init_interval_exp()._exp_val_low;
  if (p_var->is_forall_var()) refuse_universal_in_expectation();
  if (p_var->is_exist_var()) {
    if (!pinfo_update._exp_val_valid) {
      pinfo_update._exp_val = pinfo._exp_val;
      pinfo_update._exp_val_valid = true;
    } else {
      const exp_val_interval& a = pinfo_update._exp_val;
      const exp_val_interval& b = pinfo._exp_val;
      pinfo_update._exp_val = exp_val_interval(a._exp_val_low > b._exp_val_low ? a._exp_val_low : b._exp_val_low,
                                               a._exp_val_up > b._exp_val_up ? a._exp_val_up : b._exp_val_up);
    }
    return;
  }
  assert(p_var->is_random_var());
  // The level's expectation is the least value plus the probability-weighted
  // excess of each branch over it.
  const long_real p_low = qval._prob_iv._prob_low, p_up = qval._prob_iv._prob_up;
  const aux::real d = aux::sub_down(pinfo._exp_val._exp_val_low, minimum_exp_val);
  const aux::real e = aux::sub_up(pinfo._exp_val._exp_val_up, minimum_exp_val);
  aux::round_down();
  const aux::real pd = static_cast<aux::real>(aux::opaque(d >= 0.0 ? p_low : p_up));
  aux::round_up();
  const aux::real pe = static_cast<aux::real>(aux::opaque(e >= 0.0 ? p_up : p_low));
  const aux::real computed_exp_low_inc = aux::mul_down(d, pd);
  const aux::real computed_exp_up_inc = aux::mul_up(e, pe);
  assert(computed_exp_low_inc <= computed_exp_up_inc);
  if (!pinfo_update._exp_val_valid) {
    pinfo_update._exp_val = exp_val_interval(minimum_exp_val, minimum_exp_val);
    pinfo_update._exp_val_valid = true;
  }
  const aux::real exp_low_temp = aux::add_down(pinfo_update._exp_val._exp_val_low, computed_exp_low_inc);
  const aux::real exp_up_temp = aux::add_up(pinfo_update._exp_val._exp_val_up, computed_exp_up_inc);
  assert(exp_low_temp <= exp_up_temp);
  pinfo_update._exp_val = exp_val_interval(exp_low_temp, exp_up_temp);
}

void tovi_solver::fold_branch(const prob_info& pinfo, prob_info& pinfo_update, quant_var* p_var,
                              const quant_value& qval, bool neglect_other_branches, aux::card level) {
  if (!_expected_value) {
    assert(!pinfo._exp_val_valid);
    if (p_var->is_exist_var() || p_var->is_forall_var()) {
      fold_extremum_probability(pinfo, pinfo_update, /*maximum=*/p_var->is_exist_var());
    } else {
      assert(p_var->is_random_var());
      fold_weighted_probability(pinfo, pinfo_update, p_var, qval, neglect_other_branches, level);
    }
    // Clip: outward rounding may push an end above 1.
    long_real low = pinfo_update._prob._prob_low, up = pinfo_update._prob._prob_up;
    if (low > 1.0L) {
      low = 1.0L;
      pinfo_update._current_inaccuracy = 0.0L;
    }
    if (up > 1.0L) up = 1.0L;
    assert(low >= 0.0L && up <= 1.0L);
    pinfo_update._prob = prob_interval(low, up);
  } else {
    fold_expectation(pinfo, pinfo_update, p_var, qval);
  }

  if (_decide_quant_val_most_impact || _decide_quant_val_less_impact) {
    if (_expected_value) {
      assert(pinfo._exp_val_valid && !neglect_other_branches);
      update_activities(p_var, qval, pinfo._exp_val._exp_val_low, pinfo._exp_val._exp_val_up,
                        /*neglect_other_branches=*/false, level);
    } else {
      update_activities(p_var, qval, pinfo._prob._prob_low, pinfo._prob._prob_up, neglect_other_branches, level);
    }
  }
}

void tovi_solver::mark_level_solved(const prob_info& level_info) {
  const prob_interval& pr = level_info._prob;
  if (_solution_learning && pr._prob_up >= 1.0L && level_info._current_inaccuracy <= 0.0L &&
      !level_info._closed_early) {
    assert(level_info._probs_valid && pr._prob_up == 1.0L);
    mark_solution_node(pr, level_info._current_inaccuracy);
  }
}

bool tovi_solver::level_stays_open(prob_info& pinfo_update, quant_var* p_var, aux::card level,
                                   bool neglect_other_branches) {
  const prob_interval& pr = pinfo_update._prob;
  if (neglect_other_branches) {
    mark_level_solved(pinfo_update);
    return false;
  }
  const std::vector<quant_value>& rest = p_var->get_domain(level);
  if (!_expected_value && !p_var->is_forall_var()) {
    if (pr._prob_low > pinfo_update._thresholds._prob_up) {
      widen_over_untried_values(pinfo_update, p_var, rest, pinfo_update._domain_exp_val._exp_val_up);
      return false;
    }
    if (pr._prob_low >= 1.0L) {
      assert(pr._prob_low == 1.0L);
      set_max_resolution_last_prob_stack_element();
      mark_level_solved(pinfo_update);
      return false;
    }
  }
  if (_expected_value) {
    const exp_val_interval& ev = pinfo_update._exp_val;
    if (ev._exp_val_low > pinfo_update._thresholds_exp._exp_val_up) {
      widen_over_untried_values(pinfo_update, p_var, rest, pinfo_update._domain_exp_val._exp_val_up);
      return false;
    }
    assert(pinfo_update._domain_exp_val._exp_val_low <= pinfo_update._domain_exp_val._exp_val_up);
    if (ev._exp_val_low >= pinfo_update._domain_exp_val._exp_val_up) return false;
  }
  if (rest.empty()) {
    if (!_expected_value) mark_level_solved(pinfo_update);
    return false;
  }
  if (!_expected_value) {
    if (p_var->is_forall_var()) {
      if (pr._prob_up < pinfo_update._thresholds._prob_low) {
        widen_over_untried_values(pinfo_update, p_var, rest, pinfo_update._domain_exp_val._exp_val_up);
        return false;
      }
      if (pr._prob_up <= 0.0L) {
        assert(pr._prob_up == 0.0L);
        set_max_resolution_last_prob_stack_element();
        return false;
      }
    } else if (p_var->is_random_var()) {
      // Even the untried values all at probability 1 cannot reach the lower
      // threshold.
      long_real reach = pr._prob_up;
      for (const quant_value& w : rest) reach = aux::add_up(reach, w._prob_iv._prob_up);
      if (reach < pinfo_update._thresholds._prob_low) {
        widen_over_untried_values(pinfo_update, p_var, rest, pinfo_update._domain_exp_val._exp_val_up);
        return false;
      }
    }
  } else if (p_var->is_random_var()) {
    const aux::real maximum_exp_val = pinfo_update._domain_exp_val._exp_val_up;
    const aux::real minimum_exp_val = _p_expect_variable->get_init_interval_exp()._exp_val_low;
    assert(maximum_exp_val >= minimum_exp_val);
    long_real sum_up = 0.0L;
    for (const quant_value& w : rest) sum_up = aux::add_up(sum_up, w._prob_iv._prob_up);
    const aux::real reach =
        aux::add_up(pinfo_update._exp_val._exp_val_up,
                    aux::mul_up(aux::sub_up(maximum_exp_val, minimum_exp_val), static_cast<aux::real>(sum_up)));
    if (pinfo_update._thresholds_exp._exp_val_low > reach) {
      widen_over_untried_values(pinfo_update, p_var, rest, pinfo_update._domain_exp_val._exp_val_up);
      return false;
    }
  }
  return true;
}

int tovi_solver::quant_backtrack(bool allow_sdb) {
  if (_expected_value) {
    // Whatever closed the branch (the end of its bisection, a solution or a
    // conflict on a prefix level), the next branch opens its own window.
    _max_exp_restart = true;
    _max_exp_mid = -1e9;
    _max_exp_ub = 1e9;
    _max_exp_lb = _p_expect_variable->get_init_interval_exp()._exp_val_low;
  }
  // Each round folds the top branch into its level; a level that closes is
  // folded into the level below in the next round.
  for (;;) {
    assert(!_prob_stack.empty());
    assert(_expected_value || _prob_stack.back()._probs_valid);
    assert(_prob_stack.size() <= _dl + 1);
    if (_probability_learning) {
      assert(!_expected_value);
      complete_learnt_situation();
    }
    if (_prob_stack.size() == 1) return search_complete;

    const aux::card dl_idx = static_cast<aux::card>(_prob_stack.size() - 1);
    const prob_info pinfo = _prob_stack.back();
    _prob_stack.pop_back();
    prob_info& pinfo_update = _prob_stack.back();
    if (pinfo._closed_early) pinfo_update._closed_early = true;
    quant_var* p_var = static_cast<quant_var*>(_quant_vars[dl_idx - 1]);
    if (!_expected_value) fold_shapedness(pinfo_update, pinfo._prob, result_shaped(pinfo), p_var);
    const aux::card level = dl_idx - 1;

    if (_solution_learning) {
      assert(!_expected_value);
      _solution_tree.backtrack();
      assert(_prob_stack.size() == _solution_tree.get_depth() + 1);
    }

    const bool neglect_other_branches = may_skip_remaining_values(pinfo, pinfo_update, p_var, level, allow_sdb);
    const quant_value qval = take_tried_value(p_var, dl_idx);
    assert(pinfo._current_inaccuracy >= 0.0L && pinfo._current_inaccuracy <= 1.0L);
    fold_branch(pinfo, pinfo_update, p_var, qval, neglect_other_branches, level);
    if (level_stays_open(pinfo_update, p_var, level, neglect_other_branches)) return static_cast<int>(level);
  }
}
