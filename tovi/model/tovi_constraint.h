// Constraints, the atoms of the solver's clauses: simple bounds x rel k and
// complex bounds x rel f(y) or x rel f(y, z).  Constraints are shared by the
// clauses that contain them and owned by the solver.
#ifndef OSPREL_TOVI_CONSTRAINT_H
#define OSPREL_TOVI_CONSTRAINT_H

#include <initializer_list>
#include <utility>
#include <cstddef>
#include <vector>

#include "aux_rounding.h"
#include "tovi_bound_info.h"
#include "tovi_prob_types.h"
#include "tovi_types.h"
#include "tovi_variable.h"

class clause;

// One end of an interval: (strict, value).
typedef std::pair<bool, double> end_pair;

// Reason indices of the end of a function interval: which bounds of the
// constraint's variables it was computed from (1/2 lower/upper end of x,
// 3/4 of y, 5/6 of z).  Fixed capacity, so evaluating allocates nothing.
struct reason_idx {
  unsigned n = 0;
  unsigned v[4] = {0, 0, 0, 0};
  reason_idx() {}
  reason_idx(std::initializer_list<unsigned> l) {
    for (unsigned i : l) v[n++] = i;
  }
  bool empty() const { return n == 0; }
};

// End-pair arithmetic of the truth values, in the given rounding direction.
end_pair bound_add(bool sa, bool sb, double a, double b, aux::dir d);
end_pair bound_sub(bool sa, bool sb, double a, double b, aux::dir d);
end_pair bound_cmult(bool s, double a, double k, aux::dir d);
end_pair bound_mult(bool sa, bool sb, double a, double b, aux::dir d);

// The Boolean bound (value, relation) implied by the real end x of a Boolean
// variable (0 false, 1 true); a value that is not a number counts as beyond
// the unit interval on the far side.
std::pair<bool, rel_op> value_truth_in_unit(bool is_lb, bool strict, aux::real x);

// The bound x rel v of an integer variable x as a 32-bit value i with the
// relation `rel_out` (x rel_out i), without overflow: a value beyond the
// 32-bit range gives a bound that every or no 32-bit value satisfies, and a
// value that is not a number gives no restriction.
aux::integer int_bound_of(rel_op rel, aux::real v, rel_op& rel_out);

class constraint {
 public:
  bool _is_learnt_atom;
  aux::card _ref_count;
  std::vector<clause*> _clause_WL;
  bool _is_true;
  bool _is_false;
  bool _already_evaluated_CA;

  constraint();
  constraint(const constraint&) = delete;
  constraint& operator=(const constraint&) = delete;
  virtual ~constraint();
  virtual bool is_implied_by(constraint* p_c);
  virtual truth_value compute_truth_value();
  virtual truth_value compute_truth_value_dl(aux::card dl);
  virtual bool compute_reasons_for_falseness(aux::card dl, std::vector<solver_stack_key>& reasons);
  virtual bool is_bound() const { return false; }
  virtual bool is_simple_bound() const { return false; }
  virtual bool is_complex_bound() const { return false; }
  virtual void add_clause_to_WL(clause* cl) = 0;
  virtual bool is_variable_watched(variable* p_v) = 0;
  virtual bool set_var_to_unwatched(variable* p_v) = 0;
  virtual void hard_removing_entry_from_WL() = 0;
  virtual void print() = 0;
  virtual void print_WL();
  virtual void print_with_bounds();
  virtual void collect_vars(std::vector<variable*>& out) = 0;

  bool is_true() const { return _is_true; }
  bool is_false() const { return _is_false; }
  bool already_evaluated_CA() const { return _already_evaluated_CA; }
  void set_to_true();
  void set_to_false();
  // Clears both truth marks when their decision level is undone.
  void unset_truth_value() { _is_true = _is_false = false; }
  void added_to_clause();
  void removed_from_clause();
  void delete_clause_from_WL(clause* p_cl);
  bool contains_var(variable* v);
  void append_WL_clauses(std::vector<clause*>& out) const {
    out.insert(out.end(), _clause_WL.begin(), _clause_WL.end());
  }
  static void print_op(rel_op op);

