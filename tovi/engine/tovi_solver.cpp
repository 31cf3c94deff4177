// Life cycle of the solver object: construction, the start of a solve, the
// per-level undo, backjumping, statistics and destruction.
#include "tovi_solver.h"

#include <mpfr.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <ctime>
#include <iostream>

// Both clause containers are created with exactly two lists; delete_formula and
// reset_internal_data assert that size, and every loop over them visits both lists. The
// constructor sets the defaults, checks them with asserts, and then creates the root probability
// element.
tovi_solver::tovi_solver() : _base_clauses(2), _conflict_clauses(2) {
  set_defaults();
  // With the defaults, 0.01 > 2 × 0.001 = 0.002, so a split always leaves room for both absolute
  // deltas.
  assert((_min_split_width > 2 * _delta_absolute) && (_delta_absolute >= 0.0));
  assert(_delta_relative >= 0.0 && _delta_relative < 0.5);
  assert(_interval_divide > 1);
  assert(_prob_stack.empty());
  push_root_prob_element();
  // The seed is the current time in seconds, so two solvers built within the same second draw the
  // same rand() sequence.
  srand(static_cast<unsigned>(time(0)));
}

// Every default value of the solver is written here, once: the constructor
// and reset_internal_data set them all, init_solver the search state alone.
void tovi_solver::reset_search_state() {
  // Only this per-solve state is reset by init_solver; the settings and the statistics totals keep
  // their values across solves.
  _var_pos = 0;
  _vsids_redecide_count = 0;
  _max_var_activity = 0.0;
  _sat_problem_clauses = 0;
  _dl = 0;
  _conflicting_clause = nullptr;
  _conflicting_atom = nullptr;
  _pruned_forall_var = false;
  _split_marks_outdated = false;
  // -1 means that no decision level holds the split marks; backjump sets the same value when it
  // discards the level that held them.
  _split_marks_dl = -1;
  _point_split_phase = false;
  _point_split_phase_dl = 0;
  _conflicts_since_restart = 0;
  _restart_interval = 100;
  _restart_limit = 500;
  _stats = search_stats();
}

void tovi_solver::set_defaults() {
  reset_search_state();
  // The totals are reset only here and in reset_stats(true), so reset_stats(false) can sum several
  // solves into them.
  _stats_total = search_stats();

  // Model and clauses.
  _next_var_id = 0;
  _num_vars = _num_bool_vars = _num_int_vars = _num_real_vars = 0;
  _num_exist_vars = _num_forall_vars = _num_random_vars = _num_cb = 0;
  _empty_clause = _empty_clause_target = false;
  _next_clause_id = 0;

  // Probability layer and conditional expectation.
  _target_thresholds = prob_interval(0.0L, 1.0L);
  _probability_resolution = 0.0L;
  _expected_value = false;
  _p_expect_variable = nullptr;
  // These bounds of ±1e9 match the range that set_thresholds_exp asserts for the root element.
  _target_thresholds_exp = exp_val_interval(-1e9, 1e9);
  _max_exp_lb = -1e9;
  _max_exp_ub = 1e9;
  _max_exp_mid = -1e9;
  _max_exp_restart = true;

  // Activities, output, time, range-estimation modes.
  _activity_increment = 1.0;
  // The growth factor is about 1.0526. Starting from 1.0, the increment passes 1e100 after about
  // 4,490 backjumps, and that triggers a rescale in backjump.
  _activity_growth = 1.0 / 0.95;
  _print_solutions = true;
  _post_decimal_positions = 8;
  _solution_printer = nullptr;
  _cpu_time_limit = -1.0;
  _start_tick = -1.0;
  _decision_limit = 0;
  _dont_split_mode = false;
  _search_floor = 0;

  // Settings.
  _min_split_width = 0.01;
  _delta_absolute = 0.001;
  _delta_relative = 0.0;
  _interval_divide = 2.0;
  _decide_less_active_bounds = _decide_more_active_bounds = false;
  _decision_heuristics = decision_heuristics_type();
  _approx_solutions_true = false;
  _decide_quant_val_most_impact = true;
  _decide_quant_val_less_impact = _decide_quant_val_random = false;
  _purification_quant = _solution_directed_backjumping = true;
  _probability_learning = _solution_learning = false;
  _print_all_solutions = _check_sat_before_decide = _strongsat = false;
  _point_split_enabled = _restarts_enabled = false;
  _keep_conflict_clauses = 5000;
  _delete_implied_clauses = _purification = _continue_after_unknown = false;
  _reset_activities_on_unwind = _unwatch_true_clauses = false;
}

