// Range estimation: a box that no solution leaves, for a chosen set of
// variables, narrowed by probing slices of each variable's range with
// further searches.  Each probe is an assumption on its own decision level,
// which the search keeps and which is withdrawn afterwards, so nothing the
// probe implied stays behind.  Every text written here is output that
// users' scripts match: it stays exactly as it is.
#include <cassert>
#include <cmath>
#include <iostream>
#include <map>

#include "aux_rounding.h"
#include "tovi_print.h"
#include "tovi_solver.h"

bool tovi_solver::try_to_calc_int_midpoint(const double& lower, bool lower_strict, const double& upper,
                                           bool upper_strict, bool take_floor, aux::integer& result) {
  double lo = std::ceil(lower);
  if (lower_strict && lower == std::floor(lower)) lo = lower + 1.0;
  double hi = std::floor(upper);
  if (upper_strict && upper == std::floor(upper)) hi = upper - 1.0;
  if (hi < lo) return false;
  if (hi == lo) {
    result = static_cast<aux::integer>(lo);
    return true;
  }
  aux::round_nearest();
  const double m = lo * 0.5 + 0.5 * hi;
  double mid = take_floor ? std::floor(m) : std::ceil(m);
  assert(mid >= lo && mid <= hi);
  if (mid < lo) mid = lo;
  if (mid > hi) mid = hi;
  result = static_cast<aux::integer>(mid);
  assert(static_cast<double>(result) == mid);
  return true;
}

namespace {

// The longer texts, each written in one piece.
const char* const kUnsatText =
    "System is UNSATISFIABLE. Range estimation result is the empty set: there is no solution.";
const char* const kNoIntegerBelowText =
    "There is no integer between the lower bound of the known safe domain and the lower bound of the potential "
    "solution boxes. Hence the entire range can be safely excluded by increasing the lower bound of the safe domain "
    "to the lower bound of the known potential solutions.";
const char* const kNoIntegerAboveText =
    "There is no integer between the upper bound of the known safe domain and the upper bound of the potential "
    "solution boxes. Hence the entire range can be safely excluded by decreasing the upper bound of the safe domain "
    "to the upper bound of the known potential solutions.";

void print_range_interval(const range_interval& r, std::ostream& os) {
  os << (r.lower.strict ? "(" : "[");
  print_rounded_number(r.lower.value, 8, /*down=*/true, os);
  os << ", ";
  print_rounded_number(r.upper.value, 8, /*down=*/false, os);
  os << (r.upper.strict ? ")" : "]");
}

range_interval current_range(variable* v) {
  range_interval r;
  solver_stack_key k;
  const bool ok = v->get_current_lb(r.lower.value, r.lower.strict, k) && v->get_current_ub(r.upper.value, r.upper.strict, k);
  assert(ok);
  (void)ok;
  return r;
}

void print_entry(variable* v, const range_interval& r) {
  v->print_name(std::cout);
  std::cout << ": ";
  print_range_interval(r, std::cout);
  std::cout << std::endl;
}

void print_end_state(variable* x, const char* side, const range_interval& safe, const range_interval& pot) {
  std::cout << "Optimization for " << side << " bound of variable ";
  x->print_name(std::cout);
  std::cout << std::endl << "Current safe range estimate: ";
  print_range_interval(safe, std::cout);
  std::cout << std::endl << "Known potential solutions inside: ";
  print_range_interval(pot, std::cout);
  std::cout << std::endl;
}

// The safe ends of a discrete variable stay values of its kind.
void assert_discrete_end(variable* v, double end) {
  if (v->is_int()) assert(end == std::floor(end));
  if (v->is_bool()) assert(end == 0.0 || end == 1.0);
  (void)end;
}

}  // namespace

// Per variable, the box that no solution leaves (safe) and the hull of the
// candidate boxes found so far (potential); potential lies inside safe.
struct tovi_solver::range_estimate {
  std::map<variable*, range_interval> safe;
  std::map<variable*, range_interval> potential;
};

bool tovi_solver::range_estimation_unsat() {
  std::cout << kUnsatText << std::endl;
  _search_floor = 0;
  return false;
}

// A search found a box when its root result is above 0.
bool tovi_solver::search_found_box() const { return _prob_stack[0]._prob._prob_up > 0.0L; }

void tovi_solver::start_fresh_search() {
  clear_iq();
  push_root_prob_element();
}

