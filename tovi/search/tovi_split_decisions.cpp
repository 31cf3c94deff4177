// Splitting decisions: after the quantifier prefix is decided, either the
// bisection that searches the maximum of the expectation variable or the
// cyclic split of the remaining variables in decision order.  Split
// directions come from a fixed-seed generator, so runs repeat exactly.
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "aux_rounding.h"
#include "tovi_print.h"
#include "tovi_solver.h"

int64_t tovi_solver::_split_direction_seed = 13;

double minimal_standard_step(int64_t& s) {
  s ^= 123459876;
  const int64_t k = s / 127773;
  s = 16807 * (s - k * 127773) - 2836 * k;
  if (s < 0) s += 2147483647;
  // The product is formed under round-to-nearest so that the sequence does
  // not depend on the rounding mode left by earlier computations.
  const double result = aux::mul(aux::dir::nearest, static_cast<double>(s), 1.0 / 2147483647.0);
  s ^= 123459876;
  return result;
}

double tovi_solver::random_uniform() { return minimal_standard_step(_split_direction_seed); }

void tovi_solver::increment_var_pos() {
  assert(!_sorted_vars.empty());
  _vsids_redecide_count = 0;
  ++_var_pos;
  if (_var_pos >= _sorted_vars.size()) _var_pos = 0;
}

namespace {

bool is_split_candidate(const variable* x) {
  return (x->_occurrence_in_formula != 0 || x->_is_theory_var) && !x->_constant_range && x->_branchable;
}

// A finite point strictly inside (lb, ub) where possible, also when an end is
// infinite or the width overflows.
double split_point(double lb, double ub, double divide) {
  if (std::isinf(lb) && std::isinf(ub)) return 0.0;
  if (std::isinf(lb)) {
    const double d = std::fabs(ub) > 1.0 ? std::fabs(ub) : 1.0;
    const double p = aux::sub(aux::dir::nearest, ub, d);
    return std::isinf(p) ? -DBL_MAX : p;
  }
  if (std::isinf(ub)) {
    const double d = std::fabs(lb) > 1.0 ? std::fabs(lb) : 1.0;
    const double p = aux::add(aux::dir::nearest, lb, d);
    return std::isinf(p) ? DBL_MAX : p;
  }
  double p;
  if (divide == 2.0) {
    p = aux::opaque(lb) * 0.5 + aux::opaque(ub) * 0.5;
  } else {
    p = lb + (ub - lb) / divide;
    if (!std::isfinite(p)) p = aux::opaque(lb) * 0.5 + aux::opaque(ub) * 0.5;
  }
  if (p < lb) p = lb;
  if (p > ub) p = ub;
  return p;
}

}  // namespace

bool tovi_solver::exists_splittable_variable() {
  for (variable* x : _sorted_vars) {
    const aux::real w = x->get_interval_width();
    // The width first: most variables of a deep search have a single value,
    // and the test of a definition reads the bounds of its arguments.
    if (!(w > _min_split_width || w < 0.0)) continue;
    if (is_split_candidate(x) && !determined_by_definition(x)) return true;
  }
  return false;
}

// The report of a split bound the solver refused; its texts stay exactly as
// they are (failure reports quote them).
void tovi_solver::print_refused_decision(variable* x, bound_info* p_bi, double lb, double ub, aux::real value) {
  if (_point_split_phase) std::cout << std::setprecision(200);
  x->print_type(std::cout);
  x->print_name(std::cout);
  x->print_interval(/*initial=*/false, 8, std::cout);
  std::cout << std::endl;
  p_bi->print();
  std::cout << std::endl;
  std::cout << "ub-new_bound = " << aux::nearest(ub - value) << std::endl;
  std::cout << "new_bound-lb = " << aux::nearest(value - lb) << std::endl;
}

// Posts one bound of a split decision; the split point lies strictly inside
// the interval, so a refusal is an internal fault, reported with the record
// and the distances to both ends before the run ends with status 1 (through
// the exit handler, like every end of a run).
void tovi_solver::post_split_bound(variable* x, rel_op rel, double value, double lb, double ub) {
  bound_info* p_bi = generate_bound_info(x, rel, value);
  if (try_to_set_bound(p_bi, /*no_progress_check=*/true, /*top_level=*/false)) return;
  // The refused record is gone; an identical one describes it.
  bound_info* shown = generate_bound_info(x, rel, value);
  print_refused_decision(x, shown, lb, ub, shown->get_value());
  delete shown;
  std::cout.flush();
  end_run(1);
}

