// Conflict analysis: the conflict is explained by the bound records that
// caused it, the records of the current level are resolved back to a first
// unique implication point, a clause over the negations of the remaining
// records is learnt, and the solver jumps back to where that clause asserts
// its bound.  Also the bound and clause activities and the backjump.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <vector>

#include "tovi_solver.h"

namespace {
const double kActivityLimit = 1e100;
const double kActivityRescale = 1e-100;
}  // namespace

bool tovi_solver::analyze_conflict(bool pseudo) {
  if (_pruned_forall_var) return perform_backtrack_pruned_forall();
  assert(_iq.empty() && "_iq.empty()");
  assert((pseudo || _conflicting_clause != nullptr) && "pseudo || _conflicting_clause != __null");
  assert((!pseudo || _continue_after_unknown) && "!pseudo || _continue_after_unknown");
  if (_dl == 0) {
    delete _conflicting_atom;
    _conflicting_atom = nullptr;
    _conflicting_clause = nullptr;
    return false;
  }
  ++_conflicts_since_restart;

  std::vector<solver_stack_key> reasons;
  std::vector<bound_info*> marked_bounds;
  std::vector<clause*> evaluated_clauses;
  std::vector<constraint*> evaluated_atoms;
  bmc_info info;
  bool new_clause_is_pseudo = false;

  if (pseudo) {
    assert(_conflicting_atom == nullptr);
    ++_stats._num_unknowns;
    get_all_strongest_bounds(reasons);
    assert(!reasons.empty());
    new_clause_is_pseudo = true;
  } else {
    info = _conflicting_clause->_bmc_info;
    new_clause_is_pseudo = _conflicting_clause->_is_pseudo_clause;
    bool ok;
    if (_conflicting_atom == nullptr) {
      ok = collect_reasons_CA(_conflicting_clause, /*include_first=*/true, reasons);
    } else {
      assert(_conflicting_atom->_unit_cl == _conflicting_clause && "_conflicting_atom->_unit_cl == _conflicting_clause");
      ok = collect_reasons_CA(_conflicting_clause, /*include_first=*/false, reasons);
      reasons.insert(reasons.end(), _conflicting_atom->_reasons.begin(), _conflicting_atom->_reasons.end());
      bool contradicts = conflicting_bound_info(_conflicting_atom);
      assert(contradicts);
      (void)contradicts;
      variable* p_var = _conflicting_atom->get_var();
      aux::real v;
      bool s;
      solver_stack_key key;
      if (_conflicting_atom->is_lower()) {
        bool lhs_ub_exists = p_var->get_current_ub(v, s, key);
        assert(lhs_ub_exists && "lhs_ub_exists");
        (void)lhs_ub_exists;
      } else {
        bool lhs_lb_exists = p_var->get_current_lb(v, s, key);
        assert(lhs_lb_exists && "lhs_lb_exists");
        (void)lhs_lb_exists;
      }
      reasons.push_back(key);
      delete _conflicting_atom;
      _conflicting_atom = nullptr;
    }
    assert(ok && "ok");
    (void)ok;
    assert(!reasons.empty());
    if (_conflicting_clause->_is_conflict_clause) increase_clause_activity(_conflicting_clause);
    _conflicting_clause->set_evaluated_CA();
    evaluated_clauses.push_back(_conflicting_clause);
  }

  aux::card num_marked_bi_dl = 0;
  mark_reasons(reasons, num_marked_bi_dl, marked_bounds);
  assert(!marked_bounds.empty() && "!marked_bounds.empty()");
  _conflicting_clause = nullptr;

  if (num_marked_bi_dl == 0) {
    // Every reason lies below the current level: the conflict already holds
    // at the highest of their levels.
    aux::card g = 0;
    for (bound_info* p_bi : marked_bounds) g = std::max(g, p_bi->_dl);
    for (bound_info* p_bi : marked_bounds) {
      assert(p_bi->_is_marked && "p_bi->_is_marked");
      if (p_bi->_dl == g && !p_bi->_second_mark) ++num_marked_bi_dl;
    }
    backjump(g);
    if (_dl == 0) {
      unset_all_evaluated_CA(evaluated_clauses, evaluated_atoms);
      for (bound_info* p_bi : marked_bounds) p_bi->_is_marked = p_bi->_second_mark = false;
      return false;
    }
  }

  std::vector<bound_info*>& level = current_level()._trail;
  assert(!level.empty());
  for (size_t idx = level.size() - 1; idx >= 1; --idx) {
    if (num_marked_bi_dl <= 1) break;
    bound_info* r = level[idx];
    if (r == nullptr || !r->_is_marked) continue;
    if (!r->_second_mark) {
      if (!r->_reasons.empty()) mark_reasons(r->_reasons, num_marked_bi_dl, marked_bounds);
      clause* cl = r->_unit_cl;
      if (cl != nullptr) {
        merge_bmc_info(info, cl);
        if (cl->_is_pseudo_clause) new_clause_is_pseudo = true;
        if (cl->_is_conflict_clause) increase_clause_activity(cl);
      }
      reasons.clear();
      if (cl != nullptr && !cl->was_evaluated_CA()) {
        bool ok = collect_reasons_CA(cl, /*include_first=*/false, reasons);
        assert(ok && "ok");
        (void)ok;
        cl->set_evaluated_CA();
        evaluated_clauses.push_back(cl);
      }
      if (!reasons.empty()) mark_reasons(reasons, num_marked_bi_dl, marked_bounds);
      if (cl == nullptr && r->get_var()->is_quant_var()) {
        if (r->is_lower()) assert(r->get_var()->get_strongest_lb() == nullptr && "p_var->get_strongest_lb() == __null");
        else assert(r->get_var()->get_strongest_ub() == nullptr && "p_var->get_strongest_ub() == __null");
      }
      assert((num_marked_bi_dl > 1 || _dl == 0) && "num_marked_bi_dl > 1 || _dl == 0");
    }
    if (r->_is_marked) {
      // Assumptions stay in the learnt clause: decisions and domain bounds of
      // the prefix, and bounds that purification fixed without a reason.
      bool assumption = r->_unit_cl == nullptr && (r->get_var()->is_quant_var() || r->_deduced_as_strongest);
      if (!assumption) {
        if (r->_dl == _dl && !r->_second_mark) --num_marked_bi_dl;
        r->_is_marked = false;
        r->_second_mark = false;
      }
    }
  }
  assert((num_marked_bi_dl >= 1 || _dl == 0) && "num_marked_bi_dl >= 1 || _dl == 0");

  // Records resolved away were unmarked above; drop them from the list.
  marked_bounds.erase(std::remove_if(marked_bounds.begin(), marked_bounds.end(),
                                     [](bound_info* p_bi) { return !p_bi->_is_marked; }),
                      marked_bounds.end());
  unset_all_evaluated_CA(evaluated_clauses, evaluated_atoms);
  assert(!new_clause_is_pseudo && "!new_clause_is_pseudo");
  return learn_backjump(marked_bounds, info, /*new_clause_is_pseudo=*/false);
}

