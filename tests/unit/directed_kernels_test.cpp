// The arithmetic kernels and truth values switch the rounding mode once and
// read the exception flags only where a result may carry one.  They must give
// exactly what the plain form gives, where every step sets its own mode and
// reads the flags after itself: the reference below is that plain form.  The
// comparison is bit for bit (values, strictness, relations, reasons, the
// rounding mode left behind) on edge values and on many random inputs.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "aux_constants.h"
#include "aux_rounding.h"
#include "tovi_constraint.h"
#include "tovi_interval_ops.h"
#include "tovi_variable.h"

using namespace tovi_ops;

namespace {

const double kInf = INFINITY;
// The flags that make a step's result unusable; FE_INEXACT is left out, so an ordinary rounded
// result still yields its bound.
const int kTested = FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW;

// Copies the bytes instead of casting, so the value's exact pattern (sign of zero, payload) can be
// compared without aliasing trouble.
uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
// Equal bit patterns; any two NaNs count as equal (a NaN never leaves a
// kernel, and its sign is the one thing the negated form may change).
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); }

// Anything other than down or up maps to round-to-nearest.
int mode_of(aux::dir d) { return d == aux::dir::down ? FE_DOWNWARD : d == aux::dir::up ? FE_UPWARD : FE_TONEAREST; }

// ---- the reference: one mode switch and one flag reading per step ---------

