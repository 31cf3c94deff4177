// Interval arithmetic of the contractors: directed, exception-checked steps
// on interval ends, the rounding of a computed end into the kind of its target
// variable, and the contractor kernels of every complex bound.
//
// The kernels work on plain values (the current ends of the constraint's
// variables) and produce "new ends": the target position, the relation and the
// value of a bound that is strictly stronger than the target's current bound,
// and the positions of the ends it was computed from.  The constraint classes
// turn new ends into bound records; tests and benchmarks can drive the kernels
// without a solver.
#ifndef OSPREL_TOVI_INTERVAL_OPS_H
#define OSPREL_TOVI_INTERVAL_OPS_H

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "aux_rounding.h"
#include "tovi_types.h"

// (strict, value): as a lower end (false, v) means >= v, (true, v) means > v;
// as an upper end <= v and < v.
typedef std::pair<bool, double> end_pair;

// Result of one guarded arithmetic step: strictness, value, exception flag
// (1 when the step raised invalid, overflow or underflow; such a result never
// becomes a bound).
template <typename A, typename B, typename C> struct triple {
  A first;
  B second;
  C third;
  triple() : first(), second(), third() {}
  triple(A a, B b, C c) : first(a), second(b), third(c) {}
};
typedef triple<bool, double, int> fp_triple;

