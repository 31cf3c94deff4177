// The check of a leaf box through the definitions of its auxiliary
// variables.  Every operator of a term becomes a variable x and a unit
// clause [x = f(y[, z])]; such an equation is true in a box only when x and
// f are the same single point, so a box where x cannot be narrowed to that
// point (a constant that no double holds, a value beyond the doubles' whole
// numbers, a last step below the progress thresholds) would stay undecided
// although every point of the box has exactly one value of x.
//
// Here each defined x takes the interval E(x) of f over the arguments'
// intervals, arguments that are themselves defined taking their E first.
// When E(x) lies within x's box for every defined x and every problem clause
// has an atom that is true over the box narrowed to these E (or is the
// definition of a defined x), the box holds a solution: give each variable
// that is not defined any point of its box (an integer one a whole number,
// each constant its exact value), then each defined x the value f takes
// there, in the order of their ids (an argument is always older than what it
// defines); that value lies in E(x), so within the box, and every clause
// holds there.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "tovi_solver.h"

namespace {

// Whether the interval with the ends lo and hi holds a point.
bool non_empty(const end_pair& lo, const end_pair& hi) {
  return lo.second < hi.second || (lo.second == hi.second && !lo.first && !hi.first);
}

// Whether [lo, hi] lies within the box [b_lo, b_hi] (ends with strictness).
bool within(const end_pair& lo, const end_pair& hi, const end_pair& b_lo, const end_pair& b_hi) {
  const bool lower = b_lo.second < lo.second || (b_lo.second == lo.second && (!b_lo.first || lo.first));
  const bool upper = hi.second < b_hi.second || (hi.second == b_hi.second && (!b_hi.first || hi.first));
  return lower && upper;
}

}  // namespace

void tovi_solver::collect_definitions() {
  _definitions.assign(_next_var_id, definition_slot());
  _defined_vars.clear();
  for (std::vector<clause*>& list : _base_clauses) {
    for (clause* p_cl : list) {
      const std::vector<constraint*>& atoms = p_cl->get_constraints();
      if (atoms.size() != 1 || !atoms[0]->is_complex_bound()) continue;
      complex_bound* cb = static_cast<complex_bound*>(atoms[0]);
      if (cb->get_rel() != TOVI_EQU) continue;
      variable* x = cb->get_lhs_var();
      // The value of a quantified variable comes from the prefix, the value
      // of the expectation variable is read from its box's upper end; a
      // Boolean is never the result of a function.
      if (x->is_quant_var() || x->is_bool() || (_expected_value && x == _p_expect_variable)) continue;
      assert(x->_id < _definitions.size());
      definition_slot& slot = _definitions[x->_id];
      if (slot._ambiguous || slot._def == cb) continue;
      if (slot._def != nullptr) {
        // Two equations would give x two values: neither defines it.
        slot._def = nullptr;
        slot._ambiguous = true;
        continue;
      }
      slot._def = cb;
      _defined_vars.push_back(x);
    }
  }
  std::sort(_defined_vars.begin(), _defined_vars.end(),
            [](const variable* a, const variable* b) { return a->_id < b->_id; });
  _defined_vars.erase(std::remove_if(_defined_vars.begin(), _defined_vars.end(),
                                     [this](const variable* v) { return _definitions[v->_id]._def == nullptr; }),
                      _defined_vars.end());
}

void tovi_solver::narrowed_ends(variable* v, end_pair& lo, end_pair& hi) const {
  if (v->_id < _definitions.size()) {
    const definition_slot& slot = _definitions[v->_id];
    if (slot._holds_in_check == _definition_check) {
      lo = slot._lo;
      hi = slot._hi;
      return;
    }
  }
  solver_stack_key k;
  const bool ok = v->get_current_lb(lo.second, lo.first, k) && v->get_current_ub(hi.second, hi.first, k);
  assert(ok);
  (void)ok;
}

bool tovi_solver::determined_by_definition(const variable* x) const {
  if (x->_id >= _definitions.size()) return false;
  const complex_bound* cb = _definitions[x->_id]._def;
  if (cb == nullptr) return false;
  const variable* args[2] = {nullptr, nullptr};
  if (cb->num_args() == 1) {
    args[0] = static_cast<const unary_cb*>(cb)->get_var();
  } else {
    args[0] = static_cast<const binary_cb*>(cb)->get_var1();
    args[1] = static_cast<const binary_cb*>(cb)->get_var2();
  }
  for (unsigned i = 0; i < cb->num_args(); ++i) {
    if (args[i]->has_constant_range()) continue;
    aux::real lb, ub;
    bool ls, us;
    solver_stack_key k;
    if (!args[i]->get_current_lb(lb, ls, k) || !args[i]->get_current_ub(ub, us, k) || lb != ub) return false;
  }
  return true;
}