namespace ref {

enum class op { add, sub, mul, div };

// Runs one operation under whatever rounding mode is current; callers that need a direction go
// through directed(). The default branch is division.
double apply(op o, double a, double b) {
  a = aux::opaque(a);
  b = aux::opaque(b);
  switch (o) {
    case op::add: return aux::opaque(a + b);
    case op::sub: return aux::opaque(a - b);
    case op::mul: return aux::opaque(a * b);
    default: return aux::opaque(a / b);
  }
}

// Sets the mode before every single step, which is the plain form the kernels are checked against:
// no step relies on a mode left behind by an earlier one.
double directed(op o, aux::dir d, double a, double b) {
  std::fesetround(mode_of(d));
  return apply(o, a, b);
}

// Reports 1 if invalid, overflow or underflow was raised since the last clear, then clears those
// three so the next step is judged on its own. FE_INEXACT stays set.
int flag() {
  const int f = std::fetestexcept(kTested) ? 1 : 0;
  std::feclearexcept(kTested);
  return f;
}

// GRE and LES are the strict relations; a strict relation makes every derived end strict.
bool rel_strict(rel_op r) { return r == TOVI_GRE || r == TOVI_LES; }
// in_ge holds where x is bounded from below by the right-hand side, in_le where it is bounded from
// above; EQU lies in both, so it produces both families of ends.
bool in_ge(rel_op r) { return r == TOVI_GRE || r == TOVI_GEQ || r == TOVI_EQU; }
bool in_le(rel_op r) { return r == TOVI_LES || r == TOVI_LEQ || r == TOVI_EQU; }

// Clears all flags first so flags raised before the call (the tests raise stale overflow on
// purpose) cannot reject this bound. The end is strict if either operand end or the relation is
// strict.
fp_triple add(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
  std::feclearexcept(FE_ALL_EXCEPT);
  double r = directed(op::add, d, a, b);
  return fp_triple(sa || sb || rel_strict(rel), r, flag());
}
fp_triple sub(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
  std::feclearexcept(FE_ALL_EXCEPT);
  double r = directed(op::sub, d, a, b);
  return fp_triple(sa || sb || rel_strict(rel), r, flag());
}
fp_triple mult(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
  std::feclearexcept(FE_ALL_EXCEPT);
  // An exact (non-strict) zero factor gives 0 without multiplying, so 0 times infinity never
  // yields NaN or invalid; the result is strict only through the relation. Example: a = 0
  // non-strict, b = inf gives (false, 0, 0) under GEQ.
  if ((a == 0.0 && !sa) || (b == 0.0 && !sb)) return fp_triple(rel_strict(rel), 0.0, flag());
  double r = directed(op::mul, d, a, b);
  return fp_triple(sa || sb || rel_strict(rel), r, flag());
}
fp_triple div(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
  std::feclearexcept(FE_ALL_EXCEPT);
  // Only an exact zero dividend short-circuits; a zero divisor goes through the division.
  if (a == 0.0 && !sa) return fp_triple(rel_strict(rel), 0.0, flag());
  double r = directed(op::div, d, a, b);
  return fp_triple(sa || sb || rel_strict(rel), r, flag());
}
fp_triple cmult(aux::dir d, double a, double k, bool s, rel_op rel) {
  std::feclearexcept(FE_ALL_EXCEPT);
  // With a non-strict relation, a zero factor or an exact zero operand gives a non-strict exact 0;
  // under GRE or LES the product is computed anyway and comes out strict.
  if ((k == 0.0 || (a == 0.0 && !s)) && !rel_strict(rel)) return fp_triple(false, 0.0, flag());
  double r = directed(op::mul, d, a, k);
  return fp_triple(s || rel_strict(rel), r, flag());
}
fp_triple cdiv(aux::dir d, double a, double k, bool s, rel_op rel) {
  std::feclearexcept(FE_ALL_EXCEPT);
  // Same shape as cmult: only a non-strict zero dividend under a non-strict relation skips the
  // division.
  if (a == 0.0 && !s && !rel_strict(rel)) return fp_triple(false, 0.0, flag());
  double r = directed(op::div, d, a, k);
  return fp_triple(s || rel_strict(rel), r, flag());
}

// Emits the lower end only if no tested flag was raised (third == 0); otherwise the bound is
// dropped and the list is unchanged. rs are the reason indices passed along.
void lb_from(end_list& out, const cb_input& in, unsigned t, const fp_triple& v, std::initializer_list<uint8_t> rs) {
  if (v.third == 0) generate_lb(out, in, t, v.first, v.second, rs);
}
// Upper-end counterpart of lb_from, with the same flag test.
void ub_from(end_list& out, const cb_input& in, unsigned t, const fp_triple& v, std::initializer_list<uint8_t> rs) {
  if (v.third == 0) generate_ub(out, in, t, v.first, v.second, rs);
}

// Contracts x rel y + z. Reason index 2v+1 is the lower end of variable v and 2v+2 its upper, so
// 3,4 are y and 5,6 are z. Example under GEQ: y.lb = 1, z.lb = 2 gives x >= 3 with reasons {3, 5}.
// The order of pushes matters, since the comparison walks both lists in order.
void contract_add(const cb_input& in, end_list& out) {
  const var_ends &x = in.v[0], &y = in.v[1], &z = in.v[2];
  const rel_op r = in.rel;
  using aux::dir;
  if (in_ge(r)) {
    lb_from(out, in, 0, add(dir::down, y.lb.value, z.lb.value, y.lb.strict, z.lb.strict, r), {3, 5});
    ub_from(out, in, 1, sub(dir::up, x.ub.value, z.lb.value, x.ub.strict, z.lb.strict, r), {2, 5});
    // When y and z are one variable, x.ub - y.lb equals the x.ub - z.lb already computed for
    // target 1, so target 2 is skipped.
    if (!in.same_yz) ub_from(out, in, 2, sub(dir::up, x.ub.value, y.lb.value, x.ub.strict, y.lb.strict, r), {2, 3});
  }
  if (in_le(r)) {
    ub_from(out, in, 0, add(dir::up, y.ub.value, z.ub.value, y.ub.strict, z.ub.strict, r), {4, 6});
    lb_from(out, in, 1, sub(dir::down, x.lb.value, z.ub.value, x.lb.strict, z.ub.strict, r), {1, 6});
    if (!in.same_yz)
      lb_from(out, in, 2, sub(dir::down, x.lb.value, y.ub.value, x.lb.strict, y.ub.strict, r), {1, 4});
  }
  // Both forms must end in round-to-nearest; the random test compares the mode each leaves behind.
  std::fesetround(FE_TONEAREST);
}

// Contracts x rel y - z: x's lower end is y.lb - z.ub and y's upper end is x.ub + z.ub. The reason
// lists such as {3, 2} are kept in this order because same_ends compares reasons position by
// position.
void contract_sub(const cb_input& in, end_list& out) {
  const var_ends &x = in.v[0], &y = in.v[1], &z = in.v[2];
  const rel_op r = in.rel;
  using aux::dir;
  if (in_ge(r)) {
    lb_from(out, in, 0, sub(dir::down, y.lb.value, z.ub.value, y.lb.strict, z.ub.strict, r), {3, 6});
    ub_from(out, in, 1, add(dir::up, x.ub.value, z.ub.value, x.ub.strict, z.ub.strict, r), {2, 6});
    if (!in.same_xz)
      lb_from(out, in, 2, sub(dir::down, y.lb.value, x.ub.value, y.lb.strict, x.ub.strict, r), {3, 2});
  }
  if (in_le(r)) {
    ub_from(out, in, 0, sub(dir::up, y.ub.value, z.lb.value, y.ub.strict, z.lb.strict, r), {4, 5});
    lb_from(out, in, 1, add(dir::down, x.lb.value, z.lb.value, x.lb.strict, z.lb.strict, r), {1, 5});
    if (!in.same_xz) ub_from(out, in, 2, sub(dir::up, y.ub.value, x.lb.value, y.ub.strict, x.lb.strict, r), {4, 1});
  }
  std::fesetround(FE_TONEAREST);
}

// Contracts x rel k*y for a constant k; a NaN k yields no ends at all.
void contract_cmul(const cb_input& in, double k, end_list& out) {
  const var_ends &x = in.v[0], &y = in.v[1];
  const rel_op r = in.rel;
  using aux::dir;
  if (std::isnan(k)) return;
  // k >= 0 includes zero: cmult turns a zero product into an exact 0, and the division for y is
  // skipped with k != 0.
  if (k >= 0) {
    if (in_ge(r)) {
      lb_from(out, in, 0, cmult(dir::down, y.lb.value, k, y.lb.strict, r), {3});
      if (k != 0) ub_from(out, in, 1, cdiv(dir::up, x.ub.value, k, x.ub.strict, r), {2});
    }
    if (in_le(r)) {
      ub_from(out, in, 0, cmult(dir::up, y.ub.value, k, y.ub.strict, r), {4});
      if (k != 0) lb_from(out, in, 1, cdiv(dir::down, x.lb.value, k, x.lb.strict, r), {1});
    }
  } else {
    // A negative k swaps which end of y bounds x. For y, dividing by k flips the inequality. Under
    // EQU the lower end of x gives y's upper end, and the in_le branch supplies the lower one.
    // Example: k = -2, x = [4, 10], GEQ gives y >= 10 / -2 = -5.
    if (in_ge(r)) {
      lb_from(out, in, 0, cmult(dir::down, y.ub.value, k, y.ub.strict, r), {4});
      if (r == TOVI_EQU)
        ub_from(out, in, 1, cdiv(dir::up, x.lb.value, k, x.lb.strict, r), {1});
      else
        lb_from(out, in, 1, cdiv(dir::down, x.ub.value, k, x.ub.strict, r), {2});
    }
    if (in_le(r)) {
      ub_from(out, in, 0, cmult(dir::up, y.lb.value, k, y.lb.strict, r), {3});
      if (r == TOVI_EQU)
        lb_from(out, in, 1, cdiv(dir::down, x.ub.value, k, x.ub.strict, r), {2});
      else
        ub_from(out, in, 1, cdiv(dir::up, x.lb.value, k, x.lb.strict, r), {1});
    }
  }
  std::fesetround(FE_TONEAREST);
}

// Divides each end of b by each end of c, once rounding down and once up, giving eight triples;
// hull_of_products picks the outer lo and hi from them.
void quotient_hull(const var_ends& b, const var_ends& c, rel_op r, fp_triple& lo, fp_triple& hi) {
  fp_triple q[8];
  const side* bs[2] = {&b.lb, &b.ub};
  const side* cs[2] = {&c.lb, &c.ub};
  unsigned n = 0;
  for (aux::dir d : {aux::dir::down, aux::dir::up})
    for (const side* s1 : bs)
      for (const side* s2 : cs) q[n++] = div(d, s1->value, s2->value, s1->strict, s2->strict, r);
  hull_of_products(q, 8, lo, hi);
}

// Bounds variable t of x rel y*z by dividing x by the other operand o. olb and oub are o's reason
// indices: o = 2 gives 5 and 6, o = 1 gives 3 and 4.
void mult_argument(const cb_input& in, unsigned t, unsigned o, end_list& out) {
  using aux::dir;
  const rel_op r = in.rel;
  const var_ends& x = in.v[0];
  const var_ends& ov = in.v[o];
  const uint8_t olb = static_cast<uint8_t>(2 * o + 1), oub = static_cast<uint8_t>(2 * o + 2);
  // When o excludes zero, the quotient hull applies. Whether the lower or upper end is wanted
  // depends on o's sign. Example: under GEQ with o positive, x >= t*o means t <= x/o, so only hi
  // is kept.
  if (!contains_null(ov.lb.value, ov.ub.value)) {
    fp_triple lo, hi;
    quotient_hull(x, ov, r, lo, hi);
    bool neg = negativ(ov.lb.value, ov.ub.value);
    bool want_lo = r == TOVI_EQU || ((r == TOVI_GRE || r == TOVI_GEQ) && neg) ||
                   ((r == TOVI_LES || r == TOVI_LEQ) && !neg);
    bool want_hi = r == TOVI_EQU || ((r == TOVI_GRE || r == TOVI_GEQ) && !neg) ||
                   ((r == TOVI_LES || r == TOVI_LEQ) && neg);
    if (want_lo) lb_from(out, in, t, lo, {1, 2, olb, oub});
    if (want_hi) ub_from(out, in, t, hi, {1, 2, olb, oub});
    return;
  }
  // If both o and x contain zero, no end for t follows.
  if (contains_null(x.lb.value, x.ub.value)) return;
  // o touches zero at exactly one end; only a sign-definite x then bounds t through the nonzero
  // end of o.
  if (ov.ub.value == 0.0 && ov.lb.value < 0.0) {
    if (x.ub.value < 0.0 && in_ge(r))
      lb_from(out, in, t, div(dir::down, x.ub.value, ov.lb.value, x.ub.strict, ov.lb.strict, r), {1, 2, olb, oub});
    if (x.lb.value > 0.0 && in_le(r))
      ub_from(out, in, t, div(dir::up, x.lb.value, ov.lb.value, x.lb.strict, ov.lb.strict, r), {1, 2, olb, oub});
  } else if (ov.lb.value == 0.0 && ov.ub.value > 0.0) {
    if (x.lb.value > 0.0 && in_le(r))
      lb_from(out, in, t, div(dir::down, x.lb.value, ov.ub.value, x.lb.strict, ov.ub.strict, r), {1, 2, olb, oub});
    if (x.ub.value < 0.0 && in_ge(r))
      ub_from(out, in, t, div(dir::up, x.ub.value, ov.ub.value, x.ub.strict, ov.ub.strict, r), {1, 2, olb, oub});
  }
}

// Contracts x rel y*z. The eight end products are computed in both directions and reduced to x's
// hull. y is then bounded by dividing by z, and z by dividing by y, in that fixed order.
void contract_mult(const cb_input& in, end_list& out) {
  const var_ends &y = in.v[1], &z = in.v[2];
  const rel_op r = in.rel;
  fp_triple p[8];
  const side* ys[2] = {&y.lb, &y.ub};
  const side* zs[2] = {&z.lb, &z.ub};
  unsigned n = 0;
  for (aux::dir d : {aux::dir::down, aux::dir::up})
    for (const side* a : ys)
      for (const side* b : zs) p[n++] = mult(d, a->value, b->value, a->strict, b->strict, r);
  fp_triple lo, hi;
  hull_of_products(p, 8, lo, hi);
  if (in_ge(r)) lb_from(out, in, 0, lo, {3, 4, 5, 6});
  if (in_le(r)) ub_from(out, in, 0, hi, {3, 4, 5, 6});
  mult_argument(in, 1, 2, out);
  mult_argument(in, 2, 1, out);
  std::fesetround(FE_TONEAREST);
}

// End pairs of the truth values, each step in its own mode.
end_pair bound_add(bool sa, bool sb, double a, double b, aux::dir d) {
  // Unlike the kernel steps, these end pairs carry no flag reading; they only switch mode per
  // step.
  return end_pair(sa || sb, directed(op::add, d, a, b));
}
end_pair bound_sub(bool sa, bool sb, double a, double b, aux::dir d) {
  return end_pair(sa || sb, directed(op::sub, d, a, b));
}
end_pair bound_cmult(bool s, double a, double k, aux::dir d) {
  // A zero constant or exact zero end gives a non-strict exact 0 without multiplying.
  if (k == 0.0 || (a == 0.0 && !s)) return end_pair(false, 0.0);
  return end_pair(s, directed(op::mul, d, a, k));
}
end_pair bound_mult(bool sa, bool sb, double a, double b, aux::dir d) {
  if ((a == 0.0 && !sa) || (b == 0.0 && !sb)) return end_pair(false, 0.0);
  return end_pair(sa || sb, directed(op::mul, d, a, b));
}

// The reduction of an angle interval by whole periods and the cosine range.
bool cos_sin_fmod(double& lb, double& ub) {
  // Shifts [lb, ub] by f whole periods, where f = floor(lb / 2pi). It gives up on infinite ends or
  // on an f outside the 32-bit int range.
  if (!std::isfinite(lb) || !std::isfinite(ub)) return false;
  // The 2pi bound is picked by lb's sign. The quotient is rounded down, so f is never too large.
  double divisor = lb < 0 ? aux::pi_twice_lower : aux::pi_twice_upper;
  double q = directed(op::div, aux::dir::down, lb, divisor);
  double f = std::floor(q);
  if (!(f >= -2147483648.0 && f <= 2147483647.0)) return false;
  double t_lo, t_hi;
  // t_lo and t_hi bracket f * 2pi. For negative f, multiplying by the upper 2pi bound gives the
  // more negative product, so the roles of the two bounds swap. Example: lb = 7, ub = 8 gives f =
  // 1, lb about 0.717 and ub about 1.717.
  if (f > 0) {
    t_lo = directed(op::mul, aux::dir::down, f, aux::pi_twice_lower);
    t_hi = directed(op::mul, aux::dir::up, f, aux::pi_twice_upper);
  } else {
    t_lo = directed(op::mul, aux::dir::down, f, aux::pi_twice_upper);
    t_hi = directed(op::mul, aux::dir::up, f, aux::pi_twice_lower);
  }
  // Subtracting the low bracket from ub upward and the high bracket from lb downward can only
  // widen the reduced interval.
  ub = directed(op::sub, aux::dir::up, ub, t_lo);
  lb = directed(op::sub, aux::dir::down, lb, t_hi);
  return true;
}

// Uses MPFR at 53 bits with its own rounding argument, so the result does not depend on the
// floating-point mode; converting a double to 53 bits is exact.
double cosine(double v, bool down) {
  mpfr_t t;
  mpfr_init2(t, 53);
  const mpfr_rnd_t r = down ? MPFR_RNDD : MPFR_RNDU;
  mpfr_set_d(t, v, r);
  mpfr_cos(t, t, r);
  const double c = mpfr_get_d(t, r);
  mpfr_clear(t);
  return c;
}

// On equal values the end is strict only if both candidates are strict, since a non-strict one
// reaches the value.
end_pair larger(const end_pair& a, const end_pair& b) {
  if (a.second > b.second) return a;
  if (b.second > a.second) return b;
  return end_pair(a.first && b.first, a.second);
}
end_pair smaller(const end_pair& a, const end_pair& b) {
  if (a.second < b.second) return a;
  if (b.second < a.second) return b;
  return end_pair(a.first && b.first, a.second);
}

// Starts from the full range [-1, 1], non-strict, and narrows it only in the cases listed below;
// every early return keeps the full range.
void cos_range(const var_ends& y, bool is_sin, bool strict_from_angle, end_pair& lo, end_pair& hi) {
  lo = end_pair(false, -1.0);
  hi = end_pair(false, 1.0);
  double a = y.lb.value, b = y.ub.value;
  // For sine, the angle is shifted down by pi/2, using the bound of pi/2 that widens each end.
  if (is_sin) {
    a = directed(op::sub, aux::dir::down, y.lb.value, aux::pi_half_upper);
    b = directed(op::sub, aux::dir::up, y.ub.value, aux::pi_half_lower);
  }
  // Strictness passes from the angle's ends only when strict_from_angle is set.
  const bool sa = strict_from_angle && y.lb.strict;
  const bool sb = strict_from_angle && y.ub.strict;
  double width = directed(op::sub, aux::dir::up, b, a);
  // An interval at least one lower 2pi wide covers a full period, so the full range stands.
  if (!(width < aux::pi_twice_lower)) return;
  if (!cos_sin_fmod(a, b)) return;
  // After reduction, a must lie in [0, 2pi] and b no higher than two lower 2pi; anything else
  // keeps [-1, 1].
  if (!(0 <= a && a <= aux::pi_twice_lower && a <= b && b <= 2 * aux::pi_twice_lower)) return;
  const double PL = aux::pi_lower, PU = aux::pi_upper, TL = aux::pi_twice_lower, TU = aux::pi_twice_upper,
               P3 = aux::pi_three_lower;
  // Both ends below pi, where cosine falls: lo = cos b rounded down, hi = cos a rounded up.
  // Example: [0.5, 1] gives about [0.540, 0.878].
  if (a < PL && b < PL) {
    lo = end_pair(sb, cosine(b, true));
    hi = end_pair(sa, cosine(a, false));
  } else if (a < PL && PU <= b && b < TL) {
    hi = larger(end_pair(sa, cosine(a, false)), end_pair(sb, cosine(b, false)));
  } else if (a >= PU && b < TL) {
    lo = end_pair(sa, cosine(a, true));
    hi = end_pair(sb, cosine(b, false));
  } else if (PL <= a && a < PU && b < TL) {
    hi = end_pair(sb, cosine(b, false));
  } else if (a >= PU && TU <= b && b < P3) {
    lo = smaller(end_pair(sa, cosine(a, true)), end_pair(sb, cosine(b, true)));
  }
}

}  // namespace ref

