// Decisions on quantified variables: strictly in prefix order, one level per
// variable.  Each decision consults the caches, chooses a value, computes the
// accuracy budget and the thresholds of the subtree below that value, pushes
// the subtree's element on the probability stack and fixes the variable.
#include <cassert>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "aux_rounding.h"
#include "tovi_solver.h"

namespace {
// Once more than this many situations have been completed, consult_quant_caches stores no new
// ones.
const aux::card kMaxCompletedSituations = 1000000;
}  // namespace

// The stacks are sized to _dl + 1 after the increment, one entry per level from 0 to _dl; the
// statistics keep the deepest level reached.
void tovi_solver::increase_decision_level() {
  ++_dl;
  update_stacks(_dl + 1);
  ++_stats._num_decisions;
  if (_stats._max_dl < _dl) _stats._max_dl = _dl;
}

// True when the current level already holds a stored situation not yet marked complete; the size
// check comes first so the index stays in range. Used to keep a second situation from being stored
// on the same level.
bool tovi_solver::pending_situation_at_level() const {
  return _dl < learnt_probabilities.size() && !learnt_probabilities[_dl].empty() &&
         !learnt_probabilities[_dl].back()._complete;
}

// True when some quantified variable of c has a prefix index below idx; the assert checks that
// each variable's _quant_idx points back to itself in _quant_vars.
bool tovi_solver::constr_contains_qvar_less_idx(constraint* c, aux::card idx) {
  std::vector<variable*> vars;
  c->collect_vars(vars);
  for (variable* v : vars) {
    if (!v->is_quant_var()) continue;
    const aux::integer q = static_cast<quant_var*>(v)->_quant_idx;
    assert(q >= 0 && static_cast<size_t>(q) < _quant_vars.size() && _quant_vars[q] == v);
    if (static_cast<aux::card>(q) < idx) return true;
  }
  return false;
}

// Every clause not already true needs one atom that is true, or undecided with all its variables
// of width between 0 and _min_split_width; an empty clause fails at once. Example: widths 0.0 and
// 0.5 with _min_split_width 0.1 make that atom not narrow. A NaN width fails both comparisons and
// also counts as not narrow.
bool tovi_solver::clauses_true_or_narrow(const std::vector<clause*>& clauses) {
  std::vector<variable*> vars;
  for (clause* p_cl : clauses) {
    if (p_cl->is_true()) continue;
    if (p_cl->get_size() == 0) return false;
    bool ok = false;
    for (constraint* atom : p_cl->get_constraints()) {
      const truth_value t = atom->compute_truth_value();
      if (t.is_true()) {
        ok = true;
        break;
      }
      if (t.is_false()) continue;
      vars.clear();
      atom->collect_vars(vars);
      bool narrow = true;
      for (variable* v : vars) {
        const aux::real w = v->get_interval_width();
        if (!(w >= 0.0 && w <= _min_split_width)) narrow = false;
      }
      if (narrow) {
        ok = true;
        break;
      }
    }
    if (!ok) return false;
  }
  return true;
}

// Gives a quantified variable a domain record for `level`, a copy of the
// domain valid below it, so that values can be removed from that level on.
void tovi_solver::ensure_domain_level(quant_var* p_var, aux::card level) {
  std::vector<std::vector<quant_value>>& st = p_var->_stack_possible_vals;
  assert(!st.empty());
  // Grows the stack by copying its top until index `level` exists and never shrinks it. Example:
  // size 3 and level 5 push copies at indices 3, 4 and 5; records below stay as they are.
  while (st.size() <= level) {
    std::vector<quant_value> copy = st.back();
    st.push_back(std::move(copy));
  }
}

// Fixes the quantified variable to v on the current level.
bool tovi_solver::fix_quant_value(quant_var* p_var, aux::integer v) {
  // Setting the lower and then the upper bound to v leaves a single value, which the assert
  // checks; the result is always true.
  ensure_domain_level(p_var, _dl);
  bound_info* lb = new bi_int(p_var, TOVI_GEQ, v);
  try_to_set_bound(lb, /*no_progress_check=*/true, /*top_level=*/false);
  bound_info* ub = new bi_int(p_var, TOVI_LEQ, v);
  try_to_set_bound(ub, /*no_progress_check=*/true, /*top_level=*/false);
  assert(p_var->get_domain(_dl).size() == 1);
  return true;
}

