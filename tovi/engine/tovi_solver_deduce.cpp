// Propagation: the implication queue is worked off by re-evaluating the
// clauses that watch a changed bound, running the contractors of unit atoms,
// until the queue is empty or a conflict is found; then the optional
// purification rules.
#include <cassert>
#include <cmath>
#include <vector>

#include "tovi_solver.h"

namespace {

bool has_single_value(const variable* v) {
  aux::real lb, ub;
  bool ls, us;
  solver_stack_key k;
  return v->get_current_lb(lb, ls, k) && v->get_current_ub(ub, us, k) && lb == ub;
}

// Whether v stands at one position of the atom and every other variable of
// it has a single value.  The atom's contractor then gives v the last bound
// it can give until one of them changes, so taking it whatever its progress
// starts no chain of small steps; refusing it could leave v short of the
// value that the others fix (x = y * z with y and z whole numbers, but x a
// little wider than y * z).  Where v stands twice (x = y * y) the bound
// depends on v's own box and a chain could follow.
bool others_have_single_values(constraint* atom, const variable* v) {
  if (!atom->is_complex_bound()) return true;
  complex_bound* cb = static_cast<complex_bound*>(atom);
  const variable* vars[3] = {cb->get_lhs_var(), nullptr, nullptr};
  if (cb->num_args() == 1) {
    vars[1] = static_cast<unary_cb*>(cb)->get_var();
  } else {
    vars[1] = static_cast<binary_cb*>(cb)->get_var1();
    vars[2] = static_cast<binary_cb*>(cb)->get_var2();
  }
  unsigned positions_of_v = 0;
  for (const variable* w : vars) {
    if (w == nullptr) continue;
    if (w == v) ++positions_of_v;
    else if (!has_single_value(w)) return false;
  }
  return positions_of_v == 1;
}

}  // namespace

bool tovi_solver::deduce() {
  for (;;) {
    iq_entry next;
    while (!_iq.empty()) {
      bool ok = get_first_entry_from_iq(next);
      assert(ok);
      (void)ok;
      if (!propagate_bound(next)) {
        clear_iq();
        ++_stats._num_conflicts;
        update_max_num_deductions();
        return false;
      }
    }
    if (_purification) purification();
    if (_purification_quant && _dl <= _quant_vars.size()) purification_quant();
    if (_iq.empty()) {
      update_max_num_deductions();
      return true;
    }
  }
}