// ---- inputs ------------------------------------------------------------------

const double kEdges[] = {0.0,      -0.0,     1.0,       -1.0,       0.5,      -3.0,     0x1p-1074, -0x1p-1074,
                         DBL_MIN,  -DBL_MIN, 0x1.0000000000001p-1022, 0x1p-1023, DBL_MAX, -DBL_MAX, kInf, -kInf,
                         1e300,    -1e300,   1e-300,    0x1p512,    0x1p-511, 0x1p1023, -0x1p1023, 0x1.fffffffffffffp511,
                         0x1p971,  0x1p970,  1.1,       0.9,        -0.9,     7.0,      1e154,    1e-154};

// Seeded generator, so a failing case index reproduces.
struct gen {
  std::mt19937_64 rng;
  explicit gen(uint64_t seed) : rng(seed) {}
  uint64_t u(uint64_t n) { return rng() % n; }
  // True once in one_in draws on average.
  bool coin(unsigned one_in = 2) { return u(one_in) == 0; }
  double any_finite() {
    // Random sign, mantissa and exponent over the whole range (subnormals
    // included).
    for (;;) {
      uint64_t b = rng() & 0xffffffffffffffffull;
      double v;
      std::memcpy(&v, &b, sizeof v);
      if (std::isfinite(v)) return v;
    }
  }
  // Uniform in (-1, 1) scaled by 2 to a power from -40 to 39.
  double moderate() { return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng), int(u(80)) - 40); }
  // Edge value a quarter of the time, any finite value a quarter, moderate value half.
  double value() {
    switch (u(4)) {
      case 0: return kEdges[u(sizeof kEdges / sizeof kEdges[0])];
      case 1: return any_finite();
      default: return moderate();
    }
  }
  // A pair whose product (or quotient, sum) lies near 2^1024 or near the
  // smallest normal: where overflow and underflow begin.
  void near_limits(double& a, double& b) {
    // jitter is a multiple of 2^-52 between -32 and 31 of them, so b sits a few dozen ulps from
    // the exact limit.
    const double m = std::uniform_real_distribution<double>(1, 2)(rng);
    const int e = int(u(1000)) - 500;
    a = std::ldexp(m, e);
    const double jitter = std::ldexp(double(int64_t(u(64)) - 32), -52);
    switch (u(4)) {
      case 0: b = std::ldexp(1.0 / m, 1024 - e) * (1 + jitter); break;   // a * b ~ 2^1024
      case 1: b = std::ldexp(m, e - 1024) * (1 + jitter); break;         // a / b ~ 2^1024
      case 2: b = std::ldexp(1.0 / m, -1022 - e) * (1 + jitter); break;  // a * b ~ 2^-1022
      // a is DBL_MAX less a few units of 2^970 and b a few units of 2^968, so sums and differences
      // land at or just past DBL_MAX.
      default:
        a = DBL_MAX - std::ldexp(double(u(8)), 970);
        b = std::ldexp(double(u(8)), 968);
        break;
    }
    if (coin()) a = -a;
    if (coin()) b = -b;
  }
  // One end in four is strict.
  side end(double v) { return {v, coin(4)}; }
  // Ends are ordered, and a point interval is made non-strict on both sides. About one interval in
  // eight is marked integer and one in eight boolean.
  var_ends interval() {
    double a = value(), b = value();
    if (coin(3)) near_limits(a, b);
    if (a > b) std::swap(a, b);
    var_ends e;
    e.lb = end(a);
    e.ub = end(b);
    if (a == b) e.lb.strict = e.ub.strict = false;
    const unsigned k = unsigned(u(8));
    e.is_int = k == 0;
    e.is_bool = k == 1;
    return e;
  }
  rel_op rel() {
    const rel_op rs[] = {TOVI_GRE, TOVI_GEQ, TOVI_EQU, TOVI_LEQ, TOVI_LES};
    return rs[u(5)];
  }
  aux::dir mode() {
    const aux::dir ds[] = {aux::dir::down, aux::dir::up, aux::dir::nearest};
    return ds[u(3)];
  }
  cb_input input() {
    cb_input in;
    in.rel = rel();
    for (var_ends& v : in.v) v = interval();
    // min and max keep lb <= ub after y's lower end and z's upper end are replaced.
    if (coin(3)) {  // operands from the edges of the ranges at once
      double a, b;
      near_limits(a, b);
      in.v[1].lb.value = std::min(a, in.v[1].ub.value);
      in.v[2].ub.value = std::max(b, in.v[2].lb.value);
    }
    // Each same_* flag is set independently, one time in eight.
    in.same_xy = coin(8);
    in.same_xz = coin(8);
    in.same_yz = coin(8);
    return in;
  }
};

