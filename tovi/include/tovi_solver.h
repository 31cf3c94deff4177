// The solver object: owns the model (variables, constraints, clauses), the
// trail of bound records per decision level, the implication queue, the
// probability stack and every search setting and statistic.
#ifndef OSPREL_TOVI_SOLVER_H
#define OSPREL_TOVI_SOLVER_H

#include <cassert>
#include <cstdint>
#include <deque>
#include <ostream>
#include <set>
#include <unordered_map>
#include <vector>

#include "tovi_bound_info.h"
#include "tovi_clause.h"
#include "tovi_constraint.h"
#include "tovi_learnt_prob.h"
#include "tovi_prob_types.h"
#include "tovi_probsat_tree.h"
#include "tovi_types.h"
#include "tovi_variable.h"

class tovi_solver;

// One step of the minimal standard generator (Schrage's method, masked seed);
// the result lies in (0, 1).
double minimal_standard_step(int64_t& seed);

// Prints the current solution; registered with `register_solution_printer`.
class solution_printer {
 public:
  tovi_solver* _solver = nullptr;
  virtual ~solution_printer() {}
  virtual void print(aux::card decimals, std::ostream& os) = 0;
};

class tovi_solver {
 public:
  // One entry of the implication queue: a variable and a side (true: lower).
  struct iq_entry {
    variable* var;
    bool lower;
    iq_entry() : var(nullptr), lower(false) {}
    iq_entry(variable* v, bool l) : var(v), lower(l) {}
  };

  // One element of the probability stack; the root holds the answer.
  struct prob_info {
    prob_interval _prob;
    prob_interval _thresholds;
    bool _probs_valid;
    bool _quant_subst_clauses_true;
    long_real _prob_res_for_each_branch_next_dl;
    long_real _prob_res_remaining_next_dl;
    long_real _saved_resolution;
    long_real _current_inaccuracy;
    long_real _weight_current_subtree_max;
    long_real _weight_current_subtree_actual;
    exp_val_interval _exp_val;
    exp_val_interval _thresholds_exp;
    bool _exp_val_valid;
    exp_val_interval _domain_exp_val;
    // The result encloses a level closed against a threshold with values
    // left untried (its interval was widened over them): no solution, and no
    // exact result for the probability cache.
    bool _closed_early;

    prob_info()
        : prob_info(prob_interval(0.0L, 0.0L), prob_interval(0.0L, 1.0L), false) {}
    prob_info(const prob_interval& prob, const prob_interval& thresholds, bool probs_valid)
        : _prob(prob), _thresholds(thresholds), _probs_valid(probs_valid), _quant_subst_clauses_true(false),
          _prob_res_for_each_branch_next_dl(0.0L), _prob_res_remaining_next_dl(0.0L), _saved_resolution(0.0L),
          _current_inaccuracy(0.0L), _weight_current_subtree_max(1.0L), _weight_current_subtree_actual(1.0L),
          _exp_val(0.0, 0.0), _thresholds_exp(-1e9, 1e9), _exp_val_valid(false), _domain_exp_val(-1e9, 1e9),
          _closed_early(false) {}
    prob_info(const exp_val_interval& exp_val, const exp_val_interval& thresholds_exp, bool exp_val_valid)
        : prob_info(prob_interval(0.0L, 0.0L), prob_interval(0.0L, 1.0L), false) {
      _exp_val = exp_val;
      _thresholds_exp = thresholds_exp;
      _exp_val_valid = exp_val_valid;
    }
  };

  // ---- 1. Model
  std::vector<variable*> _vars;
  std::vector<variable*> _sorted_vars;
  aux::card _var_pos;
  int64_t _vsids_redecide_count;
  double _max_var_activity;
  aux::card _next_var_id;
  std::vector<variable*> _quant_vars;
  std::vector<constraint*> _all_constraints;
  aux::card _num_vars, _num_bool_vars, _num_int_vars, _num_real_vars;
  aux::card _num_exist_vars, _num_forall_vars, _num_random_vars, _num_cb;

  // ---- 2. Clauses
  bool _empty_clause;
  bool _empty_clause_target;
  std::vector<std::vector<clause*>> _base_clauses;
  std::vector<std::vector<clause*>> _conflict_clauses;
  std::vector<clause*> _pseudo_clauses;
  std::vector<clause*> _conflict_clauses_last_unwind;
  aux::card _next_clause_id;
  aux::card _sat_problem_clauses;