// A value of probability 0 adds nothing to its level: its branch is closed
// at once with [0, 0] (in expectation mode with the least value), without a
// search and without spending any of the budget.
bool tovi_solver::close_zero_probability_branch(quant_var* p_var, const quant_value& v, long_real each) {
  (void)each;
  // The child inherits the parent's largest subtree weight, but its actual weight is 0, and it
  // starts with the thresholds [0, 1] and invalid probabilities.
  const prob_info& top = _prob_stack.back();
  prob_info child(prob_interval(0.0L, 0.0L), prob_interval(0.0L, 1.0L), /*probs_valid=*/false);
  child._weight_current_subtree_max = top._weight_current_subtree_max;
  child._weight_current_subtree_actual = 0.0L;
  if (_expected_value) {
    const aux::real m = _p_expect_variable->get_init_interval_exp()._exp_val_low;
    child._exp_val = exp_val_interval(m, m);
    child._domain_exp_val = top._domain_exp_val;
    child._exp_val_valid = true;
  }
  // Same order as open_subtree: the stack push, then the level, so that _dl stays equal to the
  // stack size minus one. The branch in the solution tree is taken here in both modes.
  push_subtree(child);
  increase_decision_level();
  if (_solution_learning) _solution_tree.branch(v._val);
  fix_quant_value(p_var, v._val);
  clear_iq();
  // Only after the value is fixed is the child's result set to a valid [0, 0], so that folding
  // treats the branch as finished.
  if (!_expected_value) {
    prob_info& t = _prob_stack.back();
    t._prob = prob_interval(0.0L, 0.0L);
    t._probs_valid = true;
    set_max_resolution_last_prob_stack_element();
  }
  return fold_branch_and_backjump(/*allow_sdb=*/false);
}

namespace {

// The upper probabilities of a randomized variable's domain that bound the
// subtree below one value v.
struct domain_weights {
  long_real others_up = 0.0L;  // sum over the values other than v, rounded up
  long_real max_up = 0.0L;     // the largest of the whole domain, v included
};

// Example: upper probabilities 0.2, 0.5 and 0.3 with v the second give max_up 0.5 and others_up
// 0.2 + 0.3 = 0.5, rounded up.
domain_weights weigh_domain(const std::vector<quant_value>& domain, const quant_value& v) {
  domain_weights w;
  for (const quant_value& other : domain) {
    if (other._prob_iv._prob_up > w.max_up) w.max_up = other._prob_iv._prob_up;
    if (other._val != v._val) w.others_up = aux::add_up(w.others_up, other._prob_iv._prob_up);
  }
  return w;
}

}  // namespace

// Tries the solution tree first, then the learnt situations; answered means a backtrack was done
// and the caller loops, search_complete means that backtrack ended the search, and missed means
// the level must be decided. Neither cache is used in expectation mode or once _dl exceeds the
// number of quantified variables.
tovi_solver::cache_outcome tovi_solver::consult_quant_caches() {
  const aux::card num_q = static_cast<aux::card>(_quant_vars.size());
  if (_solution_learning && !_expected_value && _dl <= num_q) {
    assert(_prob_stack.size() == _solution_tree.get_depth() + 1);
    tovi_prob_tree::tovi_probsat_node* node = _solution_tree.get_current_node();
    // A SAT node reached from the current path answers this level; the asserts require an upper
    // probability of 1 and accuracy 0.
    if (node->is_sat()) {
      const prob_interval prob = node->get_probability();
      const long_real acc = node->get_accuracy();
      assert(prob._prob_up == 1.0L);
      assert(acc == 0.0L);
      return solution_found_backtrack(prob, acc) ? cache_outcome::answered : cache_outcome::search_complete;
    }
  }

  if (_probability_learning && !_expected_value && _dl > 0 && _dl <= num_q) {
    learnt_prob situation;
    if (get_current_situation(situation)) {
      prob_interval prob;
      long_real inaccuracy = 0.0L;
      bool shaped = false;
      if (situation_available(situation, prob, inaccuracy, shaped))
        return learning_backtrack(prob, inaccuracy, shaped) ? cache_outcome::answered : cache_outcome::search_complete;
      // A miss is stored only on the first visit of the level (no valid probabilities yet), when
      // no situation is pending there, and while the completed count is within
      // kMaxCompletedSituations.
      if (!_prob_stack.back()._probs_valid && !pending_situation_at_level() &&
          _stats._num_completed_situations <= kMaxCompletedSituations)
        store_situation(std::move(situation));
    }
  }
  return cache_outcome::missed;
}