  // Bound-record helpers shared by the contractors.
  static aux::integer int_rounding_bound(bool is_lb, aux::real x, rel_op& rel);
  static bound_info* make_real_bound_info(variable* var, aux::real value, rel_op rel,
                                          const std::vector<solver_stack_key>& ssk_vec);
  static bound_info* make_int_bound_info(variable* var, aux::integer value, rel_op rel,
                                         const std::vector<solver_stack_key>& ssk_vec);
  static bound_info* make_bool_bound_info(variable* var, std::pair<bool, rel_op> value,
                                          const std::vector<solver_stack_key>& ssk_vec);
};

class bound : public constraint {
 public:
  variable* _lhs_var;
  rel_op _rel;
  bool _lhs_var_watched;

  bound(variable* lhs, rel_op rel) : _lhs_var(lhs), _rel(rel), _lhs_var_watched(false) {}
  bool is_bound() const override { return true; }
  void collect_vars(std::vector<variable*>& out) override { out.push_back(_lhs_var); }
  // The contractor: appends to `out` new records strictly stronger than the
  // current bounds; the caller owns them.  Propagation passes a list it
  // reuses, so a step allocates no list.
  virtual void deduce_into(std::vector<bound_info*>& out) = 0;
  // The same records in a list of their own.
  std::vector<bound_info*> deduce() {
    std::vector<bound_info*> out;
    deduce_into(out);
    return out;
  }
  // Compares x = [x_lb, x_ub] with f = [f_lb, f_ub] under the relation and
  // names, when false, the responsible bounds by reason index.
  virtual truth_value truth_value_for_constraint(aux::real x_lb, aux::real x_ub, bool x_lb_strict,
                                                 bool x_ub_strict, end_pair f_lb, end_pair f_ub,
                                                 const reason_idx& reasons_for_rhs_lb,
                                                 const reason_idx& reasons_for_rhs_ub,
                                                 std::vector<unsigned>& reasons);
  variable* get_lhs_var() const { return _lhs_var; }
  rel_op get_rel() const { return _rel; }
};

// ---------------------------------------------------------------------------
// Simple bounds

class simple_bound : public bound {
 public:
  simple_bound(variable* x, rel_op rel);
  bool is_implied_by(constraint* p_c) override;
  truth_value compute_truth_value() override;
  truth_value compute_truth_value_dl(aux::card dl) override;
  bool compute_reasons_for_falseness(aux::card dl, std::vector<solver_stack_key>& reasons) override;
  bool is_simple_bound() const override { return true; }
  void add_clause_to_WL(clause* cl) override;
  bool is_variable_watched(variable* p_v) override;
  bool set_var_to_unwatched(variable* p_v) override;
  void hard_removing_entry_from_WL() override;
  void print() override;
  virtual bound_info* gen_bound_info() = 0;
  virtual aux::real get_value() const = 0;

  truth_value truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                         bool lhs_ub_strict, bool& reason);
};

class real_sb : public simple_bound {
 public:
  aux::real _value;
  real_sb(real_var* x, rel_op rel, aux::real k);
  void deduce_into(std::vector<bound_info*>& out) override;
  bound_info* gen_bound_info() override;
  aux::real get_value() const override { return _value; }
};

class int_sb : public simple_bound {
 public:
  aux::integer _value;
  int_sb(int_var* x, rel_op rel, aux::integer k);
  void deduce_into(std::vector<bound_info*>& out) override;
  bound_info* gen_bound_info() override;
  aux::real get_value() const override { return static_cast<aux::real>(_value); }
};

class bool_sb : public simple_bound {
 public:
  bool _value;
  bool_sb(bool_var* x, rel_op rel, bool k);
  void deduce_into(std::vector<bound_info*>& out) override;
  bound_info* gen_bound_info() override;
  aux::real get_value() const override { return _value ? 1.0 : 0.0; }
};