// Teardown order matters: update_stacks(0) deletes every bound record of every level before the
// variables are deleted. delete_formula must empty both clause containers before
// reset_internal_data, which asserts that they are empty. mpfr_free_cache then releases the caches
// MPFR keeps for its constants.
tovi_solver::~tovi_solver() {
  clear_iq();
  update_stacks(0);
  delete_formula();
  reset_stats(/*all=*/true);
  reset_internal_data();
  mpfr_free_cache();
}

// The optional handler runs first. std::exit then ends the process without unwinding the stack, so
// destructors of local objects, this solver included if it is one, do not run.
void tovi_solver::end_run(int status) {
  if (_exit_handler != nullptr) _exit_handler(status);
  std::exit(status);
}

// This is true only after update_stacks(0); init_solver asserts it, so the stacks of a previous
// solve must be dropped before a new one starts.
bool tovi_solver::stacks_reset() const {
  return _levels.empty();
}

// The stack is left with exactly one root element. set_thresholds and set_thresholds_exp assert
// this size and rewrite that element's thresholds.
void tovi_solver::push_root_prob_element() {
  _prob_stack.clear();
  _prob_stack.push_back(prob_info(prob_interval(0.0L, 0.0L), _target_thresholds, /*probs_valid=*/false));
}

void tovi_solver::init_solver() {
  assert(stacks_reset());
  assert(_iq.empty());
  assert(_conflict_clauses_last_unwind.empty());

  // Resetting here also sets the decision level back to 0 before update_stacks(1) rebuilds level
  // 0.
  reset_search_state();
  reset_split_marks();

  assert((_min_split_width > 2 * _delta_absolute) && (_delta_absolute >= 0.0));
  assert(_delta_relative >= 0.0 && _delta_relative < 0.5);

  if (!_expected_value) {
    assert(_p_expect_variable == nullptr);
    push_root_prob_element();
    assert(_solution_tree.get_depth() == 0);
  } else {
    assert(_p_expect_variable != nullptr);
    // Each message is preceded by the mode line and is written without a trailing newline.
    auto announce = [](const char* text) {
      // Output that scripts match; kept as it is.
      std::cout << "Mode: Conditional expectation computation!" << std::endl << text;
    };
    // Expectation mode searches the whole probability range, so any narrower threshold is widened
    // to [0, 1].
    if (_target_thresholds._prob_low > 0.0L || _target_thresholds._prob_up < 1.0L) {
      announce("No thresholding allowed. Resetting thresholds!");
      _target_thresholds = prob_interval(0.0L, 1.0L);
    }
    if (_probability_resolution > 0.0L) {
      announce("Accuracy option not allowed. Resetting!");
      _probability_resolution = 0.0L;
    }
    if (_solution_directed_backjumping) {
      announce("Solution-directed backjumping not allowed.");
      _solution_directed_backjumping = false;
    }
    if (_probability_learning) {
      announce("Probability learning not allowed.");
      _probability_learning = false;
    }
    if (_solution_learning) {
      announce("Solution learning not allowed.");
      _solution_learning = false;
    }
    // The expected-value thresholds are clamped into the variable's initial interval without
    // becoming empty. Example: with an initial interval [2, 8] and thresholds [10, 20], the upper
    // end 20 > 8, but 8 < 10, so it becomes 10. The lower end stays 10, which gives [10, 10].
    _prob_stack.clear();
    const exp_val_interval init = _p_expect_variable->get_init_interval_exp();
    const double lo = init._exp_val_low, hi = init._exp_val_up;
    exp_val_interval& th = _target_thresholds_exp;
    if (th._exp_val_up > hi) th._exp_val_up = hi < th._exp_val_low ? th._exp_val_low : hi;
    if (lo > th._exp_val_low) th._exp_val_low = std::min(lo, th._exp_val_up);
    assert(_prob_stack.empty());
    _prob_stack.push_back(prob_info(exp_val_interval(0.0, 0.0), th, /*exp_val_valid=*/false));
    // The root starts at the least possible value [lo, lo]. close_refuted_prefix_value asserts
    // exactly this pair for an element whose value is not yet valid.
    _prob_stack[0]._exp_val = exp_val_interval(lo, lo);
    _prob_stack[0]._domain_exp_val = exp_val_interval(lo, hi);
    assert(_solution_tree.get_depth() == 0);
    _max_exp_lb = lo;
    _max_exp_ub = hi;
    _max_exp_mid = lo;
    _max_exp_restart = true;
  }

  clear_probability_cache();
  // Keeping one level creates level 0 and its empty stamp 0, so the initial ranges set next land
  // on stamp 1 onward.
  update_stacks(1);
  reset_clause_activities();
  set_initial_ranges(/*reset_activities=*/true);
  // Sorting follows the range setup because the VSIDS criterion compares the variables'
  // activities.
  sort_variables_by_order();
  if (_purification || _purification_quant || _probability_learning) {
    // The old entries are cleared first, so a second solve does not add a second copy of each
    // clause's purification data.
    clear_purification_infos();
    set_purification_infos();
  }
  delete_pseudo_clauses();
}

