// Range estimation: a box that no solution leaves, for a chosen set of
// variables, narrowed by probing slices of each variable's range with
// further searches.  Each probe is an assumption on its own decision level,
// which the search keeps and which is withdrawn afterwards, so nothing the
// probe implied stays behind.
#include <cassert>
#include <cmath>
#include <iostream>
#include <map>

#include "aux_rounding.h"
#include "tovi_print.h"
#include "tovi_solver.h"

// Picks an integer inside the range given by two real ends. Each end is first made inclusive: lo
// is the smallest and hi the largest integer the ends admit. The result is their midpoint, rounded
// down or up, and false means no integer lies between them. For example lower 5 strict and upper
// 10 strict give lo 6 and hi 9, a midpoint of 7.5, and 8 when take_floor is false.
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
  // Clamping keeps the result within [lo, hi] when the assertion above is compiled out.
  if (mid < lo) mid = lo;
  if (mid > hi) mid = hi;
  result = static_cast<aux::integer>(mid);
  assert(static_cast<double>(result) == mid);
  return true;
}

namespace {

void print_range_interval(const range_interval& r, std::ostream& os) {
  os << (r.lower.strict ? "(" : "[");
  print_rounded_number(r.lower.value, 8, true, os);
  os << ", ";
  print_rounded_number(r.upper.value, 8, false, os);
  os << (r.upper.strict ? ")" : "]");
}

// Reads both current bounds of v. The reason keys are dropped, and both bounds must exist.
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

}  // namespace

