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
    // Whether threshold pruning may have left the result further from the
    // exact value than `_current_inaccuracy` accounts for (see
    // `result_shaped`): `_shaped` for a level closed against a threshold with
    // values untried, or a sum over a branch that was shaped; for an
    // existential level the largest upper end, for a universal level the
    // least lower end of the shaped branches folded into it.
    bool _shaped;
    long_real _shaped_up_reach;
    long_real _shaped_low_reach;
    // Names the subtree the element stands for (0 for the root): a cached
    // situation is completed only by the subtree that stored it.
    uint64_t _subtree_id;

    prob_info()
        : prob_info(prob_interval(0.0L, 0.0L), prob_interval(0.0L, 1.0L), /*probs_valid=*/false) {}
    prob_info(const prob_interval& prob, const prob_interval& thresholds, bool probs_valid)
        : _prob(prob), _thresholds(thresholds), _probs_valid(probs_valid), _quant_subst_clauses_true(false),
          _prob_res_for_each_branch_next_dl(0.0L), _prob_res_remaining_next_dl(0.0L), _saved_resolution(0.0L),
          _current_inaccuracy(0.0L), _weight_current_subtree_max(1.0L), _weight_current_subtree_actual(1.0L),
          _exp_val(0.0, 0.0), _thresholds_exp(-1e9, 1e9), _exp_val_valid(false), _domain_exp_val(-1e9, 1e9),
          _closed_early(false), _shaped(false), _shaped_up_reach(-1.0L), _shaped_low_reach(2.0L), _subtree_id(0) {}
    prob_info(const exp_val_interval& exp_val, const exp_val_interval& thresholds_exp, bool exp_val_valid)
        : prob_info(prob_interval(0.0L, 0.0L), prob_interval(0.0L, 1.0L), /*probs_valid=*/false) {
      _exp_val = exp_val;
      _thresholds_exp = thresholds_exp;
      _exp_val_valid = exp_val_valid;
    }
  };

  // What one decision level recorded: everything that undoing the level
  // takes back (update_stacks).  New per-level data belongs here.
  struct level_record {
    // The bounds accepted on the level, indexed by trail stamp; owned.  Stamp
    // 0 of level 0 is a null entry, so the level-0 bounds start at stamp 1.
    std::vector<bound_info*> _trail;
    std::vector<clause*> _unit_clauses;                   // clauses marked unit on the level
    std::vector<clause*> _true_clauses;                   // clauses marked true on the level
    std::vector<constraint*> _true_or_false_constraints;  // atoms whose true or false mark was set on the level
    std::vector<variable*> _point_split_vars;             // variables point-split on the level
    aux::card _num_deductions = 0;                        // bounds accepted on the level
  };

  // The statistics of the search.  The solver keeps one record for the
  // running solve and one for all solves of the run (`_stats`,
  // `_stats_total`); the leaf and cache counters describe one solve only, so
  // their twins in the total stay 0.
  struct search_stats {
    aux::card _num_decisions = 0;                 // increases of the decision level
    aux::card _num_quant_decisions = 0;           // decisions on quantified variables
    aux::card _num_non_singleton_decisions = 0;   // quantifier decisions among more than one value
    aux::card _num_assignments = 0;               // bounds accepted onto the trail
    aux::card _num_iq_additions = 0;              // entries added to the implication queue
    aux::card _num_conflicts = 0;                 // conflicts, a pruned universal value included
    aux::card _num_unknowns = 0;                  // pseudo conflicts analysed
    aux::card _num_restarts = 0;                  // restarts
    aux::card _num_point_splits = 0;              // point splits (not printed)
    aux::card _num_implied_conflict_clauses = 0;  // learnt clauses marked implied by a newer one (not printed)
    aux::card _max_backjump_distance = 0;         // the longest backjump, in levels
    aux::card _max_dl = 0;                        // the deepest decision level reached
    aux::card _max_num_deductions_per_dl = 0;     // the most bounds accepted on one level
    double _mean_learnt_clause_size = 0.0;        // mean size of the learnt clauses
    aux::card _num_solutions = 0;                 // search leaves found satisfied (one solve only)
    aux::card _num_candidate_solutions = 0;       // search leaves left undetermined (one solve only)
    aux::card _num_completed_situations = 0;      // situations the probability cache completed (one solve only)
    aux::card _num_cached_prob_deductions = 0;    // results taken from the probability cache (one solve only)

    // Adds the statistics of one solve to these totals: counters are summed,
    // maxima kept, and the mean learnt-clause size weighted by the conflicts
    // and pseudo conflicts of each side (unchanged while both weigh 0).
    void accumulate(const search_stats& solve);
  };

  // ---- 1. Model
  std::vector<variable*> _vars;         // the problem (non-quantified) variables in creation order; owned
  std::vector<variable*> _sorted_vars;  // the same variables in decision order; not owned
  aux::card _var_pos;                   // cyclic split position, an index into `_sorted_vars`
  int64_t _vsids_redecide_count;        // splits taken in a row at `_var_pos`; 0 whenever the position moves
  double _max_var_activity;             // the largest bound activity of any variable (0 at the start of a solve)
  aux::card _next_var_id;               // id of the next variable of any kind; counts up from 0
  std::vector<variable*> _quant_vars;   // the quantified variables in prefix order (level k decides element k); owned
  // Every constraint of the model and every atom learning made; owned.  A
  // learnt atom goes once no clause refers to it, the rest with the formula.
  std::vector<constraint*> _all_constraints;
  // Model counts by kind; `_num_vars` is always the sum of the six kinds.
  aux::card _num_vars;         // variables of every kind
  aux::card _num_bool_vars;    // Boolean problem variables
  aux::card _num_int_vars;     // integer problem variables
  aux::card _num_real_vars;    // real problem variables
  aux::card _num_exist_vars;   // existentially quantified variables
  aux::card _num_forall_vars;  // universally quantified variables
  aux::card _num_random_vars;  // randomized variables
  aux::card _num_cb;           // complex bounds in `_all_constraints`

  // ---- 2. Clauses
  bool _empty_clause;         // an empty clause that does not depend on the target was added
  bool _empty_clause_target;  // an empty clause that depends on the target was added
  // The problem clauses: [0] those independent of the target, [1] those that
  // depend on it (`is_spec`); always exactly two lists; owned.
  std::vector<std::vector<clause*>> _base_clauses;
  // The learnt clauses, split by target dependence like `_base_clauses`; owned.
  std::vector<std::vector<clause*>> _conflict_clauses;
  std::vector<clause*> _pseudo_clauses;  // clauses built as pseudo clauses; in no other list; owned
  // Learnt clauses independent of both the initial states and the target
  // (they also stand in `_conflict_clauses`); emptied between depths.
  std::vector<clause*> _conflict_clauses_last_unwind;
  aux::card _next_clause_id;       // id of the next clause built; counts up from 0
  aux::card _sat_problem_clauses;  // problem clauses currently marked true

  // ---- 3. Deduction state
  std::deque<iq_entry> _iq;  // the implication queue: bounds whose watchers are still to visit
  // One record per decision level, 0 to `_dl`, between operations of the
  // search; update_stacks undoes a level from its record alone.
  std::vector<level_record> _levels;
  aux::card _dl;                  // the current decision level
  clause* _conflicting_clause;    // the clause the last propagation found false, or null
  bound_info* _conflicting_atom;  // the deduced record that contradicted the box (owned until analysed), or null

  // ---- 4. Probability layer
  std::vector<prob_info> _prob_stack;  // one element per open quantifier level plus the root; never empty
  prob_interval _target_thresholds;    // lower and upper target threshold, within [0, 1]
  long_real _probability_resolution;   // accuracy budget of the whole search, within [0, 1]
  tovi_prob_tree _solution_tree;       // the solution cache; in use, its depth + 1 is `_prob_stack.size()`
  bool _pruned_forall_var;             // propagation removed a value of a universal variable: close its level

  // ---- 5. Conditional expectation
  bool _expected_value;                    // conditional-expectation mode
  variable* _p_expect_variable;            // the expectation variable; null unless `_expected_value`
  exp_val_interval _target_thresholds_exp;  // expectation thresholds, within [-1e9, 1e9]
  // The bisection window searching the maximum of the expectation variable:
  // its lower end, upper end and the probe point between them.
  double _max_exp_lb;
  double _max_exp_ub;
  double _max_exp_mid;
  bool _max_exp_restart;  // the next bisection opens a fresh window

  // ---- 6. Activities
  double _activity_increment;  // amount of the next bound-activity bump
  double _activity_growth;     // factor applied to the increment at every backjump (> 1)

  // ---- 7. Split marks
  std::set<variable*> _preferred_split_vars;   // variables the client asked to split first
  std::set<variable*> _range_estimation_vars;  // variables whose ranges range estimation narrows
  bool _split_marks_outdated;                  // the branchable marks must be recomputed
  int32_t _split_marks_dl;                     // level at which the marks were set; -1 (read as unsigned) for none
  bool _point_split_phase;                     // width splitting is exhausted: splits go to points
  aux::card _point_split_phase_dl;             // level at which the point-split phase began

  // ---- 8. Restarts
  aux::card _conflicts_since_restart;  // conflicts analysed since the last restart
  aux::card _restart_interval;         // conflicts between two restarts; grows by half at each restart
  aux::card _restart_limit;            // past it the interval drops back to 100 and the limit doubles

  // ---- 9. Output
  bool _print_solutions;              // `print_solution` prints
  aux::card _post_decimal_positions;  // decimals of printed probabilities
  solution_printer* _solution_printer;  // printer of the current solution, or null for the built-in one; not owned

  // ---- 10. Time
  double _cpu_time_limit;    // CPU-time limit of a solve in seconds; negative: none
  double _start_tick;        // CPU ticks when the time limit started counting; -1 before
  aux::card _decision_limit;  // decisions after which a solve ends undetermined, as on a timeout; 0: none

  // ---- Settings (clients write them between solves).  Invariants:
  // `_min_split_width` > 2 * `_delta_absolute` >= 0, 0 <= `_delta_relative` < 0.5,
  // `_interval_divide` > 1.
  double _min_split_width;  // no interval narrower than this is split
  double _delta_absolute;   // absolute progress threshold of a new bound
  double _delta_relative;   // relative progress threshold of a new bound
  double _interval_divide;  // a split cuts at lower bound + width / this value
  bool _decide_less_active_bounds;  // split direction: toward the side of lower bound activity
  bool _decide_more_active_bounds;  // split direction: toward the side of higher bound activity
  decision_heuristics_type _decision_heuristics;  // the variable orders, in priority order
  bool _approx_solutions_true;         // a candidate box counts as probability [1, 1] rather than [0, 1]
  bool _decide_quant_val_most_impact;  // quantifier value order "exceed-ut" (all three off: natural order)
  bool _decide_quant_val_less_impact;  // quantifier value order "miss-lt"
  bool _decide_quant_val_random;       // quantifier value order "random"
  bool _purification_quant;            // purification rule for existential and universal variables
  bool _solution_directed_backjumping;  // a branch whose prefix satisfies every clause closes its level
  bool _probability_learning;          // probability cache on
  bool _solution_learning;             // solution cache on
  bool _print_all_solutions;           // every solution is printed
  bool _check_sat_before_decide;       // check the box for satisfaction before each split
  bool _strongsat;                     // strong satisfaction check of candidate boxes
  bool _point_split_enabled;           // point-split phase after width splitting
  bool _restarts_enabled;              // restarts on
  aux::card _keep_conflict_clauses;    // learnt clauses kept between depths
  bool _delete_implied_clauses;        // learnt clauses implied by newer ones are deleted
  bool _purification;                  // purification rule for problem variables
  bool _continue_after_unknown;        // conflict analysis accepts pseudo conflicts
  bool _reset_activities_on_unwind;    // bound activities are cleared between depths
  bool _unwatch_true_clauses;          // a true clause leaves its watch lists until the mark is undone

  // ---- Statistics: `_stats` describes the running solve, `_stats_total`
  // all solves of the run (reset_stats adds the one into the other).
  search_stats _stats;        // the statistics of the running solve
  search_stats _stats_total;  // the statistics of all solves so far: sums, maxima and a weighted mean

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
  bool holds_state() const { return !_levels.empty() && _dl == _levels.size() - 1; }
  // The record of the current level; one exists for every level up to `_dl`.
  level_record& current_level() {
    assert(_dl == _levels.size() - 1);
    return _levels[_dl];
  }
  // The bound record that a reason key names.
  bound_info* bound_at(const solver_stack_key& key) const {
    assert(key.dl < _levels.size() && key.ts < _levels[key.dl]._trail.size());
    return _levels[key.dl]._trail[key.ts];
  }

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
  // Every default value of the solver, written once: set_defaults returns
  // every member that holds a value (no list) to it, reset_search_state the
  // state that each solve starts from.
  void set_defaults();
  void reset_search_state();
  void update_stacks(aux::card level);
  // Takes back what one level recorded: deletes its bound records and clears
  // the marks it set.
  void undo_level(level_record& rec);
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

 private:
  // The purification rule over problem or over quantified variables.
  bool purify(const std::vector<variable*>& vars, bool quantified);

 public:
  bool constraints_with_var_in_clauses_irrelevant(const std::vector<clause*>& clauses, variable* p_var,
                                                  constraint_type type);
  bool deduce_strongest_bound(variable* p_var, bool to_upper);
  void update_max_num_deductions();

  // ---- Conflict analysis and learning
  bool analyze_conflict(bool pseudo);
  bool learn_backjump(const std::vector<bound_info*>& marked_bounds, bmc_info info, bool new_clause_is_pseudo);

 private:
  // Steps of learn_backjump.
  // Where the atoms of a learnt clause stand, by the levels of the records
  // they negate.
  struct learnt_clause_layout {
    aux::card backjump_dl = 0;             // the highest level below the current one among the records
    aux::card pos_second_watch = 0;        // position of an atom of that level
    aux::card pos_of_asserting_bound = 0;  // position of the last atom of the current level
    aux::card num_bounds_dl = 0;           // atoms of the current level (1: the clause asserts)
  };
  // Of the marked records of one variable and side, keeps the strongest
  // marked alone (`_second_mark` on the others).
  void keep_strongest_marked_records(const std::vector<bound_info*>& marked_bounds);
  // Appends the negation of every record kept to atoms (also to
  // `_all_constraints`) and clears the marks of every record given.
  learnt_clause_layout negate_marked_records(const std::vector<bound_info*>& marked_bounds, bmc_info& info,
                                             bool& new_clause_is_pseudo, std::vector<constraint*>& atoms);
  void close_refuted_prefix_value();
  // The level to jump back to; false when closing the refuted prefix value
  // completed the search.
  bool learnt_backjump_target(aux::card backjump_dl, aux::card& target);
  // Adds the learnt clause, on level target, watching its asserting atom and
  // an atom of the backjump level, and posts its bound when it is unit.
  void add_learnt_clause(std::vector<constraint*>& conflict_clause, learnt_clause_layout layout, aux::card target,
                         bmc_info info, bool new_clause_is_pseudo);
  void assert_learnt_unit(clause* p_cl, constraint* assert_sb);

 public:
  void mark_reasons(const std::vector<solver_stack_key>& keys, aux::card& num_marked_bi_dl,
                    std::vector<bound_info*>& marked_bounds);
  bool collect_reasons_CA(clause* p_cl, bool include_first, std::vector<solver_stack_key>& reasons);
  void replace_purification_reason(simple_bound* p_sb, solver_stack_key& key);
  void get_all_strongest_bounds(std::vector<solver_stack_key>& keys);
  void increase_activity(bound_info* p_bi);
  void increase_lb_activity(variable* p_var);
  void increase_ub_activity(variable* p_var);

 private:
  // Adds the increment to one of a variable's activities, rescaling all of
  // them when it grows too large, and keeps `_max_var_activity`.
  void bump_activity(double& activity);

 public:
  void rescale_activities();
  void increase_clause_activity(clause* p_cl);
  void mark_all_implied_conflict_clauses(clause* new_clause);
  void merge_bmc_info(bmc_info& into, const clause* p_cl);
  void unset_all_evaluated_CA(std::vector<clause*>& clauses, std::vector<constraint*>& atoms);
  void print_constraint_list(const std::vector<constraint*>& atoms);
  void collect_negated_marked_bounds(const std::vector<bound_info*>& bounds, std::vector<constraint*>& atoms);
  // Closing a branch of the quantifier prefix (the stochastic search).
  // quant_backtrack's result when the root level is closed: the search is
  // complete and the root element holds the answer.
  static constexpr int search_complete = -1;
  int quant_backtrack(bool allow_sdb);
  bool perform_backtrack_pruned_forall();

 private:
  // Steps of quant_backtrack.
  // quant_backtrack, then the backjump to the level it leaves open; false
  // when the search is complete.
  bool fold_branch_and_backjump(bool allow_sdb);
  // Solution-directed backjumping: true when the values fixed so far satisfy
  // every clause, so the untried values of `level` give the same result, and
  // the budget allows to count them so.
  bool may_skip_remaining_values(const prob_info& pinfo, const prob_info& pinfo_update, quant_var* p_var,
                                 aux::card level, bool allow_sdb);
  // On a randomized level, what the `count` untried values (of summed upper
  // probability sum_up) leave of their shares of the budget when they count
  // as having given the finished branch's result: negative when the branch's
  // inaccuracy over their mass costs more than the shares.
  static long_real budget_left_by_skipped_values(const prob_info& pinfo, const prob_info& pinfo_update, size_t count,
                                                 long_real sum_up);
  // Removes the value of the finished branch (the one value of its domain on
  // dl_idx) from the domains from dl_idx - 1 on, and returns it.
  quant_value take_tried_value(quant_var* p_var, aux::card dl_idx);
  // Folds a branch into an existential (maximum) or universal (minimum) level.
  void fold_extremum_probability(const prob_info& pinfo, prob_info& pinfo_update, bool maximum);
  // Folds a branch into a randomized level, weighted by its value's
  // probability; with neglect_other_branches the untried values count as
  // having given the same result.
  void fold_weighted_probability(const prob_info& pinfo, prob_info& pinfo_update, quant_var* p_var,
                                 const quant_value& qval, bool neglect_other_branches, aux::card level);
  // Folds a branch into its level in expectation mode.
  void fold_expectation(const prob_info& pinfo, prob_info& pinfo_update, quant_var* p_var, const quant_value& qval);
  // Folds the finished branch (pinfo, value qval) into its level's element
  // and credits the value's activity.
  void fold_branch(const prob_info& pinfo, prob_info& pinfo_update, quant_var* p_var, const quant_value& qval,
                   bool neglect_other_branches, aux::card level);
  // With the solution cache, marks the current node solved when the level's
  // result is exactly 1 with nothing left open.
  void mark_level_solved(const prob_info& level_info);
  // False when the level closes now (its result can no longer matter, its
  // domain is exhausted, or its other values may be skipped); the level is
  // then folded into the one below in the next round.
  bool level_stays_open(prob_info& pinfo_update, quant_var* p_var, aux::card level, bool neglect_other_branches);

 public:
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
  // Whether the box holds a point that satisfies every problem clause, when
  // each variable defined by a unit clause [x = f(...)] takes the interval
  // of f over its arguments (tovi_definitions.cpp).  Sets no mark.
  bool solution_through_definitions();
  // Finds the definitions among the problem clauses; run at the start of
  // every solve, before any leaf is checked.
  void collect_definitions();
  // Whether x has a definition whose arguments all have single values (or
  // constant ranges): x then has one value, which propagation has enclosed
  // as closely as the arithmetic allows, and a split could only cut off a
  // part of that enclosure (maybe the part holding the value).
  bool determined_by_definition(const variable* x) const;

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
  // Leaves of the last solve that were neither proved nor refuted (boxes
  // narrower than the minimum splitting width) and were counted as
  // solutions; 0 with `_approx_solutions_true` off.  When it is 0 the result
  // encloses the true probability or expectation.
  aux::card approximate_solutions_counted() const { return _approx_solutions_true ? _stats._num_candidate_solutions : 0; }

  // ---- Stochastic search: solve loop, decisions, fold of branch results,
  // caches and range estimation.
  std::vector<std::vector<learnt_prob>> learnt_probabilities;
  // Per level, the positions in `learnt_probabilities` by situation hash;
  // emptied together with it.
  std::vector<std::unordered_map<size_t, std::vector<size_t>>> _situation_index;
  // Per level, the reference of its situations' closed clauses; emptied
  // together with `learnt_probabilities`, kept when a level is undone.
  std::vector<situation_reference> _situation_refs;
  uint64_t _subtrees_opened = 0;  // subtrees opened so far, the last one's `_subtree_id`
  // Empties the probability cache.
  void clear_probability_cache();
  bool _dont_split_mode;  // no variable is split: a solve only propagates (range estimation)
  // Decision levels 1 to `_search_floor` hold assumptions (range-estimation
  // probes) that the search never undoes; a conflict on them ends the search.
  aux::card _search_floor;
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
  // The strong satisfaction check of the current box through the hook the
  // owner installed; asked only with `_strongsat` set, which needs a hook.
  bool strongsat_check() {
    assert(_strongsat_hook != nullptr && "strong satisfaction check enabled without a hook");
    return _strongsat_hook(*this);
  }

  bool decide(bool& search_completed);

 private:
  // Steps of decide.
  enum class bisection_step {
    decided,         // a probe was posted (or the implication queue holds work)
    retry,           // nothing to probe in this window: decide again
    search_complete  // closing the branch completed the search
  };
  // One step of the bisection that searches the maximum of the expectation
  // variable once the quantifier prefix is decided.
  bisection_step bisect_expectation();
  // Splits the next splittable variable of the cyclic decision order; false
  // when none is left (the box is a leaf).
  bool split_next_variable();
  // Splits x at new_bound and keeps one side, on a new level.
  void split_by_width(variable* x, double lb, double ub, double new_bound);
  // Splits x at a point: each side of the point that is left gets a level.
  void split_to_point(variable* x, double lb, bool lbs, double ub, bool ubs, double new_bound);
  void post_split_bound(variable* x, rel_op rel, double value, double lb, double ub);
  // Moves the cyclic position on after a split of x, unless the decision
  // order keeps it on x (discrete-first on an integer, VSIDS on an active one).
  void advance_split_position(variable* x, bool allow_disc_first);

 public:
  bool decide_quant_var(bool& search_completed);

 private:
  // Steps of decide_quant_var.
  // What the solution cache and the probability cache made of the current level.
  enum class cache_outcome {
    missed,          // neither holds its result: decide as usual
    answered,        // a cached result closed the branch: start the decision again
    search_complete  // closing that branch completed the search
  };
  cache_outcome consult_quant_caches();
  // The quantified variable of the current level, the next to decide.
  quant_var* next_quant_var() const;
  // How the thresholds settle the subtree below a value before it is searched.
  enum class subtree_verdict { open, decided_false, decided_true };
  // The accuracy budget of each branch of the current level (0 in
  // expectation mode); renews the level's budget fields where a new branch
  // opens them.
  long_real budget_of_each_branch(bool is_random, size_t domain_size);
  // The index in domain of the value to try next, by the value heuristic.
  size_t choose_quant_value(quant_var* p_var, const std::vector<quant_value>& domain);
  // The element of the subtree below value v, or the verdict of the
  // thresholds on it.  others_up: the upper probabilities of the other values
  // summed up; max_up: the largest of the domain.
  subtree_verdict child_in_probability_mode(quant_var* p_var, const quant_value& v, long_real others_up,
                                            long_real max_up, prob_info& child);
  subtree_verdict child_in_expectation_mode(quant_var* p_var, const quant_value& v, long_real others_up,
                                            prob_info& child);
  // Pushes the child element, opens its level and fixes the variable to v.
  void open_subtree(quant_var* p_var, const quant_value& v, const prob_info& child);

 public:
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
  // True when the result of the element may lie further from the exact
  // value than its `_current_inaccuracy` accounts for, because a level at or
  // below it was closed against a threshold with values left untried.
  static bool result_shaped(const prob_info& pi);
  // Records in `level` that a branch with result `branch` and shapedness
  // `shaped` was folded into it; level_var is the level's variable.
  static void fold_shapedness(prob_info& level, const prob_interval& branch, bool shaped, const variable* level_var);

  bool get_current_situation(learnt_prob& prob_entry);
  bool situations_are_equal(const learnt_prob& lp1, const learnt_prob& lp2) const;
  bool situation_available(const learnt_prob& situation, prob_interval& prob, long_real& inaccuracy, bool& shaped);
  void store_situation(learnt_prob lp);
  bool learning_backtrack(prob_interval prob, long_real inaccuracy, bool shaped);
  bool solution_found_backtrack(prob_interval prob, long_real accuracy);

  bool perform_range_estimation();

 private:
  // Steps of perform_range_estimation.
  struct range_estimate;
  // Reports that no solution exists; false.
  bool range_estimation_unsat();
  bool search_found_box() const;
  void start_fresh_search();
  // Runs one probe low <(=) x <(=) high on its own level; true when the
  // slice holds a candidate box, whose hull then widens the potential box.
  bool probe_range_slice(variable* x, double low, bool low_strict, double high, bool high_strict,
                         range_estimate& est);
  // Moves one end of x's safe range toward its potential box by probing the
  // slices between them.
  void narrow_safe_end(variable* x, bool upper, range_estimate& est);

 public:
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
  // Ends the run with `status`: through the exit handler when one is
  // installed, else by ending the process.  Every end of a run the solver
  // decides goes through here.
  [[noreturn]] void end_run(int status);

  // The strong satisfaction check lives above the solver, which knows it
  // only as this hook: true when the current box (every quantified variable
  // decided) is proven to hold a real solution.  The owner installs the
  // check's own function (strongsat::check_solver_box).
  using strongsat_hook = bool (*)(const tovi_solver& solver);
  void set_strongsat_hook(strongsat_hook hook) { _strongsat_hook = hook; }

 private:
  void (*_exit_handler)(int) = nullptr;
  strongsat_hook _strongsat_hook = nullptr;  // the strong satisfaction check, or null when none was installed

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
  // The budget left for the values of the top level's variable not yet
  // tried: the whole branch budget until a value was tried; afterwards, on a
  // randomized level, what the tried values left of it (an extremum level
  // gives each value the whole budget).
  long_real budget_of_untried_values() const;
  // The thresholds that the values of the top level's variable not yet tried
  // are held to, taken together as one branch: the level's own until a
  // value was tried; afterwards those that decide the level once the tried
  // part is combined with theirs (above what an existential level reached,
  // below what a universal one reached, less the tried part of a sum).
  prob_interval thresholds_of_untried_values() const;
  // Pushes the element of a newly opened subtree and names it.
  void push_subtree(const prob_info& child);
  void close_root_after_conflict();
  void abandon_search();
  void mark_solution_node(const prob_interval& prob, long_real inaccuracy);
  void widen_over_untried_values(prob_info& level_info, quant_var* p_var, const std::vector<quant_value>& untried,
                                 aux::real maximum_exp_val);
  void take_cached_result(const prob_interval& prob, long_real inaccuracy, long_real saved_resol, bool shaped);

  bool close_zero_probability_branch(quant_var* p_var, const quant_value& v, long_real each);
  bool fix_quant_value(quant_var* p_var, aux::integer v);
  void ensure_domain_level(quant_var* p_var, aux::card level);
  void print_refused_decision(variable* x, bound_info* p_bi, double lb, double ub, aux::real value);

  // The level-0 state that cached situations refer to, taken when the
  // first situation of a solve is built: whether it is taken, the size of
  // the level-0 trail then (later level-0 bounds stand after it; the trail
  // holds only bounds that narrowed a box), by clause id whether the clause
  // is true on the whole level-0 box, and the domain sizes.
  bool _sit_base_taken = false;
  size_t _sit_base_trail = 0;
  std::vector<char> _sit_base_clause_true;
  std::vector<size_t> _sit_base_domain_size;  // by prefix index, the number of values at the start
  // The trail summarised level by level for the situations: the levels
  // below `_sit_levels_applied` are applied to the state after it, and
  // update_stacks lowers `_sit_first_stale` to the first level it drops.
  std::vector<situation_level> _sit_levels;
  size_t _sit_levels_applied = 0;
  size_t _sit_first_stale = 0;
  std::vector<int32_t> _sit_var_level;     // by variable id: the level its box first moved on, or -1
  std::vector<int8_t> _sit_clause_state;   // by clause id: 0 no moved variable, 1 not found true, 2 true
  std::vector<aux::card> _sit_open_count;  // by variable id: its atoms in clauses of state 1
  std::vector<variable*> _sit_live;        // the variables with a count above 0
  std::vector<int32_t> _sit_live_pos;      // by variable id: position in `_sit_live`, or -1
  // Scratch of the summary: stamps by variable and clause id, and lists.
  aux::card _sit_stamp = 0;
  std::vector<aux::card> _sit_var_stamp, _sit_clause_stamp;
  std::vector<variable*> _sit_changed, _sit_atom_vars;
  std::vector<aux::card> _sit_newly_closed, _sit_diff_scratch;
  // Brings the summary up to the current level.
  void update_situation_levels();
  void apply_situation_level(aux::card level);
  void undo_situation_level(aux::card level);
  // Adds delta to the counts of the variables of the clause's atoms.
  void count_clause_vars(clause* p_cl, int delta);
  // Takes the level-0 state that situations refer to.
  void take_situation_base();

  // Working lists of propagate_bound, reused from call to call so that a
  // propagation step allocates nothing; their contents matter only within
  // one call.
  std::vector<clause*> _watching_scratch;      // clauses watching the changed bound, in visiting order
  std::vector<clause*> _propagated_scratch;    // clauses marked propagated in this step, to be unmarked
  std::vector<constraint*> _new_atoms_scratch; // atoms one clause evaluation found true or false
  std::vector<bound_info*> _deduced_scratch;   // records one clause deduced, not yet posted

  // The definitions of the leaf check through definitions, by variable id.
  struct definition_slot {
    complex_bound* _def = nullptr;  // the one unit problem clause's equation x = f(...), or null
    bool _ambiguous = false;        // two such equations name x: x counts as undefined
    uint64_t _holds_in_check = 0;   // the check in which f's interval [_lo, _hi] lay within x's box
    end_pair _lo, _hi;              // that interval, valid in that check only
  };
  std::vector<definition_slot> _definitions;  // by variable id; collected at the start of each solve
  std::vector<variable*> _defined_vars;       // the variables with a definition, by rising id
  uint64_t _definition_check = 0;             // number of the current check; slots of older checks are stale
  std::vector<unsigned> _definition_reasons;  // reason indices a truth test writes; not read
  // The interval of v in the box narrowed to the intervals of the defined
  // variables of the current check.
  void narrowed_ends(variable* v, end_pair& lo, end_pair& hi) const;
  // Whether f's interval over the narrowed arguments of x's definition lies
  // within x's box (for an integer x: is one whole number); stores it then.
  bool definition_holds(variable* x);
  // Whether the atom holds at every point the check builds: the definition
  // of a defined variable, or an atom true over the narrowed box.
  bool atom_holds_at_definitions(constraint* atom);
};

#endif