// Formats an end list for failure messages only.
std::string describe(const end_list& l) {
  std::string s;
  for (unsigned i = 0; i < l.size(); ++i) {
    const new_end& e = l[i];
    s += "[t" + std::to_string(e.target) + " r" + std::to_string(int(e.rel)) + " " +
         aux::to_string_nearest(e.value) + " #" + std::to_string(e.nreasons) + "]";
  }
  return s;
}

// Values are compared by bit pattern, so 0 and -0 differ; reasons must match in the same order.
bool same_ends(const end_list& a, const end_list& b) {
  if (a.size() != b.size()) return false;
  for (unsigned i = 0; i < a.size(); ++i) {
    const new_end &p = a[i], &q = b[i];
    if (p.target != q.target || p.rel != q.rel || bits(p.value) != bits(q.value) || p.nreasons != q.nreasons)
      return false;
    for (unsigned j = 0; j < p.nreasons; ++j)
      if (p.reasons[j] != q.reasons[j]) return false;
  }
  return true;
}

// ---- the negated downward steps ----------------------------------------------

// Value and every exception flag of a downward step against its negated
// upward form.
TEST(NegatedDownwardSteps, EqualDownwardRoundingBitForBitWithTheSameFlags) {
  // The reference runs under FE_DOWNWARD. The fast form runs under FE_UPWARD and must give the
  // same value and the same full flag set, inexact included. One case in fifty makes a NaN.
  gen g(17);
  struct op_case {
    const char* name;
    ref::op o;
    double (*fast)(double, double);
  } ops[] = {{"add", ref::op::add, aux::add_down_in_up<double>},
             {"sub", ref::op::sub, aux::sub_down_in_up<double>},
             {"mul", ref::op::mul, aux::mul_down_in_up<double>},
             {"div", ref::op::div, aux::div_down_in_up<double>}};
  unsigned checked = 0, flagged = 0;
  for (int i = 0; i < 400000; ++i) {
    double a = g.value(), b = g.value();
    if (g.coin(3)) g.near_limits(a, b);
    if (g.coin(50)) a = NAN;
    for (const op_case& oc : ops) {
      std::feclearexcept(FE_ALL_EXCEPT);
      std::fesetround(FE_DOWNWARD);
      const double want = ref::apply(oc.o, a, b);
      const int want_flags = std::fetestexcept(FE_ALL_EXCEPT);
      std::feclearexcept(FE_ALL_EXCEPT);
      std::fesetround(FE_UPWARD);
      const double got = oc.fast(a, b);
      const int got_flags = std::fetestexcept(FE_ALL_EXCEPT);
      std::fesetround(FE_TONEAREST);
      ASSERT_TRUE(same(want, got)) << oc.name << " " << aux::to_string_nearest(a) << " "
                                   << aux::to_string_nearest(b);
      ASSERT_EQ(want_flags, got_flags) << oc.name << " " << aux::to_string_nearest(a) << " "
                                       << aux::to_string_nearest(b);
      ++checked;
      // Counts cases raising a tested flag, for the coverage check at the end.
      if (want_flags & kTested) ++flagged;
    }
  }
  // The inputs reach overflow and underflow often enough to matter.
  EXPECT_GT(flagged, checked / 20);
}

