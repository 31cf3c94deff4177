// The solver's variables: Boolean, integer and real problem variables and the
// quantified integer variables with their value domains per decision level.
#ifndef OSPREL_TOVI_VARIABLE_H
#define OSPREL_TOVI_VARIABLE_H

#include <ostream>
#include <string>
#include <vector>

#include "tovi_bound_manager.h"
#include "tovi_prob_types.h"
#include "tovi_types.h"

class bound_info;
class bi_int;
class clause;
class constraint;
class simple_bound;
class complex_bound;

// This is the base of all solver variables. It holds the shared watch lists, the purification
// lists and the strongest bounds, and it passes bound queries on to its bound manager.
class variable {
 public:
  // _id indexes the solver's per-variable tables, such as its definitions, and a smaller id marks
  // a variable made earlier.
  aux::card _id;
  aux::integer _unwinding_depth;
  bool _constant_range;
  bool _branchable;
  // This is owned and deleted by the destructor. set_bound_manager replaces the pointer without
  // deleting the manager it held before.
  bound_manager* _bm;
  bool _lb_in_iq;
  bool _ub_in_iq;
  double _activity_lb;
  double _activity_ub;
  // increase_occurrence and decrease_occurrence adjust this counter, and a decrease must not take
  // it below zero.
  aux::card _occurrence_in_formula;
  bool _is_theory_var;
  // _WL_lb_sb is walked when the upper bound falls, and _WL_ub_sb when the lower bound rises. The
  // add methods do not check for duplicates, and the remove methods take out every copy.
  std::vector<simple_bound*> _WL_lb_sb;
  std::vector<simple_bound*> _WL_ub_sb;
  std::vector<complex_bound*> _WL_cb;
  // Each clause appears at most once per list. This holds only if all atoms of one clause are
  // registered in a row, as add_unique checks only the last entry.
  std::vector<clause*> _clauses_lb;
  std::vector<clause*> _clauses_ub;
  std::vector<clause*> _clauses_cb;
  // These are nullptr until the first try_to_set call, and each is replaced only by a stronger
  // bound.
  bound_info* _strongest_lb;
  bound_info* _strongest_ub;
  bool _point_splitted;
  bool _primed;
  bool _is_problem_var;
  std::string _name;
  aux::integer _index;

  // The constructor takes ownership of bm.
  explicit variable(bound_manager* bm);
  // Copying is disabled, since two copies would both delete the same _bm.
  variable(const variable&) = delete;
  variable& operator=(const variable&) = delete;
  virtual ~variable();

  virtual bool is_bool() const { return false; }
  virtual bool is_real() const { return false; }
  virtual bool is_int() const { return false; }
  virtual bool is_quant_var() const { return false; }
  virtual bool is_exist_var() const { return false; }
  virtual bool is_forall_var() const { return false; }
  virtual bool is_random_var() const { return false; }
  // Each leaf type gives its own starting interval; bool_var uses 0 and 1.
  virtual exp_val_interval get_init_interval_exp() const = 0;
  // quant_var overrides both. The base versions only assert and are reached only for quantified
  // variables.
  virtual void update_quant_domain(bound_info* p_bi);
  virtual void clean_up_domain(aux::card dl);
  virtual void print_type(std::ostream& os) const = 0;

  // Simple accessors.
  bool has_constant_range() const { return _constant_range; }
  bool is_branchable() const { return _branchable; }
  bool has_lb_in_iq() const { return _lb_in_iq; }
  bool has_ub_in_iq() const { return _ub_in_iq; }
  bool was_point_splitted() const { return _point_splitted; }
  bound_info* get_strongest_lb() const { return _strongest_lb; }
  bound_info* get_strongest_ub() const { return _strongest_ub; }
  bound_manager* get_bound_manager() const { return _bm; }
  void set_bound_manager(bound_manager* bm) { _bm = bm; }
  const std::string& get_name() const { return _name; }

