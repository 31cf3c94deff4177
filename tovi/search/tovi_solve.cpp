// The solve loop: propagation, conflict analysis, the detection of solution
// boxes, decisions, and the handling of every leaf of the search tree, whose
// probability (or expected value) is written into the probability stack and
// folded into the levels of the quantifier prefix.
#include <sys/times.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <iostream>

#include "aux_rounding.h"
#include "tovi_solver.h"

truth_value tovi_solver::solve() {
  const truth_value result = start_solving(/*keep_state=*/false);
  // A solve stopped by the time limit has no answer to check.
  if (!result.is_undetermined()) {
    assert(_prob_stack.size() == 1);
    assert(_prob_stack[0]._current_inaccuracy <= _probability_resolution);
  }
  reset_stats(/*all=*/false);
  return result;
}

double tovi_solver::user_cpu_time() const {
  struct tms t;
  times(&t);
  return static_cast<double>(t.tms_utime);
}

exp_val_interval tovi_solver::get_current_interval_exp(variable* p_var) const {
  aux::real lb = 0.0, ub = 0.0;
  bool lbs = false, ubs = false;
  solver_stack_key k;
  const bool ok_lb = p_var->get_current_lb(lb, lbs, k);
  const bool ok_ub = p_var->get_current_ub(ub, ubs, k);
  assert(ok_lb && ok_ub);
  (void)ok_lb;
  (void)ok_ub;
  return exp_val_interval(lb, ub);
}

// The budget handed to the branch that the top element stands for.
long_real tovi_solver::budget_of_top_branch() const {
  assert(!_prob_stack.empty());
  if (_prob_stack.size() == 1) return _probability_resolution;
  return _prob_stack[_prob_stack.size() - 2]._prob_res_for_each_branch_next_dl;
}

long_real tovi_solver::budget_of_untried_values() const {
  const prob_info& top = _prob_stack.back();
  if (!top._probs_valid || _dl >= _quant_vars.size() || !_quant_vars[_dl]->is_random_var())
    return budget_of_top_branch();
  // The next decision would share exactly this among the untried values.
  return aux::add_down(top._prob_res_remaining_next_dl, top._saved_resolution);
}

prob_interval tovi_solver::thresholds_of_untried_values() const {
  const prob_info& top = _prob_stack.back();
  const prob_interval& th = top._thresholds;
  if (!top._probs_valid || _dl >= _quant_vars.size()) return th;
  const long_real pl = top._prob._prob_low, pu = top._prob._prob_up;
  const variable* level_var = _quant_vars[_dl];
  // The untried values decide the maximum only above what the tried ones
  // reached, the minimum only below; the sum adds the tried part to theirs.
  if (level_var->is_exist_var()) return prob_interval(std::max(th._prob_low, pl), std::max(th._prob_up, pl));
  if (level_var->is_forall_var()) return prob_interval(std::min(th._prob_low, pu), std::min(th._prob_up, pu));
  const long_real low = aux::sub_down(th._prob_low, pu), up = aux::sub_up(th._prob_up, pl);
  return prob_interval(low > 0.0L ? low : 0.0L, up > 0.0L ? up : 0.0L);
}

// A conflict on level 0 ends the search: the values of the root's variable
// not yet tried are all refuted.  For a universal variable the minimum over
// its values is then 0, whatever was folded before.
void tovi_solver::close_root_after_conflict() {
  assert(_prob_stack.size() == 1);
  prob_info& root = _prob_stack[0];
  if (_expected_value) {
    if (!root._exp_val_valid) {
      const aux::real m = _p_expect_variable->get_init_interval_exp()._exp_val_low;
      root._exp_val = exp_val_interval(m, m);
      root._exp_val_valid = true;
    }
    return;
  }
  if (!root._probs_valid) {
    root._prob = prob_interval(0.0L, 0.0L);
    root._probs_valid = true;
  } else if (!_quant_vars.empty() && _quant_vars[0]->is_forall_var()) {
    root._prob = prob_interval(0.0L, 0.0L);
    set_max_resolution_last_prob_stack_element();
  }
}

// Leaves a solve stopped by the time limit so that the next depth can start:
// the probability stack holds the root alone with the trivial enclosure and
// the solution tree is back at its root.
void tovi_solver::abandon_search() {
  clear_iq();
  _prob_stack.resize(1);
  prob_info& root = _prob_stack[0];
  if (_expected_value) {
    const exp_val_interval init = _p_expect_variable->get_init_interval_exp();
    root._exp_val = init;
    root._exp_val_valid = true;
  } else {
    root._prob = prob_interval(0.0L, 1.0L);
    root._probs_valid = true;
    root._current_inaccuracy = 1.0L;
  }
  while (_solution_tree.get_depth() > 0) _solution_tree.backtrack();
}