bool tovi_solver::propagate_bound(const iq_entry& entry) {
  // The watching clauses are visited in the order they had when the bound
  // changed.  Visiting moves watches: a clause leaves the watch list being
  // read by a swap with its last entry, and may enter the list of another
  // constraint of this variable, even add that constraint to the variable's
  // list.  A walk over the lists themselves would therefore visit in another
  // order (and so derive bounds in another order), so the lists are copied
  // into a buffer the solver keeps; the copy allocates nothing once the
  // buffer has grown.
  std::vector<clause*>& clauses = _watching_scratch;
  clauses.clear();
  entry.var->collect_watching_clauses(entry.lower, clauses);
  if (clauses.empty()) return true;
  bool result = true;
  std::vector<clause*>& propagated = _propagated_scratch;
  std::vector<constraint*>& new_atoms = _new_atoms_scratch;
  std::vector<bound_info*>& deduced = _deduced_scratch;
  propagated.clear();
  const size_t propagated_base = 0;
  for (clause* p_cl : clauses) {
    if (p_cl->has_propagated() || p_cl->is_true() || p_cl->is_implied()) continue;
    bool became_unit = false, became_true = false, conflict = false;
    new_atoms.clear();
    deduced.clear();
    if (p_cl->is_unit()) {
      constraint* unit_atom = p_cl->get_first_atom();
      assert(unit_atom->is_bound());
      if (unit_atom->compute_truth_value().is_false()) {
        bool ok = p_cl->evaluate(became_unit, became_true, new_atoms, deduced, false);
        assert(!ok && "conflict");
        (void)ok;
        conflict = true;
      } else {
        static_cast<bound*>(unit_atom)->deduce_into(deduced);
      }
    } else {
      conflict = !p_cl->evaluate(became_unit, became_true, new_atoms, deduced, false);
    }
    if (!new_atoms.empty()) {
      std::vector<constraint*>& marked = current_level()._true_or_false_constraints;
      marked.insert(marked.end(), new_atoms.begin(), new_atoms.end());
    }
    if (conflict) {
      assert(_conflicting_clause == nullptr);
      _conflicting_clause = p_cl;
      assert(_conflicting_atom == nullptr);
      assert(deduced.empty());
      result = false;
      break;
    }
    // A deduced bound that contradicts the box is the conflict itself.
    size_t contradicting = deduced.size();
    for (size_t i = 0; i < deduced.size(); ++i)
      if (conflicting_bound_info(deduced[i])) {
        contradicting = i;
        break;
      }
    if (contradicting < deduced.size()) {
      _conflicting_atom = deduced[contradicting];
      assert(_conflicting_atom->_unit_cl == nullptr);
      _conflicting_atom->_unit_cl = p_cl;
      _conflicting_clause = p_cl;
      for (size_t i = 0; i < deduced.size(); ++i)
        if (i != contradicting) delete deduced[i];
      deduced.clear();
      result = false;
      break;
    }
    for (bound_info* p_bi : deduced) {
      assert(p_bi->_unit_cl == nullptr);
      p_bi->_unit_cl = p_cl;
      variable* p_var = p_bi->get_var();
      if (p_var->has_constant_range()) {
        delete p_bi;
        continue;
      }
      const bool is_forall = p_var->is_forall_var();
      aux::card old_domain_size = is_forall ? static_cast<quant_var*>(p_var)->get_top_domain_size() : 0;
      // A Boolean bound always moves a whole unit: its progress needs no
      // exception.
      const bool no_progress_check = p_cl->_is_conflict_clause ||
                                     (!p_var->is_bool() && others_have_single_values(p_cl->get_first_atom(), p_var));
      bool ok = try_to_set_bound(p_bi, no_progress_check, false);
      if (ok && is_forall) {
        aux::card new_domain_size = static_cast<quant_var*>(p_var)->get_top_domain_size();
        assert(old_domain_size >= new_domain_size && "old_domain_size >= new_domain_size");
        if (new_domain_size < old_domain_size) _pruned_forall_var = true;
      }
    }
    deduced.clear();
    if (_pruned_forall_var) {
      assert(_conflicting_clause == nullptr && _conflicting_atom == nullptr);
      result = false;
      break;
    }
    assert(!p_cl->has_propagated());
    p_cl->set_propagated();
    propagated.push_back(p_cl);
    if (became_unit) {
      assert(!p_cl->is_unit());
      p_cl->set_unit();
      current_level()._unit_clauses.push_back(p_cl);
      _split_marks_outdated = true;
    }
    if (became_true) {
      assert(!p_cl->is_true());
      p_cl->set_to_true();
      current_level()._true_clauses.push_back(p_cl);
      _split_marks_outdated = true;
      if (_unwatch_true_clauses) p_cl->remove_watches();
      if (p_cl->is_problem_clause()) ++_sat_problem_clauses;
    }
  }
  for (size_t i = propagated_base; i < propagated.size(); ++i) {
    assert(propagated[i]->has_propagated() && "p_cl->has_propagated()");
    propagated[i]->unset_propagated();
  }
  return result;
}

bool tovi_solver::search_satisfied_watch(clause* p_cl) {
  if (p_cl->is_true()) return true;
  bool became_unit = false, became_true = false;
  std::vector<constraint*> new_atoms;
  std::vector<bound_info*> deduced_bounds;
  p_cl->evaluate(became_unit, became_true, new_atoms, deduced_bounds, /*find_satisfied_watch=*/true);
  assert(deduced_bounds.empty());
  if (!new_atoms.empty()) {
    std::vector<constraint*>& marked = current_level()._true_or_false_constraints;
    marked.insert(marked.end(), new_atoms.begin(), new_atoms.end());
  }
  if (became_unit) {
    p_cl->set_unit();
    current_level()._unit_clauses.push_back(p_cl);
    _split_marks_outdated = true;
  }
  if (became_true) {
    assert(p_cl->is_problem_clause());
    p_cl->set_to_true();
    current_level()._true_clauses.push_back(p_cl);
    _split_marks_outdated = true;
    ++_sat_problem_clauses;
    if (_unwatch_true_clauses) p_cl->remove_watches();
  }
  return p_cl->is_true();
}

bool tovi_solver::search_satisfied_watches(const std::vector<clause*>& clauses) {
  bool all_true = true;
  for (clause* p_cl : clauses) {
    if (p_cl->is_true()) continue;
    if (!search_satisfied_watch(p_cl)) all_true = false;
  }
  return all_true;
}

