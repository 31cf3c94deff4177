/*
 * Checks the truth values and reasons of the complex bounds x rel f(y) and x rel f(y, z), how the
 * solver handles the same constraints (watch lists, factories, reasons at decision levels), and
 * the end-pair arithmetic. Truth values are read through eval_u and eval_b, which set the relation
 * and clear the reason vector before each call. f_of_unary and f_of_binary recover the enclosure
 * of f that the truth values imply, by bisecting on a point x. In the expected reason lists, 1 and
 * 2 name x's lower and upper end, 3 and 4 y's ends, and 5 and 6 z's ends.
 */
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <functional>

#include "aux_constants.h"
#include "solver_test_util.h"
#include "tovi_constraint.h"

namespace {

using test_util::key_of;
using test_util::open_levels_to;
using test_util::post;

// Maps a three-valued truth value to 'T', 'F' or 'U', so expectations compare single chars and
// failures print readably.
char verdict(truth_value t) { return t.is_true() ? 'T' : t.is_false() ? 'F' : 'U'; }

// One end of an interval: v is its value and s tells whether the end is strict (open).
struct End {
  double v;
  bool s;
};
// A closed (non-strict) end at v.
End NS(double v) { return End{v, false}; }

// Evaluates a unary bound x rel f(y) with the given relation.
truth_value eval_u(unary_cb& cb, rel_op rel, End xl, End xu, End yl, End yu, std::vector<unsigned>& r) {
  // The relation is a field of the constraint, so one object serves every relation; r is cleared
  // so it holds only this call's reasons.
  cb._rel = rel;
  r.clear();
  return cb.truth_val_under_assignment(xl.v, xl.s, xu.v, xu.s, yl.v, yl.s, yu.v, yu.s, r);
}

// The binary form passes the ends of x, then y, then z, each end as value followed by strictness.
truth_value eval_b(binary_cb& cb, rel_op rel, End xl, End xu, End yl, End yu, End zl, End zu,
                   std::vector<unsigned>& r) {
  cb._rel = rel;
  r.clear();
  return cb.truth_val_under_assignment(xl.v, xl.s, xu.v, xu.s, yl.v, yl.s, yu.v, yu.s, zl.v, zl.s, zu.v, zu.s, r);
}

// The ends of f as the truth values see them: the lower end fl is the only
// point v at which "x <= f" with x = [v, v] is true while at the next double
// above it is not (the same for fu with "x >= f").
double lower_end(const std::function<truth_value(double)>& leq_at) {
  // Find v by bisection on doubles between -4 and 4 (the tests keep f there).
  double lo = -1e3, hi = 1e3;
  // Bisection keeps a point where leq_at is true in lo and a point where it is not in hi, and
  // stops once they are adjacent doubles or the count runs out.
  for (int i = 0; i < 2000 && std::nextafter(lo, hi) < hi; ++i) {
    // Halving each end before adding keeps the midpoint finite even for ends near the largest
    // double.
    const double mid = lo / 2 + hi / 2;
    // No double lies strictly between the ends, so no further progress is possible.
    if (mid == lo || mid == hi) break;
    if (leq_at(mid).is_true())
      lo = mid;
    else
      hi = mid;
  }
  // If hi is itself true (for instance when it never moved), hi is the largest true point found.
  return leq_at(hi).is_true() ? hi : lo;
}

// An enclosure [lo, hi] of f as the truth values expose it.
struct Hull {
  double lo, hi;
};

// lo is the largest v at which x = [v, v] <= f is true, which is f's lower end. For hi, x >= f at
// x = -v is true exactly for v <= -fu, so the search returns -fu and negating it gives fu; for f =
// [3, 6] the two searches return 3 and -6.
Hull f_of_unary(unary_cb& cb, End yl, End yu) {
  std::vector<unsigned> r;
  auto leq = [&](double v) { return eval_u(cb, TOVI_LEQ, NS(v), NS(v), yl, yu, r); };
  auto geq_neg = [&](double v) { return eval_u(cb, TOVI_GEQ, NS(-v), NS(-v), yl, yu, r); };
  return Hull{lower_end(leq), -lower_end(geq_neg)};
}

// The same recovery for a binary bound, with the boxes of y and z held fixed.
Hull f_of_binary(binary_cb& cb, End yl, End yu, End zl, End zu) {
  std::vector<unsigned> r;
  auto leq = [&](double v) { return eval_b(cb, TOVI_LEQ, NS(v), NS(v), yl, yu, zl, zu, r); };
  auto geq_neg = [&](double v) { return eval_b(cb, TOVI_GEQ, NS(-v), NS(-v), yl, yu, zl, zu, r); };
  return Hull{lower_end(leq), -lower_end(geq_neg)};
}

// The exact value of f at a double, with MPFR at 300 bits.
double exact_cmp(double candidate, const std::function<void(mpfr_t, mpfr_t)>& f, double arg) {
  mpfr_t a, r, c;
  // All three values use 300 bits; mpfr_inits2 takes a null-terminated list.
  mpfr_inits2(300, a, r, c, (mpfr_ptr)0);
  mpfr_set_d(a, arg, MPFR_RNDN);
  // f writes f(arg) into r; arg is a double, so a holds it exactly.
  f(r, a);
  mpfr_set_d(c, candidate, MPFR_RNDN);
  // mpfr_cmp gives the sign of candidate minus f(arg): negative, zero or positive.
  const int s = mpfr_cmp(c, r);
  mpfr_clears(a, r, c, (mpfr_ptr)0);
  return s;
}

// Encloses the exact value and is the nearest double on its side.
void expect_tight_lower(double lo, const std::function<void(mpfr_t, mpfr_t)>& f, double arg) {
  // lo is at most the exact value and the next double up exceeds it, so lo is the largest double
  // not above f(arg); for exp(1) that is the double just below e.
  EXPECT_LE(exact_cmp(lo, f, arg), 0);
  EXPECT_GT(exact_cmp(std::nextafter(lo, INFINITY), f, arg), 0);
}
// The mirror check: hi is at least the exact value and the next double down is below it.
void expect_tight_upper(double hi, const std::function<void(mpfr_t, mpfr_t)>& f, double arg) {
  EXPECT_GE(exact_cmp(hi, f, arg), 0);
  EXPECT_LT(exact_cmp(std::nextafter(hi, -INFINITY), f, arg), 0);
}

// Fixture with three variables of closed range [-1e9, 1e9] that the bounds point at; r collects
// the reasons of the last call.
class ComplexBoundTruth : public ::testing::Test {
 protected:
  real_var x{false, -1e9, false, 1e9}, y{false, -1e9, false, 1e9}, z{false, -1e9, false, 1e9};
  std::vector<unsigned> r;
};

TEST_F(ComplexBoundTruth, SumVerdictsAndReasons) {
  cb_add add(&x, TOVI_GEQ, &y, &z);
  // x in [0, 5] with y and z in [3, 4] gives f = [6, 8]; x's upper end 5 lies below 6, so the
  // reasons are y's and z's lower ends (3, 5) and x's upper end (2).
  EXPECT_EQ(verdict(eval_b(add, TOVI_GEQ, NS(0), NS(5), NS(3), NS(4), NS(3), NS(4), r)), 'F');
  EXPECT_EQ(r, (std::vector<unsigned>{3, 5, 2}));
  // x = [8, 9] lies at or above f's upper end 8 everywhere, so the bound is true with no reasons.
  EXPECT_EQ(verdict(eval_b(add, TOVI_GEQ, NS(8), NS(9), NS(3), NS(4), NS(3), NS(4), r)), 'T');
  EXPECT_TRUE(r.empty());
  // x's lower end 9 exceeds f's upper end 8, so the reasons are y's and z's upper ends and x's
  // lower end.
  EXPECT_EQ(verdict(eval_b(add, TOVI_LEQ, NS(9), NS(10), NS(3), NS(4), NS(3), NS(4), r)), 'F');
  EXPECT_EQ(r, (std::vector<unsigned>{4, 6, 1}));
  // Strict ends: x >= f with x < 6 and f >= 6.
  EXPECT_EQ(verdict(eval_b(add, TOVI_GEQ, NS(0), End{6, true}, NS(3), NS(4), NS(3), NS(4), r)), 'F');
  cb_sub sub(&x, TOVI_EQU, &y, &z);
  // y - z with y in [3, 4] and z in [1, 2] runs from 3 - 2 = 1 to 4 - 1 = 3.
  const Hull h = f_of_binary(sub, NS(3), NS(4), NS(1), NS(2));
  EXPECT_EQ(h.lo, 1.0);
  EXPECT_EQ(h.hi, 3.0);
  // f's lower end 1 is y's lower end minus z's upper end, hence reasons 3 and 6, with x's upper
  // end 0.5 as reason 2.
  EXPECT_EQ(verdict(eval_b(sub, TOVI_GEQ, NS(0), NS(0.5), NS(3), NS(4), NS(1), NS(2), r)), 'F');
  EXPECT_EQ(r, (std::vector<unsigned>{3, 6, 2}));
}

TEST_F(ComplexBoundTruth, SumIsRoundedOutward) {
  cb_add add(&x, TOVI_EQU, &y, &z);
  // 0.1 + 0.2 is not a double, so an outward-rounded sum must be the pair of adjacent doubles
  // around it rather than a single point.
  const Hull h = f_of_binary(add, NS(0.1), NS(0.1), NS(0.2), NS(0.2));
  EXPECT_LT(h.lo, h.hi);
  EXPECT_EQ(std::nextafter(h.lo, 1.0), h.hi);
}

TEST_F(ComplexBoundTruth, RelationsAgainstTouchingEnds) {
  // Factor 1.0 makes f equal to y, so only the relation and the strictness of the ends are
  // exercised.
  cb_cmul id(&x, TOVI_GRE, &y, 1.0);
  // x > f with x's upper end equal to f's lower end: false though no end is strict.
  EXPECT_EQ(verdict(eval_u(id, TOVI_GRE, NS(0), NS(1), NS(1), NS(2), r)), 'F');
  EXPECT_EQ(r, (std::vector<unsigned>{3, 2}));
  // x >= f holds only where x = f = 1 and fails elsewhere, so it is undetermined.
  EXPECT_EQ(verdict(eval_u(id, TOVI_GEQ, NS(0), NS(1), NS(1), NS(2), r)), 'U');
  // x in [2, 3] is never below f in [1, 2].
  EXPECT_EQ(verdict(eval_u(id, TOVI_LES, NS(2), NS(3), NS(1), NS(2), r)), 'F');
  // At x = 1 and f = 1 strict less fails, though it holds elsewhere in the box.
  EXPECT_EQ(verdict(eval_u(id, TOVI_LES, NS(0), NS(1), NS(1), End{2, false}, r)), 'U');
  // x strictly below 1 with f at least 1 makes x < f true everywhere.
  EXPECT_EQ(verdict(eval_u(id, TOVI_LES, NS(0), End{1, true}, NS(1), NS(2), r)), 'T');
  EXPECT_EQ(verdict(eval_u(id, TOVI_GRE, End{2, true}, NS(3), NS(1), NS(2), r)), 'T');
}

TEST_F(ComplexBoundTruth, EqualityNeedsOneClosedPoint) {
  cb_cmul id(&x, TOVI_EQU, &y, 1.0);
  // Both sides are the single closed point 1.
  EXPECT_EQ(verdict(eval_u(id, TOVI_EQU, NS(1), NS(1), NS(1), NS(1), r)), 'T');
  // Equality holds only at x = 1 and fails elsewhere in the box.
  EXPECT_EQ(verdict(eval_u(id, TOVI_EQU, NS(1), NS(2), NS(1), NS(1), r)), 'U');
  // f's lower end 1 is strict, so x = 1 lies below every value of f; the lower-side test fails
  // with y's lower end and x's upper end.
  EXPECT_EQ(verdict(eval_u(id, TOVI_EQU, NS(1), NS(1), End{1, true}, NS(1), r)), 'F');
  EXPECT_EQ(r, (std::vector<unsigned>{3, 2}));
  // Both false tests hold: the first one names the reasons.
  EXPECT_EQ(verdict(eval_u(id, TOVI_EQU, NS(0), NS(0.5), NS(1), NS(2), r)), 'F');
  EXPECT_EQ(r, (std::vector<unsigned>{3, 2}));
  // x = [3, 4] lies above f, so the reasons switch to y's upper end and x's lower end.
  EXPECT_EQ(verdict(eval_u(id, TOVI_EQU, NS(3), NS(4), NS(1), NS(2), r)), 'F');
  EXPECT_EQ(r, (std::vector<unsigned>{4, 1}));
}

TEST_F(ComplexBoundTruth, ProductsConstantMultiplesAbsMinMax) {
  cb_mult mult(&x, TOVI_EQU, &y, &z);
  // With y fixed at 0 and z unbounded, the product is expected to be exactly 0, which makes x = 0
  // true.
  EXPECT_EQ(verdict(eval_b(mult, TOVI_EQU, NS(0), NS(0), NS(0), NS(0), NS(-INFINITY), NS(INFINITY), r)), 'T');
  // The corner products of [-2, 3] and [-1, 4] are 2, -8, -3 and 12, giving [-8, 12].
  Hull h = f_of_binary(mult, NS(-2), NS(3), NS(-1), NS(4));
  EXPECT_EQ(h.lo, -8.0);
  EXPECT_EQ(h.hi, 12.0);
  // f = [2, 3] exceeds x's upper end 1; all four ends of y and z are named, followed by x's upper
  // end.
  EXPECT_EQ(verdict(eval_b(mult, TOVI_GEQ, NS(0), NS(1), NS(2), NS(3), NS(1), NS(1), r)), 'F');
  EXPECT_EQ(r, (std::vector<unsigned>{3, 4, 5, 6, 2}));

  cb_cmul three(&x, TOVI_EQU, &y, 3.0), minus3(&x, TOVI_EQU, &y, -3.0);
  h = f_of_unary(three, NS(1), NS(2));
  EXPECT_EQ(h.lo, 3.0);
  EXPECT_EQ(h.hi, 6.0);
  // A negative factor swaps the ends: -3 * 2 = -6 is the lower end.
  h = f_of_unary(minus3, NS(1), NS(2));
  EXPECT_EQ(h.lo, -6.0);
  EXPECT_EQ(h.hi, -3.0);
  // f's lower end -6 comes from y's upper end 2, and x's upper end -7 lies below it.
  EXPECT_EQ(verdict(eval_u(minus3, TOVI_GEQ, NS(-10), NS(-7), NS(1), NS(2), r)), 'F');
  EXPECT_EQ(r, (std::vector<unsigned>{4, 2}));

  cb_abs abs(&x, TOVI_EQU, &y);
  // The argument straddles 0, so abs reaches 0 and the larger magnitude 3.
  h = f_of_unary(abs, NS(-3), NS(2));
  EXPECT_EQ(h.lo, 0.0);
  EXPECT_EQ(h.hi, 3.0);
  // For an all-negative argument the ends swap: |-2| = 2 and |-3| = 3.
  h = f_of_unary(abs, NS(-3), NS(-2));
  EXPECT_EQ(h.lo, 2.0);
  EXPECT_EQ(h.hi, 3.0);

  cb_min mn(&x, TOVI_EQU, &y, &z);
  cb_max mx(&x, TOVI_EQU, &y, &z);
  // min runs from the smaller lower end 1 to the smaller upper end 3; max runs from 2 to 5.
  h = f_of_binary(mn, NS(1), NS(5), NS(2), NS(3));
  EXPECT_EQ(h.lo, 1.0);
  EXPECT_EQ(h.hi, 3.0);
  h = f_of_binary(mx, NS(1), NS(5), NS(2), NS(3));
  EXPECT_EQ(h.lo, 2.0);
  EXPECT_EQ(h.hi, 5.0);
}

TEST_F(ComplexBoundTruth, ExponentialIsTightAndOutward) {
  cb_exp e(&x, TOVI_EQU, &y);
  // exp is increasing, so f's ends come from exp(1) and exp(2), each rounded to the nearest double
  // outward.
  const Hull h = f_of_unary(e, NS(1), NS(2));
  auto f = [](mpfr_t r, mpfr_t a) { mpfr_exp(r, a, MPFR_RNDN); };
  expect_tight_lower(h.lo, f, 1.0);
  expect_tight_upper(h.hi, f, 2.0);
}

TEST_F(ComplexBoundTruth, PowersByParity) {
  cb_pow sq(&x, TOVI_EQU, &y, 2), cube(&x, TOVI_EQU, &y, 3);
  // An even power over [-2, 3] has its minimum 0 at y = 0 and its maximum 3^2 = 9.
  Hull h = f_of_unary(sq, NS(-2), NS(3));
  EXPECT_EQ(h.lo, 0.0);
  EXPECT_EQ(h.hi, 9.0);
  // Over a negative interval the squares reverse order, giving 4 to 9.
  h = f_of_unary(sq, NS(-3), NS(-2));
  EXPECT_EQ(h.lo, 4.0);
  EXPECT_EQ(h.hi, 9.0);
  // An odd power keeps the order: (-2)^3 = -8 and 3^3 = 27.
  h = f_of_unary(cube, NS(-2), NS(3));
  EXPECT_EQ(h.lo, -8.0);
  EXPECT_EQ(h.hi, 27.0);
  // 1.1 and 1.3 cubed are not doubles, so the ends must be the nearest doubles outward.
  h = f_of_unary(cube, NS(1.1), NS(1.3));
  auto f = [](mpfr_t r, mpfr_t a) { mpfr_pow_ui(r, a, 3, MPFR_RNDN); };
  expect_tight_lower(h.lo, f, 1.1);
  expect_tight_upper(h.hi, f, 1.3);
  // Reasons of the even power straddling 0.
  EXPECT_EQ(verdict(eval_u(sq, TOVI_LEQ, NS(10), NS(11), NS(-2), NS(3), r)), 'F');
  // f's upper end 9 depends on both ends of y (the larger magnitude), so both 3 and 4 are named,
  // with x's lower end 10 as reason 1.
  EXPECT_EQ(r, (std::vector<unsigned>{3, 4, 1}));
}

TEST_F(ComplexBoundTruth, RootsFollowTheSignOfX) {
  cb_nrt root(&x, TOVI_EQU, &y, 2);
  // Negative branch: f = [-2, -2]; x = f is undetermined for x in [-3, -1].
  EXPECT_EQ(verdict(eval_u(root, TOVI_EQU, NS(-3), NS(-1), NS(4), NS(4), r)), 'U');
  // Positive branch for x in [-3, 1]: f = [2, 2], false with 3, 1, 2 and 2.
  EXPECT_EQ(verdict(eval_u(root, TOVI_EQU, NS(-3), NS(1), NS(4), NS(4), r)), 'F');
  EXPECT_EQ(r, (std::vector<unsigned>{3, 1, 2, 2}));
  cb_nrt cbrt(&x, TOVI_EQU, &y, 3);
  // An odd root is defined for negative y: the cube root of -8 is exactly -2, and the cube root of
  // 2 is rounded up.
  const Hull h = f_of_unary(cbrt, NS(-8), NS(2));
  EXPECT_EQ(h.lo, -2.0);
  auto f = [](mpfr_t r, mpfr_t a) { mpfr_rootn_ui(r, a, 3, MPFR_RNDN); };
  expect_tight_upper(h.hi, f, 2.0);
  // An even root of a negative interval does not exist: false, because of
  // y's upper bound.
  r.clear();
  EXPECT_EQ(verdict(eval_u(root, TOVI_EQU, NS(5), NS(6), NS(-4), NS(-1), r)), 'F');
  // y's upper end -1 alone shows that y is negative.
  EXPECT_EQ(r, (std::vector<unsigned>{4}));
  // With y reaching 0 the root part y >= 0 counts: f = [0, 1] here.
  r.clear();
  // x = [5, 6] lies above f = [0, 1].
  EXPECT_EQ(verdict(eval_u(root, TOVI_EQU, NS(5), NS(6), NS(-4), NS(1), r)), 'F');
  r.clear();
  // x reaching 0 meets f at 0, so the result is undetermined.
  EXPECT_EQ(verdict(eval_u(root, TOVI_EQU, NS(0), NS(6), NS(-4), NS(1), r)), 'U');
  // Where y may be negative the bound is never true: x = 0 holds on the part
  // y = 0 of y in [-1, 0] and fails below it, and 0 <= nrt(y, 2) fails
  // below 0 too.  A truth value of a box must hold on every part of it.
  r.clear();
  EXPECT_EQ(verdict(eval_u(root, TOVI_EQU, NS(0), NS(0), NS(-1), NS(0), r)), 'U');
  EXPECT_TRUE(r.empty());
  cb_nrt at_most(&x, TOVI_LEQ, &y, 2);
  // With y in [-1, 4] the negative part has no root; with y in [0, 4], every root is at least 0,
  // so x = 0 <= f holds everywhere.
  EXPECT_EQ(verdict(eval_u(at_most, TOVI_LEQ, NS(0), NS(0), NS(-1), NS(4), r)), 'U');
  EXPECT_EQ(verdict(eval_u(at_most, TOVI_LEQ, NS(0), NS(0), NS(0), NS(4), r)), 'T');
}

TEST_F(ComplexBoundTruth, CosineAndSineRanges) {
  cb_cos c(&x, TOVI_EQU, &y);
  cb_sin s(&x, TOVI_EQU, &y);
  // cos decreases on [1, 2], so the lower end is cos(2) and the upper end is cos(1).
  Hull h = f_of_unary(c, NS(1), NS(2));
  auto cosf = [](mpfr_t r, mpfr_t a) { mpfr_cos(r, a, MPFR_RNDN); };
  expect_tight_lower(h.lo, cosf, 2.0);
  expect_tight_upper(h.hi, cosf, 1.0);
  // [0, 7] spans more than 2pi, so both extremes -1 and 1 are reached.
  h = f_of_unary(c, NS(0), NS(7));
  EXPECT_EQ(h.lo, -1.0);
  EXPECT_EQ(h.hi, 1.0);
  h = f_of_unary(c, NS(3), NS(4));  // contains pi
  EXPECT_EQ(h.lo, -1.0);
  EXPECT_NEAR(h.hi, std::cos(4.0), 1e-15);
  h = f_of_unary(c, NS(-1), NS(1));  // contains 0, shifted by one period
  EXPECT_NEAR(h.lo, std::cos(1.0), 1e-14);
  EXPECT_EQ(h.hi, 1.0);
  // For large arguments only enclosure is checked, not tightness.
  h = f_of_unary(c, NS(100), NS(101));
  EXPECT_LE(h.lo, std::min(std::cos(100.0), std::cos(101.0)));
  EXPECT_GE(h.hi, std::max(std::cos(100.0), std::cos(101.0)));
  // sin increases on [0, 1]; the ends must be outward and within 1e-14 of sin(0) and sin(1).
  h = f_of_unary(s, NS(0), NS(1));
  EXPECT_LE(h.lo, 0.0);
  EXPECT_NEAR(h.lo, 0.0, 1e-14);
  EXPECT_GE(h.hi, std::sin(1.0));
  EXPECT_NEAR(h.hi, std::sin(1.0), 1e-14);
  // An unbounded argument covers every period.
  h = f_of_unary(s, NS(-INFINITY), NS(0));
  EXPECT_EQ(h.lo, -1.0);
  EXPECT_EQ(h.hi, 1.0);
}

TEST(CosSinFmod, ShiftsByWholePeriods) {
  // Each case gives an input interval and the whole-period shift that fmod is expected to apply.
  struct Case { double lb, ub; double shift; };
  const Case cases[] = {{-1, 1, 2 * M_PI}, {7, 8, -2 * M_PI}, {0, 1, 0}};
  for (const Case& c : cases) {
    double lb = c.lb, ub = c.ub;
    // fmod rewrites both ends in place by the same shift; [7, 8] moves down by 2pi to about
    // [0.717, 1.717].
    cb_cos_sin::fmod(lb, ub);
    EXPECT_NEAR(lb, c.lb + c.shift, 1e-14);
    EXPECT_NEAR(ub, c.ub + c.shift, 1e-14);
    EXPECT_LE(lb, ub);
    EXPECT_GE(lb, 0.0);
  }
}

TEST(EndPairArithmetic, ZeroFactorsAndHull) {
  // A closed 0 times infinity gives a closed 0.
  EXPECT_EQ(bound_mult(false, false, 0.0, INFINITY, aux::dir::down), end_pair(false, 0.0));
  EXPECT_TRUE(std::isnan(bound_mult(true, false, 0.0, INFINITY, aux::dir::down).second));
  // A zero factor gives a closed 0 even from the strict end 5.
  EXPECT_EQ(bound_cmult(true, 5.0, 0.0, aux::dir::up), end_pair(false, 0.0));
  // The sum of a strict end and a closed end is strict: 1 + 2 = 3.
  EXPECT_EQ(bound_add(true, false, 1.0, 2.0, aux::dir::up), end_pair(true, 3.0));
  end_pair lo, hi;
  // Two products of value 2, one strict and one closed: both hull ends come out as closed 2.
  cb_mult::hull_of_products({end_pair(true, 2.0), end_pair(false, 2.0)}, lo, hi);
  EXPECT_EQ(lo, end_pair(false, 2.0));
  EXPECT_EQ(hi, end_pair(false, 2.0));
}

TEST(ComplexBound, WatchListsWithRepeatedVariable) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  real_var* y = s.add_real_var_range(0, 10, false, false);
  // y appears on both argument sides of x = y * y.
  constraint* sq = s.add_cb_mult(x, TOVI_EQU, y, y);
  std::vector<variable*> vars;
  sq->collect_vars(vars);
  // One entry per occurrence, with the repeated y kept.
  EXPECT_EQ(vars, (std::vector<variable*>{x, y, y}));
  clause* cl = s.add_clause({sq}, true, bmc_info(), false, false);
  (void)cl;
  // Adding the clause registers one watch entry per occurrence: x once and y twice.
  EXPECT_EQ(x->_WL_cb.size(), 1u);
  EXPECT_EQ(y->_WL_cb.size(), 2u);
  EXPECT_TRUE(sq->is_variable_watched(y));
  sq->set_var_to_unwatched(y);
  EXPECT_FALSE(sq->is_variable_watched(y));
  sq->add_clause_to_WL(cl);  // list not empty: no new registration
  EXPECT_EQ(y->_WL_cb.size(), 2u);
  // Both flags are set directly so that the hard removal clears both of y's entries as well as
  // x's.
  static_cast<binary_cb*>(sq)->_var1_watched = true;
  static_cast<binary_cb*>(sq)->_var2_watched = true;
  sq->hard_removing_entry_from_WL();
  EXPECT_TRUE(y->_WL_cb.empty());
  EXPECT_TRUE(x->_WL_cb.empty());
}