// Squares and square roots from the error term, under every rounding mode,
// against MPFR's correctly rounded results.
TEST(SquaresAndRoots, EqualTheCorrectlyRoundedResultsInEveryMode) {
  // Case 1 reaches exponents past both ends of the double range. Case 3 takes an integer below
  // 2^26 times a power of two, moved one ulp.
  gen g(31);
  mpfr_t t;
  mpfr_init2(t, 53);
  unsigned fast_squares = 0, fast_roots = 0;
  for (int i = 0; i < 300000; ++i) {
    double v;
    switch (g.u(4)) {
      case 0: v = g.value(); break;
      case 1: v = std::ldexp(std::uniform_real_distribution<double>(1, 2)(g.rng), int(g.u(2100)) - 1050); break;
      case 2: v = std::ldexp(1.0, int(g.u(2100)) - 1050) * (g.coin() ? 1 : -1); break;  // powers of two
      default: v = std::nextafter(std::ldexp(double(g.u(1u << 26)), int(g.u(200)) - 100), g.coin() ? kInf : 0.0);
    }
    if (g.coin(4)) v = -v;
    for (bool down : {true, false}) {
      // MPFR gives the correctly rounded square and root in the requested direction. Only cases
      // where the fast helper reports success are compared, under every starting mode.
      const mpfr_rnd_t r = down ? MPFR_RNDD : MPFR_RNDU;
      mpfr_set_d(t, v, r);
      mpfr_pow_ui(t, t, 2, r);
      const double want_sq = mpfr_get_d(t, r);
      mpfr_set_d(t, v, r);
      mpfr_rootn_ui(t, t, 2, r);
      const double want_rt = mpfr_get_d(t, r);
      for (aux::dir m : {aux::dir::down, aux::dir::up, aux::dir::nearest}) {
        std::fesetround(mode_of(m));
        double got;
        if (aux::square_directed(v, down, got)) {
          ASSERT_TRUE(same(want_sq, got)) << aux::to_string_nearest(v) << " down " << down << " mode " << int(m);
          ++fast_squares;
        }
        if (aux::sqrt_directed(v, down, got)) {
          ASSERT_TRUE(same(want_rt, got)) << aux::to_string_nearest(v) << " down " << down << " mode " << int(m);
          ++fast_roots;
        }
        // Each helper must leave the starting mode untouched.
        ASSERT_EQ(std::fegetround(), mode_of(m));
      }
      std::fesetround(FE_TONEAREST);
    }
  }
  mpfr_clear(t);
  // Each helper must succeed on more than 300000 of its 1.8 million attempts.
  EXPECT_GT(fast_squares, 300000u);
  EXPECT_GT(fast_roots, 300000u);
  double ignored;
  // Inputs on which the helpers must report no result.
  EXPECT_FALSE(aux::square_directed(NAN, true, ignored));
  EXPECT_FALSE(aux::square_directed(kInf, true, ignored));
  EXPECT_FALSE(aux::square_directed(0.0, true, ignored));
  EXPECT_FALSE(aux::sqrt_directed(-1.0, true, ignored));
  EXPECT_FALSE(aux::sqrt_directed(0x1p-1074, false, ignored));
}

