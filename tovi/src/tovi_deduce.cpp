// Conversion of computed interval ends into bound records, shared by every
// contractor, and the contractors of the complex bounds.
#include <cassert>
#include <cmath>
#include <limits>

#include "tovi_constraint.h"

std::pair<bool, rel_op> value_truth_in_unit(bool is_lb, bool strict, aux::real x) {
  if (is_lb) {
    if (x < 0.0) return {false, TOVI_GEQ};
    if (x == 0.0) return strict ? std::make_pair(true, TOVI_GEQ) : std::make_pair(false, TOVI_GEQ);
    if (x < 1.0) return {true, TOVI_GEQ};
    if (x == 1.0) return strict ? std::make_pair(true, TOVI_GRE) : std::make_pair(true, TOVI_GEQ);
    return {true, TOVI_GRE};  // x > 1, or not a number
  }
  if (x > 1.0) return {true, TOVI_LEQ};
  if (x == 1.0) return strict ? std::make_pair(false, TOVI_LEQ) : std::make_pair(true, TOVI_LEQ);
  if (x > 0.0) return {false, TOVI_LEQ};
  if (x == 0.0) return strict ? std::make_pair(false, TOVI_LES) : std::make_pair(false, TOVI_LEQ);
  return {false, TOVI_LES};  // x < 0, or not a number
}

// Rounds a real bound v with relation rel to an integer i and a relation rel_out on i that admit
// the same integers. NaN gives the weakest bound of that side, and values at or beyond ±2^31 give
// the extreme aux::integer. For example GEQ 2.5 floors to 2 with GRE (x ≥ 3), LES 3.0 stays LES 3
// (x ≤ 2), and LEQ 2.5 gives LEQ 2.
aux::integer int_bound_of(rel_op rel, aux::real v, rel_op& rel_out) {
  assert(rel != TOVI_EQU);
  const aux::integer imax = std::numeric_limits<aux::integer>::max();
  const aux::integer imin = std::numeric_limits<aux::integer>::min();
  const bool lower = is_lower_rel(rel);
  if (std::isnan(v)) {
    rel_out = lower ? TOVI_GEQ : TOVI_LEQ;
    return lower ? imin : imax;
  }
  if (v >= 2147483648.0) {
    rel_out = lower ? TOVI_GRE : TOVI_LEQ;
    return imax;
  }
  if (v < -2147483648.0) {
    rel_out = lower ? TOVI_GEQ : TOVI_LES;
    return imin;
  }
  const double f = std::floor(v);
  const aux::integer i = static_cast<aux::integer>(f);
  const bool integral = f == v;
  switch (rel) {
    case TOVI_GRE: rel_out = TOVI_GRE; break;                           // x >= i + 1
    case TOVI_GEQ: rel_out = integral ? TOVI_GEQ : TOVI_GRE; break;     // x >= i or x >= i + 1
    case TOVI_LES: rel_out = integral ? TOVI_LES : TOVI_LEQ; break;     // x <= i - 1 or x <= i
    default: rel_out = TOVI_LEQ; break;
  }
  return i;
}

namespace {

bool in_int_range(aux::real v) { return v > -2147483648.0 && v < 2147483647.0; }

}  // namespace

void complex_bound::generate_new_ub_vec(variable* var, bool new_strict, bool is_int, bool is_bool,
                                        aux::real new_value, aux::real cur_value, bool cur_strict,
                                        const std::vector<solver_stack_key>& reasons, std::vector<bound_info*>& out) {
  rel_op rel = new_strict ? TOVI_LES : TOVI_LEQ;
  aux::integer n = 0;
  std::pair<bool, rel_op> b(false, TOVI_LEQ);
  if (is_int) {
    // An integer record is only made for values strictly inside the 32-bit range; outside it
    // nothing is emitted.
    if (!in_int_range(new_value)) return;
    n = constraint::int_rounding_bound(false, new_value, rel);
    new_value = static_cast<aux::real>(n);
    new_strict = false;
  } else if (is_bool) {
    // A bool end collapses to 0 or 1, and strictness afterwards only marks the empty bound LES 0,
    // which counts as tighter than a non-strict current upper 0.
    b = value_truth_in_unit(false, new_strict, new_value);
    rel = b.second;
    new_value = b.first ? 1.0 : 0.0;
    new_strict = rel == TOVI_LES;
  }
  // Only a bound tighter than the current one is emitted: a smaller value, or the same value made
  // strict where the current one is not. For example a bool upper end 0.4 becomes 0 with LEQ, and
  // against a current upper 1 it yields the record that the variable is false.
  if (!(new_value < cur_value || (new_value == cur_value && !cur_strict && new_strict))) return;
  if (is_int)
    out.push_back(constraint::make_int_bound_info(var, n, rel, reasons));
  else if (is_bool)
    out.push_back(constraint::make_bool_bound_info(var, b, reasons));
  else
    out.push_back(constraint::make_real_bound_info(var, new_value, rel, reasons));
}

// Mirror of generate_new_ub_vec for lower ends: a record is emitted only when new_value is larger
// than cur_value, or equal and strict against a non-strict current end.
void complex_bound::generate_new_lb_vec(variable* var, bool new_strict, bool is_int, bool is_bool,
                                        aux::real new_value, aux::real cur_value, bool cur_strict,
                                        const std::vector<solver_stack_key>& reasons, std::vector<bound_info*>& out) {
  rel_op rel = new_strict ? TOVI_GRE : TOVI_GEQ;
  aux::integer n = 0;
  std::pair<bool, rel_op> b(false, TOVI_GEQ);
  if (is_int) {
    if (!in_int_range(new_value)) return;
    n = constraint::int_rounding_bound(true, new_value, rel);
    new_value = static_cast<aux::real>(n);
    new_strict = false;
  } else if (is_bool) {
    b = value_truth_in_unit(true, new_strict, new_value);
    rel = b.second;
    new_value = b.first ? 1.0 : 0.0;
    new_strict = rel == TOVI_GRE;
  }
  if (!(new_value > cur_value || (new_value == cur_value && !cur_strict && new_strict))) return;
  if (is_int)
    out.push_back(constraint::make_int_bound_info(var, n, rel, reasons));
  else if (is_bool)
    out.push_back(constraint::make_bool_bound_info(var, b, reasons));
  else
    out.push_back(constraint::make_real_bound_info(var, new_value, rel, reasons));
}