bool tovi_solver::definition_holds(variable* x) {
  definition_slot& slot = _definitions[x->_id];
  complex_bound* cb = slot._def;
  variable* args[2] = {nullptr, nullptr};
  if (cb->num_args() == 1) {
    args[0] = static_cast<unary_cb*>(cb)->get_var();
  } else {
    args[0] = static_cast<binary_cb*>(cb)->get_var1();
    args[1] = static_cast<binary_cb*>(cb)->get_var2();
  }
  end_pair ends[4];
  for (unsigned i = 0; i < cb->num_args(); ++i) {
    // An argument made after x could depend on x: the values would then
    // not follow one after the other.
    if (args[i]->_id >= x->_id) return false;
    narrowed_ends(args[i], ends[2 * i], ends[2 * i + 1]);
  }
  end_pair lo, hi;
  if (!cb->enclose_function(ends, lo, hi) || !non_empty(lo, hi)) return false;
  end_pair box_lo, box_hi;
  solver_stack_key k;
  if (!x->get_current_lb(box_lo.second, box_lo.first, k) || !x->get_current_ub(box_hi.second, box_hi.first, k))
    return false;
  if (!within(lo, hi, box_lo, box_hi)) return false;
  // An integer x needs a whole value: only a single whole number is sure.
  if (x->is_int() && !(lo.second == hi.second && std::isfinite(lo.second) && std::floor(lo.second) == lo.second))
    return false;
  slot._lo = lo;
  slot._hi = hi;
  return true;
}

bool tovi_solver::atom_holds_at_definitions(constraint* atom) {
  if (!atom->is_bound()) return false;
  if (atom->is_complex_bound()) {
    complex_bound* cb = static_cast<complex_bound*>(atom);
    variable* x = cb->get_lhs_var();
    if (x->_id < _definitions.size()) {
      const definition_slot& slot = _definitions[x->_id];
      if (slot._def == cb && slot._holds_in_check == _definition_check) return true;
    }
  }
  bound* b = static_cast<bound*>(atom);
  end_pair x_lo, x_hi;
  narrowed_ends(b->get_lhs_var(), x_lo, x_hi);
  if (atom->is_simple_bound()) {
    bool reason = false;
    return static_cast<simple_bound*>(atom)
        ->truth_val_under_assignment(x_lo.second, x_lo.first, x_hi.second, x_hi.first, reason)
        .is_true();
  }
  complex_bound* cb = static_cast<complex_bound*>(atom);
  _definition_reasons.clear();
  end_pair y_lo, y_hi;
  if (cb->num_args() == 1) {
    unary_cb* u = static_cast<unary_cb*>(cb);
    narrowed_ends(u->get_var(), y_lo, y_hi);
    return u->truth_val_under_assignment(x_lo.second, x_lo.first, x_hi.second, x_hi.first, y_lo.second, y_lo.first,
                                         y_hi.second, y_hi.first, _definition_reasons)
        .is_true();
  }
  binary_cb* bin = static_cast<binary_cb*>(cb);
  end_pair z_lo, z_hi;
  narrowed_ends(bin->get_var1(), y_lo, y_hi);
  narrowed_ends(bin->get_var2(), z_lo, z_hi);
  return bin->truth_val_under_assignment(x_lo.second, x_lo.first, x_hi.second, x_hi.first, y_lo.second, y_lo.first,
                                         y_hi.second, y_hi.first, z_lo.second, z_lo.first, z_hi.second, z_hi.first,
                                         _definition_reasons)
      .is_true();
}

bool tovi_solver::solution_through_definitions() {
  if (_defined_vars.empty()) return false;
  // A new check number retires every result of the checks before.
  ++_definition_check;
  for (variable* x : _defined_vars)
    if (definition_holds(x)) _definitions[x->_id]._holds_in_check = _definition_check;
  for (std::vector<clause*>& list : _base_clauses) {
    for (clause* p_cl : list) {
      if (p_cl->is_true()) continue;
      bool satisfied = false;
      for (constraint* atom : p_cl->get_constraints()) {
        if (atom_holds_at_definitions(atom)) {
          satisfied = true;
          break;
        }
      }
      if (!satisfied) return false;
    }
  }
  return true;
}