  // Bound access through the bound manager.
  bool get_current_lb(aux::real& v, bool& s, solver_stack_key& k) const { return _bm->get_current_lb(v, s, k); }
  bool get_current_ub(aux::real& v, bool& s, solver_stack_key& k) const { return _bm->get_current_ub(v, s, k); }
  bool get_lb_at_dl(aux::card dl, aux::real& v, bool& s, solver_stack_key& k) const { return _bm->get_lb_at_dl(dl, v, s, k); }
  bool get_ub_at_dl(aux::card dl, aux::real& v, bool& s, solver_stack_key& k) const { return _bm->get_ub_at_dl(dl, v, s, k); }
  bool get_lb_at_iterator(aux::real& v, bool& s, solver_stack_key& k) const { return _bm->get_lb_at_iterator(v, s, k); }
  bool get_ub_at_iterator(aux::real& v, bool& s, solver_stack_key& k) const { return _bm->get_ub_at_iterator(v, s, k); }
  // The iterator state lives in the bound manager, so only one lower-bound and one upper-bound
  // walk can be in progress for a variable at a time.
  bool init_iterator_lb(aux::card dl) { return _bm->init_iterator_lb(dl); }
  bool init_iterator_ub(aux::card dl) { return _bm->init_iterator_ub(dl); }
  bool decrement_iterator_lb() { return _bm->decrement_iterator_lb(); }
  bool decrement_iterator_ub() { return _bm->decrement_iterator_ub(); }
  bool is_lb_iterator_active() const { return _bm->_iterator_lb_active; }
  bool is_ub_iterator_active() const { return _bm->_iterator_ub_active; }
  void deactivate_lb_iterator() { _bm->_iterator_lb_active = false; }
  void deactivate_ub_iterator() { _bm->_iterator_ub_active = false; }
  int32_t get_iterator_idx_lb() const { return _bm->_iterator_lb_index; }
  int32_t get_iterator_idx_ub() const { return _bm->_iterator_ub_index; }

  // Bounds and levels.
  bool try_to_add_new_bound_to_bm(bound_info* p_bi);
  // This is called on backtrack. Quantified variables also cut their domain stack here.
  void remove_bounds_from_dl(aux::card dl);
  // The result tells whether the strongest bound was replaced.
  bool try_to_set_strongest_lb(bound_info* p_lb);
  bool try_to_set_strongest_ub(bound_info* p_ub);
  aux::real get_interval_width() const;
  void increase_occurrence(aux::card increment) { _occurrence_in_formula += increment; }
  void decrease_occurrence(aux::card increment);

  // Watch lists of constraints.
  void add_sb_to_lb_WL(simple_bound* p_sb) { _WL_lb_sb.push_back(p_sb); }
  void add_sb_to_ub_WL(simple_bound* p_sb) { _WL_ub_sb.push_back(p_sb); }
  void add_cb_to_WL(complex_bound* p_cb) { _WL_cb.push_back(p_cb); }
  // The remove methods reorder the list by swapping with the last entry.
  void remove_sb_from_lb_WL(simple_bound* p_sb);
  void remove_sb_from_ub_WL(simple_bound* p_sb);
  void remove_cb_from_WL(complex_bound* p_cb);
  // Empties the three lists at once, for a formula deleted as a whole.
  void drop_constraint_WLs() {
    _WL_lb_sb.clear();
    _WL_ub_sb.clear();
    _WL_cb.clear();
  }
  // This is defined in the .cpp file and instantiated there only for simple_bound and
  // complex_bound.
  template <typename C>
  void collect_clauses_from_constraints(std::vector<C*>& list, std::vector<clause*>& out);
  // Appends to `out` the clauses watching a bound change (a risen lower
  // bound when `lb_changed`, else a fallen upper bound), in list order;
  // constraints no clause watches any more leave the variable's lists.
  void collect_watching_clauses(bool lb_changed, std::vector<clause*>& out);
  // This returns the same clauses as the overload above, in a new vector.
  std::vector<clause*> collect_watching_clauses(bool lb_changed);

  // Problem clauses registered for purification.
  bool add_clause_lb(clause* cl);
  bool add_clause_ub(clause* cl);
  bool add_clause_cb(clause* cl);
  bool remove_clause_lb(clause* cl);
  bool remove_clause_ub(clause* cl);
  bool remove_clause_cb(clause* cl);
  // This empties all three purification lists, leaving the watch lists alone.
  void clear_purification_infos();

  // Printing.
  void print_name(std::ostream& os) const;
  void print_interval(bool initial, aux::card decimals, std::ostream& os) const;
  void print_WLs() const;

 protected:
  virtual void print_initial_interval(aux::card decimals, std::ostream& os) const = 0;
};

class bool_var : public variable {
 public:
  bool _init_true;
  bool _init_false;