// ---------------------------------------------------------------------------
// Complex bounds

class complex_bound : public bound {
 public:
  complex_bound(variable* x, rel_op rel) : bound(x, rel) {}
  bool is_complex_bound() const override { return true; }

  // The outward-rounded interval [lo, hi] of f over the argument intervals
  // `args` (y's lower and upper end, then z's): the interval the truth test
  // compares x with, so for x = f(...) it encloses the one value of x that
  // each point of the arguments determines.  False when f is no function of
  // its arguments alone (an even root takes its sign from x).
  virtual bool enclose_function(const end_pair* args, end_pair& lo, end_pair& hi) const {
    (void)args;
    (void)lo;
    (void)hi;
    return false;
  }
  // Number of arguments of f: 1 for a `unary_cb`, 2 for a `binary_cb`.
  unsigned num_args() const { return num_sides() / 2 - 1; }

  // Contractor helpers shared by the leaves: append at most one record that
  // is strictly stronger than the variable's current bound on that side.
  static void generate_new_ub_vec(variable* var, bool new_strict, bool is_int, bool is_bool, aux::real new_value,
                                  aux::real cur_value, bool cur_strict, const std::vector<solver_stack_key>& reasons,
                                  std::vector<bound_info*>& out);
  static void generate_new_lb_vec(variable* var, bool new_strict, bool is_int, bool is_bool, aux::real new_value,
                                  aux::real cur_value, bool cur_strict, const std::vector<solver_stack_key>& reasons,
                                  std::vector<bound_info*>& out);

 protected:
  // One side of the reason search: a bound of one variable.
  struct side_bound {
    aux::real value;
    bool strict;
    solver_stack_key key;
  };
  // Number of sides (4 or 6) and the variable of a side (lower/upper of x,
  // y and z in that order).
  virtual unsigned num_sides() const = 0;
  virtual variable* side_var(unsigned side) const = 0;
  virtual truth_value eval_sides(const side_bound* s, std::vector<unsigned>& positions) = 0;
  bool read_sides_at(bool current, aux::card dl, side_bound* s) const;
  truth_value truth_value_at(bool current, aux::card dl);
  bool search_reasons(aux::card dl, std::vector<solver_stack_key>& reasons);

 public:
  // Watch lists over the positions x, y (, z).
  void add_clause_to_WL(clause* cl) override;
  bool is_variable_watched(variable* p_v) override;
  bool set_var_to_unwatched(variable* p_v) override;
  void hard_removing_entry_from_WL() override;
  void collect_vars(std::vector<variable*>& out) override;

 protected:
  unsigned num_positions() const { return num_sides() / 2; }
  variable* position_var(unsigned k) const { return side_var(2 * k); }
  // Whether the bound stands in the watch list of the variable at position k.
  virtual bool& watched_mark(unsigned k) = 0;
  // p_v must stand at some position.
  virtual void assert_position_var(variable* p_v) const = 0;
};

class unary_cb : public complex_bound {
 public:
  variable* _var;
  bool _var_watched;

  unary_cb(variable* x, rel_op rel, variable* y) : complex_bound(x, rel), _var(y), _var_watched(false) {}
  truth_value compute_truth_value() override;
  truth_value compute_truth_value_dl(aux::card dl) override;
  bool compute_reasons_for_falseness(aux::card dl, std::vector<solver_stack_key>& reasons) override;
  virtual truth_value truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                                 bool lhs_ub_strict, aux::real var_lb, bool var_lb_strict,
                                                 aux::real var_ub, bool var_ub_strict,
                                                 std::vector<unsigned>& reasons) = 0;
  variable* get_var() const { return _var; }

 protected:
  unsigned num_sides() const override { return 4; }
  variable* side_var(unsigned side) const override { return side < 2 ? _lhs_var : _var; }
  bool& watched_mark(unsigned k) override { return k == 0 ? _lhs_var_watched : _var_watched; }
  void assert_position_var(variable* p_v) const override;
  truth_value eval_sides(const side_bound* s, std::vector<unsigned>& positions) override;
  // Writes the argument variable's printed name.
  void print_lhs_rel() const;
};