// Collects the reasons of the atoms of a clause (all of them, or all but the
// implied first one).  A key that names a bound fixed by purification is
// replaced, for a simple bound, by the oldest record of the same variable,
// side and level that still makes the atom false: the purification bound
// carries no reason of its own.
bool tovi_solver::collect_reasons_CA(clause* p_cl, bool include_first, std::vector<solver_stack_key>& reasons) {
  const std::vector<constraint*>& atoms = p_cl->get_constraints();
  for (size_t i = include_first ? 0 : 1; i < atoms.size(); ++i) {
    constraint* p_c = atoms[i];
    assert(p_c->is_bound() && "p_c->is_bound()");
    assert(!(p_c->already_evaluated_CA()) && "!(p_c->already_evaluated_CA())");
    size_t first = reasons.size();
    bool ok = p_c->compute_reasons_for_falseness(_dl, reasons);
    assert(ok && "ok");
    (void)ok;
    if (p_c->is_simple_bound())
      for (size_t k = first; k < reasons.size(); ++k)
        replace_purification_reason(static_cast<simple_bound*>(p_c), reasons[k]);
  }
  return true;
}

void tovi_solver::replace_purification_reason(simple_bound* p_sb, solver_stack_key& key) {
  bound_info* r = bound_at(key);
  if (r == nullptr || !r->_deduced_as_strongest) return;
  variable* p_var = r->get_var();
  const bool lower = r->is_lower();
  aux::real other;
  bool other_strict;
  solver_stack_key other_key;
  bool have = lower ? p_var->get_ub_at_dl(key.dl, other, other_strict, other_key)
                    : p_var->get_lb_at_dl(key.dl, other, other_strict, other_key);
  if (!have) return;
  const std::vector<bound_info*>& level = _levels[key.dl]._trail;
  // Records of one side and level grow stronger in trail order, so the walk
  // stops at the first older record that no longer makes the atom false.
  for (size_t i = key.ts; i-- > 0;) {
    bound_info* o = level[i];
    if (o == nullptr || o->get_var() != p_var || o->is_lower() != lower || o->_deduced_as_strongest) continue;
    bool reason_flag = false;
    truth_value tv = lower ? p_sb->truth_val_under_assignment(o->get_value(), o->is_strict(), other, other_strict, reason_flag)
                           : p_sb->truth_val_under_assignment(other, other_strict, o->get_value(), o->is_strict(), reason_flag);
    if (!tv.is_false()) break;
    key = solver_stack_key(o->_dl, o->_ts);
  }
}

