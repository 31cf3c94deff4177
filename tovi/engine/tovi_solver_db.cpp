// The store of learnt clauses (ranking, pruning, implied clauses, release of
// unused learnt atoms), restarts, the reset between unwinding depths and the
// preferred split marks.
#include <algorithm>
#include <cassert>
#include <iostream>
#include <vector>

#include "tovi_solver.h"

// Sorts each of the two lists by falling activity, so the least active clauses sit at the back,
// where delete_conflict_clauses takes them from; the stable sort keeps the order of clauses with
// equal activity.
void tovi_solver::sort_conflict_clauses() {
  assert(_conflict_clauses.size() == 2 && "_conflict_clauses.size() == 2");
  for (std::vector<clause*>& list : _conflict_clauses)
    std::stable_sort(list.begin(), list.end(),
                     [](const clause* a, const clause* b) { return a->_activity > b->_activity; });
}

namespace {
// Removes the clauses marked for deletion from an unordered list.
void drop_marked(std::vector<clause*>& list) {
  // Swaps a marked clause with the last one and pops it without advancing i, so the moved clause
  // is checked too; the list's order is not kept.
  for (size_t i = 0; i < list.size();) {
    if (list[i]->_marked_for_deletion) {
      list[i] = list.back();
      list.pop_back();
    } else {
      ++i;
    }
  }
}
}  // namespace

// Frees every learnt atom whose reference count is zero, using the same swap-with-last removal,
// and keeps _num_cb in step for complex bounds; with check_marks it also asserts that the atom is
// neither true, false nor already evaluated.
void tovi_solver::release_unused_learnt_atoms(bool check_marks) {
  for (size_t i = 0; i < _all_constraints.size();) {
    constraint* p_c = _all_constraints[i];
    if (p_c->_ref_count == 0 && p_c->_is_learnt_atom) {
      if (check_marks)
        assert(!(p_c->is_true()) && !(p_c->is_false()) && !(p_c->already_evaluated_CA()) &&
               "!(p_c->is_true()) && !(p_c->is_false()) && !(p_c->already_evaluated_CA())");
      if (p_c->is_complex_bound()) {
        assert(_num_cb > 0 && "_num_cb > 0");
        --_num_cb;
      }
      _all_constraints[i] = _all_constraints.back();
      _all_constraints.pop_back();
      delete p_c;
    } else {
      ++i;
    }
  }
}

// Trims both lists to keep clauses in total, each step taking the back clause of lower activity,
// like a merge from the back of two descending lists. For example, with l0 = [9,5,2], l1 = [7,1]
// and keep 3, two clauses go: first 1 (from l1, since 2 < 1 is false), then 2 (from l0, since 2 <
// 7). That leaves [9,5] and [7]. With equal activities the clause of l1 is taken.
void tovi_solver::delete_conflict_clauses(aux::card keep) {
  if (_delete_implied_clauses) delete_implied_conflict_clauses();
  assert(_conflict_clauses.size() == 2 && "_conflict_clauses.size() == 2");
  std::vector<clause*>& l0 = _conflict_clauses[0];
  std::vector<clause*>& l1 = _conflict_clauses[1];
  const size_t n = l0.size() + l1.size();
  if (n <= keep) return;
  std::vector<clause*> taken;
  taken.reserve(n - keep);
  for (size_t i = 0; i < n - keep; ++i) {
    assert(((!(l0.empty())) || (!(l1.empty()))) && "(!(_conflict_clauses[0].empty())) || (!(_conflict_clauses[1].empty()))");
    std::vector<clause*>* from;
    if (l0.empty()) from = &l1;
    else if (l1.empty()) from = &l0;
    else from = l0.back()->_activity < l1.back()->_activity ? &l0 : &l1;
    clause* p_cl = from->back();
    from->pop_back();
    // The mark lets drop_marked purge the clause from _conflict_clauses_last_unwind before it is
    // deleted, so that list holds no freed pointers.
    p_cl->_marked_for_deletion = true;
    taken.push_back(p_cl);
  }
  assert(l0.size() + l1.size() == keep);
  drop_marked(_conflict_clauses_last_unwind);
  for (size_t i = taken.size(); i-- > 0;) delete taken[i];
  // Atoms that only the deleted clauses used can now be freed.
  release_unused_learnt_atoms(/*check_marks=*/false);
}