TEST(ComplexBound, FactoriesCountAndFlag) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  real_var* y = s.add_real_var_range(0, 10, false, false);
  const size_t before = s._all_constraints.size();
  std::vector<constraint*> made = {
      s.add_cb_cos(x, TOVI_EQU, y),       s.add_cb_sin(x, TOVI_EQU, y),       s.add_cb_cmul(x, TOVI_GEQ, y, 2.0),
      s.add_cb_exp(x, TOVI_EQU, y),       s.add_cb_nrt(x, TOVI_EQU, y, 3),    s.add_cb_pow(x, TOVI_EQU, y, 2),
      s.add_cb_abs(x, TOVI_EQU, y),       s.add_cb_max(x, TOVI_EQU, y, x),    s.add_cb_min(x, TOVI_EQU, y, x),
      s.add_cb_mult(x, TOVI_EQU, y, y),   s.add_cb_sub(x, TOVI_LES, y, x),    s.add_cb_add(x, TOVI_EQU, y, x)};
  // Each factory adds one constraint to the solver's list and counts one complex bound, so 12
  // calls give 12 more.
  EXPECT_EQ(s._all_constraints.size(), before + 12);
  EXPECT_EQ(s._num_cb, 12u);
  // cos and sin share the class cb_cos_sin and differ only in _is_sin.
  EXPECT_FALSE(static_cast<cb_cos_sin*>(made[0])->_is_sin);
  EXPECT_TRUE(static_cast<cb_cos_sin*>(made[1])->_is_sin);
  EXPECT_EQ(static_cast<cb_cmul*>(made[2])->_factor, 2.0);
  EXPECT_EQ(static_cast<cb_nrt*>(made[4])->_n, 3);
  // made[10] is the subtraction built with TOVI_LES, and the relation is kept as given.
  EXPECT_EQ(static_cast<bound*>(made[10])->_rel, TOVI_LES);
  for (constraint* c : made) EXPECT_TRUE(c->is_complex_bound());
}