// The argument is the number of levels to keep, not a level index. A value above the current count
// runs no undo and only appends empty level records.
void tovi_solver::update_stacks(aux::card level) {
  // The probability cache's summary of dropped levels no longer holds.
  if (level < _sit_first_stale) _sit_first_stale = level;
  // Levels are undone in their order, so that clauses return to their watch
  // lists in the order in which they had left them.
  for (size_t l = level; l < _levels.size(); ++l) undo_level(_levels[l]);
  // Shrinking destroys the dropped level records; the bound records they held were already deleted
  // in undo_level.
  _levels.resize(level);
  // Stamp 0 of level 0 stays empty, so the level-0 bounds start at stamp 1.
  if (level == 1 && _levels[0]._trail.empty()) _levels[0]._trail.push_back(nullptr);
}

void tovi_solver::undo_level(level_record& rec) {
  // The nullptr placeholder at stamp 0 of level 0 reaches this delete too, and deleting a null
  // pointer does nothing.
  for (bound_info* p_bi : rec._trail) delete p_bi;
  for (clause* p_cl : rec._unit_clauses) {
    assert(p_cl->is_unit());
    p_cl->unset_unit();
  }
  for (clause* p_cl : rec._true_clauses) {
    assert(p_cl->is_true());
    p_cl->unset_truth_value();
    // Implied clauses had their watches removed by mark_all_implied_conflict_clauses, so they are
    // not watched again here.
    if (_unwatch_true_clauses && !p_cl->is_implied()) p_cl->set_watches();
    // This keeps _sat_problem_clauses equal to the number of true base clauses, which
    // all_problem_clauses_true compares with the sum of both list sizes.
    if (p_cl->is_problem_clause()) {
      assert(_sat_problem_clauses > 0);
      --_sat_problem_clauses;
    }
  }
  for (constraint* p_c : rec._true_or_false_constraints) {
    assert(p_c->is_true() || p_c->is_false());
    p_c->unset_truth_value();
  }
  for (variable* p_var : rec._point_split_vars) {
    assert(p_var->was_point_splitted());
    p_var->_point_splitted = false;
  }
}

// The argument is the level that stays current, so the jump needs level <= _dl. For example,
// jumping from level 7 to level 3 keeps levels 0 to 3 and records a distance of 4.
void tovi_solver::backjump(aux::card level) {
  if (static_cast<aux::card>(_split_marks_dl) >= level) {
    _split_marks_dl = -1;
    _split_marks_outdated = true;
  }
  if (_dl - level > _stats._max_backjump_distance) _stats._max_backjump_distance = _dl - level;
  _dl = level;
  if (_point_split_enabled && _point_split_phase && level < _point_split_phase_dl) _point_split_phase = false;
  // Keeping level + 1 records preserves levels 0 through level.
  update_stacks(level + 1);
  for (variable* p_var : _vars) {
    assert(!(p_var->has_lb_in_iq()));
    assert(!(p_var->has_ub_in_iq()));
    p_var->remove_bounds_from_dl(level + 1);
  }
  // Each quantified variable's current lower and upper records are restamped with the target level
  // and posted again, so its domain bounds still hold after higher levels are gone.
  for (variable* v : _quant_vars) {
    quant_var* p_qvar = static_cast<quant_var*>(v);
    assert(!(p_qvar->has_lb_in_iq()));
    assert(!(p_qvar->has_ub_in_iq()));
    p_qvar->remove_bounds_from_dl(level + 1);
    bound_info* qvar_lb = p_qvar->get_lower_bi();
    bound_info* qvar_ub = p_qvar->get_upper_bi();
    assert(qvar_lb != nullptr && qvar_ub != nullptr);
    qvar_lb->_dl = level;
    qvar_ub->_dl = level;
    try_to_set_bound(qvar_lb, /*no_progress_check=*/true, /*top_level=*/false);
    try_to_set_bound(qvar_ub, /*no_progress_check=*/true, /*top_level=*/false);
  }
  // Sorting also sets _var_pos to 0, so the next decision scans the newly ordered list from its
  // start.
  if (_decision_heuristics.uses(VO_VSIDS)) sort_variables_by_order();
  // rescale_activities multiplies this increment by 1e-100 along with every variable activity.
  _activity_increment = _activity_increment * _activity_growth;
  // Without a bump the increment alone would reach infinity after some
  // 13,800 backjumps.
  if (_activity_increment > 1e100) rescale_activities();
  if (_decision_heuristics.uses(VO_DISCRETE_FIRST)) _var_pos = 0;
}