// Takes every implied clause out of both lists by swap-with-last, marks it and deletes it, after
// purging it from the last-unwind list.
void tovi_solver::delete_implied_conflict_clauses() {
  assert(_conflict_clauses.size() == 2 && "_conflict_clauses.size() == 2");
  std::vector<clause*> taken;
  for (std::vector<clause*>& list : _conflict_clauses)
    for (size_t i = 0; i < list.size();) {
      if (list[i]->_is_implied) {
        list[i]->_marked_for_deletion = true;
        taken.push_back(list[i]);
        list[i] = list.back();
        list.pop_back();
      } else {
        ++i;
      }
    }
  // With nothing taken, the scan of the last-unwind list and of the atoms is skipped.
  if (taken.empty()) return;
  drop_marked(_conflict_clauses_last_unwind);
  for (size_t i = taken.size(); i-- > 0;) {
    clause* p_cl = taken[i];
    assert(!(p_cl->is_unit()) && !(p_cl->is_true()) && !(p_cl->has_propagated()) && !(p_cl->was_evaluated_CA()) &&
           "!(p_cl->is_unit()) && !(p_cl->is_true()) && !(p_cl->has_propagated()) && !(p_cl->was_evaluated_CA())");
    delete p_cl;
  }
  release_unused_learnt_atoms(/*check_marks=*/true);
}

// Halving every activity keeps their order, so sorted lists stay sorted.
void tovi_solver::normalize_clause_activities() {
  for (std::vector<clause*>& list : _conflict_clauses)
    for (clause* p_cl : list) p_cl->_activity /= 2;
}

void tovi_solver::restart() {
  assert(!_pruned_forall_var && "!_pruned_forall_var");
  assert(_conflicting_clause == nullptr && "_conflicting_clause == __null");
  assert(_conflicting_atom == nullptr && "_conflicting_atom == __null");
  ++_stats._num_restarts;
  _conflicts_since_restart = 0;
  // The interval grows by half each restart (100, 150, 225, ...). Once it passes _restart_limit,
  // the limit doubles and the interval starts again at 100.
  _restart_interval = _restart_interval + _restart_interval / 2;
  if (_restart_interval > _restart_limit) {
    _restart_limit *= 2;
    _restart_interval = 100;
  }
  // Levels up to one per quantified variable, plus one for the expect variable in expected-value
  // mode, survive the restart.
  aux::card backjump_dl = static_cast<aux::card>(_quant_vars.size());
  if (_expected_value) {
    assert(_p_expect_variable != nullptr && "_p_expect_variable != __null");
    ++backjump_dl;
    assert(backjump_dl == _quant_vars.size() + 1 && "backjump_dl == _quant_vars.size() + 1");
  }
  // With nothing to undo, the queue still holds the propagation of the bound
  // that the last learnt clause asserted: it must stay.
  if (_dl <= backjump_dl) return;
  // The queued entries belong to levels about to be undone.
  clear_iq();
  std::cout << "Conflict nr. " << _stats._num_conflicts << ", restart nr. " << _stats._num_restarts << std::endl;
  backjump(backjump_dl);
}

bool tovi_solver::restart_if_due() {
  // A restart needs strictly more conflicts than the interval; the result tells whether one ran.
  if (_restarts_enabled && _conflicts_since_restart > _restart_interval) {
    restart();
    return true;
  }
  return false;
}