// rounding_is(to) must be true exactly when the mode already equals to. After set_rounding, the C
// mode and the long double mode must both match.
TEST(RoundingSetters, SkipOnlyAModeAlreadyInForce) {
  for (aux::dir from : {aux::dir::down, aux::dir::up, aux::dir::nearest})
    for (aux::dir to : {aux::dir::down, aux::dir::up, aux::dir::nearest}) {
      std::fesetround(mode_of(from));
      EXPECT_EQ(aux::rounding_is(to), from == to);
      aux::set_rounding(to);
      EXPECT_EQ(std::fegetround(), mode_of(to));
      // long double arithmetic follows the x87 control word: it must have
      // switched too.
      const long double third = aux::opaque(1.0L) / aux::opaque(3.0L);
      std::fesetround(mode_of(to));
      // Recomputing the quotient after an explicit fesetround must match the one computed just
      // after set_rounding.
      EXPECT_EQ(third, aux::opaque(1.0L) / aux::opaque(3.0L));
    }
  std::fesetround(FE_TONEAREST);
}

// ---- kernels --------------------------------------------------------------------

enum class kernel { add, sub, cmul, mult };

// factor is used only by the cmul kernel.
void run_kernel(kernel k, bool reference, const cb_input& in, double factor, end_list& out) {
  switch (k) {
    case kernel::add: reference ? ref::contract_add(in, out) : contract_add(in, out); break;
    case kernel::sub: reference ? ref::contract_sub(in, out) : contract_sub(in, out); break;
    case kernel::cmul: reference ? ref::contract_cmul(in, factor, out) : contract_cmul(in, factor, out); break;
    case kernel::mult: reference ? ref::contract_mult(in, out) : contract_mult(in, out); break;
  }
}