class ComplexBoundReasons : public ::testing::Test {
 protected:
  // The variables are created through the solver, each with closed range [0, 10].
  void SetUp() override {
    x = s.add_real_var_range(0, 10, false, false);
    y = s.add_real_var_range(0, 10, false, false);
    z = s.add_real_var_range(0, 10, false, false);
  }
  tovi_solver s;
  real_var *x = nullptr, *y = nullptr, *z = nullptr;
};

TEST_F(ComplexBoundReasons, FalseAtLevelZeroNamesLevelZeroBounds) {
  // Initial ends x <= 1, y >= 2 and z >= 3 make y + z >= 5 > 1, so the equality is false before
  // any decision.
  x->_init_ub = 1.0;
  y->_init_lb = 2.0;
  z->_init_lb = 3.0;
  constraint* c = s.add_cb_add(x, TOVI_EQU, y, z);
  s.init_solver();
  open_levels_to(s, 3);
  std::vector<solver_stack_key> reasons;
  // Asked at level 3, every reason still comes from level 0, since nothing is posted above it.
  ASSERT_TRUE(c->compute_reasons_for_falseness(3, reasons));
  ASSERT_EQ(reasons.size(), 3u);
  for (const solver_stack_key& k : reasons) EXPECT_EQ(k.dl, 0u);
}