// Undoes every bound, rebuilds the probability stack with a single root entry and drops the
// target's clauses. It then deletes the conflict clauses of list 1, frees unused atoms and trims
// the remaining conflict clauses by activity.
void tovi_solver::reset_BMC() {
  clear_iq();
  _split_marks_outdated = true;
  _split_marks_dl = -1;
  reset_split_marks();
  // The clauses it points to may be deleted below.
  _conflict_clauses_last_unwind.clear();
  for (variable* p_var : _vars) {
    // Removing bounds from level 0 on leaves none, as the assert checks.
    p_var->remove_bounds_from_dl(0);
    if (_reset_activities_on_unwind) {
      p_var->_activity_lb = 0.0;
      p_var->_activity_ub = 0.0;
    }
    assert(p_var->get_strongest_lb() == nullptr && p_var->get_strongest_ub() == nullptr);
  }
  if (_reset_activities_on_unwind) {
    _max_var_activity = 0.0;
    _activity_increment = 1.0;
  }
  for (variable* p_var : _quant_vars) {
    p_var->remove_bounds_from_dl(0);
    assert(p_var->get_strongest_lb() == nullptr && p_var->get_strongest_ub() == nullptr);
  }
  _prob_stack.clear();
  if (_expected_value) {
    // In expected-value mode the root starts with the probability interval [0,1] and the
    // expected-value thresholds.
    prob_info root(prob_interval(0.0L, 0.0L), prob_interval(0.0L, 1.0L), /*probs_valid=*/false);
    root._thresholds_exp = _target_thresholds_exp;
    _prob_stack.push_back(root);
  } else {
    _prob_stack.push_back(prob_info(prob_interval(0.0L, 0.0L), _target_thresholds, /*probs_valid=*/false));
  }
  assert(_solution_tree.get_depth() == 0);
  // A path cached as SAT reached the target at the old depth only; the
  // target at the next depth is a different formula, which that path may
  // well miss, so the cached solutions go with the target's clauses.
  _solution_tree.reset();
  clear_probability_cache();
  update_stacks(0);
  // Latest first, so each deletion finds its clause at the end of its lists.
  for (auto it = _base_clauses[1].rbegin(); it != _base_clauses[1].rend(); ++it) delete *it;
  _base_clauses[1].clear();
  _empty_clause_target = false;
  for (clause* p_cl : _conflict_clauses[1]) delete p_cl;
  _conflict_clauses[1].clear();
  // Their learnt atoms would otherwise pile up in the constraint list, one
  // depth after another.
  release_unused_learnt_atoms(/*check_marks=*/false);
  // Sorting is needed before the trim, which takes the lowest activities from the back of each
  // list.
  sort_conflict_clauses();
  delete_conflict_clauses(_keep_conflict_clauses);
  if (_delete_implied_clauses) delete_implied_conflict_clauses();
  delete_pseudo_clauses();
}

bool tovi_solver::mark_preferred_split_vars() {
  // Only variables in the preferred set stay branchable; the result is always true.
  for (variable* p_var : _vars) p_var->_branchable = _preferred_split_vars.count(p_var) != 0;
  return true;
}

void tovi_solver::clear_preferred_split_vars() {
  _preferred_split_vars.clear();
  reset_split_marks();
}

void tovi_solver::add_preferred_split_var(variable* p_var) { _preferred_split_vars.insert(p_var); }

// Below the marks level, outdated marks are rebuilt from the preferred set, or reset when it is
// empty. At exactly the marks level they are reset, and at any other level they are left as they
// are.
void tovi_solver::apply_preferred_split_marks() {
  const aux::card marks_dl = static_cast<aux::card>(_split_marks_dl);
  if (_dl < marks_dl && _split_marks_outdated) {
    bool marked = false;
    if (!_preferred_split_vars.empty()) marked = mark_preferred_split_vars();
    if (!marked) reset_split_marks();
    _split_marks_outdated = false;
  } else if (_dl == marks_dl) {
    reset_split_marks();
  }
}