void tovi_solver::delete_pseudo_clauses() {
  // Pseudo clauses are deleted newest first and then the list is emptied; both init_solver and
  // delete_formula call this.
  for (auto it = _pseudo_clauses.rbegin(); it != _pseudo_clauses.rend(); ++it) delete *it;
  _pseudo_clauses.clear();
}

void tovi_solver::reset_clause_activities() {
  // Only learnt clauses have their activity zeroed; the base clauses are left as they are.
  for (std::vector<clause*>& list : _conflict_clauses)
    for (clause* p_cl : list) p_cl->_activity = 0;
}

void tovi_solver::clear_purification_infos() {
  for (variable* v : _vars) v->clear_purification_infos();
  for (variable* v : _quant_vars) v->clear_purification_infos();
}

void tovi_solver::set_purification_infos() {
  for (std::vector<clause*>& list : _base_clauses)
    for (clause* p_cl : list) p_cl->set_purification_infos();
}

void tovi_solver::sort_variables_by_order() {
  const decision_heuristics_type order = _decision_heuristics;
  // The comparator tries up to four criteria in priority order, and the first one that separates
  // the two variables decides. VO_NATURAL ends the comparison as a tie, and an unknown code passes
  // the decision on to the next criterion.
  auto before = [&order](variable* a, variable* b) {
    for (int i = 0; i < 4; ++i) {
      const var_order_type code = order.get_var_order(i);
      bool ab = false, ba = false;
      switch (code) {
        case VO_NATURAL: return false;
        case VO_BMC_FORWARD:
          ab = static_cast<aux::card>(a->_unwinding_depth) < static_cast<aux::card>(b->_unwinding_depth);
          ba = static_cast<aux::card>(b->_unwinding_depth) < static_cast<aux::card>(a->_unwinding_depth);
          break;
        case VO_BMC_BACKWARD:
          ab = static_cast<aux::card>(a->_unwinding_depth) > static_cast<aux::card>(b->_unwinding_depth);
          ba = static_cast<aux::card>(b->_unwinding_depth) > static_cast<aux::card>(a->_unwinding_depth);
          break;
        case VO_BOOL_FIRST: ab = a->is_bool() && !b->is_bool(); ba = b->is_bool() && !a->is_bool(); break;
        case VO_BOOL_LAST: ab = !a->is_bool() && b->is_bool(); ba = !b->is_bool() && a->is_bool(); break;
        case VO_VSIDS: {
          // A variable ranks by the higher of its two activities, highest first. Example: a with
          // (3, 5) and b with (4, 4) gives 5 > 4, so a goes first.
          const double ma = std::max(a->_activity_lb, a->_activity_ub);
          const double mb = std::max(b->_activity_lb, b->_activity_ub);
          ab = ma > mb;
          ba = mb > ma;
          break;
        }
        case VO_DOMINANT_FIRST:
          ab = a->_is_problem_var && !b->_is_problem_var;
          ba = b->_is_problem_var && !a->_is_problem_var;
          break;
        case VO_INT_FIRST: ab = a->is_int() && !b->is_int(); ba = b->is_int() && !a->is_int(); break;
        case VO_INT_LAST: ab = !a->is_int() && b->is_int(); ba = !b->is_int() && a->is_int(); break;
        // This orders Boolean variables first, then integer ones, then all others.
        case VO_DISCRETE_FIRST:
          if (a->is_bool() != b->is_bool()) {
            ab = a->is_bool();
            ba = b->is_bool();
          } else {
            ab = a->is_int() && !b->is_int();
            ba = b->is_int() && !a->is_int();
          }
          break;
        default: break;
      }
      if (ab) return true;
      if (ba) return false;
    }
    return false;
  };
  // Because the sort is stable, variables that tie on every criterion keep their order from the
  // previous sort.
  std::stable_sort(_sorted_vars.begin(), _sorted_vars.end(), before);
  _var_pos = 0;
  _vsids_redecide_count = 0;
}