TEST_F(ComplexBoundReasons, NewestBoundsAreReplacedWhileStillFalse) {
  constraint* c = s.add_cb_add(x, TOVI_GEQ, y, z);  // x >= y + z
  s.init_solver();
  open_levels_to(s, 1);
  // All posts happen at level 1 in this order, so x <= 1 is the newest.
  bound_info* y2 = post(s, y, TOVI_GEQ, 2.0);
  bound_info* z3 = post(s, z, TOVI_GEQ, 3.0);
  bound_info* x4 = post(s, x, TOVI_LEQ, 4.0);
  post(s, x, TOVI_LEQ, 1.0);
  ASSERT_TRUE(c->compute_truth_value().is_false());
  std::vector<solver_stack_key> reasons;
  ASSERT_TRUE(c->compute_reasons_for_falseness(1, reasons));
  // The newest bound x <= 1 gives way to x <= 4, which still falsifies the
  // bound; x <= 10 from level 0 would not, so the search stops there.
  ASSERT_EQ(reasons.size(), 3u);
  EXPECT_EQ(reasons[0], key_of(y2));
  EXPECT_EQ(reasons[1], key_of(z3));
  EXPECT_EQ(reasons[2], key_of(x4));
  // After the search, the iterators over x's upper bounds and z's lower bounds are no longer
  // active.
  EXPECT_FALSE(x->is_ub_iterator_active());
  EXPECT_FALSE(z->is_lb_iterator_active());
}

}  // namespace