void tovi_solver::deduce_bounds_of_current_quant_var() {
  if (_dl >= _quant_vars.size()) return;
  quant_var* q = static_cast<quant_var*>(_quant_vars[_dl]);
  bound_info* lb = q->get_lower_bi();
  bound_info* ub = q->get_upper_bi();
  assert(lb != nullptr && ub != nullptr);
  try_to_set_bound(lb, /*no_progress_check=*/true, /*top_level=*/false);
  try_to_set_bound(ub, /*no_progress_check=*/true, /*top_level=*/false);
}

bool tovi_solver::all_clauses_consistent() {
  for (int learnt = 0; learnt < 2; ++learnt) {
    const std::vector<std::vector<clause*>>& lists = learnt ? _conflict_clauses : _base_clauses;
    for (const std::vector<clause*>& list : lists) {
      for (clause* p_cl : list) {
        if (learnt && p_cl->is_implied()) continue;
        const std::vector<constraint*>& vec_constr = p_cl->get_constraints();
        assert(!vec_constr.empty());
        if (vec_constr[0]->compute_truth_value().is_false()) return false;
      }
    }
  }
  return true;
}

truth_value tovi_solver::start_solving(bool keep_state) {
  if (!keep_state) init_solver();
  collect_definitions();
  if (_empty_clause || _empty_clause_target) return truth_value::make_false();

  if (_vars.empty() && _quant_vars.empty()) {
    prob_info& root = _prob_stack[0];
    if (!_expected_value) {
      root._prob = prob_interval(1.0L, 1.0L);
      root._probs_valid = true;
    } else {
      const aux::real up = _p_expect_variable->get_init_interval_exp()._exp_val_up;
      root._exp_val = exp_val_interval(up, up);
      root._exp_val_valid = true;
    }
    return truth_value::make_true();
  }

  const aux::card num_q = static_cast<aux::card>(_quant_vars.size());
  const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (;;) {
    if (_cpu_time_limit != -1.0) {
      const double now = user_cpu_time();
      if (_start_tick == -1.0) {
        _start_tick = now;
      } else if (now >= _start_tick + _cpu_time_limit * ticks_per_second) {
        abandon_search();
        return truth_value();
      }
    }
    if (_decision_limit != 0 && _stats._num_decisions >= _decision_limit) {
      abandon_search();
      return truth_value();
    }

    if (!deduce()) {
      if (_search_floor > 0 && _dl <= _search_floor) {
        // The assumptions of the floor levels admit no solution.
        delete _conflicting_atom;
        _conflicting_atom = nullptr;
        _conflicting_clause = nullptr;
        _pruned_forall_var = false;
        clear_iq();
        close_root_after_conflict();
        return truth_value::make_true();
      }
      const bool root_conflict = _dl == 0 && !_pruned_forall_var;
      if (!analyze_conflict(/*pseudo=*/false)) {
        if (root_conflict) close_root_after_conflict();
        assert(_prob_stack.size() == 1);
        return truth_value::make_true();
      }
      // A learnt bound that removed values of a universal variable closes
      // the level it was learnt on: those values lead to probability 0.
      if (_pruned_forall_var && !perform_backtrack_pruned_forall()) {
        assert(_prob_stack.size() == 1);
        return truth_value::make_true();
      }
      if (_search_floor == 0) restart_if_due();
      deduce_bounds_of_current_quant_var();
      continue;
    }

    bool solution = false, proven_elsewhere = false, extra_line = false;
    bool leaf = false;
    if (all_problem_clauses_true() && _dl >= num_q) {
      solution = leaf = extra_line = true;
    } else if (_check_sat_before_decide && _dl >= num_q && check_satisfiability()) {
      solution = leaf = true;
    } else {
      bool search_completed = false;
      const bool decision = decide(search_completed);
      if (search_completed) {
        assert(!decision);
        assert(_prob_stack.size() == 1);
        assert(_solution_tree.get_depth() == 0);
        return truth_value::make_true();
      }
      if (decision) {
        deduce_bounds_of_current_quant_var();
        continue;
      }
      leaf = true;
      if (check_satisfiability() || solution_through_definitions()) {
        solution = true;
      } else if (_strongsat && strongsat_check()) {
        solution = proven_elsewhere = true;
      }
    }
    assert(leaf);
    (void)leaf;

    // The heading of each solution printed with --print-all-sol; output
    // that scripts match, kept as it is.
    auto print_solution_number = [&]() {
      std::cout << "solution number " << (_stats._num_solutions + _stats._num_candidate_solutions) << std::endl;
    };
    bool go_on;
    if (solution) {
      ++_stats._num_solutions;
      if (_print_all_solutions) {
        print_solution_number();
        if (!proven_elsewhere) print_solution(/*final=*/true);
        print_stats(/*with_result=*/false);
        if (extra_line) std::cout << std::endl;
      }
      go_on = sat_unsat_backtrack(truth_value::make_true(), /*definite=*/false, /*accuracy_cut=*/false,
                                  /*allow_sdb=*/true);
    } else {
      assert(all_clauses_consistent());
      ++_stats._num_candidate_solutions;
      if (_print_all_solutions) {
        print_solution_number();
        print_solution(/*final=*/false);
        print_stats(/*with_result=*/false);
      }
      go_on = sat_unsat_backtrack(truth_value(), /*definite=*/false, /*accuracy_cut=*/false, /*allow_sdb=*/true);
    }
    if (!go_on) {
      assert(_prob_stack.size() == 1);
      return truth_value::make_true();
    }
    deduce_bounds_of_current_quant_var();
  }
}