  // ---- 3. Deduction state
  std::deque<iq_entry> _iq;
  std::vector<std::vector<bound_info*>> _solver_stack;
  aux::card _dl;
  clause* _conflicting_clause;
  bound_info* _conflicting_atom;
  std::vector<std::vector<clause*>> _stack_of_unit_clauses;
  std::vector<std::vector<clause*>> _stack_of_true_clauses;
  std::vector<std::vector<constraint*>> _stack_of_true_or_false_constraints;
  std::vector<std::vector<variable*>> _stack_of_point_split_vars;
  std::vector<aux::card> _num_deductions_on_DL;

  // ---- 4. Probability layer
  std::vector<prob_info> _prob_stack;
  prob_interval _target_thresholds;
  long_real _probability_resolution;
  tovi_prob_tree _solution_tree;
  bool _pruned_forall_var;

  // ---- 5. Conditional expectation
  bool _expected_value;
  variable* _p_expect_variable;
  exp_val_interval _target_thresholds_exp;
  double _max_exp_lb, _max_exp_ub, _max_exp_mid;
  bool _max_exp_restart;

  // ---- 6. Activities
  double _activity_increment;
  double _activity_growth;

  // ---- 7. Split marks
  std::set<variable*> _preferred_split_vars;
  std::set<variable*> _range_estimation_vars;
  bool _split_marks_outdated;
  int32_t _split_marks_dl;
  bool _point_split_phase;
  aux::card _point_split_phase_dl;

  // ---- 8. Restarts
  aux::card _conflicts_since_restart;
  aux::card _restart_interval;
  aux::card _restart_limit;

  // ---- 9. Output
  bool _print_solutions;
  aux::card _post_decimal_positions;
  solution_printer* _solution_printer;

  // ---- 10. Time
  double _cpu_time_limit;
  double _start_tick;
  // Decisions after which a solve is abandoned as undetermined, like one
  // that runs out of time; 0: no limit.
  aux::card _decision_limit;

  // ---- Settings
  double _min_split_width;
  double _delta_absolute;
  double _delta_relative;
  double _interval_divide;
  bool _decide_less_active_bounds, _decide_more_active_bounds;
  decision_heuristics_type _decision_heuristics;
  bool _approx_solutions_true;
  bool _decide_quant_val_most_impact, _decide_quant_val_less_impact, _decide_quant_val_random;
  bool _purification_quant;
  bool _solution_directed_backjumping;
  bool _probability_learning;
  bool _solution_learning;
  bool _print_all_solutions;
  bool _check_sat_before_decide;
  bool _strongsat;
  bool _point_split_enabled;
  bool _restarts_enabled;
  aux::card _keep_conflict_clauses;
  bool _delete_implied_clauses;
  bool _purification;
  bool _continue_after_unknown;
  bool _reset_activities_on_unwind;
  bool _unwatch_true_clauses;

  // ---- Statistics: current value and total over all solves
  aux::card _num_decisions, _num_decisions_total;
  aux::card _num_quant_decisions, _num_quant_decisions_total;
  aux::card _num_non_singleton_decisions, _num_non_singleton_decisions_total;
  aux::card _num_assignments, _num_assignments_total;
  aux::card _num_iq_additions, _num_iq_additions_total;
  aux::card _num_conflicts, _num_conflicts_total;
  aux::card _num_unknowns, _num_unknowns_total;
  aux::card _num_restarts, _num_restarts_total;
  aux::card _num_point_splits, _num_point_splits_total;
  aux::card _num_implied_conflict_clauses, _num_implied_conflict_clauses_total;
  aux::card _num_solutions, _num_candidate_solutions;
  aux::card _num_completed_situations, _num_cached_prob_deductions;
  aux::card _max_backjump_distance, _max_backjump_distance_total;
  aux::card _max_dl, _max_dl_total;
  aux::card _max_num_deductions_per_dl, _max_num_deductions_per_dl_total;
  double _mean_learnt_clause_size, _mean_learnt_clause_size_total;

  tovi_solver();
  tovi_solver(const tovi_solver&) = delete;
  tovi_solver& operator=(const tovi_solver&) = delete;
  ~tovi_solver();

