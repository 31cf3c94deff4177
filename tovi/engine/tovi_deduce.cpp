// Conversion of computed interval ends into bound records of a variable's
// kind; the rounding itself is shared with the contractor kernels.
#include <cassert>
#include <cmath>
#include <limits>

#include "tovi_constraint.h"
#include "tovi_interval_ops.h"

// Forwards to the kernels' mapping, so bool ends built here and in the contractors agree; for
// example, a strict lower end at 0 gives (true, TOVI_GEQ), which is x >= 1.
std::pair<bool, rel_op> value_truth_in_unit(bool is_lb, bool strict, aux::real x) {
  return tovi_ops::value_truth_in_unit(is_lb, strict, x);
}

// Returns floor(v) and puts the rounding into rel_out; for example, v = 2.5 under TOVI_GEQ gives 2
// with TOVI_GRE, and v = 3.0 under TOVI_LES gives 3 with TOVI_LES.
aux::integer int_bound_of(rel_op rel, aux::real v, rel_op& rel_out) {
  assert(rel != TOVI_EQU);
  const aux::integer imax = std::numeric_limits<aux::integer>::max();
  const aux::integer imin = std::numeric_limits<aux::integer>::min();
  const bool lower = is_lower_rel(rel);
  // A NaN end yields the weakest integer end on its side.
  if (std::isnan(v)) {
    rel_out = lower ? TOVI_GEQ : TOVI_LEQ;
    return lower ? imin : imax;
  }
  // Ends at or beyond ±2^31 saturate at the integer limits instead of being converted.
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
    // TOVI_LEQ, and any other non-lower relation, keeps floor(v); for example, 2.5 gives x <= 2.
    default: rel_out = TOVI_LEQ; break;
  }
  return i;
}

namespace {

// Rounds the end into the variable's kind and records it when it is strictly
// stronger than the current end on its side.
void generate_new_end(bool is_lb, variable* var, bool new_strict, bool is_int, bool is_bool, aux::real new_value,
                      aux::real cur_value, bool cur_strict, const std::vector<solver_stack_key>& reasons,
                      std::vector<bound_info*>& out) {
  // round_end_into_kind may rewrite new_value, new_strict and rel in place, and it returns false
  // when the rounded end is no stronger than the current one, or when an integer end is outside 32
  // bits.
  rel_op rel = is_lb ? (new_strict ? TOVI_GRE : TOVI_GEQ) : (new_strict ? TOVI_LES : TOVI_LEQ);
  if (!tovi_ops::round_end_into_kind(is_lb, is_int, is_bool, cur_value, cur_strict, new_value, new_strict, rel))
    return;
  // After rounding, an integer end is already integral and a bool end is 0 or 1, so these
  // conversions lose nothing.
  if (is_int)
    out.push_back(constraint::make_int_bound_info(var, static_cast<aux::integer>(new_value), rel, reasons));
  else if (is_bool)
    out.push_back(constraint::make_bool_bound_info(var, std::make_pair(new_value == 1.0, rel), reasons));
  else
    out.push_back(constraint::make_real_bound_info(var, new_value, rel, reasons));
}

}  // namespace

void complex_bound::generate_new_ub_vec(variable* var, bool new_strict, bool is_int, bool is_bool,
                                        aux::real new_value, aux::real cur_value, bool cur_strict,
                                        const std::vector<solver_stack_key>& reasons, std::vector<bound_info*>& out) {
  // Fixes the side as upper; 308 does the same for the lower side.
  generate_new_end(/*is_lb=*/false, var, new_strict, is_int, is_bool, new_value, cur_value, cur_strict, reasons, out);
}

void complex_bound::generate_new_lb_vec(variable* var, bool new_strict, bool is_int, bool is_bool,
                                        aux::real new_value, aux::real cur_value, bool cur_strict,
                                        const std::vector<solver_stack_key>& reasons, std::vector<bound_info*>& out) {
  generate_new_end(/*is_lb=*/true, var, new_strict, is_int, is_bool, new_value, cur_value, cur_strict, reasons, out);
}