// Each case picks a random start mode and sometimes raises overflow and inexact first. The kernels
// must give the same ends and leave the same mode whatever the mode and flags were before.
TEST(ArithmeticKernels, GiveTheReferenceEndsAndLeaveItsRoundingMode) {
  gen g(4711);
  const kernel kernels[] = {kernel::add, kernel::sub, kernel::cmul, kernel::mult};
  unsigned nonempty = 0, runs = 0;
  for (int i = 0; i < 200000; ++i) {
    const cb_input in = g.input();
    double factor = g.value();
    if (g.coin(40)) factor = NAN;
    const aux::dir start = g.mode();
    const bool stale_flags = g.coin();
    for (kernel k : kernels) {
      end_list want, got;
      std::fesetround(mode_of(start));
      if (stale_flags) std::feraiseexcept(FE_OVERFLOW | FE_INEXACT);
      run_kernel(k, true, in, factor, want);
      const int want_mode = std::fegetround();
      std::fesetround(mode_of(start));
      if (stale_flags) std::feraiseexcept(FE_OVERFLOW | FE_INEXACT);
      run_kernel(k, false, in, factor, got);
      const int got_mode = std::fegetround();
      std::fesetround(FE_TONEAREST);
      ASSERT_TRUE(same_ends(want, got)) << "kernel " << int(k) << " case " << i << "\nwant " << describe(want)
                                        << "\ngot  " << describe(got);
      ASSERT_EQ(want_mode, got_mode) << "kernel " << int(k) << " case " << i;
      ++runs;
      if (want.size() > 0) ++nonempty;
    }
  }
  // More than a quarter of the runs must produce at least one end.
  EXPECT_GT(nonempty, runs / 4);  // not a comparison of empty lists
}

// Every interval with both ends among the edge values, for y and for z: the
// products and quotients that land exactly on 2^1024, on the largest double
// and on the smallest normal are all among them.
TEST(ArithmeticKernels, GiveTheReferenceEndsOnEveryPairOfEdgeIntervals) {
  // Both orders of a zero pair of opposite signs are left out, so the only zero-only intervals are
  // [0, 0] and [-0, -0].
  std::vector<var_ends> intervals;
  for (double a : kEdges)
    for (double b : kEdges)
      if (a <= b && !(a == 0.0 && b == 0.0 && std::signbit(a) != std::signbit(b)))
        intervals.push_back({{a, false}, {b, false}, false, false});
  const rel_op rels[] = {TOVI_GRE, TOVI_GEQ, TOVI_EQU, TOVI_LEQ, TOVI_LES};
  const kernel kernels[] = {kernel::add, kernel::sub, kernel::cmul, kernel::mult};
  unsigned n = 0;
  for (const var_ends& y : intervals)
    for (const var_ends& z : intervals) {
      cb_input in;
      // The relation cycles through all five across consecutive pairs. x is unbounded, so only
      // ends derived from y and z can appear.
      in.rel = rels[n++ % 5];
      in.v[0] = {{-kInf, false}, {kInf, false}, false, false};
      in.v[1] = y;
      in.v[2] = z;
      in.same_xy = in.same_xz = in.same_yz = false;
      for (kernel k : kernels) {
        end_list want, got;
        // z's upper end doubles as the cmul constant.
        run_kernel(k, true, in, z.ub.value, want);
        run_kernel(k, false, in, z.ub.value, got);
        ASSERT_TRUE(same_ends(want, got)) << "kernel " << int(k) << " y [" << aux::to_string_nearest(y.lb.value)
                                          << ", " << aux::to_string_nearest(y.ub.value) << "] z ["
                                          << aux::to_string_nearest(z.lb.value) << ", "
                                          << aux::to_string_nearest(z.ub.value) << "]\nwant " << describe(want)
                                          << "\ngot  " << describe(got);
      }
    }
  std::fesetround(FE_TONEAREST);
}

// ---- cosine ranges -----------------------------------------------------------

TEST(CosineRanges, GiveTheReferenceEndsAndLeaveItsRoundingMode) {
  // Angle intervals are mostly narrower than 4, below the full-period cutoff, so the case split in
  // cos_range is exercised.
  gen g(2718);
  unsigned narrowed = 0;
  for (int i = 0; i < 20000; ++i) {
    // Angles near 0, several periods out, far out, and the edge values.
    var_ends y;
    double a, b;
    switch (g.u(4)) {
      case 0: a = std::uniform_real_distribution<double>(-10, 10)(g.rng); break;
      case 1: a = std::uniform_real_distribution<double>(-1e6, 1e6)(g.rng); break;
      case 2: a = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(g.rng), int(g.u(40))); break;
      default: a = g.value(); break;
    }
    // One time in eight b is independent; otherwise b is a plus a width in [0, 4).
    b = g.coin(8) ? g.value() : a + std::ldexp(std::uniform_real_distribution<double>(0, 1)(g.rng), int(g.u(6)) - 3);
    if (a > b) std::swap(a, b);
    y.lb = g.end(a);
    y.ub = g.end(b);
    y.is_int = y.is_bool = false;
    const bool is_sin = g.coin(), strict = g.coin();
    const aux::dir start = g.mode();
    end_pair want_lo, want_hi, got_lo, got_hi;
    std::fesetround(mode_of(start));
    ref::cos_range(y, is_sin, strict, want_lo, want_hi);
    const int want_mode = std::fegetround();
    std::fesetround(mode_of(start));
    cos_range(y, is_sin, strict, got_lo, got_hi);
    const int got_mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    ASSERT_TRUE(want_lo.first == got_lo.first && same(want_lo.second, got_lo.second) &&
                want_hi.first == got_hi.first && same(want_hi.second, got_hi.second))
        << "case " << i << " [" << aux::to_string_nearest(a) << ", " << aux::to_string_nearest(b) << "]";
    ASSERT_EQ(want_mode, got_mode) << "case " << i;
    // The reduction alone, as the contractor of the angle uses it.
    double rl = a, ru = b, fl = a, fu = b;
    std::fesetround(mode_of(start));
    const bool want_ok = ref::cos_sin_fmod(rl, ru);
    const int want_fmod_mode = std::fegetround();
    std::fesetround(mode_of(start));
    const bool got_ok = cos_sin_fmod(fl, fu);
    const int got_fmod_mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    ASSERT_EQ(want_ok, got_ok) << "case " << i;
    // The reduced ends are compared only when the reduction succeeds.
    if (want_ok) {
      ASSERT_TRUE(same(rl, fl) && same(ru, fu)) << "case " << i;
    }
    ASSERT_EQ(want_fmod_mode, got_fmod_mode) << "case " << i;
    // Counts cases narrowed below [-1, 1]; more than 5000 of 20000 must be.
    if (want_lo.second > -1.0 || want_hi.second < 1.0) ++narrowed;
  }
  EXPECT_GT(narrowed, 5000u);
}