bool tovi_solver::sat_unsat_backtrack(truth_value truthval, bool definite, bool accuracy_cut, bool allow_sdb,
                                      quant_var* untried_var) {
  const aux::card num_q = static_cast<aux::card>(_quant_vars.size());
  assert(_iq.empty());
  assert(!_prob_stack.empty());
  assert(truthval.is_false() || _dl >= num_q || definite);

  prob_info& top = _prob_stack.back();
  // What the level's tried values gave, for a level closed with values untried.
  const bool tried_valid = _expected_value ? top._exp_val_valid : top._probs_valid;
  const prob_interval tried_prob = top._prob;
  const exp_val_interval tried_exp_val = top._exp_val;
  bool sdb = false;
  if (!_expected_value) {
    if (truthval.is_true()) {
      top._prob = prob_interval(1.0L, 1.0L);
      sdb = true;
    } else if (truthval.is_false()) {
      top._prob = prob_interval(0.0L, 0.0L);
    } else {
      top._prob = prob_interval((_approx_solutions_true && !definite) ? 1.0L : 0.0L, 1.0L);
      sdb = true;
    }
    top._probs_valid = true;

    if (accuracy_cut) {
      assert(_prob_stack.size() >= 2);
      const prob_info& parent = _prob_stack[_prob_stack.size() - 2];
      assert(parent._prob_res_for_each_branch_next_dl >= top._weight_current_subtree_actual);
      assert(top._weight_current_subtree_max >= top._weight_current_subtree_actual);
      long_real saved = aux::sub_down(parent._prob_res_for_each_branch_next_dl, top._weight_current_subtree_actual);
      top._saved_resolution = saved > 0.0L ? saved : 0.0L;
      top._current_inaccuracy = 1.0L;
      sdb = false;
    } else if (_dl != 0 && num_q > 0) {
      assert(_prob_stack.size() >= 2);
      top._saved_resolution = _prob_stack[_prob_stack.size() - 2]._prob_res_for_each_branch_next_dl;
    } else {
      assert(_prob_stack.size() == 1);
      top._saved_resolution = _probability_resolution;
    }
    if (!allow_sdb) sdb = false;
    if (untried_var != nullptr) {
      assert(!sdb);
      const long_real empty_fold = untried_var->is_forall_var() ? 1.0L : 0.0L;
      top._prob = tried_valid ? tried_prob : prob_interval(empty_fold, empty_fold);
      widen_over_untried_values(top, untried_var, untried_var->get_top_domain(), 0.0);
    }

    if (_solution_learning) {
      assert(_prob_stack.size() == _solution_tree.get_depth() + 1);
      if (sdb && top._current_inaccuracy <= 0.0L) {
        assert(top._prob._prob_up == 1.0L);
        mark_solution_node(top._prob, top._current_inaccuracy);
      }
    }
  } else {
    assert(_p_expect_variable != nullptr);
    const exp_val_interval cur = get_current_interval_exp(_p_expect_variable);
    const aux::real m = _p_expect_variable->get_init_interval_exp()._exp_val_low;
    aux::real low, up;
    if (truthval.is_true()) {
      low = up = cur._exp_val_up;
    } else if (truthval.is_false()) {
      low = up = m;
    } else {
      up = cur._exp_val_up;
      low = (_approx_solutions_true && !definite) ? cur._exp_val_low : m;
    }
    aux::real new_low = top._exp_val._exp_val_low > low ? top._exp_val._exp_val_low : low;
    aux::real new_up = top._exp_val._exp_val_up > up ? top._exp_val._exp_val_up : up;
    assert(new_low <= new_up);
    top._exp_val = exp_val_interval(new_low, new_up);
    top._exp_val_valid = true;
    sdb = false;
    if (untried_var != nullptr) {
      top._exp_val = tried_valid ? tried_exp_val : exp_val_interval(m, m);
      widen_over_untried_values(top, untried_var, untried_var->get_top_domain(), cur._exp_val_up);
    }

    if (_dl > num_q) {
      const aux::card level = (truthval.is_false() && _dl > num_q + 1) ? num_q + 1 : num_q;
      backjump(level);
      return true;
    }
  }

  return fold_branch_and_backjump(sdb);
}