void tovi_solver::reset_split_marks() {
  // A variable with a constant range is never marked branchable.
  for (variable* v : _vars) v->_branchable = !v->_constant_range;
}

void tovi_solver::register_solution_printer(solution_printer* printer) {
  _solution_printer = printer;
  // The printer receives a back pointer to this solver, so it can read the solver's state when it
  // prints.
  if (printer != nullptr) printer->_solver = this;
}

void tovi_solver::delete_formula() {
  assert(_base_clauses.size() == 2);
  // The variables go with the formula: their constraint lists are emptied
  // at once, not entry by entry as the last clause of each constraint goes
  // (a removal searches the whole list, and a variable that a long sum or
  // product repeats stands in as many constraints as the term is long).
  for (variable* v : _vars) v->drop_constraint_WLs();
  for (variable* v : _quant_vars) v->drop_constraint_WLs();
  // Latest first (the lists of variables and atoms are filled from the
  // target-independent clauses on): each deletion then finds its clause at
  // the end of the lists that hold it.
  for (auto list = _base_clauses.rbegin(); list != _base_clauses.rend(); ++list) {
    for (auto it = list->rbegin(); it != list->rend(); ++it) delete *it;
    list->clear();
  }
  _empty_clause = _empty_clause_target = false;
  assert(_conflict_clauses.size() == 2);
  for (std::vector<clause*>& list : _conflict_clauses) {
    for (clause* p_cl : list) delete p_cl;
    list.clear();
  }
  // Only pointers are dropped here; the clauses they point to were deleted with the learnt lists
  // above.
  _conflict_clauses_last_unwind.clear();
  delete_pseudo_clauses();
  // This list also owns the atoms that conflict analysis creates for learnt clauses, so those are
  // freed here as well.
  for (constraint* p_c : _all_constraints) delete p_c;
  _all_constraints.clear();
  for (variable* v : _vars) {
    // A variable's bound records at every level are removed before the variable itself is deleted.
    v->remove_bounds_from_dl(0);
    delete v;
  }
  _vars.clear();
  _sorted_vars.clear();
  for (variable* v : _quant_vars) {
    v->remove_bounds_from_dl(0);
    delete v;
  }
  _quant_vars.clear();
}

// The asserts require delete_formula to have emptied every clause list first. The root probability
// element is rebuilt from the freshly reset thresholds.
void tovi_solver::reset_internal_data() {
  assert(_base_clauses.size() == 2);
  assert(_base_clauses[0].empty());
  assert(_base_clauses[1].empty());
  assert(_conflict_clauses.size() == 2);
  assert(_conflict_clauses[0].empty());
  assert(_conflict_clauses[1].empty());
  set_defaults();
  assert((_min_split_width > 2 * _delta_absolute) && (_delta_absolute >= 0.0));
  assert(_delta_relative >= 0.0 && _delta_relative < 0.5);
  assert(_interval_divide > 1);
  push_root_prob_element();
  clear_probability_cache();
  _solution_tree.reset();
}

// With all set, the totals and four per-solve counters start from zero and nothing is accumulated.
// Otherwise the current solve's statistics are added to the totals.
void tovi_solver::reset_stats(bool all) {
  if (all) {
    _stats_total = search_stats();
    // The counters that have no total start again with the totals.
    _stats._num_solutions = _stats._num_candidate_solutions = 0;
    _stats._num_completed_situations = _stats._num_cached_prob_deductions = 0;
    return;
  }
  _stats_total.accumulate(_stats);
}