void tovi_solver::mark_reasons(const std::vector<solver_stack_key>& keys, aux::card& num_marked_bi_dl,
                               std::vector<bound_info*>& marked_bounds) {
  for (const solver_stack_key& ssk : keys) {
    bound_info* p_bi = bound_at(ssk);
    assert(!((ssk.dl == 0) && (ssk.ts == 0)) && "!((ssk.dl == 0) && (ssk.ts == 0))");
    assert(ssk.dl == p_bi->_dl && "ssk.dl == p_bi->_dl");
    assert(ssk.ts == p_bi->_ts && "ssk.ts == p_bi->_ts");
    // A bound fixed by purification has no reason; it is kept as an
    // assumption of the learnt clause (dropping it would make the clause
    // claim more than the conflict shows).
    if (p_bi->_deduced_as_strongest) assert(p_bi->_unit_cl == nullptr && p_bi->_reasons.empty());
    increase_activity(p_bi);
    if (!p_bi->_is_marked) {
      p_bi->_is_marked = true;
      marked_bounds.push_back(p_bi);
      if (p_bi->_dl == _dl) ++num_marked_bi_dl;
    }
  }
}

void tovi_solver::keep_strongest_marked_records(const std::vector<bound_info*>& marked_bounds) {
  for (bound_info* r : marked_bounds) {
    if (!r->_is_marked || r->_second_mark) continue;
    variable* p_var = r->get_var();
    if (r->is_lower()) {
      bound_info* old = p_var->get_strongest_lb();
      if (p_var->try_to_set_strongest_lb(r)) {
        if (old != nullptr) old->_second_mark = true;
      } else if (r != old) {
        r->_second_mark = true;
      }
    } else {
      bound_info* old = p_var->get_strongest_ub();
      if (p_var->try_to_set_strongest_ub(r)) {
        if (old != nullptr) old->_second_mark = true;
      } else if (r != old) {
        r->_second_mark = true;
      }
    }
  }
}

tovi_solver::learnt_clause_layout tovi_solver::negate_marked_records(const std::vector<bound_info*>& marked_bounds,
                                                                     bmc_info& info, bool& new_clause_is_pseudo,
                                                                     std::vector<constraint*>& atoms) {
  learnt_clause_layout layout;
  for (bound_info* r : marked_bounds) {
    variable* p_var = r->get_var();
    if (r->_is_marked && !r->_second_mark) {
      assert(r == p_var->get_strongest_lb() || r == p_var->get_strongest_ub());
      if (r->_dl < _dl && r->_dl >= layout.backjump_dl) {
        layout.backjump_dl = r->_dl;
        layout.pos_second_watch = static_cast<aux::card>(atoms.size());
      }
      simple_bound* atom = r->gen_negated_sb();
      atom->_is_learnt_atom = true;
      atoms.push_back(atom);
      _all_constraints.push_back(atom);
      increase_activity(r);
      if (r->_dl == _dl) {
        layout.pos_of_asserting_bound = static_cast<aux::card>(atoms.size() - 1);
        ++layout.num_bounds_dl;
        if (r->_unit_cl != nullptr) {
          merge_bmc_info(info, r->_unit_cl);
          if (r->_unit_cl->_is_pseudo_clause) new_clause_is_pseudo = true;
          if (r->_unit_cl->_is_conflict_clause) increase_clause_activity(r->_unit_cl);
        }
      }
    }
    // Outside an analysis no record is marked and no variable has a
    // strongest record.
    r->_is_marked = false;
    r->_second_mark = false;
    if (p_var->get_strongest_lb() == r) p_var->_strongest_lb = nullptr;
    else if (p_var->get_strongest_ub() == r) p_var->_strongest_ub = nullptr;
  }
  return layout;
}

