// Exact rationals and constant-node arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "nodes.h"
#include "rational.h"

using aux::Rational;
using namespace tovi_frontend;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// genRational takes any numerator and a non-zero denominator and must return lowest terms with a
// positive denominator. Example: 6/-4 has gcd 2, which gives 3/-2, and moving the sign gives -3/2.
// The kMin rows need care because -kMin does not fit in int64_t.
TEST(Rational, GenRationalReducesAndMovesTheSign) {
  struct Case {
    // n/d is the input and rn/rd the expected reduced result.
    int64_t n, d, rn, rd;
  } const cases[] = {
      {6, -4, -3, 2}, {0, -7, 0, 1}, {-10, -15, 2, 3}, {kMax, kMax, 1, 1}, {kMin + 1, -1, kMax, 1},
      {kMin, 2, kMin / 2, 1},
  };
  for (const Case& c : cases) {
    Rational r = Rational::genRational(c.n, c.d);
    // The streamed input names the failing row in the failure message.
    EXPECT_EQ(r.getNumerator(), c.rn) << c.n << "/" << c.d;
    EXPECT_EQ(r.getDenominator(), c.rd) << c.n << "/" << c.d;
  }
  // A zero denominator aborts even when the numerator is also zero, so 0/0 is never read as 0/1.
  EXPECT_DEATH(Rational::genRational(5, 0), "new_denominator != 0");
  EXPECT_DEATH(Rational::genRational(0, 0), "new_denominator != 0");
  // -2^63 / -1 is 2^63, which does not fit.
  EXPECT_DEATH(Rational::genRational(kMin, -1), "fits in 64 bits");
}

// Unlike genRational, the constructor does not normalise; it asserts lowest terms and a positive
// denominator. Zero has only the form 0/1, since gcd(0, 2) is 2.
TEST(Rational, ConstructorWantsLowestTerms) {
  EXPECT_DEATH(Rational(2, 4), "gcd\\(numerator, denominator\\) == 1");
  EXPECT_DEATH(Rational(0, 2), "gcd\\(numerator, denominator\\) == 1");
  // 1/-2 is already coprime, so only the sign check stops it.
  EXPECT_DEATH(Rational(1, -2), "denominator > 0");
  EXPECT_EQ(Rational(0, 1).getNumerator(), 0);
}

// As tested, computeGcd returns a positive result for any signs and treats 0 as neutral. For (0,
// 0) it returns 1, not 0, so dividing by the result stays defined.
TEST(Rational, Gcd) {
  EXPECT_EQ(aux::computeGcd(12, -18), 6);
  EXPECT_EQ(aux::computeGcd(0, -7), 7);
  EXPECT_EQ(aux::computeGcd(-7, 0), 7);
  EXPECT_EQ(aux::computeGcd(0, 0), 1);
  // -2^63 is a power of two, so its gcd with the odd 3 is 1 and with 6 it is 2, with no negation
  // of kMin needed.
  EXPECT_EQ(aux::computeGcd(kMin, 3), 1);
  EXPECT_EQ(aux::computeGcd(kMin, 6), 2);
}

TEST(Rational, Arithmetic) {
  const Rational a = Rational::genRational(1, 6), b = Rational::genRational(1, 4);
  // 1/6 + 1/4 = 4/24 + 6/24 = 10/24, which reduces to 5/12.
  EXPECT_EQ(a + b, Rational(5, 12));
  EXPECT_EQ(a - b, Rational(-1, 12));
  EXPECT_EQ(a * b, Rational(1, 24));
  // (1/6) / (1/4) = 4/6, which reduces to 2/3.
  EXPECT_EQ(a / b, Rational(2, 3));
  // Dividing by a negative value moves the sign to the numerator: (1/2) * (3/-1) becomes -3/2.
  EXPECT_EQ(Rational(1, 2) / Rational(-1, 3), Rational(-3, 2));
  EXPECT_EQ(-Rational(3, 5), Rational(-3, 5));
  // Intermediate products beyond 64 bits whose reduced result fits.
  const Rational big = Rational::genRational(kMax - 1, kMax);
  // The naive cross products here, such as (kMax-1)*kMax, exceed 64 bits, yet the exact result 1/1
  // or 0/1 is expected.
  EXPECT_EQ(big / big, Rational(1, 1));
  EXPECT_EQ(big - big, Rational(0, 1));
  // Cross-cancelling kMax with kMax and 3 with 3 leaves exactly 1/1.
  EXPECT_EQ(Rational(kMax, 3) * Rational(3, kMax), Rational(1, 1));
  // Inverting 0/1 yields a zero denominator, which fails with the same check as genRational(5, 0).
  EXPECT_DEATH(Rational(1, 2) / Rational(0, 1), "new_denominator != 0");
}