// Returns the inaccuracy each branch below the current level may leave; 0 in expectation mode. A
// non-random level passes the whole budget to each branch with nothing left over. Example: res
// 0.01 and a random domain of 4 give each 0.0025 and remaining 0.0075.
long_real tovi_solver::budget_of_each_branch(bool is_random, size_t domain_size) {
  if (_expected_value) return 0.0L;
  prob_info& top = _prob_stack.back();
  const long_real n = static_cast<long_real>(domain_size);
  if (!top._probs_valid) {
    // The first branch of this level shares out the level's budget.
    assert(top._current_inaccuracy == 0.0L && top._saved_resolution == 0.0L);
    long_real res;
    if (_dl == 0) {
      assert(top._weight_current_subtree_max == 1.0L && top._weight_current_subtree_actual == 1.0L);
      res = _probability_resolution;
    } else {
      // Below level 0 the budget is the per-branch share that the parent level computed.
      res = _prob_stack[_prob_stack.size() - 2]._prob_res_for_each_branch_next_dl;
    }
    const long_real each = is_random ? aux::div_down(res, n) : res;
    top._prob_res_for_each_branch_next_dl = each;
    const long_real rem = aux::sub_down(res, each);
    top._prob_res_remaining_next_dl = rem > 0.0L ? rem : 0.0L;
  } else if (is_random) {
    // A later value of a randomized level: what is left, and what earlier
    // branches did not use, is shared by the values still untried.
    const long_real pool = aux::add_down(top._prob_res_remaining_next_dl, top._saved_resolution);
    const long_real each = aux::div_down(pool, n);
    top._prob_res_for_each_branch_next_dl = each;
    const long_real rem = aux::sub_down(pool, each);
    top._prob_res_remaining_next_dl = rem > 0.0L ? rem : 0.0L;
    top._saved_resolution = 0.0L;
  }
  return top._prob_res_for_each_branch_next_dl;
}

// Returns an index into domain; 0 when no heuristic is set. Ties keep the earlier index, since
// every comparison is strict.
size_t tovi_solver::choose_quant_value(quant_var* p_var, const std::vector<quant_value>& domain) {
  const size_t n = domain.size();
  size_t choice = 0;
  if (_decide_quant_val_most_impact || _decide_quant_val_less_impact) {
    long_real min_val = 0.0L, max_val = 1.0L;
    if (_expected_value) {
      const exp_val_interval init = _p_expect_variable->get_init_interval_exp();
      min_val = init._exp_val_low;
      max_val = init._exp_val_up;
    }
    // A value not yet tried has activity 0, which may lie below the least
    // expected value.
    const long_real act_floor = min_val < 0.0L ? min_val : 0.0L;
    auto activity = [&](size_t k) {
      return p_var->get_activity(static_cast<aux::card>(domain[k]._address_activity), act_floor, max_val);
    };
    // Non-random variables take the value of highest activity.
    if (!p_var->is_random_var()) {
      long_real best = activity(0);
      for (size_t k = 1; k < n; ++k) {
        const long_real a = activity(k);
        if (a > best) {
          best = a;
          choice = k;
        }
      }
    } else if (_decide_quant_val_most_impact) {
      // The score is activity times lower probability, rounded down; when no score exceeds the
      // start value (min_val, or 0), index 0 stays chosen.
      long_real best = _expected_value ? min_val : 0.0L;
      for (size_t k = 0; k < n; ++k) {
        const long_real score = aux::mul_down(activity(k), domain[k]._prob_iv._prob_low);
        if (score > best) {
          best = score;
          choice = k;
        }
      }
    } else {
      // The score bounds what the level could reach with value k: its activity times its upper
      // probability, plus the other values' upper probabilities (times the value span in
      // expectation mode), all rounded up; the least wins. Example: upper probabilities 0.6 and
      // 0.4 with activities 0.5 and 1 give 0.7 and 1.0, so index 0.
      long_real best = _expected_value ? max_val : 1.0L;
      const long_real span = aux::sub_up(max_val, min_val);
      for (size_t k = 0; k < n; ++k) {
        long_real score = aux::mul_up(activity(k), domain[k]._prob_iv._prob_up);
        for (size_t j = 0; j < n; ++j) {
          if (j == k) continue;
          long_real s = domain[j]._prob_iv._prob_up;
          if (_expected_value) s = aux::mul_up(s, span);
          score = aux::add_up(score, s);
        }
        if (score < best) {
          best = score;
          choice = k;
        }
      }
    }
  } else if (_decide_quant_val_random) {
    // Uniform only up to the modulo bias of rand(); n is at least 1 here.
    choice = static_cast<size_t>(rand()) % n;
  }
  return choice;
}

