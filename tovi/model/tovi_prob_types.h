// Small value types shared by the solver and its clients: probability and
// expected-value intervals, quantifier domain entries, the origin of a clause,
// the reason key of a bound, three-valued truth and the decision orders.
#ifndef OSPREL_TOVI_PROB_TYPES_H
#define OSPREL_TOVI_PROB_TYPES_H

#include <cassert>
#include <cstdint>

#include "tovi_types.h"

// A probability interval; 0 <= low <= up.  The upper end may exceed 1 where a
// randomized value carries an over-approximated probability.
struct prob_interval {
  long_real _prob_low;
  long_real _prob_up;

  prob_interval() : _prob_low(0.0L), _prob_up(0.0L) {}
  prob_interval(long_real prob_low, long_real prob_up) : _prob_low(prob_low), _prob_up(prob_up) {
    assert(prob_up >= prob_low);
    assert(prob_low >= 0.0);
    assert(prob_up >= 0.0);
  }
};

// An expected-value interval; -1e9 and 1e9 stand for an unbounded end.
struct exp_val_interval {
  aux::real _exp_val_low;
  aux::real _exp_val_up;

  exp_val_interval() : _exp_val_low(0.0), _exp_val_up(0.0) {}
  exp_val_interval(aux::real exp_val_low, aux::real exp_val_up)
      : _exp_val_low(exp_val_low), _exp_val_up(exp_val_up) {
    assert(exp_val_up >= exp_val_low);
  }
};

// One element of a quantified variable's value domain.  `_address_activity`
// is the slot of the value's activity counter; copies of the value in the
// per-level domains keep it, so reordering a domain never loses an activity.
struct quant_value {
  aux::integer _val;
  prob_interval _prob_iv;
  aux::integer _address_activity;

  quant_value() : _val(0), _prob_iv(), _address_activity(-1) {}
  explicit quant_value(aux::integer val) : _val(val), _prob_iv(), _address_activity(-1) {}
  quant_value(aux::integer val, const prob_interval& prob_iv)
      : _val(val), _prob_iv(prob_iv), _address_activity(-1) {}
};

// Origin of a clause within the unwinding of a transition system.
struct bmc_info {
  bool is_init;
  bool is_trans;
  bool is_spec;  // the clause depends on the target
  bool unwind_defined;
  aux::integer min_unwind;
  aux::integer max_unwind;

  bmc_info()
      : is_init(false), is_trans(false), is_spec(false), unwind_defined(false), min_unwind(0),
        max_unwind(0) {}
  bmc_info(bool init, bool trans, bool spec, bool unwind, aux::integer min_u, aux::integer max_u)
      : is_init(init), is_trans(trans), is_spec(spec), unwind_defined(unwind), min_unwind(min_u),
        max_unwind(max_u) {}
};

// Reason key of a bound record: its decision level and its position within
// that level of the trail.  Ordered lexicographically.
struct solver_stack_key {
  aux::card dl;
  aux::card ts;

  solver_stack_key() : dl(0), ts(0) {}
  solver_stack_key(aux::card d, aux::card t) : dl(d), ts(t) {}
};

inline bool operator<(const solver_stack_key& a, const solver_stack_key& b) {
  return a.dl < b.dl || (a.dl == b.dl && a.ts < b.ts);
}
inline bool operator==(const solver_stack_key& a, const solver_stack_key& b) {
  return a.dl == b.dl && a.ts == b.ts;
}
inline bool operator!=(const solver_stack_key& a, const solver_stack_key& b) { return !(a == b); }

// Three-valued truth: true, false, or (neither flag) undetermined.
class truth_value {
 public:
  truth_value() : _true(false), _false(false) {}
  static truth_value make_true() { truth_value t; t._true = true; return t; }
  static truth_value make_false() { truth_value t; t._false = true; return t; }
  bool is_true() const { return _true; }
  bool is_false() const { return _false; }
  bool is_undetermined() const { return !_true && !_false; }
  void set_true() { _true = true; _false = false; }
  void set_false() { _false = true; _true = false; }

 private:
  bool _true;
  bool _false;
};

// Decision orders of the problem variables; a 0 slot ends the list.
typedef int32_t var_order_type;
enum : var_order_type {
  VO_NATURAL = 0,
  VO_BMC_FORWARD = 1,
  VO_BMC_BACKWARD = 2,
  VO_BOOL_FIRST = 3,
  VO_BOOL_LAST = 4,
  VO_VSIDS = 5,
  VO_DOMINANT_FIRST = 6,
  VO_INT_FIRST = 7,
  VO_INT_LAST = 8,
  VO_DISCRETE_FIRST = 9
};

struct decision_heuristics_type {
  var_order_type _orders[4];

  decision_heuristics_type() : _orders{0, 0, 0, 0} {}
  var_order_type get_var_order(int index) const {
    assert(index <= 3);
    assert(index >= 0);
    return _orders[index];
  }
  void set_var_order(int index, var_order_type order) {
    assert(index >= 0 && index <= 3);
    _orders[index] = order;
  }
  // True when one of the four orders is `order`.
  bool uses(var_order_type order) const {
    for (var_order_type o : _orders)
      if (o == order) return true;
    return false;
  }
};

#endif