void tovi_solver::search_stats::accumulate(const search_stats& solve) {
  // The mean learnt clause size is merged as a weighted mean, with conflicts plus unknowns as the
  // weight. Example: a total mean of 4 over 10 and a solve mean of 7 over 5 give (40 + 35) / 15 =
  // 5.
  const double prev_weight = static_cast<double>(_num_conflicts) + static_cast<double>(_num_unknowns);
  const double cur_weight = static_cast<double>(solve._num_conflicts) + static_cast<double>(solve._num_unknowns);
  if (prev_weight + cur_weight != 0.0)
    _mean_learnt_clause_size = (_mean_learnt_clause_size * prev_weight + solve._mean_learnt_clause_size * cur_weight) /
                               (prev_weight + cur_weight);
  _num_decisions += solve._num_decisions;
  _num_quant_decisions += solve._num_quant_decisions;
  _num_non_singleton_decisions += solve._num_non_singleton_decisions;
  _num_assignments += solve._num_assignments;
  _num_iq_additions += solve._num_iq_additions;
  _num_conflicts += solve._num_conflicts;
  _num_unknowns += solve._num_unknowns;
  _num_restarts += solve._num_restarts;
  _num_point_splits += solve._num_point_splits;
  _num_implied_conflict_clauses += solve._num_implied_conflict_clauses;
  // Maxima are combined with max, while the counters above are summed.
  _max_backjump_distance = std::max(_max_backjump_distance, solve._max_backjump_distance);
  _max_dl = std::max(_max_dl, solve._max_dl);
  _max_num_deductions_per_dl = std::max(_max_num_deductions_per_dl, solve._max_num_deductions_per_dl);
}

// ---------------------------------------------------------------------------
// Final check of a candidate box

bool tovi_solver::all_problem_clauses_true() const {
  // Equality means that every clause in both base lists has been counted as true at some live
  // level.
  return _sat_problem_clauses == _base_clauses[0].size() + _base_clauses[1].size();
}

bool tovi_solver::check_satisfiability() {
  // Every base clause not yet true is evaluated under the current bounds. Each change is recorded
  // in the current level, so undo_level reverts it when the search goes back.
  bool became_unit = false, became_true = false;
  std::vector<constraint*> new_atoms;
  std::vector<bound_info*> deduced;
  level_record& level = current_level();
  for (std::vector<clause*>& list : _base_clauses) {
    for (clause* p_cl : list) {
      if (p_cl->is_true()) continue;
      const bool sat = p_cl->evaluate(became_unit, became_true, new_atoms, deduced, /*find_satisfied_watch=*/true);
      // Evaluation at this stage must not deduce new bounds; only truth values and unit marks are
      // recorded.
      assert(deduced.empty());
      for (constraint* p_c : new_atoms) level._true_or_false_constraints.push_back(p_c);
      if (became_unit) {
        assert(!p_cl->is_unit());
        p_cl->set_unit();
        level._unit_clauses.push_back(p_cl);
      }
      if (sat) {
        assert(!p_cl->is_true());
        p_cl->set_to_true();
        level._true_clauses.push_back(p_cl);
        assert(p_cl->is_problem_clause());
        ++_sat_problem_clauses;
      }
    }
  }
  return all_problem_clauses_true();
}

// ---------------------------------------------------------------------------
// Probability layer

void tovi_solver::set_thresholds(long_real lt, long_real ut) {
  // Thresholds may be changed only while the stack holds just the root element, and both the
  // target and the root copy are updated.
  assert(_prob_stack.size() == 1);
  assert(_prob_stack[0]._prob._prob_low >= 0.0 && _prob_stack[0]._prob._prob_up <= 1.0);
  assert(_prob_stack[0]._thresholds._prob_low >= 0.0 && _prob_stack[0]._thresholds._prob_up <= 1.0);
  assert(lt >= 0.0 && ut <= 1.0 && lt <= ut);
  _target_thresholds = prob_interval(lt, ut);
  _prob_stack[0]._thresholds = _target_thresholds;
}

void tovi_solver::set_thresholds_exp(aux::real lt_exp, aux::real ut_exp) {
  assert(_prob_stack.size() == 1);
  assert(_prob_stack[0]._exp_val._exp_val_low >= -1e9 && _prob_stack[0]._exp_val._exp_val_up <= 1e9);
  assert(_prob_stack[0]._thresholds_exp._exp_val_low >= -1e9 && _prob_stack[0]._thresholds_exp._exp_val_up <= 1e9);
  // 10e8 equals 1e9, so this is the same range that the asserts above check.
  assert(lt_exp >= -10e8 && ut_exp <= 10e8 && lt_exp <= ut_exp);
  _target_thresholds_exp = exp_val_interval(lt_exp, ut_exp);
  _prob_stack[0]._thresholds_exp = _target_thresholds_exp;
}

void tovi_solver::set_probability_accuracy(long_real accur) {
  // In expectation mode, init_solver resets any nonzero accuracy to 0.
  assert(accur >= 0.0 && accur <= 1.0);
  _probability_resolution = accur;
}