tovi_solver::bisection_step tovi_solver::bisect_expectation() {
  const aux::card num_q = static_cast<aux::card>(_quant_vars.size());
  variable* x = _p_expect_variable;
  exp_val_interval& E = _prob_stack.back()._exp_val;
  aux::real xlb, xub;
  bool xlbs, xubs;
  solver_stack_key k;
  bool ok = x->get_current_lb(xlb, xlbs, k) && x->get_current_ub(xub, xubs, k);
  assert(ok);
  (void)ok;
  // Narrow the window [_max_exp_lb, _max_exp_ub] by the last probe's result.
  if (_max_exp_restart) {
    _max_exp_lb = E._exp_val_up;
  } else if (E._exp_val_up >= _max_exp_mid) {
    _max_exp_lb = E._exp_val_up;
  } else {
    _max_exp_ub = _max_exp_mid;
    if (xlb > _max_exp_ub || (xlb == _max_exp_ub && xlbs)) _max_exp_ub = _max_exp_lb;
    if (_max_exp_ub > xub) _max_exp_ub = xub;
  }
  if (x->is_int() || x->is_bool()) {
    assert(_max_exp_lb == std::floor(_max_exp_lb));
    assert(_max_exp_lb <= _max_exp_ub);
    _max_exp_ub = std::floor(_max_exp_ub);
  }
  aux::round_nearest();
  _max_exp_mid = _max_exp_lb + (_max_exp_ub - _max_exp_lb) * 0.5;
  assert(_max_exp_mid >= _max_exp_lb && _max_exp_mid <= _max_exp_ub);
  _max_exp_restart = false;

  if (_max_exp_ub - _max_exp_lb < _min_split_width) {
    // The window is narrow enough: the branch closes with what it found.
    const aux::real low = E._exp_val_low;
    E = exp_val_interval(low, _max_exp_ub > low ? _max_exp_ub : low);
    _max_exp_restart = true;
    _max_exp_mid = -1e9;
    _max_exp_ub = 1e9;
    _max_exp_lb = x->get_init_interval_exp()._exp_val_low;
    if (!sat_unsat_backtrack(truth_value::make_false(), /*definite=*/true, /*accuracy_cut=*/false,
                             /*allow_sdb=*/false)) {
      assert(_prob_stack.size() == 1);
      assert(_prob_stack[0]._exp_val._exp_val_low <= _prob_stack[0]._exp_val._exp_val_up);
      return bisection_step::search_complete;
    }
    return _iq.empty() ? bisection_step::retry : bisection_step::decided;
  }
  if (xlb > _max_exp_ub || (xlb == _max_exp_ub && xlbs) || xub < _max_exp_mid || (xub == _max_exp_mid && xubs))
    return bisection_step::retry;
  // Probe the upper half of the window.
  increase_decision_level();
  assert(_dl == num_q + 1);
  (void)num_q;
  bound_info* lo = generate_bound_info(x, TOVI_GEQ, _max_exp_mid);
  try_to_set_bound(lo, /*no_progress_check=*/true, /*top_level=*/false);
  bound_info* hi = generate_bound_info(x, TOVI_LEQ, _max_exp_ub);
  try_to_set_bound(hi, /*no_progress_check=*/true, /*top_level=*/false);
  return bisection_step::decided;
}

void tovi_solver::advance_split_position(variable* x, bool allow_disc_first) {
  if (allow_disc_first && _decision_heuristics.uses(VO_DISCRETE_FIRST) && x->is_int()) return;
  if (_decision_heuristics.uses(VO_VSIDS) && _max_var_activity != 0.0) {
    // VSIDS splits an active variable again, up to ten times its share of
    // the largest activity.
    ++_vsids_redecide_count;
    const double a = x->_activity_lb > x->_activity_ub ? x->_activity_lb : x->_activity_ub;
    aux::round_nearest();
    const int64_t limit = static_cast<int32_t>(10.0 * a / _max_var_activity);
    if (_vsids_redecide_count < limit) return;
  }
  increment_var_pos();
}

void tovi_solver::split_by_width(variable* x, double lb, double ub, double new_bound) {
  assert(_min_split_width > 2 * _delta_absolute);
  increase_decision_level();
  assert(!(_decide_more_active_bounds && _decide_less_active_bounds));
  bool lower;
  if (_decide_more_active_bounds) lower = x->_activity_ub > x->_activity_lb;
  else if (_decide_less_active_bounds) lower = x->_activity_lb > x->_activity_ub;
  else lower = random_uniform() <= 0.5;
  if (_expected_value && x == _p_expect_variable) lower = true;
  if (lower && !(lb < new_bound)) lower = false;
  else if (!lower && !(new_bound < ub)) lower = true;
  if (x->is_bool()) lower = false;
  post_split_bound(x, lower ? TOVI_GEQ : TOVI_LEQ, new_bound, lb, ub);
  assert(_iq.size() == 1);
  advance_split_position(x, /*allow_disc_first=*/true);
}