// Computes the child's thresholds for value v from the top element and classifies the subtree:
// decided_false when the lower threshold exceeds 1, decided_true when the upper one is below 0,
// otherwise open with child filled in. The weights are set on child in every case.
tovi_solver::subtree_verdict tovi_solver::child_in_probability_mode(quant_var* p_var, const quant_value& v,
                                                                    long_real others_up, long_real max_up,
                                                                    prob_info& child) {
  subtree_verdict verdict = subtree_verdict::open;
  const prob_info& top = _prob_stack.back();
  const long_real lt = top._thresholds._prob_low, ut = top._thresholds._prob_up;
  const long_real pl = top._prob._prob_low, pu = top._prob._prob_up;
  const bool valid = top._probs_valid;
  if (p_var->is_exist_var()) {
    // A valid lower probability already reached by earlier values of an existential level raises
    // the bar for the child.
    const long_real max_lt = (valid && pl > lt) ? pl : lt;
    assert(max_lt <= ut);
    if (max_lt > 1.0L) verdict = subtree_verdict::decided_false;
    else if (ut < 0.0L) verdict = subtree_verdict::decided_true;
    else child = prob_info(prob_interval(0.0L, 0.0L), prob_interval(max_lt, ut), /*probs_valid=*/false);
    child._weight_current_subtree_max = top._weight_current_subtree_max;
    child._weight_current_subtree_actual = top._weight_current_subtree_actual;
  } else if (p_var->is_forall_var()) {
    // For a universal level, a valid upper probability caps the child's upper threshold, and the
    // child starts at probability 1.
    const long_real min_ut = (valid && pu < ut) ? pu : ut;
    assert(min_ut >= lt);
    if (lt > 1.0L) verdict = subtree_verdict::decided_false;
    else if (min_ut < 0.0L) verdict = subtree_verdict::decided_true;
    else child = prob_info(prob_interval(1.0L, 1.0L), prob_interval(lt, min_ut), /*probs_valid=*/false);
    child._weight_current_subtree_max = top._weight_current_subtree_max;
    child._weight_current_subtree_actual = top._weight_current_subtree_actual;
  } else {
    assert(p_var->is_random_var());
    const long_real p_low = v._prob_iv._prob_low, p_up = v._prob_iv._prob_up;
    // The child's lower threshold is what remains after the already-counted upper probability and
    // the other values' best case, divided by v's upper probability and clipped at 0. Example: lt
    // 0.8, invalid, others_up 0.3, p_up 0.5 give (0.8 - 0.3) / 0.5 = 1.0.
    long_real lt_new = valid ? aux::sub_down(aux::sub_down(lt, pu), others_up) : aux::sub_down(lt, others_up);
    lt_new = aux::div_down(lt_new, p_up);
    if (!(lt_new > 0.0L)) lt_new = 0.0L;
    long_real ut_new;
    if (p_low == 0.0L) {
      // The division would give infinity or, with ut = pl, 0/0.
      ut_new = 1.0L;
    } else {
      // Example: ut 0.9, a valid pl of 0.2 and p_low 0.5 give 1.4, capped to 1.
      ut_new = aux::div_up(valid ? aux::sub_up(ut, pl) : ut, p_low);
      if (ut_new >= 1.0L) ut_new = 1.0L;
    }
    if (lt_new > 1.0L) verdict = subtree_verdict::decided_false;
    else if (ut_new < 0.0L) verdict = subtree_verdict::decided_true;
    else child = prob_info(prob_interval(0.0L, 0.0L), prob_interval(lt_new, ut_new), /*probs_valid=*/false);
    // The largest weight scales by the largest value probability of the domain, the actual weight
    // by v's own upper probability.
    child._weight_current_subtree_max = aux::mul_up(max_up, top._weight_current_subtree_max);
    child._weight_current_subtree_actual = aux::mul_up(p_up, top._weight_current_subtree_actual);
  }
  return verdict;
}