  // ---- Model building
  bool_var* add_bool_var(bool post_range);
  bool_var* add_bool_var_with_value(bool v);
  int_var* add_int_var_range(aux::integer lb, aux::integer ub, bool lb_strict, bool ub_strict);
  int_var* add_int_var();
  int_var* add_int_var_lb(aux::integer lb, bool strict);
  int_var* add_int_var_ub(aux::integer ub, bool strict);
  real_var* add_real_var_range(aux::real lb, aux::real ub, bool lb_strict, bool ub_strict);
  real_var* add_real_var_constant_range(aux::real lb, aux::real ub, bool lb_strict, bool ub_strict, bool post_range);
  real_var* add_real_var();
  real_var* add_real_var_lb(aux::real lb, bool strict);
  real_var* add_real_var_ub(aux::real ub, bool strict);
  exist_var* add_exist_var(const std::vector<quant_value>& domain);
  forall_var* add_forall_var(const std::vector<quant_value>& domain);
  random_var* add_random_var(const std::vector<quant_value>& domain);

  constraint* add_pos_lit(bool_var* b);
  constraint* add_neg_lit(bool_var* b);
  constraint* add_int_sb(int_var* x, rel_op rel, aux::integer k);
  constraint* add_real_sb(real_var* x, rel_op rel, aux::real k);
  constraint* add_sb(variable* v, rel_op rel, aux::real value);

  constraint* add_cb_cos(variable* x, rel_op rel, variable* y);
  constraint* add_cb_sin(variable* x, rel_op rel, variable* y);
  constraint* add_cb_cmul(variable* x, rel_op rel, variable* y, aux::real k);
  constraint* add_cb_exp(variable* x, rel_op rel, variable* y);
  constraint* add_cb_nrt(variable* x, rel_op rel, variable* y, int n);
  constraint* add_cb_pow(variable* x, rel_op rel, variable* y, int n);
  constraint* add_cb_abs(variable* x, rel_op rel, variable* y);
  constraint* add_cb_max(variable* x, rel_op rel, variable* y, variable* z);
  constraint* add_cb_min(variable* x, rel_op rel, variable* y, variable* z);
  constraint* add_cb_mult(variable* x, rel_op rel, variable* y, variable* z);
  constraint* add_cb_sub(variable* x, rel_op rel, variable* y, variable* z);
  constraint* add_cb_add(variable* x, rel_op rel, variable* y, variable* z);

  clause* add_clause(const std::vector<constraint*>& atoms, bool is_problem, bmc_info bmc, bool choose_watches,
                     bool may_backjump);
  clause* add_clause_intern(std::vector<constraint*> vec_constraints, bool is_problem, bmc_info bmc, bool is_pseudo,
                            bool choose_watches, bool may_backjump);

  void set_initial_ranges(bool reset_activities);
  void set_initial_real_lb(real_var* x, aux::real v, bool strict);
  void set_initial_real_ub(real_var* x, aux::real v, bool strict);
  void set_initial_int_lb(int_var* x, aux::integer v, bool strict);
  void set_initial_int_ub(int_var* x, aux::integer v, bool strict);
  void set_initial_bool_lb(bool_var* b, bool value);
  void set_initial_bool_ub(bool_var* b, bool value);

  void detach_unused_objects(std::vector<constraint*>& detached_constraints, std::vector<variable*>& detached_vars);

  // True while the solver holds a state: a level is open on the trail.
  bool holds_state() const { return !_solver_stack.empty() && _dl == _solver_stack.size() - 1; }

  // ---- Bound posting
  bound_info* generate_bound_info(variable* x, rel_op rel, aux::real v);
  bool has_bound_progress(bound_info* p_bi);
  void push_to_iq(bound_info* p_bi);
  bool try_to_set_bound_intern(bound_info*& p_bi, bool no_progress_check, bool top_level);
  bool try_to_set_bound(bound_info*& p_bi, bool no_progress_check, bool top_level);
  bool get_first_entry_from_iq(iq_entry& next_bound);
  void clear_iq();
  bool conflicting_bound_info(bound_info* p_bi);

  // ---- Life cycle
  bool stacks_reset() const;
  void init_solver();
  void update_stacks(aux::card level);
  void backjump(aux::card level);
  void delete_formula();
  void reset_internal_data();
  void reset_stats(bool all);
  void delete_pseudo_clauses();
  void reset_clause_activities();
  void clear_purification_infos();
  void set_purification_infos();
  void sort_variables_by_order();
  void reset_split_marks();
  void register_solution_printer(solution_printer* printer);