bool tovi_solver::probe_range_slice(variable* x, double low, bool low_strict, double high, bool high_strict,
                                    range_estimate& est) {
  start_fresh_search();
  increase_decision_level();
  _search_floor = _dl;
  bound_info* bounds[2] = {generate_bound_info(x, low_strict ? TOVI_GRE : TOVI_GEQ, low),
                           generate_bound_info(x, high_strict ? TOVI_LES : TOVI_LEQ, high)};
  for (bound_info* p_bi : bounds) {
    std::cout << "Adding bound ";
    p_bi->print();
    std::cout << " to solver." << std::endl;
    if (!try_to_set_bound(p_bi, /*no_progress_check=*/true, /*top_level=*/false))
      std::cout << "Bound has not been added successfully because " << "it lacked progress." << std::endl;
  }
  std::cout << "Solving." << std::endl;
  const truth_value res = start_solving(/*keep_state=*/true);
  print_stats(/*with_result=*/true);
  const bool box = !res.is_false() && search_found_box();
  if (box) {
    std::cout << "Solver did find a candidate solution inside the " << "searched interval. Therefore, we have to widen "
              << "our box of potential solutions to also cover " << "this solution box:" << std::endl;
    for (auto& kv : est.potential) {
      const range_interval cur = current_range(kv.first);
      range_interval& p = kv.second;
      if (cur.lower.value < p.lower.value) p.lower = cur.lower;
      if (cur.upper.value > p.upper.value) p.upper = cur.upper;
      print_entry(kv.first, p);
    }
  } else {
    std::cout << "Solver result was UNSATISFIABLE. This means that " << "we can exclude this part of the domain."
              << std::endl;
  }
  _search_floor = 0;
  clear_iq();
  backjump(0);
  return box;
}

void tovi_solver::narrow_safe_end(variable* x, bool upper, range_estimate& est) {
  const bool discrete = x->is_int() || x->is_bool();
  range_interval& safe = est.safe[x];
  const range_interval& pot = est.potential[x];
  range_end& safe_end = upper ? safe.upper : safe.lower;
  const range_end& pot_end = upper ? pot.upper : pot.lower;
  for (;;) {
    print_end_state(x, upper ? "upper" : "lower", safe, pot);
    const double progress = upper ? safe_end.value - pot_end.value : pot_end.value - safe_end.value;
    std::cout << "Maximum possible progress: " << aux::nearest(progress) << std::endl;
    if (progress < _min_split_width) break;
    // The probe point: halfway between the two ends, for a discrete
    // variable the integer there.
    double p;
    if (discrete) {
      aux::integer ip;
      const bool found =
          upper ? try_to_calc_int_midpoint(pot_end.value, !pot_end.strict, safe_end.value, safe_end.strict,
                                           /*take_floor=*/true, ip)
                : try_to_calc_int_midpoint(safe_end.value, safe_end.strict, pot_end.value, !pot_end.strict,
                                           /*take_floor=*/false, ip);
      if (!found) {
        std::cout << (upper ? kNoIntegerAboveText : kNoIntegerBelowText) << std::endl;
        safe_end = pot_end;
        break;
      }
      p = ip;
    } else {
      aux::round_nearest();
      if (upper) {
        p = safe_end.value - progress * 0.5;
        if (p < pot_end.value) p = pot_end.value;
      } else {
        p = safe_end.value + progress * 0.5;
        if (p > pot_end.value) p = pot_end.value;
      }
    }
    assert_discrete_end(x, safe_end.value);
    // The slice between the safe end and the probe point holds no solution
    // unless the probe finds a box there.
    const bool box = upper ? probe_range_slice(x, p, /*low_strict=*/false, safe_end.value, safe_end.strict, est)
                           : probe_range_slice(x, safe_end.value, safe_end.strict, p, /*high_strict=*/false, est);
    if (!box) {
      safe_end.value = p;
      safe_end.strict = true;
    }
  }
}

bool tovi_solver::perform_range_estimation() {
  assert(!_range_estimation_vars.empty());
  // Probes are assumptions below the search; a quantifier prefix would have
  // to be searched above them.
  assert(_quant_vars.empty() && "range estimation needs a model without quantified variables");
  std::cout << "Performing range estimation." << std::endl;
  range_estimate est;

  std::cout << "Step 1. Perform coarse bound estimation in don't split mode." << std::endl;
  _dont_split_mode = true;
  truth_value r = solve();
  if (r.is_false() || !search_found_box()) return range_estimation_unsat();
  std::cout << "Printing coarse overapproximation obtained from non-splitting run." << std::endl;
  print_solution(r.is_true());
  assert(_dl == 0);
  for (variable* v : _range_estimation_vars) {
    est.safe[v] = current_range(v);
    print_entry(v, est.safe[v]);
  }
  print_stats(/*with_result=*/true);

  std::cout << "Step 2. Try to find a candidate solution." << std::endl;
  _dont_split_mode = false;
  start_fresh_search();
  r = start_solving(/*keep_state=*/true);
  if (r.is_false() || !search_found_box()) return range_estimation_unsat();
  for (variable* v : _range_estimation_vars) {
    est.potential[v] = current_range(v);
    print_entry(v, est.potential[v]);
  }
  print_stats(/*with_result=*/true);
  clear_iq();
  backjump(0);

  std::cout << "Step 3. Performing optimization of upper and lower bounds to " << "improve range estimate."
            << std::endl;
  for (variable* x : _range_estimation_vars) {
    assert(est.safe.count(x) && est.potential.count(x));
    narrow_safe_end(x, /*upper=*/false, est);
    narrow_safe_end(x, /*upper=*/true, est);
  }

  std::cout << "Obtained the following range estimate, which is safe in the "
            << "sense that no solution can be outside this box." << std::endl;
  for (auto& kv : est.safe) print_entry(kv.first, kv.second);
  return true;
}