// Overflow is caught whatever the signs of the operands.
TEST(RationalDeathTest, OverflowIsCaughtOnBothSigns) {
  // 3e9 * 4e9 = 1.2e19 exceeds kMax (about 9.22e18), so each sign pair below overflows. The 3 * -4
  // line shows that a small mixed-sign product passes.
  const int64_t three_e9 = 3000000000LL, four_e9 = 4000000000LL;
  const Rational p(three_e9, 1), n(-three_e9, 1), q(four_e9, 1), m(-four_e9, 1);
  EXPECT_EQ((Rational(3, 1) * Rational(-4, 1)).getNumerator(), -12);
  EXPECT_DEATH(p * q, "fits in 64 bits");
  EXPECT_DEATH(n * q, "fits in 64 bits");
  EXPECT_DEATH(p * m, "fits in 64 bits");
  EXPECT_DEATH(n * m, "fits in 64 bits");
  EXPECT_DEATH(Rational(kMax, 1) + Rational(1, 1), "fits in 64 bits");
  // -kMax - 1 equals kMin, and it is refused too, so results are accepted only within ±kMax.
  EXPECT_DEATH(Rational(-kMax, 1) - Rational(1, 1), "fits in 64 bits");
  // (1/kMax) / kMax is 1/kMax^2, whose denominator overflows.
  EXPECT_DEATH(Rational(1, kMax) / Rational(kMax, 1), "fits in 64 bits");
  // -3 / (1/kMax) is -3*kMax, which overflows on the negative side.
  EXPECT_DEATH(Rational(-3, 1) / Rational(1, kMax), "fits in 64 bits");

  EXPECT_DEATH(aux::check_overflow_mul(-three_e9, four_e9), "fits in 64 bits");
  EXPECT_DEATH(aux::check_overflow_mul(three_e9, -four_e9), "fits in 64 bits");
  EXPECT_DEATH(aux::check_overflow_mul(-three_e9, -four_e9), "fits in 64 bits");
  EXPECT_DEATH(aux::check_overflow_mul(kMin, -1), "fits in 64 bits");
  // A zero product with an extreme operand passes, so the check looks at the result, not at the
  // operands.
  aux::check_overflow_mul(kMin, 0);
  aux::check_overflow_mul(-3037000499LL, 3037000499LL);  // just below 2^63
  EXPECT_DEATH(aux::check_overflow_add(kMax, 1), "fits in 64 bits");
  EXPECT_DEATH(aux::check_overflow_add(-kMax, -1), "fits in 64 bits");
  // The two sums land exactly on kMax and on -kMax, both ends of the accepted range.
  aux::check_overflow_add(kMax - 1, 1);
  aux::check_overflow_add(-kMax + 1, -1);
}

// a's cross product (kMax-1)^2 and b's (kMax-2)*kMax differ by exactly 1 and both exceed 64 bits.
// Comparing through doubles could not tell them apart, so all six operators must compare exactly.
TEST(Rational, ExactComparisonOfLargeFractions) {
  // Neighbouring fractions whose cross products exceed 64 bits.
  const Rational a = Rational::genRational(kMax - 1, kMax);
  const Rational b = Rational::genRational(kMax - 2, kMax - 1);
  EXPECT_TRUE(b < a);
  EXPECT_TRUE(b <= a);
  EXPECT_TRUE(a > b);
  EXPECT_TRUE(a >= b);
  EXPECT_TRUE(a != b);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a < b);
  // c is -1 - 1/(kMax-1) and d is -1 - 1/(kMax-2), which checks exact comparison with negative
  // numerators.
  const Rational c = Rational::genRational(-kMax, kMax - 1), d = Rational::genRational(-(kMax - 1), kMax - 2);
  EXPECT_TRUE(c > d);  // -1 - 1/(kMax-1) > -1 - 1/(kMax-2)
  EXPECT_TRUE(Rational(kMax, 1) > Rational(kMax - 1, 1));
  EXPECT_TRUE(Rational(-kMax, 1) < Rational(-kMax + 1, 1));
  EXPECT_TRUE(Rational(3, kMax) == Rational(3, kMax));
}