// Step 1 solves without splitting and takes the root bounds as the safe box safe_doms. Step 2 runs
// a full search and takes its box as the candidate box pot_sols. Step 3 then works on each
// variable and each side in turn, probing the slice between the safe end and the candidate end up
// to a midpoint. A slice with no box moves the safe end to the midpoint, made strict. A slice with
// a box widens pot_sols instead. Either way the gap shrinks until it is below _min_split_width.
// Returns false only when step 1 or 2 finds no box.
bool tovi_solver::perform_range_estimation() {
  assert(!_range_estimation_vars.empty());
  // Probes are assumptions below the search; a quantifier prefix would have
  // to be searched above them.
  assert(_quant_vars.empty() && "range estimation needs a model without quantified variables");
  std::cout << "Performing range estimation." << std::endl;

  std::map<variable*, range_interval> safe_doms, pot_sols;
  // Puts _search_floor back to 0 before reporting that no box exists.
  auto unsat = [&]() {
    std::cout << "System is UNSATISFIABLE. Range estimation result is the empty " << "set: there is no solution."
              << std::endl;
    _search_floor = 0;
    return false;
  };
  // A search found a box when its root result is above 0.
  auto found_box = [&]() { return _prob_stack[0]._prob._prob_up > 0.0L; };
  auto fresh_search = [&]() {
    clear_iq();
    push_root_prob_element();
  };

  std::cout << "Step 1. Perform coarse bound estimation in don't split mode." << std::endl;
  _dont_split_mode = true;
  truth_value r = solve();
  if (r.is_false() || !found_box()) return unsat();
  std::cout << "Printing coarse overapproximation obtained from non-splitting run." << std::endl;
  print_solution(r.is_true());
  // The coarse bounds are read at decision level 0, so no split or assumption narrows them.
  assert(_dl == 0);
  for (variable* v : _range_estimation_vars) {
    safe_doms[v] = current_range(v);
    print_entry(v, safe_doms[v]);
  }
  print_stats(true);

  std::cout << "Step 2. Try to find a candidate solution." << std::endl;
  _dont_split_mode = false;
  fresh_search();
  r = start_solving(true);
  if (r.is_false() || !found_box()) return unsat();
  for (variable* v : _range_estimation_vars) {
    pot_sols[v] = current_range(v);
    print_entry(v, pot_sols[v]);
  }
  print_stats(true);
  // Withdrawing the candidate search back to level 0 leaves only the root bounds before the probes
  // start.
  clear_iq();
  backjump(0);

  // Runs one probe x >= / > low and x <= high on its own level; true when
  // the slice holds a candidate box, whose hull then widens pot_sols.
  auto probe = [&](variable* x, double low, bool low_strict, double high, bool high_strict) {
    fresh_search();
    increase_decision_level();
    // Raising _search_floor to the probe's level keeps the search's backjumps from removing the
    // two assumed bounds.
    _search_floor = _dl;
    bound_info* bounds[2] = {generate_bound_info(x, low_strict ? TOVI_GRE : TOVI_GEQ, low),
                             generate_bound_info(x, high_strict ? TOVI_LES : TOVI_LEQ, high)};
    for (bound_info* p_bi : bounds) {
      std::cout << "Adding bound ";
      p_bi->print();
      std::cout << " to solver." << std::endl;
      // A bound that brings no progress is not set, and the probe still searches over whatever
      // slice remains.
      if (!try_to_set_bound(p_bi, true, false))
        std::cout << "Bound has not been added successfully because " << "it lacked progress." << std::endl;
    }
    std::cout << "Solving." << std::endl;
    const truth_value res = start_solving(true);
    print_stats(true);
    const bool box = !res.is_false() && found_box();
    if (box) {
      std::cout << "Solver did find a candidate solution inside the " << "searched interval. Therefore, we have to widen "
                << "our box of potential solutions to also cover " << "this solution box:" << std::endl;
      // Widening compares only values, so when an end value is equal, the candidate's existing
      // strictness is kept.
      for (auto& kv : pot_sols) {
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
    // Each probe returns to level 0 with an empty queue, so the next probe starts again from the
    // root bounds.
    _search_floor = 0;
    clear_iq();
    backjump(0);
    return box;
  };

  std::cout << "Step 3. Performing optimization of upper and lower bounds to " << "improve range estimate."
            << std::endl;
  for (variable* x : _range_estimation_vars) {
    assert(safe_doms.count(x) && pot_sols.count(x));
    // Discrete variables are bisected at integers, continuous ones at the real midpoint.
    const bool discrete = x->is_int() || x->is_bool();
    // The safe ends of a discrete variable stay values of its kind.
    auto assert_discrete_end = [](variable* v, double end) {
      if (v->is_int()) assert(end == std::floor(end));
      if (v->is_bool()) assert(end == 0.0 || end == 1.0);
      (void)end;
    };
    auto print_state = [&](const char* side, const range_interval& safe, const range_interval& pot) {
      std::cout << "Optimization for " << side << " bound of variable ";
      x->print_name(std::cout);
      std::cout << std::endl << "Current safe range estimate: ";
      print_range_interval(safe, std::cout);
      std::cout << std::endl << "Known potential solutions inside: ";
      print_range_interval(pot, std::cout);
      std::cout << std::endl;
    };
    for (;;) {
      range_interval& safe = safe_doms[x];
      const range_interval& pot = pot_sols[x];
      print_state("lower", safe, pot);
      // The width still undecided below the candidates; once it falls below _min_split_width, the
      // lower side is done.
      const double progress = pot.lower.value - safe.lower.value;
      std::cout << "Maximum possible progress: " << aux::nearest(progress) << std::endl;
      if (progress < _min_split_width) break;
      double p;
      if (discrete) {
        aux::integer ip;
        // The slice's upper end is pot.lower with its strictness inverted, so the slice stops just
        // short of the candidates. For example a safe lower [0 and candidates from [10 give lo 0
        // and hi 9, and the midpoint 4.5 is rounded up to 5.
        if (!try_to_calc_int_midpoint(safe.lower.value, safe.lower.strict, pot.lower.value, !pot.lower.strict, false,
                                      ip)) {
          std::cout << "There is no integer between the lower bound " << "of the known safe domain and the lower bound "
                    << "of the potential solution boxes. Hence the " << "entire range can be safely excluded by "
                    << "increasing the lower bound of the safe " << "domain to the lower bound of the known "
                    << "potential solutions." << std::endl;
          // With no integer in the gap the variable cannot take a value there, so the safe end
          // jumps to the candidate end.
          safe.lower = pot.lower;
          break;
        }
        p = ip;
      } else {
        aux::round_nearest();
        // The real midpoint of the gap, clamped so that the slice never reaches past the candidate
        // end.
        p = safe.lower.value + progress * 0.5;
        if (p > pot.lower.value) p = pot.lower.value;
      }
      assert_discrete_end(x, safe.lower.value);
      // If the slice [safe lower, p] holds no box, no solution has x ≤ p, so the safe end becomes
      // p, strict. A slice with a box has instead lowered pot.lower and shrunk the gap.
      if (!probe(x, safe.lower.value, safe.lower.strict, p, false)) {
        safe_doms[x].lower.value = p;
        safe_doms[x].lower.strict = true;
      }
    }
    for (;;) {
      range_interval& safe = safe_doms[x];
      const range_interval& pot = pot_sols[x];
      print_state("upper", safe, pot);
      // Mirror of the lower side: the gap above the candidates is bisected with the midpoint
      // rounded down, and the slice [p, safe upper] is probed.
      const double progress = safe.upper.value - pot.upper.value;
      std::cout << "Maximum possible progress: " << aux::nearest(progress) << std::endl;
      if (progress < _min_split_width) break;
      double p;
      if (discrete) {
        aux::integer ip;
        if (!try_to_calc_int_midpoint(pot.upper.value, !pot.upper.strict, safe.upper.value, safe.upper.strict, true,
                                      ip)) {
          std::cout << "There is no integer between the upper bound " << "of the known safe domain and the upper bound "
                    << "of the potential solution boxes. Hence the " << "entire range can be safely excluded by "
                    << "decreasing the upper bound of the safe " << "domain to the upper bound of the known "
                    << "potential solutions." << std::endl;
          safe.upper = pot.upper;
          break;
        }
        p = ip;
      } else {
        aux::round_nearest();
        p = safe.upper.value - progress * 0.5;
        if (p < pot.upper.value) p = pot.upper.value;
      }
      assert_discrete_end(x, safe.upper.value);
      // If [p, safe upper] holds no box, no solution has x ≥ p, so the safe upper end becomes p,
      // strict.
      if (!probe(x, p, false, safe.upper.value, safe.upper.strict)) {
        safe_doms[x].upper.value = p;
        safe_doms[x].upper.strict = true;
      }
    }
  }

  std::cout << "Obtained the following range estimate, which is safe in the "
            << "sense that no solution can be outside this box." << std::endl;
  for (auto& kv : safe_doms) print_entry(kv.first, kv.second);
  return true;
}