namespace {

// The comparison of x = [a, b] with f = [fl, fu] for every relation.
TEST(TruthValueForConstraint, RelationsStrictEndsAndDisjointIntervals) {
  // The two variables only serve as targets for cb_cmul; the ends under test are passed
  // explicitly.
  real_var x(false, -10, false, 10), y(false, -10, false, 10);
  cb_cmul c(&x, TOVI_EQU, &y, 1.0);
  struct Case {
    rel_op rel;
    End a, b, fl, fu;
    char expected;
    std::vector<unsigned> reasons;
  };
  const Case cases[] = {
      {TOVI_GEQ, NS(0), NS(1), NS(2), NS(3), 'F', {3, 2}},          // x below f
      {TOVI_GEQ, NS(0), NS(2), NS(2), NS(3), 'U', {}},              // touching
      {TOVI_GEQ, NS(0), End{2, true}, NS(2), NS(3), 'F', {3, 2}},   // touching, x open
      {TOVI_GEQ, NS(0), NS(2), End{2, true}, NS(3), 'F', {3, 2}},   // touching, f open
      {TOVI_GEQ, NS(3), NS(4), NS(2), NS(3), 'T', {}},
      {TOVI_GRE, NS(3), NS(4), NS(2), NS(3), 'U', {}},
      {TOVI_GRE, End{3, true}, NS(4), NS(2), NS(3), 'T', {}},
      {TOVI_GRE, NS(3), NS(4), NS(2), End{3, true}, 'T', {}},
      {TOVI_LEQ, NS(4), NS(5), NS(2), NS(3), 'F', {4, 1}},
      {TOVI_LEQ, NS(3), NS(5), NS(2), NS(3), 'U', {}},
      {TOVI_LEQ, End{3, true}, NS(5), NS(2), NS(3), 'F', {4, 1}},
      {TOVI_LEQ, NS(0), NS(2), NS(2), NS(3), 'T', {}},
      {TOVI_LES, NS(3), NS(5), NS(2), NS(3), 'F', {4, 1}},
      {TOVI_LES, NS(0), NS(2), NS(2), NS(3), 'U', {}},
      {TOVI_LES, NS(0), NS(2), End{2, true}, NS(3), 'T', {}},
      {TOVI_EQU, NS(5), NS(6), NS(2), NS(3), 'F', {4, 1}},          // disjoint, above
      {TOVI_EQU, NS(0), NS(1), NS(2), NS(3), 'F', {3, 2}},          // disjoint, below
      {TOVI_EQU, NS(1), NS(2), NS(2), NS(3), 'U', {}},              // one common point
      {TOVI_EQU, NS(2), NS(2), NS(2), NS(2), 'T', {}},
      {TOVI_EQU, NS(2), NS(2), NS(2), End{2, true}, 'F', {4, 1}},
  };
  for (const Case& k : cases) {
    c._rel = k.rel;
    std::vector<unsigned> r;
    // f's ends are passed directly with reasons {3} and {4} for its lower and upper end, while x's
    // own ends are reasons 1 and 2.
    const truth_value t = c.truth_value_for_constraint(k.a.v, k.b.v, k.a.s, k.b.s, end_pair(k.fl.s, k.fl.v),
                                                       end_pair(k.fu.s, k.fu.v), {3}, {4}, r);
    EXPECT_EQ(verdict(t), k.expected) << "rel " << k.rel << " x [" << k.a.v << "," << k.b.v << "] f [" << k.fl.v
                                       << "," << k.fu.v << "]";
    EXPECT_EQ(r, k.reasons) << "rel " << k.rel;
  }
}

TEST_F(ComplexBoundReasons, SidesOfOneVariableShareTheIterator) {
  // y appears on both argument sides.
  constraint* c = s.add_cb_mult(x, TOVI_GEQ, y, y);  // x >= y * y
  s.init_solver();
  open_levels_to(s, 1);
  bound_info* x1 = post(s, x, TOVI_LEQ, 1.0);
  bound_info* y2 = post(s, y, TOVI_GEQ, 2.0);
  // y >= 3 is the newest bound on y.
  post(s, y, TOVI_GEQ, 3.0);
  ASSERT_TRUE(c->compute_truth_value().is_false());
  std::vector<solver_stack_key> reasons;
  ASSERT_TRUE(c->compute_reasons_for_falseness(1, reasons));
  // y >= 3 gives way to y >= 2 on both argument sides; y >= 0 would not do.
  ASSERT_EQ(reasons.size(), 5u);
  // Each argument side names y's lower end y >= 2 and its level-0 upper end; with y >= 2 the
  // product is at least 4 > 1, which x <= 1 contradicts.
  EXPECT_EQ(reasons[0], key_of(y2));
  EXPECT_EQ(reasons[1].dl, 0u);
  EXPECT_EQ(reasons[2], key_of(y2));
  EXPECT_EQ(reasons[3].dl, 0u);
  EXPECT_EQ(reasons[4], key_of(x1));
  // The iterator over y's lower bounds, shared by both sides, is released after the search.
  EXPECT_FALSE(y->is_lb_iterator_active());
}

}  // namespace