// Same classification over expected values: m is the least initial expected value and M the
// current upper one, in place of 0 and 1. Universal levels end the run.
tovi_solver::subtree_verdict tovi_solver::child_in_expectation_mode(quant_var* p_var, const quant_value& v,
                                                                    long_real others_up, prob_info& child) {
  subtree_verdict verdict = subtree_verdict::open;
  const prob_info& top = _prob_stack.back();
  const aux::real m = _p_expect_variable->get_init_interval_exp()._exp_val_low;
  const aux::real M = get_current_interval_exp(_p_expect_variable)._exp_val_up;
  assert(M >= m);
  const aux::real tl = top._thresholds_exp._exp_val_low, tu = top._thresholds_exp._exp_val_up;
  const aux::real el = top._exp_val._exp_val_low, eu = top._exp_val._exp_val_up;
  const bool valid = top._exp_val_valid;
  if (p_var->is_exist_var()) {
    const aux::real max_lt_exp = (valid && el > tl) ? el : tl;
    assert(max_lt_exp <= tu);
    if (max_lt_exp > M) verdict = subtree_verdict::decided_false;
    else if (m > tu) verdict = subtree_verdict::decided_true;
    else {
      child = prob_info(prob_interval(0.0L, 0.0L), prob_interval(0.0L, 1.0L), /*probs_valid=*/false);
      child._exp_val = exp_val_interval(m, m);
      child._thresholds_exp = exp_val_interval(max_lt_exp, tu);
      child._domain_exp_val = exp_val_interval(m, M);
    }
  } else if (p_var->is_forall_var()) {
    refuse_universal_in_expectation();
  } else {
    // W is the most the other values can add above m, each at its upper probability.
    const aux::real W = aux::mul_up(aux::sub_up(M, m), static_cast<aux::real>(others_up));
    assert(eu >= m);
    const aux::real t = aux::sub_down(aux::sub_down(tl, eu), W);
    const aux::real u = aux::sub_up(tu, el);
    const aux::real p_low = static_cast<aux::real>(v._prob_iv._prob_low);
    const aux::real p_up = static_cast<aux::real>(v._prob_iv._prob_up);
    aux::real new_ut_exp;
    // For u >= 0 dividing by the smaller p_low gives the larger quotient, for u < 0 dividing by
    // p_up does, so the upper threshold takes the wider bound; the lower threshold at 461 picks
    // its divisor the same way for the smaller quotient.
    const aux::real pu_div = u >= 0.0 ? p_low : p_up;
    if (pu_div == 0.0) new_ut_exp = M;  // no bound from a value that may have probability 0
    else new_ut_exp = aux::add_up(m, aux::div_up(u, pu_div));
    aux::real new_lt_exp;
    const aux::real pl_div = t >= 0.0 ? p_up : p_low;
    if (pl_div == 0.0) new_lt_exp = m < new_ut_exp ? m : new_ut_exp;
    else new_lt_exp = aux::add_down(m, aux::div_down(t, pl_div));
    assert(new_lt_exp <= new_ut_exp);
    if (new_lt_exp > M) verdict = subtree_verdict::decided_false;
    else if (m > new_ut_exp) verdict = subtree_verdict::decided_true;
    else {
      child = prob_info(exp_val_interval(0.0, 0.0), exp_val_interval(new_lt_exp, new_ut_exp), /*exp_val_valid=*/false);
      child._domain_exp_val = exp_val_interval(m, M);
      child._exp_val = exp_val_interval(m, m);
    }
  }
  return verdict;
}

// Ids are pre-incremented, so the first subtree gets 1 and each later one a larger id.
void tovi_solver::push_subtree(const prob_info& child) {
  _prob_stack.push_back(child);
  _prob_stack.back()._subtree_id = ++_subtrees_opened;
}

// The stack push comes before the level increase, keeping _dl equal to the stack size minus one as
// next_quant_var asserts; the solution tree is only followed in probability mode.
void tovi_solver::open_subtree(quant_var* p_var, const quant_value& v, const prob_info& child) {
  push_subtree(child);
  increase_decision_level();
  if (_solution_learning && !_expected_value) _solution_tree.branch(v._val);
  assert(_prob_stack.back()._weight_current_subtree_max >= _prob_stack.back()._weight_current_subtree_actual);
  assert(p_var->is_int());
  fix_quant_value(p_var, v._val);
}