  // If both flags are false, the variable is free over {0, 1}.
  bool_var(bool init_true, bool init_false);
  // From an initial truth value; undetermined leaves the variable free.
  explicit bool_var(truth_value init) : bool_var(init.is_true(), init.is_false()) {}
  bool is_bool() const override { return true; }
  exp_val_interval get_init_interval_exp() const override;
  void print_type(std::ostream& os) const override;

 protected:
  void print_initial_interval(aux::card decimals, std::ostream& os) const override;
};

class int_var : public variable {
 public:
  bool _init_lb_strict;
  aux::integer _init_lb;
  bool _init_ub_strict;
  aux::integer _init_ub;

  // Strictness is stored, but get_init_interval_exp ignores it.
  int_var(bool lb_strict, aux::integer lb, bool ub_strict, aux::integer ub);
  bool is_int() const override { return true; }
  exp_val_interval get_init_interval_exp() const override;
  void print_type(std::ostream& os) const override;

 protected:
  void print_initial_interval(aux::card decimals, std::ostream& os) const override;
};

class real_var : public variable {
 public:
  bool _init_lb_strict;
  aux::real _init_lb;
  bool _init_ub_strict;
  aux::real _init_ub;

  // The ends are stored as given, and get_init_interval_exp returns them without strictness.
  real_var(bool lb_strict, aux::real lb, bool ub_strict, aux::real ub);
  bool is_real() const override { return true; }
  exp_val_interval get_init_interval_exp() const override;
  void print_type(std::ostream& os) const override;

 protected:
  void print_initial_interval(aux::card decimals, std::ostream& os) const override;
};

// This is an integer variable limited to a finite set of values, tracked per decision level. Its
// initial box spans the least to the greatest value.
class quant_var : public int_var {
 public:
  // This is the full domain, in input order. Each entry's _address_activity is its index in
  // _activities.
  std::vector<quant_value> _domain;
  // Entry l holds the values left at decision level l, and entry 0 starts as the whole domain. A
  // level's values are a copy of the level below, pruned by that level's bounds.
  std::vector<std::vector<quant_value>> _stack_possible_vals;
  // _activities and _num_added_acts run parallel to _domain, indexed by address.
  std::vector<long_real> _activities;
  std::vector<aux::card> _num_added_acts;
  // The constructor sets this to -1.
  aux::integer _quant_idx;

  explicit quant_var(const std::vector<quant_value>& domain);
  bool is_quant_var() const override { return true; }
  void update_quant_domain(bound_info* p_bi) override;
  void clean_up_domain(aux::card dl) override;

  std::vector<quant_value>& get_domain(aux::card level);
  std::vector<quant_value>& get_top_domain();
  aux::card get_top_domain_size() const;
  bool is_domain_empty(aux::card i) const;
  bool is_top_domain_empty() const;
  bi_int* get_lower_bi() const;
  bi_int* get_upper_bi() const;
  // This removes v from every level at or above level.
  bool remove_value_from_domains(aux::integer v, aux::card level);
  // This removes only the first copy of v in the top level.
  bool remove_value_from_top(aux::integer v);
  void update_activity(aux::card address, long_real amount);
  long_real get_activity(aux::card address, long_real min_val, long_real max_val) const;
  void reset_activity(aux::card address);
  void reset_activities();
  bool check_consistency();
  void print_current_domain() const;

 protected:
  void print_initial_interval(aux::card decimals, std::ostream& os) const override;
  void print_domain(const std::vector<quant_value>& dom, std::ostream& os) const;
};

// exist_var, forall_var and random_var differ from quant_var only in their type query and in how
// print_type names them.
class exist_var : public quant_var {
 public:
  explicit exist_var(const std::vector<quant_value>& domain) : quant_var(domain) {}
  bool is_exist_var() const override { return true; }
  void print_type(std::ostream& os) const override;
};

class forall_var : public quant_var {
 public:
  explicit forall_var(const std::vector<quant_value>& domain) : quant_var(domain) {}
  bool is_forall_var() const override { return true; }
  void print_type(std::ostream& os) const override;
};

class random_var : public quant_var {
 public:
  explicit random_var(const std::vector<quant_value>& domain) : quant_var(domain) {}
  bool is_random_var() const override { return true; }
  void print_type(std::ostream& os) const override;
};

#endif