// The conflict refutes the value chosen for this level's quantified
// variable: the branch closes with probability 0 (in expectation mode with
// the least value).
void tovi_solver::close_refuted_prefix_value() {
  assert(_prob_stack.size() >= _dl + 1);
  _prob_stack.resize(_dl + 1);
  assert(!_quant_vars.empty());
  prob_info& top = _prob_stack.back();
  if (_expected_value) {
    aux::real minimum_exp_val = _p_expect_variable->get_init_interval_exp()._exp_val_low;
    if (!top._exp_val_valid) {
      assert(top._exp_val._exp_val_low == minimum_exp_val && top._exp_val._exp_val_up == minimum_exp_val);
      top._exp_val_valid = true;
      top._exp_val = exp_val_interval(minimum_exp_val, minimum_exp_val);
    }
  } else if (!top._probs_valid) {
    assert(top._current_inaccuracy == 0);
    top._prob = prob_interval(0.0L, 0.0L);
    top._probs_valid = true;
    top._saved_resolution = _prob_stack[_prob_stack.size() - 2]._prob_res_for_each_branch_next_dl;
  } else if (_dl < _quant_vars.size() && _quant_vars[_dl]->is_forall_var()) {
    // The values of the universal variable still to try all end in this
    // conflict, so the minimum over its values is 0 whatever was folded.
    top._prob = prob_interval(0.0L, 0.0L);
    set_max_resolution_last_prob_stack_element();
  }
}

bool tovi_solver::learnt_backjump_target(aux::card backjump_dl, aux::card& target) {
  const aux::card num_q = static_cast<aux::card>(_quant_vars.size());
  if (_dl > num_q) {
    if (!_expected_value) {
      assert(_p_expect_variable == nullptr);
      // Levels up to the search floor hold assumptions that a search must keep.
      target = std::max(std::max(backjump_dl, num_q), _search_floor);
    } else {
      assert(_p_expect_variable != nullptr);
      if (backjump_dl > num_q) target = backjump_dl;
      else if (_dl == num_q + 1) target = num_q;
      else target = num_q + 1;
    }
    return true;
  }
  close_refuted_prefix_value();
  const int level = quant_backtrack(/*allow_sdb=*/false);
  if (level == search_complete) return false;
  target = static_cast<aux::card>(level);
  return true;
}

void tovi_solver::add_learnt_clause(std::vector<constraint*>& conflict_clause, learnt_clause_layout layout,
                                   aux::card target, bmc_info info, bool new_clause_is_pseudo) {
  // The asserting atom goes to position 0 and an atom of the backjump level
  // to position 1: the two watches.
  constraint* assert_sb = conflict_clause[layout.pos_of_asserting_bound];
  constraint* second_watch = conflict_clause[layout.pos_second_watch];
  std::swap(conflict_clause[0], conflict_clause[layout.pos_of_asserting_bound]);
  if (layout.pos_second_watch == 0) {
    assert(second_watch == conflict_clause[layout.pos_of_asserting_bound] &&
           "second_watch == conflict_clause[pos_of_asserting_bound]");
    layout.pos_second_watch = layout.pos_of_asserting_bound;
  }
  if (conflict_clause.size() > 2 && layout.pos_second_watch != 0)
    std::swap(conflict_clause[1], conflict_clause[layout.pos_second_watch]);

  clause* p_cl = add_clause_intern(conflict_clause, /*is_problem=*/false, info, new_clause_is_pseudo,
                                   /*choose_watches=*/false, /*may_backjump=*/false);
  assert(p_cl != nullptr && p_cl->get_size() > 0);
  assert(p_cl->get_constraints()[0] == assert_sb);
  assert(p_cl->get_size() == 1 ? second_watch == assert_sb : true);
  (void)second_watch;
  assert(_dl == target && "_dl == backjump_dl");

  const bool unit = layout.num_bounds_dl == 1 && layout.backjump_dl <= target;
  if (unit) {
    assert(!p_cl->is_unit());
    p_cl->set_unit();
    current_level()._unit_clauses.push_back(p_cl);
  }
  if (!info.is_init && !info.is_spec) _conflict_clauses_last_unwind.push_back(p_cl);

  aux::card n = _stats._num_conflicts + _stats._num_unknowns;
  assert(n > 0);
  _stats._mean_learnt_clause_size = (_stats._mean_learnt_clause_size * (n - 1) + p_cl->get_size()) / n;

  if (unit) assert_learnt_unit(p_cl, assert_sb);
  if (_delete_implied_clauses) mark_all_implied_conflict_clauses(p_cl);
}