  // ---- Propagation
  // Kinds of atoms for the purification of quantified variables.
  enum constraint_type { NONE = 0, CT_COMPLEX = 1, CT_LOWER = 2, CT_UPPER = 3 };
  bool deduce();
  bool propagate_bound(const iq_entry& entry);
  bool search_satisfied_watch(clause* p_cl);
  bool search_satisfied_watches(const std::vector<clause*>& clauses);
  bool purification();
  bool purification_quant();
  bool constraints_with_var_in_clauses_irrelevant(const std::vector<clause*>& clauses, variable* p_var,
                                                  constraint_type type);
  bool deduce_strongest_bound(variable* p_var, bool to_upper);
  void update_max_num_deductions();

  // ---- Conflict analysis and learning
  bool analyze_conflict(bool pseudo);
  bool learn_backjump(const std::vector<bound_info*>& marked_bounds, bmc_info info, bool new_clause_is_pseudo);
  void mark_reasons(const std::vector<solver_stack_key>& keys, aux::card& num_marked_bi_dl,
                    std::vector<bound_info*>& marked_bounds);
  bool collect_reasons_CA(clause* p_cl, bool include_first, std::vector<solver_stack_key>& reasons);
  void replace_purification_reason(simple_bound* p_sb, solver_stack_key& key);
  void get_all_strongest_bounds(std::vector<solver_stack_key>& keys);
  void increase_activity(bound_info* p_bi);
  void increase_lb_activity(variable* p_var);
  void increase_ub_activity(variable* p_var);
  void rescale_activities();
  void increase_clause_activity(clause* p_cl);
  void mark_all_implied_conflict_clauses(clause* new_clause);
  void merge_bmc_info(bmc_info& into, const clause* p_cl);
  void unset_all_evaluated_CA(std::vector<clause*>& clauses, std::vector<constraint*>& atoms);
  void print_constraint_list(const std::vector<constraint*>& atoms);
  void collect_negated_marked_bounds(const std::vector<bound_info*>& bounds, std::vector<constraint*>& atoms);
  // Closing a branch of the quantifier prefix (the stochastic search).
  int quant_backtrack(bool solution);
  bool perform_backtrack_pruned_forall();
  // The expected value is not defined over a universal quantifier: the run
  // ends with a message and status 1.
  [[noreturn]] void refuse_universal_in_expectation();

  // ---- Clause database, restarts, unwinding
  void sort_conflict_clauses();
  void delete_conflict_clauses(aux::card keep);
  void delete_implied_conflict_clauses();
  void release_unused_learnt_atoms(bool check_marks);
  void normalize_clause_activities();
  void restart();
  bool restart_if_due();
  void reset_BMC();

  // ---- Preferred split variables
  bool mark_preferred_split_vars();
  void clear_preferred_split_vars();
  void add_preferred_split_var(variable* p_var);
  void apply_preferred_split_marks();

  // ---- Final check of a candidate box
  bool check_satisfiability();
  bool all_problem_clauses_true() const;

  // ---- Probability layer
  void set_thresholds(long_real lt, long_real ut);
  void set_thresholds_exp(aux::real lt_exp, aux::real ut_exp);
  void set_probability_accuracy(long_real accur);
  prob_interval get_probability_of_satisfaction() const {
    assert(!_prob_stack.empty());
    return _prob_stack[0]._prob;
  }
  exp_val_interval get_expectation() const {
    assert(!_prob_stack.empty());
    return _prob_stack[0]._exp_val;
  }

  // ---- Stochastic search: solve loop, decisions, fold of branch results,
  // caches and range estimation.
  std::vector<std::vector<learnt_prob>> learnt_probabilities;
  // Per level, the positions in `learnt_probabilities` by situation hash;
  // emptied together with it.
  std::vector<std::unordered_map<size_t, std::vector<size_t>>> _situation_index;
  bool _dont_split_mode = false;
  // Decision levels 1 to `_search_floor` hold assumptions (range-estimation
  // probes) that the search never undoes; a conflict on them ends the search.
  aux::card _search_floor = 0;
  // Seed of the split-direction generator; process-wide, starts at 13 and is
  // never reseeded, so split directions repeat from run to run.
  static int64_t _split_direction_seed;