namespace tovi_ops {

// ---- comparisons -----------------------------------------------------------

// q is the stronger lower end than p.
inline bool stronger_lb(const end_pair& p, const end_pair& q) {
  return p.second < q.second || (p.second == q.second && !p.first && q.first);
}
// q is the stronger upper end than p.
inline bool stronger_ub(const end_pair& p, const end_pair& q) {
  return p.second > q.second || (p.second == q.second && !p.first && q.first);
}

// Does the current bound (strictness c, value e) on `lower_side` exclude the
// point d, when the point itself counts as excluded under strictness a?
inline bool bound_excludes_point(bool a, bool lower_side, bool c, double d, double e) {
  if (lower_side) return e > d || (e == d && (a || c));
  return d > e || (d == e && (a || c));
}

// Lowest and highest element by value; on equal values the non-strict one.
template <typename T> void hull_of_products(const T* items, unsigned n, T& lowest, T& highest);

// lb <= 0 <= ub (asserts the ends are numbers).
bool contains_null(double lb, double ub);
// For an interval without 0: it lies below 0.
bool negativ(double lb, double ub);

// ---- guarded steps ---------------------------------------------------------

// Tests invalid, overflow and underflow; clears them and returns true when
// any was raised.
bool check_fp_exceptions();

inline bool rel_strict(rel_op r) { return r == TOVI_GRE || r == TOVI_LES; }

fp_triple compute_add(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel);
fp_triple compute_sub(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel);
fp_triple compute_mult(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel);
fp_triple compute_div(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel);
fp_triple compute_cmult(aux::dir d, double a, double k, bool s, rel_op rel);
fp_triple compute_cdiv(aux::dir d, double a, double k, bool s, rel_op rel);

// ---- rounding into a variable's kind ---------------------------------------

// Integer end of a real end x (see the table of the bound generation); `rel`
// is the relation on entry (>, >= for is_lb, <, <= otherwise) and >= or <= on
// exit.  x must lie strictly inside the 32-bit range.
aux::integer int_rounding_bound(bool is_lb, double x, rel_op& rel);

// Boolean bound (value, relation) for the real end x of a Boolean variable.
std::pair<bool, rel_op> value_truth_in_unit(bool is_lb, bool strict, double x);

// Shifts [lb, ub] by a whole multiple of 2 pi (enclosed outward) so that the
// lower end lands in [0, 2 pi].  Returns false, leaving the ends unspecified,
// when the multiple cannot be formed (an end that is not finite, or a
// quotient beyond 32 bits); the caller then takes the full cosine range.
bool cos_sin_fmod(double& lb, double& ub);

// ---- contractor kernels -----------------------------------------------------

// The variables of a complex bound x rel f(y[, z]): x the result, y and z the
// arguments.  They index `cb_input::v` and name the target of a new end.
enum cb_var : uint8_t { VAR_X = 0, VAR_Y = 1, VAR_Z = 2 };

// The positions of the six current ends, in the reasons of a new end.
enum end_position : uint8_t { X_LB = 1, X_UB = 2, Y_LB = 3, Y_UB = 4, Z_LB = 5, Z_UB = 6 };

// The positions of the lower and the upper end of variable `var`.
constexpr uint8_t lb_position(unsigned var) { return static_cast<uint8_t>(2 * var + 1); }
constexpr uint8_t ub_position(unsigned var) { return static_cast<uint8_t>(2 * var + 2); }

struct side {
  double value;
  bool strict;
};

struct var_ends {
  side lb, ub;
  bool is_int, is_bool;
};

// Input of one contractor run: the relation x rel f(y[, z]) and the current
// ends of x, y and z, indexed by `cb_var`; `same_*` tell which positions hold
// the same variable.
struct cb_input {
  rel_op rel;
  var_ends v[3];
  bool same_xy, same_xz, same_yz;
};

// One new bound: its target (a `cb_var`), the relation and value already
// rounded into the target's kind (integer bounds non-strict, Boolean values 0
// or 1), and the `end_position`s of the ends it was computed from.
struct new_end {
  uint8_t target;
  rel_op rel;
  double value;
  uint8_t nreasons;
  uint8_t reasons[4];
  bool is_lower() const { return rel == TOVI_GRE || rel == TOVI_GEQ; }
};

// Fixed-capacity result list of one kernel call.
struct end_list {
  static const unsigned capacity = 12;
  new_end items[capacity];
  unsigned n = 0;
  void clear() { n = 0; }
  unsigned size() const { return n; }
  const new_end& operator[](unsigned i) const { return items[i]; }
};

// Rounds a new end `v` (strictness `s`, relation `rel` on entry) into a
// variable's kind: an integer end moves inward to an integer and becomes
// non-strict, a Boolean end becomes 0 or 1.  Returns whether the result is
// strictly stronger than the current end (cur, cur_strict) on that side.
// An integer end outside the open 32-bit range is never stronger.
bool round_end_into_kind(bool is_lb, bool is_int, bool is_bool, double cur, bool cur_strict, double& v, bool& s,
                         rel_op& rel);

// Bound generation: appends a bound of `target` when the new end, rounded
// into the target's kind, is strictly stronger than its current end on that
// side.  An end that is not a number never becomes a bound.
void generate_lb(end_list& out, const cb_input& in, unsigned target, bool new_strict,
                 double new_value, std::initializer_list<uint8_t> reasons);
void generate_ub(end_list& out, const cb_input& in, unsigned target, bool new_strict,
                 double new_value, std::initializer_list<uint8_t> reasons);

// The kernels; each appends to `out` (which it does not clear).
void contract_add(const cb_input& in, end_list& out);
void contract_sub(const cb_input& in, end_list& out);
void contract_cmul(const cb_input& in, double k, end_list& out);
void contract_mult(const cb_input& in, end_list& out);
void contract_abs(const cb_input& in, end_list& out);
void contract_min(const cb_input& in, end_list& out);
void contract_max(const cb_input& in, end_list& out);
void contract_exp(const cb_input& in, end_list& out);
void contract_pow(const cb_input& in, int n, end_list& out);
void contract_nrt(const cb_input& in, int n, end_list& out);
void contract_cos_sin(const cb_input& in, bool is_sin, end_list& out);

// The enclosure [lo, hi] of cos(y) (or sin(y)) over the angle interval y.
// With `strict_from_angle` an end computed from an open angle end is strict;
// otherwise every end is non-strict (the form the truth value uses).
void cos_range(const var_ends& y, bool is_sin, bool strict_from_angle, end_pair& lo,
               end_pair& hi);

}  // namespace tovi_ops

#endif