void tovi_solver::assert_learnt_unit(clause* p_cl, constraint* assert_sb) {
  assert(assert_sb->is_simple_bound() && "assert_sb->is_simple_bound()");
  bound_info* p_bi = static_cast<simple_bound*>(assert_sb)->gen_bound_info();
  p_bi->_unit_cl = p_cl;
  quant_var* p_forall = p_bi->get_var()->is_forall_var() ? static_cast<quant_var*>(p_bi->get_var()) : nullptr;
  const aux::card old_size = p_forall != nullptr ? p_forall->get_top_domain_size() : 0;
  try_to_set_bound(p_bi, /*no_progress_check=*/true, /*top_level=*/false);
  // Values of a universal variable removed by a learnt bound lead to
  // probability 0: the search must close the level, not skip them.
  if (p_forall != nullptr && p_forall->get_top_domain_size() < old_size) _pruned_forall_var = true;
}

bool tovi_solver::learn_backjump(const std::vector<bound_info*>& marked_bounds, bmc_info info,
                                 bool new_clause_is_pseudo) {
  assert(!new_clause_is_pseudo && "!new_clause_is_pseudo");
  assert(!marked_bounds.empty() && "num_bounds_dl >= 1");

  keep_strongest_marked_records(marked_bounds);
  std::vector<constraint*> conflict_clause;
  conflict_clause.reserve(marked_bounds.size());
  const learnt_clause_layout layout = negate_marked_records(marked_bounds, info, new_clause_is_pseudo, conflict_clause);

  assert(layout.num_bounds_dl >= 1 && "num_bounds_dl >= 1");
  assert((layout.num_bounds_dl == 1 || _dl <= _quant_vars.size() || _expected_value) &&
         "_dl <= _quant_vars.size() || _expected_value");
  assert(_dl >= 1);

  aux::card target;
  // Without a target the search is complete; the atoms stay in
  // `_all_constraints`, unreferenced.
  if (!learnt_backjump_target(layout.backjump_dl, target)) return false;

  // An earlier jump of this analysis may have re-posted domain bounds of the
  // prefix; the jump below posts them again where they still apply.
  clear_iq();
  backjump(target);
  add_learnt_clause(conflict_clause, layout, target, info, new_clause_is_pseudo);
  return true;
}

void tovi_solver::get_all_strongest_bounds(std::vector<solver_stack_key>& keys) {
  for (variable* p_var : _vars) {
    aux::real v;
    bool s;
    solver_stack_key klb, kub;
    bool lb_exists = p_var->get_current_lb(v, s, klb);
    bool ub_exists = p_var->get_current_ub(v, s, kub);
    assert(lb_exists && ub_exists && "lb_exists && ub_exists");
    (void)lb_exists;
    (void)ub_exists;
    keys.push_back(klb);
    keys.push_back(kub);
  }
}

void tovi_solver::increase_activity(bound_info* p_bi) {
  rel_op rel = p_bi->get_rel();
  if (rel == TOVI_GRE || rel == TOVI_GEQ) {
    increase_lb_activity(p_bi->get_var());
  } else {
    assert((rel == TOVI_LES || rel == TOVI_LEQ) && "rel == TOVI_LES || rel == TOVI_LEQ");
    increase_ub_activity(p_bi->get_var());
  }
}