void tovi_solver::split_to_point(variable* x, double lb, bool lbs, double ub, bool ubs, double new_bound) {
  double p;
  if (lb < new_bound && new_bound < ub) p = new_bound;
  else if (!ubs) p = ub;
  else {
    assert(!lbs);
    p = lb;
  }
  ++_stats._num_point_splits;
  // Each side of the point that is left gets a level of its own.
  auto post_point = [&](rel_op rel) {
    post_split_bound(x, rel, p, lb, ub);
    if (!x->was_point_splitted()) {
      x->_point_splitted = true;
      current_level()._point_split_vars.push_back(x);
    }
  };
  if (p > lb) {
    increase_decision_level();
    post_point(TOVI_GEQ);
  }
  if (ub > p) {
    increase_decision_level();
    post_point(TOVI_LEQ);
  }
  assert(!_iq.empty());
  advance_split_position(x, /*allow_disc_first=*/false);
}

bool tovi_solver::split_next_variable() {
  if (_var_pos >= _sorted_vars.size()) _var_pos = 0;
  const aux::card start = _var_pos;
  for (;;) {
    variable* x = _sorted_vars[_var_pos];
    aux::real lb, ub;
    bool lbs, ubs;
    solver_stack_key k;
    if (!x->get_current_lb(lb, lbs, k) || !x->get_current_ub(ub, ubs, k)) {
      // Every variable is created with both bounds (infinite ones included)
      // and keeps them: no model leads here, so this is a failed internal
      // check, not an end of a run.  The text stays as it is.
      std::cout << "There is no upper bound or no lower bound on variable ";
      x->print_name(std::cout);
      std::cout << std::endl;
      assert(false && "a variable without both bounds cannot be split");
    }
    const double interval_size = ub - lb;
    assert(interval_size >= 0.0);
    const double new_bound = split_point(lb, ub, _interval_divide);
    assert(new_bound >= lb && new_bound <= ub);
    const bool can_split = interval_size > 0.0 && (new_bound > lb || (new_bound == lb && !lbs)) &&
                           (new_bound < ub || (new_bound == ub && !ubs)) && std::isfinite(new_bound);
    // Asked only of a variable that could be split otherwise: the test of a
    // definition reads the bounds of its arguments.
    const auto candidate = [this, x] { return is_split_candidate(x) && !determined_by_definition(x); };

    if (interval_size >= _min_split_width && can_split && candidate()) {
      split_by_width(x, lb, ub, new_bound);
      return true;
    }
    if (_point_split_phase && can_split && interval_size > 0.0 &&
        ((lb < new_bound && new_bound < ub) || !lbs || !ubs) && !x->was_point_splitted() && candidate()) {
      split_to_point(x, lb, lbs, ub, ubs, new_bound);
      return true;
    }

    increment_var_pos();
    if (_var_pos != start) continue;
    // Every variable was passed over: go on with point splits, or stop.
    if (_point_split_enabled && !_point_split_phase) {
      _point_split_phase = true;
      _point_split_phase_dl = _dl;
      continue;
    }
    return false;
  }
}

bool tovi_solver::decide(bool& search_completed) {
  const aux::card num_q = static_cast<aux::card>(_quant_vars.size());
  for (;;) {
    assert(_iq.empty());
    if (_sorted_vars.empty() && _quant_vars.empty()) return false;

    if (_expected_value && _dl == num_q && _max_exp_restart) {
      _max_exp_ub = get_current_interval_exp(_p_expect_variable)._exp_val_up;
      _max_exp_lb = _max_exp_mid = _p_expect_variable->get_init_interval_exp()._exp_val_low;
    }

    search_completed = false;
    if (decide_quant_var(search_completed)) return true;
    if (search_completed || _sorted_vars.empty() || _dont_split_mode) return false;
    assert(_dl >= num_q);

    if (_expected_value && _dl == num_q) {
      const bisection_step step = bisect_expectation();
      if (step == bisection_step::decided) return true;
      if (step == bisection_step::search_complete) {
        search_completed = true;
        return false;
      }
      continue;
    }

    // Cyclic split over the decision order.
    return split_next_variable();
  }
}