bool tovi_solver::deduce_strongest_bound(variable* p_var, bool to_upper) {
  aux::real lb, ub;
  bool lb_strict, ub_strict;
  solver_stack_key k;
  bool lb_exists = p_var->get_current_lb(lb, lb_strict, k);
  bool ub_exists = p_var->get_current_ub(ub, ub_strict, k);
  assert(lb_exists && ub_exists && "lb_exists && ub_exists");
  (void)lb_exists;
  (void)ub_exists;
  aux::real interval_size = aux::sub(aux::dir::nearest, ub, lb);
  assert(interval_size >= 0.0 && "interval_size >= 0.0");
  if (interval_size == 0.0) return false;
  // An unbounded end is no value to fix a variable to.
  if (!std::isfinite(to_upper ? ub : lb)) return false;
  bound_info* p_bi;
  if (!to_upper) {
    aux::real new_bound = lb;
    if (lb_strict) {
      new_bound = aux::add(aux::dir::nearest, lb, 1e-10);
      assert(new_bound >= lb && "new_bound >= lb");
      if (new_bound == lb) return false;
    }
    p_bi = generate_bound_info(p_var, TOVI_LEQ, new_bound);
  } else {
    aux::real new_bound = ub;
    if (ub_strict) {
      new_bound = aux::sub(aux::dir::nearest, ub, 1e-10);
      assert(new_bound <= ub && "new_bound <= ub");
      if (new_bound == ub) return false;
    }
    p_bi = generate_bound_info(p_var, TOVI_GEQ, new_bound);
  }
  if (p_bi == nullptr) return false;
  p_bi->_deduced_as_strongest = true;
  return try_to_set_bound(p_bi, /*no_progress_check=*/true, /*top_level=*/false);
}

bool tovi_solver::constraints_with_var_in_clauses_irrelevant(const std::vector<clause*>& clauses,
                                                              variable* p_var, constraint_type type) {
  if (search_satisfied_watches(clauses)) return true;
  for (clause* p_cl : clauses) {
    if (p_cl->is_true()) continue;
    for (constraint* p_c : p_cl->get_constraints()) {
      constraint_type type_current = NONE;
      if (p_c->is_complex_bound()) {
        type_current = CT_COMPLEX;
      } else if (p_c->is_simple_bound()) {
        rel_op rel = static_cast<bound*>(p_c)->get_rel();
        type_current = is_lower_rel(rel) ? CT_LOWER : CT_UPPER;
      }
      assert(type_current != NONE && "type_current != NONE");
      if (type_current != type || !p_c->contains_var(p_var)) continue;
      assert(!p_c->is_true());
      if (p_c->is_false()) continue;
      truth_value tval = p_c->compute_truth_value();
      assert(!tval.is_true() && "!tval.is_true()");
      if (!tval.is_false()) return false;
    }
  }
  return true;
}

bool tovi_solver::purification() { return purify(_vars, /*quantified=*/false); }

bool tovi_solver::purification_quant() { return purify(_quant_vars, /*quantified=*/true); }

// A variable whose atoms of one side (x >= c, x > c, or x <= c, x < c) are
// all irrelevant, and whose complex bounds are too, is fixed to the end
// that best serves the atoms of the other side: the lower end when only
// upper-bound atoms matter.  A universal variable is the adversary and is
// fixed to the other end.  For a problem variable "irrelevant" means that
// every clause is already satisfied; for a quantified one, that every atom
// of that kind on the variable is false in the clauses not yet satisfied.
bool tovi_solver::purify(const std::vector<variable*>& vars, bool quantified) {
  bool posted = false;
  std::vector<clause*> l;
  for (variable* p_var : vars) {
    if (quantified) {
      if (p_var->is_random_var()) continue;
      assert((p_var->is_exist_var() || p_var->is_forall_var()) && "p_var->is_exist_var() || p_var->is_forall_var()");
      if (p_var->_occurrence_in_formula == 0 && !p_var->_is_theory_var) {
        if (deduce_strongest_bound(p_var, /*to_upper=*/true)) posted = true;
      }
    } else if (!(p_var->_occurrence_in_formula > 0 || p_var->_is_theory_var) || p_var->has_constant_range()) {
      continue;
    }
    auto irrelevant = [&](constraint_type type) {
      return quantified ? constraints_with_var_in_clauses_irrelevant(l, p_var, type) : search_satisfied_watches(l);
    };
    const bool adversary = quantified && p_var->is_forall_var();
    l = p_var->_clauses_cb;
    if (!irrelevant(CT_COMPLEX)) continue;
    l.insert(l.end(), p_var->_clauses_lb.begin(), p_var->_clauses_lb.end());
    if (irrelevant(CT_LOWER)) {
      if (deduce_strongest_bound(p_var, /*to_upper=*/adversary)) posted = true;
      continue;
    }
    l.insert(l.end(), p_var->_clauses_ub.begin(), p_var->_clauses_ub.end());
    if (irrelevant(CT_UPPER)) {
      if (deduce_strongest_bound(p_var, /*to_upper=*/!adversary)) posted = true;
    }
  }
  return posted;
}

void tovi_solver::update_max_num_deductions() {
  assert(_dl <= 2147483647u);
  const aux::card deductions = current_level()._num_deductions;
  if (deductions > _stats._max_num_deductions_per_dl) _stats._max_num_deductions_per_dl = deductions;
}