// aux::pow returns 1 for exponent 0, even with base 0, and aborts on negative exponents.
TEST(Rational, Power) {
  EXPECT_EQ(aux::pow(2, 62), 4611686018427387904LL);
  EXPECT_EQ(aux::pow(-3, 3), -27);
  EXPECT_EQ(aux::pow(0, 0), 1);
  EXPECT_EQ(aux::pow(7, 0), 1);
  // (-2)^62 is +2^62. (-2)^63 is kMin and is still refused below, which matches the ±kMax range.
  EXPECT_EQ(aux::pow(-2, 62), 4611686018427387904LL);
  EXPECT_EQ(aux::pow(10, 18), 1000000000000000000LL);
  EXPECT_DEATH(aux::pow(2, 63), "fits in 64 bits");
  EXPECT_DEATH(aux::pow(-2, 63), "fits in 64 bits");
  // 3^41 is about 3.6e19 and would be negative with base -3; both exceed the range.
  EXPECT_DEATH(aux::pow(-3, 41), "fits in 64 bits");
  EXPECT_DEATH(aux::pow(5, -1), "exponent >= 1");
}

// The four constant-node operations take two const Realconst pointers and return a new heap node
// with the reduced value; the test deletes it after each row.
TEST(ConstantNodes, ArithmeticIsExactAndReduced) {
  struct Case {
    // op points to one of addRealconst, subRealconst, multRealconst or divRealconst.
    Realconst* (*op)(const Realconst*, const Realconst*);
    int64_t xn, xd, yn, yd, rn, rd;
  } const cases[] = {
      {addRealconst, 1, 6, 1, 4, 5, 12},  {subRealconst, 1, 6, 1, 4, -1, 12},
      {multRealconst, 2, 3, 3, 4, 1, 2},  {divRealconst, 1, 2, -1, 3, -3, 2},
      {addRealconst, 1, 2, -1, 2, 0, 1},  {multRealconst, kMax, 2, 2, kMax, 1, 1},
      {subRealconst, -kMax, 1, 0, 1, -kMax, 1},
  };
  for (const Case& c : cases) {
    Realconst x(c.xn, c.xd), y(c.yn, c.yd);
    Realconst* r = c.op(&x, &y);
    EXPECT_EQ(r->getNumerator(), c.rn);
    EXPECT_EQ(r->getDenominator(), c.rd);
    // The result must carry an interval as well as a fraction.
    ASSERT_NE(r->getBV(), nullptr);
    // Dividing the expected value by the gcd makes this check independent of whether the
    // constructor reduced the input; it confirms the operand was not changed.
    EXPECT_EQ(x.getNumerator(), c.xn / aux::computeGcd(c.xn, c.xd));  // operands untouched
    delete r;
  }
}

// The Rational limits apply to constant nodes too: kMax+kMax, -kMax-kMax, -kMax*2 and 2/(1/kMax) =
// 2*kMax overflow, and dividing by 0/1 hits the zero-denominator check.
TEST(ConstantNodesDeathTest, OverflowAndZeroDivisorStop) {
  Realconst big(kMax, 1), two(2, 1), neg(-kMax, 1), zero(0, 1), tiny(1, kMax);
  EXPECT_DEATH(addRealconst(&big, &big), "fits in 64 bits");
  EXPECT_DEATH(subRealconst(&neg, &big), "fits in 64 bits");
  EXPECT_DEATH(multRealconst(&neg, &two), "fits in 64 bits");
  EXPECT_DEATH(divRealconst(&two, &tiny), "fits in 64 bits");
  EXPECT_DEATH(divRealconst(&two, &zero), "new_denominator != 0");
}

}  // namespace