void tovi_solver::increase_lb_activity(variable* p_var) { bump_activity(p_var->_activity_lb); }

void tovi_solver::increase_ub_activity(variable* p_var) { bump_activity(p_var->_activity_ub); }

void tovi_solver::bump_activity(double& activity) {
  activity += _activity_increment;
  // The rescaling scales `activity` too (it is a variable's own member).
  if (activity > kActivityLimit) rescale_activities();
  if (activity > _max_var_activity) _max_var_activity = activity;
}

void tovi_solver::rescale_activities() {
  for (variable* p_var : _vars) {
    p_var->_activity_lb *= kActivityRescale;
    p_var->_activity_ub *= kActivityRescale;
  }
  // Quantified variables are bumped as well; left alone they would keep
  // growing towards infinity.
  for (variable* p_var : _quant_vars) {
    p_var->_activity_lb *= kActivityRescale;
    p_var->_activity_ub *= kActivityRescale;
  }
  _activity_increment *= kActivityRescale;
  _max_var_activity *= kActivityRescale;
}

void tovi_solver::increase_clause_activity(clause* p_cl) {
  double size_factor = _stats._mean_learnt_clause_size / static_cast<double>(p_cl->get_size());
  assert(size_factor >= 0 && "size_factor >= 0");
  double conflict_factor = std::log10(1.0 + static_cast<double>(_stats._num_conflicts));
  assert(conflict_factor >= 0 && "conflict_factor >= 0");
  aux::card increment = static_cast<aux::card>(std::ceil(size_factor * conflict_factor)) + 1;
  assert(increment >= 1 && "increment >= 1");
  // Saturates instead of wrapping, so a very active clause never looks idle.
  if (p_cl->_activity > UINT32_MAX - increment) p_cl->_activity = UINT32_MAX;
  else p_cl->_activity += increment;
}

void tovi_solver::mark_all_implied_conflict_clauses(clause* new_clause) {
  assert(_conflict_clauses.size() == 2 && "_conflict_clauses.size() == 2");
  for (int list = 0; list < 2; ++list)
    for (clause* c : _conflict_clauses[list]) {
      if (c == new_clause || c->_is_implied) continue;
      if (c->is_implied_by(new_clause)) {
        c->_is_implied = true;
        c->remove_watches();
        ++_stats._num_implied_conflict_clauses;
      }
    }
}

void tovi_solver::merge_bmc_info(bmc_info& into, const clause* p_cl) {
  const bmc_info& from = p_cl->_bmc_info;
  if (from.is_init) into.is_init = true;
  if (from.is_trans) into.is_trans = true;
  if (from.is_spec) into.is_spec = true;
  if (from.unwind_defined) {
    if (static_cast<uint32_t>(from.min_unwind) < static_cast<uint32_t>(into.min_unwind)) into.min_unwind = from.min_unwind;
    if (static_cast<uint32_t>(from.max_unwind) > static_cast<uint32_t>(into.max_unwind)) into.max_unwind = from.max_unwind;
  }
}

void tovi_solver::unset_all_evaluated_CA(std::vector<clause*>& clauses, std::vector<constraint*>& atoms) {
  for (clause* p_cl : clauses) p_cl->unset_evaluated_CA();
  for (constraint* p_c : atoms) {
    assert(p_c->_already_evaluated_CA && "_already_evaluated_CA");
    p_c->_already_evaluated_CA = false;
  }
  clauses.clear();
  atoms.clear();
}

void tovi_solver::print_constraint_list(const std::vector<constraint*>& atoms) {
  std::cout << "(";
  for (size_t i = 0; i < atoms.size(); ++i) {
    if (i > 0) std::cout << ", ";
    atoms[i]->print();
  }
  std::cout << ")";
}

void tovi_solver::collect_negated_marked_bounds(const std::vector<bound_info*>& bounds,
                                                std::vector<constraint*>& atoms) {
  for (bound_info* p_bi : bounds)
    if (p_bi->_is_marked) atoms.push_back(p_bi->gen_negated_sb());
}