// ---- truth values ---------------------------------------------------------------

struct tv_result {
  // mode records the rounding mode in force when the verdict was computed.
  truth_value t;
  std::vector<unsigned> reasons;
  int mode;
};

// Verdicts agree only if truth, falsity, reason list and mode all match.
bool same_tv(const tv_result& a, const tv_result& b) {
  return a.t.is_true() == b.t.is_true() && a.t.is_false() == b.t.is_false() && a.reasons == b.reasons &&
         a.mode == b.mode;
}

TEST(ArithmeticTruthValues, GiveTheReferenceVerdictAndLeaveItsRoundingMode) {
  gen g(99);
  // Placeholder variables for building the constraints. The ends under test are passed explicitly
  // to each call.
  real_var x(false, -1, false, 1), y(false, -1, false, 1), z(false, -1, false, 1);
  unsigned decided = 0, runs = 0;
  for (int i = 0; i < 100000; ++i) {
    const cb_input in = g.input();
    const var_ends &X = in.v[0], &Y = in.v[1], &Z = in.v[2];
    double k = g.value();
    const aux::dir start = g.mode();
    cb_add add(&x, in.rel, &y, &z);
    cb_sub sub(&x, in.rel, &y, &z);
    cb_mult mult(&x, in.rel, &y, &z);
    cb_cmul cmul(&x, in.rel, &y, k);
    for (int which = 0; which < 4; ++which) {
      tv_result want, got;
      // The reference: the end pairs of f, then the shared comparison.
      std::fesetround(mode_of(start));
      end_pair lo, hi;
      reason_idx L, U;
      bound* b = nullptr;
      switch (which) {
        case 0:
          // Reference for x rel y + z: lo from the lower ends rounded down, hi from the upper ends
          // rounded up. Reasons are y.lb, z.lb for lo and y.ub, z.ub for hi.
          lo = ref::bound_add(Y.lb.strict, Z.lb.strict, Y.lb.value, Z.lb.value, aux::dir::down);
          hi = ref::bound_add(Y.ub.strict, Z.ub.strict, Y.ub.value, Z.ub.value, aux::dir::up);
          L = {3, 5};
          U = {4, 6};
          b = &add;
          break;
        case 1:
          lo = ref::bound_sub(Y.lb.strict, Z.ub.strict, Y.lb.value, Z.ub.value, aux::dir::down);
          hi = ref::bound_sub(Y.ub.strict, Z.lb.strict, Y.ub.value, Z.lb.value, aux::dir::up);
          L = {3, 6};
          U = {4, 5};
          b = &sub;
          break;
        // Products of every end pair, rounded both ways, reduced by the class's own
        // hull_of_products.
        case 2: {
          const end_pair ys[2] = {end_pair(Y.lb.strict, Y.lb.value), end_pair(Y.ub.strict, Y.ub.value)};
          const end_pair zs[2] = {end_pair(Z.lb.strict, Z.lb.value), end_pair(Z.ub.strict, Z.ub.value)};
          end_pair p[8];
          size_t n = 0;
          for (aux::dir d : {aux::dir::down, aux::dir::up})
            for (const end_pair& a : ys)
              for (const end_pair& c : zs) p[n++] = ref::bound_mult(a.first, c.first, a.second, c.second, d);
          cb_mult::hull_of_products(p, 8, lo, hi);
          L = U = {3, 4, 5, 6};
          b = &mult;
          break;
        }
        default:
          if (k >= 0.0) {
            lo = ref::bound_cmult(Y.lb.strict, Y.lb.value, k, aux::dir::down);
            hi = ref::bound_cmult(Y.ub.strict, Y.ub.value, k, aux::dir::up);
            L = {3};
            U = {4};
          } else {
            lo = ref::bound_cmult(Y.ub.strict, Y.ub.value, k, aux::dir::down);
            hi = ref::bound_cmult(Y.lb.strict, Y.lb.value, k, aux::dir::up);
            L = {4};
            U = {3};
          }
          b = &cmul;
          break;
      }
      // Read before the shared comparison, so want.mode is the mode set by the last directed step.
      // It stays the start mode if every step returned early, and the fast call must leave the
      // same.
      want.mode = std::fegetround();
      want.t = b->truth_value_for_constraint(X.lb.value, X.ub.value, X.lb.strict, X.ub.strict, lo, hi, L, U,
                                             want.reasons);
      std::fesetround(mode_of(start));
      // cmul takes only x and y; the binary constraints take z's ends as well.
      if (which == 3)
        got.t = cmul.truth_val_under_assignment(X.lb.value, X.lb.strict, X.ub.value, X.ub.strict, Y.lb.value,
                                                Y.lb.strict, Y.ub.value, Y.ub.strict, got.reasons);
      else
        got.t = static_cast<binary_cb*>(b)->truth_val_under_assignment(
            X.lb.value, X.lb.strict, X.ub.value, X.ub.strict, Y.lb.value, Y.lb.strict, Y.ub.value, Y.ub.strict,
            Z.lb.value, Z.lb.strict, Z.ub.value, Z.ub.strict, got.reasons);
      got.mode = std::fegetround();
      std::fesetround(FE_TONEAREST);
      ASSERT_TRUE(same_tv(want, got)) << "constraint " << which << " case " << i;
      ++runs;
      if (!want.t.is_undetermined()) ++decided;
    }
  }
  // More than a tenth of the verdicts must be decided.
  EXPECT_GT(decided, runs / 10);
}

}  // namespace