  truth_value solve();
  truth_value start_solving(bool keep_state);
  // With untried_var, the thresholds closed the level of that variable
  // before its next value was tried: the level keeps the fold of its tried
  // values, widened over the untried ones.
  bool sat_unsat_backtrack(truth_value truthval, bool definite, bool accuracy_cut, bool allow_sdb,
                           quant_var* untried_var = nullptr);
  void deduce_bounds_of_current_quant_var();
  bool all_clauses_consistent();
  exp_val_interval get_current_interval_exp(variable* p_var) const;
  double user_cpu_time() const;
  bool strongsat_check();

  bool decide(bool& search_completed);
  bool decide_quant_var(bool& search_completed);
  void increase_decision_level();
  bool pending_situation_at_level() const;
  bool constr_contains_qvar_less_idx(constraint* c, aux::card idx);
  bool clauses_true_or_narrow(const std::vector<clause*>& clauses);
  void increment_var_pos();
  double random_uniform();
  bool exists_splittable_variable();

  void set_max_resolution_last_prob_stack_element();
  void update_activities(quant_var* p_var, quant_value qval, long_real low, long_real up,
                         bool neglect_other_branches, aux::card level);
  bool clauses_satisfied_by_quant_prefix(aux::card idx);
  void complete_learnt_situation();

  bool get_current_situation(learnt_prob& prob_entry);
  bool situations_are_equal(const learnt_prob& lp1, const learnt_prob& lp2) const;
  bool situation_available(const learnt_prob& situation, prob_interval& prob, long_real& inaccuracy);
  void store_situation(const learnt_prob& lp);
  bool learning_backtrack(prob_interval prob, long_real inaccuracy);
  bool solution_found_backtrack(prob_interval prob, long_real accuracy);

  bool perform_range_estimation();
  static bool try_to_calc_int_midpoint(const double& lower, bool lower_strict, const double& upper,
                                       bool upper_strict, bool take_floor, aux::integer& result);

  // ---- Printing
  void print_settings();
  void print_stats(bool with_result);
  void print_declaration();
  void print_interval_assignment();
  void print_solution(bool final);
  void print_clauses(bool problem, bool learnt);
  void print_all_WLs();

  // ---- Export in the input language (tovi_export.cpp)
  // The declarations of every quantified and problem variable and the
  // problem clauses as one flat formula that the model reader can parse;
  // without a stream, to standard output.
  void export_to_Corvel();
  void export_to_Corvel(std::ostream& os);
  // The learnt clauses in the same form.
  void print_conflict_clauses();
  void print_conflict_clauses(std::ostream& os);

  // What ends the run when the solver refuses a model in the middle of a
  // search; the owner installs one that frees the run first.  It must not
  // return (without one the process simply exits).
  void set_exit_handler(void (*handler)(int)) { _exit_handler = handler; }

 private:
  void (*_exit_handler)(int) = nullptr;

  bool_var* create_bool_var(bool init_true, bool init_false);
  real_var* create_real_var(bool lb_strict, aux::real lb, bool ub_strict, aux::real ub);
  int_var* create_int_var(bool lb_strict, aux::integer lb, bool ub_strict, aux::integer ub);
  void register_problem_var(variable* v);
  void register_quant_var(quant_var* v);
  constraint* register_cb(constraint* c);
  void post_at_top_level(bound_info* p_bi);
  void post_initial(bound_info* p_bi);
  void push_root_prob_element();

  // Search helpers.
  long_real budget_of_top_branch() const;
  void close_root_after_conflict();
  void abandon_search();
  void mark_solution_node(const prob_interval& prob, long_real inaccuracy);
  void widen_over_untried_values(prob_info& level_info, quant_var* p_var, const std::vector<quant_value>& untried,
                                 aux::real maximum_exp_val);
  void take_cached_result(const prob_interval& prob, long_real inaccuracy, long_real saved_resol);
  bool close_zero_probability_branch(quant_var* p_var, const quant_value& v, long_real each);
  bool fix_quant_value(quant_var* p_var, aux::integer v);
  void ensure_domain_level(quant_var* p_var, aux::card level);
  void print_refused_decision(variable* x, bound_info* p_bi, double lb, double ub, aux::real value);
};

#endif