class binary_cb : public complex_bound {
 public:
  variable* _var1;
  variable* _var2;
  bool _var1_watched;
  bool _var2_watched;

  binary_cb(variable* x, rel_op rel, variable* y, variable* z)
      : complex_bound(x, rel), _var1(y), _var2(z), _var1_watched(false), _var2_watched(false) {}
  truth_value compute_truth_value() override;
  truth_value compute_truth_value_dl(aux::card dl) override;
  bool compute_reasons_for_falseness(aux::card dl, std::vector<solver_stack_key>& reasons) override;
  virtual truth_value truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                                 bool lhs_ub_strict, aux::real var1_lb, bool var1_lb_strict,
                                                 aux::real var1_ub, bool var1_ub_strict, aux::real var2_lb,
                                                 bool var2_lb_strict, aux::real var2_ub, bool var2_ub_strict,
                                                 std::vector<unsigned>& reasons) = 0;
  variable* get_var1() const { return _var1; }
  variable* get_var2() const { return _var2; }

 protected:
  unsigned num_sides() const override { return 6; }
  variable* side_var(unsigned side) const override { return side < 2 ? _lhs_var : side < 4 ? _var1 : _var2; }
  bool& watched_mark(unsigned k) override { return k == 0 ? _lhs_var_watched : k == 1 ? _var1_watched : _var2_watched; }
  void assert_position_var(variable* p_v) const override;
  truth_value eval_sides(const side_bound* s, std::vector<unsigned>& positions) override;
  void print_binary(const char* open, const char* mid, const char* close);
};

#define OSPREL_UNARY_TVUA                                                                                    \
  truth_value truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,            \
                                         bool lhs_ub_strict, aux::real var_lb, bool var_lb_strict,          \
                                         aux::real var_ub, bool var_ub_strict, std::vector<unsigned>& reasons) \
      override
#define OSPREL_ENCLOSE \
  bool enclose_function(const end_pair* args, end_pair& lo, end_pair& hi) const override
#define OSPREL_BINARY_TVUA                                                                                    \
  truth_value truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,             \
                                         bool lhs_ub_strict, aux::real var1_lb, bool var1_lb_strict,         \
                                         aux::real var1_ub, bool var1_ub_strict, aux::real var2_lb,          \
                                         bool var2_lb_strict, aux::real var2_ub, bool var2_ub_strict,        \
                                         std::vector<unsigned>& reasons) override

class cb_exp_log : public unary_cb {
 public:
  using unary_cb::unary_cb;
};

class cb_exp : public cb_exp_log {
 public:
  using cb_exp_log::cb_exp_log;
  void deduce_into(std::vector<bound_info*>& out) override;
  void print() override;
  OSPREL_UNARY_TVUA;
  OSPREL_ENCLOSE;
};

class cb_pow_nrt : public unary_cb {
 public:
  int32_t _n;
  cb_pow_nrt(variable* x, rel_op rel, variable* y, int n) : unary_cb(x, rel, y), _n(n) {}
  int32_t get_n() const { return _n; }
};

class cb_pow : public cb_pow_nrt {
 public:
  using cb_pow_nrt::cb_pow_nrt;
  void deduce_into(std::vector<bound_info*>& out) override;
  void print() override;
  OSPREL_UNARY_TVUA;
  OSPREL_ENCLOSE;
};

class cb_nrt : public cb_pow_nrt {
 public:
  using cb_pow_nrt::cb_pow_nrt;
  void deduce_into(std::vector<bound_info*>& out) override;
  void print() override;
  OSPREL_UNARY_TVUA;
};