// Quantified variables are decided strictly by prefix index, so level _dl decides
// _quant_vars[_dl].
quant_var* tovi_solver::next_quant_var() const {
  assert(_dl == _prob_stack.size() - 1);
  const prob_info& top = _prob_stack.back();
  assert(top._current_inaccuracy >= 0.0L && top._current_inaccuracy <= 1.0L);
  assert(top._saved_resolution >= 0.0L && top._saved_resolution <= 1.0L);
  (void)top;
  const aux::card num_q = static_cast<aux::card>(_quant_vars.size());
  assert(_dl < num_q);
  (void)num_q;
  return static_cast<quant_var*>(_quant_vars[_dl]);
}

// Returns true when propagation is needed (the implication queue is not empty) or a subtree was
// opened; returns false with search_completed set when a backtrack ends the search, and false with
// it untouched once every quantified variable is fixed. Cache answers and subtrees closed without
// a search loop back to the next decision.
bool tovi_solver::decide_quant_var(bool& search_completed) {
  const aux::card num_q = static_cast<aux::card>(_quant_vars.size());
  for (;;) {
    if (!_iq.empty()) return true;

    const cache_outcome cached = consult_quant_caches();
    if (cached == cache_outcome::search_complete) {
      search_completed = true;
      return false;
    }
    if (cached == cache_outcome::answered) continue;

    if (_prob_stack.size() > num_q) return false;

    quant_var* p_next_var = next_quant_var();
    // A copy, so v and the weights stay valid while later calls push domain levels onto the
    // variable.
    const std::vector<quant_value> domain = p_next_var->get_top_domain();
    assert(!domain.empty());
    ++_stats._num_quant_decisions;
    if (domain.size() > 1) ++_stats._num_non_singleton_decisions;
    const bool is_random = p_next_var->is_random_var();

    const long_real each = budget_of_each_branch(is_random, domain.size());
    const quant_value v = domain[choose_quant_value(p_next_var, domain)];

    domain_weights weights;
    if (is_random) {
      weights = weigh_domain(domain, v);
      // A value whose upper probability is not above 0 (NaN included) is closed at once instead of
      // searched.
      if (!(v._prob_iv._prob_up > 0.0L)) {
        if (!close_zero_probability_branch(p_next_var, v, each)) {
          search_completed = true;
          return false;
        }
        if (!_iq.empty()) return true;
        continue;
      }
    }

    prob_info child;
    const subtree_verdict verdict =
        _expected_value ? child_in_expectation_mode(p_next_var, v, weights.others_up, child)
                        : child_in_probability_mode(p_next_var, v, weights.others_up, weights.max_up, child);

    bool closed_ok = true;
    if (verdict != subtree_verdict::open) {
      // The thresholds settle the subtree: it closes without a search.
      const truth_value settled = verdict == subtree_verdict::decided_false ? truth_value::make_false()
                                                                            : truth_value::make_true();
      closed_ok = sat_unsat_backtrack(settled, /*definite=*/true, /*accuracy_cut=*/false, /*allow_sdb=*/false,
                                      p_next_var);
    } else {
      open_subtree(p_next_var, v, child);
      // The accuracy cut applies only in probability mode: when the budget covers the new
      // subtree's whole actual weight, the subtree is left undecided. Example: each 0.0025 and
      // weight 0.002 close it; weight 0.003 keeps it open.
      if (_expected_value || !(each >= _prob_stack.back()._weight_current_subtree_actual)) return true;
      // The whole subtree weighs less than the budget allows to leave open.
      clear_iq();
      closed_ok = sat_unsat_backtrack(truth_value(), /*definite=*/true, /*accuracy_cut=*/true, /*allow_sdb=*/false);
    }
    if (!closed_ok) {
      search_completed = true;
      return false;
    }
    if (!_iq.empty()) return true;
  }
}

// The message is output that scripts match; it stays exactly as it is.
void tovi_solver::refuse_universal_in_expectation() {
  // Ends the run with status 1 after the message, so the caller never continues past this call in
  // expectation mode.
  std::cerr << "Universal quantification is not yet supported " << "for expected value computation!" << std::endl;
  end_run(1);
}