class cb_cos_sin : public unary_cb {
 public:
  bool _is_sin;
  cb_cos_sin(variable* x, rel_op rel, variable* y, bool is_sin) : unary_cb(x, rel, y), _is_sin(is_sin) {}
  void deduce_into(std::vector<bound_info*>& out) override;
  OSPREL_UNARY_TVUA;
  OSPREL_ENCLOSE;
  // Shifts [lb, ub] by a whole multiple of 2 pi so that lb lies in [0, 2 pi].
  static void fmod(aux::real& lb, aux::real& ub);
  // Outward-rounded range of cos over [a, b] (angle ends with strictness);
  // for the sine the angle is shifted by pi/2 first.
  static void cos_range(bool is_sin, end_pair y_lb, end_pair y_ub, end_pair& lo, end_pair& hi);
};

class cb_cos : public cb_cos_sin {
 public:
  cb_cos(variable* x, rel_op rel, variable* y) : cb_cos_sin(x, rel, y, /*is_sin=*/false) {}
  void print() override;
};

class cb_sin : public cb_cos_sin {
 public:
  cb_sin(variable* x, rel_op rel, variable* y) : cb_cos_sin(x, rel, y, /*is_sin=*/true) {}
  void print() override;
};

class cb_abs : public unary_cb {
 public:
  using unary_cb::unary_cb;
  void deduce_into(std::vector<bound_info*>& out) override;
  void print() override;
  OSPREL_UNARY_TVUA;
  OSPREL_ENCLOSE;
};

class cb_cmul : public unary_cb {
 public:
  aux::real _factor;
  cb_cmul(variable* x, rel_op rel, variable* y, aux::real k) : unary_cb(x, rel, y), _factor(k) {}
  void deduce_into(std::vector<bound_info*>& out) override;
  void print() override;
  OSPREL_UNARY_TVUA;
  OSPREL_ENCLOSE;
  aux::real get_factor() const { return _factor; }
};

class cb_add_sub : public binary_cb {
 public:
  using binary_cb::binary_cb;
};

class cb_add : public cb_add_sub {
 public:
  using cb_add_sub::cb_add_sub;
  void deduce_into(std::vector<bound_info*>& out) override;
  void print() override;
  OSPREL_BINARY_TVUA;
  OSPREL_ENCLOSE;
};

class cb_sub : public cb_add_sub {
 public:
  using cb_add_sub::cb_add_sub;
  void deduce_into(std::vector<bound_info*>& out) override;
  void print() override;
  OSPREL_BINARY_TVUA;
  OSPREL_ENCLOSE;
};

class cb_mult_div : public binary_cb {
 public:
  using binary_cb::binary_cb;
};

class cb_mult : public cb_mult_div {
 public:
  using cb_mult_div::cb_mult_div;
  void deduce_into(std::vector<bound_info*>& out) override;
  void print() override;
  OSPREL_BINARY_TVUA;
  OSPREL_ENCLOSE;
  // Lowest and highest of a non-empty list of ends; on equal values the
  // non-strict end wins.
  static void hull_of_products(const std::vector<end_pair>& products, end_pair& lowest, end_pair& highest);
  static void hull_of_products(const end_pair* products, size_t n, end_pair& lowest, end_pair& highest);
};

class cb_min_max : public binary_cb {
 public:
  using binary_cb::binary_cb;
};

class cb_min : public cb_min_max {
 public:
  using cb_min_max::cb_min_max;
  void deduce_into(std::vector<bound_info*>& out) override;
  void print() override;
  OSPREL_BINARY_TVUA;
  OSPREL_ENCLOSE;
};

class cb_max : public cb_min_max {
 public:
  using cb_min_max::cb_min_max;
  void deduce_into(std::vector<bound_info*>& out) override;
  void print() override;
  OSPREL_BINARY_TVUA;
  OSPREL_ENCLOSE;
};

#undef OSPREL_UNARY_TVUA
#undef OSPREL_BINARY_TVUA
#undef OSPREL_ENCLOSE

#endif
