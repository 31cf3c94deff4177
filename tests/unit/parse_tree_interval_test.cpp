// Outward-rounded 128-bit intervals and their operators, checked against MPFR
// at high precision: each end must be the exact extreme of the operation over
// the operand intervals, rounded to 128 bits in its own direction.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gmp.h>
#include <mpfr.h>

#include "mpfr_bound_value.h"

using namespace tovi_frontend;
using Iv = std::unique_ptr<MpfrBoundValue>;

namespace {

// At 1200 bits, products of two 128-bit ends and eighth powers of a 128-bit end (8 × 128 = 1024
// bits) are exact, which the exactness notes in hmul and the power test rely on.
constexpr mpfr_prec_t kHigh = 1200;
const double kInf = std::numeric_limits<double>::infinity();

// A high-precision number.
struct Hp {
  // Every constructor sets v to kHigh bits and the destructor clears it, so assignment can write
  // into the existing storage at the same precision.
  mpfr_t v;
  Hp() { mpfr_init2(v, kHigh); }
  explicit Hp(const mpfr_t x) {
    mpfr_init2(v, kHigh);
    mpfr_set(v, x, MPFR_RNDN);  // exact: 128 bits fit
  }
  ~Hp() { mpfr_clear(v); }
  Hp(const Hp& o) {
    mpfr_init2(v, kHigh);
    mpfr_set(v, o.v, MPFR_RNDN);
  }
  Hp& operator=(const Hp& o) {
    mpfr_set(v, o.v, MPFR_RNDN);
    return *this;
  }
};

// On ties, or when a NaN makes both comparisons false, both helpers return a; the reference loop
// drops NaN values before calling them.
Hp hmin(const Hp& a, const Hp& b) { return mpfr_less_p(b.v, a.v) ? b : a; }
Hp hmax(const Hp& a, const Hp& b) { return mpfr_less_p(a.v, b.v) ? b : a; }

// Zero times anything, even an infinite end, gives +0 here instead of MPFR's NaN for 0 × inf,
// matching the expected [0, 2] × [3, inf] = [0, inf].
Hp hmul(const Hp& a, const Hp& b) {
  Hp r;
  if (mpfr_zero_p(a.v) || mpfr_zero_p(b.v))
    mpfr_set_zero(r.v, 1);
  else
    mpfr_mul(r.v, a.v, b.v, MPFR_RNDN);  // exact at this precision
  return r;
}

// iv passes the doubles through the long double constructor; ivq uses the four-integer rational
// form.
Iv iv(double lo, double hi) { return Iv(new MpfrBoundValue((long double)lo, (long double)hi)); }
Iv ivq(int64_t ln, int64_t ld, int64_t un, int64_t ud) { return Iv(new MpfrBoundValue(ln, ld, un, ud)); }

std::string show(const mpfr_t x) {
  char buf[128];
  // 40 significant digits, enough to tell apart two 128-bit neighbours in a failure message.
  mpfr_snprintf(buf, sizeof buf, "%.40Rg", x);
  return buf;
}

// The result's ends must be the reference ends rounded outward to 128 bits.
::testing::AssertionResult endsAre(const MpfrBoundValue* r, const Hp& lo, const Hp& hi) {
  // Each reference end is rounded to 128 bits, the lower one down and the upper one up, and must
  // match exactly; a true lower end of 1/3 becomes the largest 128-bit number below 1/3.
  mpfr_t l, h;
  mpfr_init2(l, 128);
  mpfr_init2(h, 128);
  mpfr_set(l, lo.v, MPFR_RNDD);
  mpfr_set(h, hi.v, MPFR_RNDU);
  const bool ok = mpfr_equal_p(r->getLower(), l) && mpfr_equal_p(r->getUpper(), h);
  std::string msg = "got [" + show(r->getLower()) + ", " + show(r->getUpper()) + "] want [" + show(l) +
                    ", " + show(h) + "]";
  mpfr_clear(l);
  mpfr_clear(h);
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << msg;
}

::testing::AssertionResult encloses(const MpfrBoundValue* r, const Hp& lo, const Hp& hi) {
  // A weaker check that only requires enclosure, for cases where the operator may return a looser
  // but still valid interval.
  if (mpfr_lessequal_p(r->getLower(), lo.v) && mpfr_greaterequal_p(r->getUpper(), hi.v))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got [" << show(r->getLower()) << ", " << show(r->getUpper())
                                       << "] does not enclose [" << show(lo.v) << ", " << show(hi.v) << "]";
}

// Operand intervals: hand-picked ones (zero ends, infinite ends, all sign
// patterns) and random ones with 128-bit rational ends.
std::vector<Iv> operands(double scale, bool with_infinite, unsigned seed) {
  // Fixed intervals are scaled by scale/5, so with scale 1e6 the pair {-2, 3} becomes [-400000,
  // 600000].
  std::vector<Iv> out;
  const double fixed[][2] = {{0, 0}, {0, 2}, {-3, 0}, {-2, 3}, {-5, -1}, {1, 4}, {-0.5, 0.25}, {3, 3}};
  for (auto& f : fixed) out.push_back(iv(f[0] * scale / 5, f[1] * scale / 5));
  if (with_infinite) {
    // Infinite cases are not scaled.
    const double inf_cases[][2] = {{-kInf, 2}, {1, kInf}, {-kInf, kInf}, {-kInf, 0}, {0, kInf}, {-kInf, -1}};
    for (auto& f : inf_cases) out.push_back(iv(f[0], f[1]));
  }
  // A fixed seed makes the random operands the same on every run.
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-scale, scale);
  for (int k = 0; k < 60; ++k) {
    // Denominators lie in [1, 1000003] and [1, 999983], and each numerator is a draw from (-scale,
    // scale) times its denominator, rounded, so the ends are rationals close to the draws.
    int64_t d1 = 1 + g() % 1000003, d2 = 1 + g() % 999983;
    int64_t n1 = std::llround(u(g) * d1), n2 = std::llround(u(g) * d2);
    // Ends are ordered by their long double values, and each numerator is swapped together with
    // its denominator.
    if ((long double)n1 / d1 > (long double)n2 / d2) {
      std::swap(n1, n2);
      std::swap(d1, d2);
    }
    out.push_back(ivq(n1, d1, n2, d2));
  }
  return out;
}

TEST(IntervalConstructors, IntegerPairs) {
  // 1/3 has no 128-bit form, so the two-integer constructor is expected to return the two adjacent
  // 128-bit numbers around it, with neither end strict.
  MpfrBoundValue third(int64_t{1}, int64_t{3});
  mpq_t q;
  mpq_init(q);
  mpq_set_si(q, 1, 3);
  EXPECT_LT(mpfr_cmp_q(third.getLower(), q), 0);
  EXPECT_GT(mpfr_cmp_q(third.getUpper(), q), 0);
  mpq_clear(q);
  mpfr_t next;
  mpfr_init2(next, 128);
  mpfr_set(next, third.getLower(), MPFR_RNDN);
  mpfr_nextabove(next);
  EXPECT_TRUE(mpfr_equal_p(next, third.getUpper()));  // adjacent 128-bit numbers
  mpfr_clear(next);
  EXPECT_FALSE(third.isLbStrict());
  EXPECT_FALSE(third.isUbStrict());

  MpfrBoundValue five(int64_t{5}, int64_t{1});
  EXPECT_EQ(mpfr_cmp_si(five.getLower(), 5), 0);
  EXPECT_EQ(mpfr_cmp_si(five.getUpper(), 5), 0);

  // Values near 2^63 convert exactly.
  const int64_t big = std::numeric_limits<int64_t>::max();
  // INT64_MAX needs 63 bits and so fits in 128 exactly.
  MpfrBoundValue b(big, int64_t{1});
  EXPECT_EQ(mpfr_cmp_si(b.getLower(), big), 0);
  EXPECT_EQ(mpfr_cmp_si(b.getUpper(), big), 0);

  // The two-integer form requires a positive denominator and aborts otherwise.
  EXPECT_DEATH(MpfrBoundValue(int64_t{1}, int64_t{0}), "denom > 0");
  EXPECT_DEATH(MpfrBoundValue(int64_t{1}, int64_t{-2}), "denom > 0");

  // Zero denominators of the four-integer form give infinite ends.
  MpfrBoundValue unbounded(int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{0});
  EXPECT_TRUE(mpfr_inf_p(unbounded.getLower()) && mpfr_sgn(unbounded.getLower()) < 0);
  EXPECT_TRUE(mpfr_inf_p(unbounded.getUpper()) && mpfr_sgn(unbounded.getUpper()) > 0);
  // 0/0 gives a NaN end.
  MpfrBoundValue nan(int64_t{0}, int64_t{0}, int64_t{1}, int64_t{1});
  EXPECT_TRUE(mpfr_nan_p(nan.getLower()));
}

TEST(IntervalConstructors, OtherForms) {
  // A long double fits in 128 bits, so both ends equal 0.1L exactly, while the double getters are
  // expected to round outward.
  MpfrBoundValue p(0.1L);
  EXPECT_EQ(mpfr_cmp_ld(p.getLower(), 0.1L), 0);
  EXPECT_EQ(mpfr_cmp_ld(p.getUpper(), 0.1L), 0);
  EXPECT_LT((long double)p.getLowerDouble(), 0.1L);  // 0.1L is no double
  EXPECT_GT((long double)p.getUpperDouble(), 0.1L);

  mpq_t third, half;
  mpq_inits(third, half, (mpq_ptr)0);
  mpq_set_si(third, 1, 3);
  mpq_set_si(half, 1, 2);
  // In the mpq form an end is strict when its rational cannot be held exactly at 128 bits.
  MpfrBoundValue q(third, half);
  EXPECT_TRUE(q.isLbStrict());   // 1/3 is inexact
  EXPECT_FALSE(q.isUbStrict());  // 1/2 is exact
  MpfrBoundValue single(third);
  EXPECT_TRUE(single.isLbStrict() && single.isUbStrict());
  mpq_clears(third, half, (mpq_ptr)0);

  // The pointer form copies both ends and both strict flags.
  MpfrBoundValue copy(&q);
  EXPECT_TRUE(mpfr_equal_p(copy.getLower(), q.getLower()));
  EXPECT_TRUE(mpfr_equal_p(copy.getUpper(), q.getUpper()));
  EXPECT_TRUE(copy.isLbStrict());
  EXPECT_FALSE(copy.isUbStrict());

  // The form taking two mpfr ends clears both flags, even though q's lower end was strict.
  MpfrBoundValue pair(q.getLower(), q.getUpper());
  EXPECT_TRUE(mpfr_equal_p(pair.getLower(), q.getLower()));
  EXPECT_FALSE(pair.isLbStrict());

  // A default-built interval has NaN ends.
  MpfrBoundValue fresh;
  EXPECT_TRUE(mpfr_nan_p(fresh.getLower()));
}

TEST(IntervalConstructors, PrintingAndDoubles) {
  std::ostringstream os;
  MpfrBoundValue(0.5L, 0.75L).print(os);
  os << " ";
  MpfrBoundValue(int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{0}).print(os);
  EXPECT_EQ(os.str(), "[0.5, 0.75] [-inf, inf]");
  MpfrBoundValue third(int64_t{1}, int64_t{3});
  // The double getters round outward, so 1/3 stays enclosed and the two ends differ.
  EXPECT_LE(third.getLowerDouble(), 1.0 / 3);
  EXPECT_GE(third.getUpperDouble(), 1.0 / 3);
  EXPECT_LT(third.getLowerDouble(), third.getUpperDouble());
}

TEST(IntervalConstructors, CheckRange) {
  // Ends of ±1099511627776 pass; one beyond either end makes checkRange exit with status 1 and
  // print its message.
  MpfrBoundValue(-1099511627776.0L, 1099511627776.0L).checkRange();
  EXPECT_EXIT(MpfrBoundValue(0.0L, 1099511627777.0L).checkRange(), ::testing::ExitedWithCode(1),
              "checkRange\\(\\) fails");
  EXPECT_EXIT(MpfrBoundValue(-1099511627777.0L, 0.0L).checkRange(), ::testing::ExitedWithCode(1),
              "checkRange\\(\\) fails");
}

// Binary operators whose result ends are extremes over the end pairs.
TEST(IntervalOperators, SumDifferenceProductMinMax) {
  // Pairs each interval operator with a reference operation on single high-precision ends.
  struct Op {
    const char* name;
    MpfrBoundValue* (*op)(MpfrBoundValue*, MpfrBoundValue*);
    std::function<Hp(const Hp&, const Hp&)> f;
  };
  const std::vector<Op> ops = {
      {"add", mpfrboundop::addBound,
       [](const Hp& a, const Hp& b) { Hp r; mpfr_add(r.v, a.v, b.v, MPFR_RNDN); return r; }},
      {"sub", mpfrboundop::subBound,
       [](const Hp& a, const Hp& b) { Hp r; mpfr_sub(r.v, a.v, b.v, MPFR_RNDN); return r; }},
      {"mult", mpfrboundop::multBound, hmul},
      {"min", mpfrboundop::minBound, hmin},
      {"max", mpfrboundop::maxBound, hmax},
  };
  // Operands of two scales and seeds; i steps by 3 and j by 2 to cut the number of pairs.
  std::vector<Iv> as = operands(1e6, true, 1), bs = operands(1e3, true, 2);
  for (const Op& op : ops) {
    for (std::size_t i = 0; i < as.size(); i += 3) {
      for (std::size_t j = 0; j < bs.size(); j += 2) {
        MpfrBoundValue* a = as[i].get();
        MpfrBoundValue* b = bs[j].get();
        const Hp ends_a[2] = {Hp(a->getLower()), Hp(a->getUpper())};
        const Hp ends_b[2] = {Hp(b->getLower()), Hp(b->getUpper())};
        // inf - inf has no value; such end pairs are never combined by the
        // operators (a lower end meets an upper one only in subtraction).
        Hp lo, hi;
        // Starting at lo = +inf and hi = -inf lets the first non-NaN value replace both.
        mpfr_set_inf(lo.v, 1);
        mpfr_set_inf(hi.v, -1);
        for (const Hp& x : ends_a)
          for (const Hp& y : ends_b) {
            Hp v = op.f(x, y);
            if (mpfr_nan_p(v.v)) continue;
            lo = hmin(lo, v);
            hi = hmax(hi, v);
          }
        if (std::string(op.name) == "min" || std::string(op.name) == "max") {
          // The extremes over end pairs of a monotone function in each
          // argument are taken at (lo, lo) and (hi, hi).
          lo = op.f(ends_a[0], ends_b[0]);
          hi = op.f(ends_a[1], ends_b[1]);
        }
        Iv r(op.op(a, b));
        EXPECT_TRUE(endsAre(r.get(), lo, hi)) << op.name << " #" << i << "," << j;
        // No result of these operators is expected to carry a strict end for these operands.
        EXPECT_FALSE(r->isLbStrict() || r->isUbStrict()) << op.name;
      }
    }
  }
}

TEST(IntervalOperators, UnaryExact) {
  for (const Iv& a : operands(1e9, true, 3)) {
    const Hp lo(a->getLower()), hi(a->getUpper());
    Hp nlo, nhi;
    // Negation swaps the ends, [lo, hi] to [-hi, -lo], with no rounding needed.
    mpfr_neg(nlo.v, hi.v, MPFR_RNDN);
    mpfr_neg(nhi.v, lo.v, MPFR_RNDN);
    Iv m(mpfrboundop::minusBound(a.get()));
    EXPECT_TRUE(endsAre(m.get(), nlo, nhi));

    Hp alo, ahi, zero;
    mpfr_set_zero(zero.v, 1);
    mpfr_abs(alo.v, lo.v, MPFR_RNDN);
    mpfr_abs(ahi.v, hi.v, MPFR_RNDN);
    Iv ab(mpfrboundop::absBound(a.get()));
    // Abs has three cases: nonnegative intervals are unchanged, nonpositive ones have their ends
    // swapped, and straddling ones become [0, max(|lo|, |hi|)], so [-3, 2] gives [0, 3].
    if (mpfr_sgn(lo.v) >= 0) {
      EXPECT_TRUE(endsAre(ab.get(), lo, hi));
    } else if (mpfr_sgn(hi.v) <= 0) {
      EXPECT_TRUE(endsAre(ab.get(), ahi, alo));
    } else {
      EXPECT_TRUE(endsAre(ab.get(), zero, hmax(alo, ahi)));
    }
  }
}

TEST(IntervalOperators, ExponentialAndPowers) {
  for (const Iv& a : operands(40, true, 4)) {
    Hp lo, hi;
    // Exp is increasing, so each end maps directly; rounding down at 1200 bits and then down again
    // to 128 bits gives the same result as a single rounding down.
    mpfr_exp(lo.v, a->getLower(), MPFR_RNDD);
    mpfr_exp(hi.v, a->getUpper(), MPFR_RNDU);
    Iv e(mpfrboundop::expBound(a.get()));
    EXPECT_TRUE(endsAre(e.get(), lo, hi));
  }
  for (unsigned long n : {1ul, 2ul, 3ul, 4ul, 5ul, 8ul}) {
    for (const Iv& a : operands(1e4, true, 5 + n)) {
      Hp l(a->getLower()), h(a->getUpper()), pl, ph, zero;
      mpfr_pow_ui(pl.v, l.v, n, MPFR_RNDN);  // exact at this precision
      mpfr_pow_ui(ph.v, h.v, n, MPFR_RNDN);
      mpfr_set_zero(zero.v, 1);
      Hp lo = hmin(pl, ph), hi = hmax(pl, ph);
      // An even power of an interval that straddles zero has minimum 0, so [-3, 2] squared is [0,
      // 9].
      if (n % 2 == 0 && mpfr_sgn(l.v) <= 0 && mpfr_sgn(h.v) >= 0) lo = zero;
      Iv p(mpfrboundop::powBound(a.get(), n));
      EXPECT_TRUE(endsAre(p.get(), lo, hi)) << "n=" << n;
    }
  }
}

TEST(IntervalOperators, Roots) {
  for (unsigned long n : {2ul, 3ul, 4ul, 5ul}) {
    for (const Iv& a : operands(1e5, true, 20 + n)) {
      // Even roots of wholly negative intervals end the process and are checked in the death test
      // below.
      if (n % 2 == 0 && mpfr_sgn(a->getUpper()) < 0) continue;
      Hp lo, hi;
      // For even roots a negative lower end is clipped to 0, so the square root of [-4, 9] is [0,
      // 3].
      if (n % 2 == 0 && mpfr_sgn(a->getLower()) < 0)
        mpfr_set_zero(lo.v, 1);
      else
        mpfr_rootn_ui(lo.v, a->getLower(), n, MPFR_RNDD);
      mpfr_rootn_ui(hi.v, a->getUpper(), n, MPFR_RNDU);
      Iv r(mpfrboundop::nrtBound(a.get(), n));
      EXPECT_TRUE(endsAre(r.get(), lo, hi)) << "n=" << n;
      if (n == 2) {
        // sqrtBound must give the same ends as nrtBound with degree 2.
        Iv s(mpfrboundop::sqrtBound(a.get()));
        EXPECT_TRUE(endsAre(s.get(), lo, hi));
      }
    }
  }
}

// The exact range of cos (sine false) or sin over [lo, hi].
void trigReference(const mpfr_t lo, const mpfr_t hi, bool sine, Hp& rlo, Hp& rhi) {
  Hp pi, two_pi, off_max, off_min, k, p;
  mpfr_const_pi(pi.v, MPFR_RNDN);
  mpfr_mul_2ui(two_pi.v, pi.v, 1, MPFR_RNDN);
  // Maxima at off_max + 2k pi, minima at off_min + 2k pi.
  if (sine) {
    mpfr_div_2ui(off_max.v, pi.v, 1, MPFR_RNDN);
    mpfr_mul_ui(off_min.v, pi.v, 3, MPFR_RNDN);
    mpfr_div_2ui(off_min.v, off_min.v, 1, MPFR_RNDN);
  } else {
    mpfr_set_zero(off_max.v, 1);
    mpfr_set(off_min.v, pi.v, MPFR_RNDN);
  }
  // Finds the smallest off + 2kπ at or above lo and tests whether it lies at or below hi; for cos
  // over [3, 4], k = ceil((3 - π)/2π) = 0 gives π ≈ 3.14 ≤ 4, so the lower end is -1.
  auto reaches = [&](const Hp& off) {
    mpfr_sub(k.v, lo, off.v, MPFR_RNDN);
    mpfr_div(k.v, k.v, two_pi.v, MPFR_RNDN);
    mpfr_ceil(k.v, k.v);
    mpfr_mul(p.v, k.v, two_pi.v, MPFR_RNDN);
    mpfr_add(p.v, p.v, off.v, MPFR_RNDN);
    return mpfr_lessequal_p(p.v, hi);
  };
  auto f = [sine](mpfr_t r, const mpfr_t x, mpfr_rnd_t rnd) {
    if (sine) mpfr_sin(r, x, rnd); else mpfr_cos(r, x, rnd);
  };
  Hp a, b;
  if (reaches(off_min)) {
    mpfr_set_si(rlo.v, -1, MPFR_RNDN);
  } else {
    // With no extreme inside the interval, the end is the smaller or larger of the values at the
    // two ends, rounded in its own direction.
    f(a.v, lo, MPFR_RNDD);
    f(b.v, hi, MPFR_RNDD);
    rlo = hmin(a, b);
  }
  if (reaches(off_max)) {
    mpfr_set_si(rhi.v, 1, MPFR_RNDN);
  } else {
    f(a.v, lo, MPFR_RNDU);
    f(b.v, hi, MPFR_RNDU);
    rhi = hmax(a, b);
  }
}

TEST(IntervalOperators, SineAndCosine) {
  // Without infinite ends; unbounded intervals are tested separately below.
  std::vector<Iv> as = operands(30, false, 7);
  // Narrow intervals around the extremes and far from the origin.
  for (double c : {3.14159, 1.5707, 4.71238, -1.5708, 6.28318, 1000.0, -25000.5, 1e7}) {
    as.push_back(iv(c - 0.01, c + 0.01));
    as.push_back(iv(c, c + 0.5));
  }
  for (const Iv& a : as) {
    Hp width;
    mpfr_sub(width.v, a->getUpper(), a->getLower(), MPFR_RNDN);
    // Intervals at least 1.5π wide only need to enclose the exact range, not match it.
    const bool wide = mpfr_cmp_d(width.v, 1.5 * 3.14159265358979323846) >= 0;
    for (bool sine : {false, true}) {
      Hp lo, hi;
      trigReference(a->getLower(), a->getUpper(), sine, lo, hi);
      Iv r(sine ? mpfrboundop::sinBound(a.get()) : mpfrboundop::cosBound(a.get()));
      EXPECT_TRUE(encloses(r.get(), lo, hi)) << (sine ? "sin" : "cos");
      if (!wide) {
        EXPECT_TRUE(endsAre(r.get(), lo, hi)) << (sine ? "sin" : "cos");
      }
      EXPECT_FALSE(r->isLbStrict() || r->isUbStrict());
    }
  }
}

TEST(IntervalOperators, SineAndCosineOfUnboundedOrHugeIntervals) {
  // Infinite ends must give exactly [-1, 1]; huge finite ones must stay inside [-1, 1] and enclose
  // the reference.
  const double cases[][2] = {{-kInf, 0}, {0, kInf}, {-kInf, kInf}, {1e300, 1e300}, {-4e18, -4e18 + 1}};
  for (auto& c : cases) {
    Iv a = iv(c[0], c[1]);
    for (bool sine : {false, true}) {
      Iv r(sine ? mpfrboundop::sinBound(a.get()) : mpfrboundop::cosBound(a.get()));
      EXPECT_GE(mpfr_cmp_si(r->getLower(), -1), 0);
      EXPECT_LE(mpfr_cmp_si(r->getUpper(), 1), 0);
      if (mpfr_inf_p(a->getLower()) || mpfr_inf_p(a->getUpper())) {
        EXPECT_EQ(mpfr_cmp_si(r->getLower(), -1), 0);
        EXPECT_EQ(mpfr_cmp_si(r->getUpper(), 1), 0);
      } else {
        Hp lo, hi;
        trigReference(a->getLower(), a->getUpper(), sine, lo, hi);
        EXPECT_TRUE(encloses(r.get(), lo, hi));
      }
    }
  }
}

TEST(IntervalOperators, DocumentedCases) {
  // Ends are compared exactly against doubles.
  auto ends = [](MpfrBoundValue* r, double lo, double hi) {
    return mpfr_cmp_d(r->getLower(), lo) == 0 && mpfr_cmp_d(r->getUpper(), hi) == 0;
  };
  Iv c1(mpfrboundop::cosBound(iv(0, 5).get()));
  EXPECT_TRUE(ends(c1.get(), -1, 1));
  Iv c2(mpfrboundop::cosBound(iv(3, 4).get()));
  EXPECT_EQ(mpfr_cmp_si(c2->getLower(), -1), 0);
  EXPECT_NEAR(mpfr_get_d(c2->getUpper(), MPFR_RNDN), std::cos(4.0), 1e-15);
  Iv s1(mpfrboundop::sinBound(iv(1, 2).get()));
  EXPECT_EQ(mpfr_cmp_si(s1->getUpper(), 1), 0);
  EXPECT_NEAR(mpfr_get_d(s1->getLower(), MPFR_RNDN), std::min(std::sin(1.0), std::sin(2.0)), 1e-15);

  // Degree 0 over [-3, 2] is expected to give [0, 1], and root degree 0 to give [-inf, inf].
  Iv p0(mpfrboundop::powBound(iv(-3, 2).get(), 0));
  EXPECT_TRUE(ends(p0.get(), 0, 1));
  Iv p3(mpfrboundop::powBound(iv(-3, 2).get(), 3));
  EXPECT_TRUE(ends(p3.get(), -27, 8));
  Iv r3(mpfrboundop::nrtBound(iv(-8, 27).get(), 3));
  EXPECT_TRUE(ends(r3.get(), -2, 3));
  Iv r2(mpfrboundop::nrtBound(iv(-4, 9).get(), 2));
  EXPECT_TRUE(ends(r2.get(), 0, 3));
  Iv r0(mpfrboundop::nrtBound(iv(1, 9).get(), 0));
  EXPECT_TRUE(ends(r0.get(), -kInf, kInf));
  // A zero end times an infinite end is 0: [0, 2] * [3, inf] = [0, inf].
  Iv z(mpfrboundop::multBound(iv(0, 2).get(), iv(3, kInf).get()));
  EXPECT_TRUE(ends(z.get(), 0, kInf));
  // By the zero rule, [-inf, 0] × [0, 0] is expected to give [0, 0].
  Iv z2(mpfrboundop::multBound(iv(-kInf, 0).get(), iv(0, 0).get()));
  EXPECT_TRUE(ends(z2.get(), 0, 0));
}

TEST(IntervalOperatorsDeathTest, EvenRootOfANegativeIntervalEndsWithStatus1) {
  // The message is matched on stderr, and the exit status must be 1.
  EXPECT_EXIT(mpfrboundop::nrtBound(iv(-9, -4).get(), 2), ::testing::ExitedWithCode(1),
              "Argument of square root is negative!!!\nterminating!!!\n");
  EXPECT_EXIT(mpfrboundop::sqrtBound(iv(-9, -4).get()), ::testing::ExitedWithCode(1),
              "Argument of square root is negative!!!\nterminating!!!\n");
}

// [lo, hi] with chosen strict flags.
Iv flagged(double lo, double hi, bool ls, bool us) {
  // Reuses iv's ends and sets both strict flags through the constructor that takes two mpfr ends.
  Iv base = iv(lo, hi);
  return Iv(new MpfrBoundValue(base->getLower(), base->getUpper(), ls, us));
}

// One binary case: the operator, both operands with their ends and strict flags, and the expected
// ends and flags.
struct StrictCase {
  const char* what;
  MpfrBoundValue* (*op)(MpfrBoundValue*, MpfrBoundValue*);
  double alo, ahi;
  bool als, aus;
  double blo, bhi;
  bool bls, bus;
  double rlo, rhi;
  bool rls, rus;
};

TEST(IntervalOperators, StrictFlagsOfBinaryOperators) {
  using namespace mpfrboundop;
  // A result end is strict when the end that produced it is strict, except that a closed zero
  // factor makes a product end closed; on equal ends min takes b's flags and max takes a's.
  const StrictCase cases[] = {
      // Product, case 5: the lower end -15 comes from a.hi * b.lo, the upper
      // end 12 from a.hi * b.hi.
      {"mult mixed", multBound, -2, 3, false, false, -5, 4, false, true, -15, 12, false, true},
      {"mult mixed 2", multBound, -2, 3, true, false, -5, 4, false, false, -15, 12, false, false},
      {"mult mixed 3", multBound, -2, 3, false, true, -5, 4, false, false, -15, 12, true, true},
      // A closed zero factor makes the end attained.
      {"mult closed zero", multBound, 0, 2, false, false, 3, 4, true, false, 0, 8, false, false},
      {"mult open zero", multBound, 0, 2, true, false, 3, 4, false, false, 0, 8, true, false},
      {"mult negative", multBound, -3, -1, true, false, -2, -1, false, false, 1, 6, false, true},
      {"add", addBound, 0, 1, true, false, 0, 1, false, true, 0, 2, true, true},
      {"sub", subBound, 0, 1, true, false, 0, 1, false, true, -1, 1, true, false},
      {"sub 2", subBound, 0, 1, false, true, 0, 1, true, false, -1, 1, false, true},
      {"min", minBound, 1, 5, false, true, 2, 7, false, false, 1, 5, false, true},
      {"min ties take b", minBound, 1, 5, true, true, 1, 5, false, false, 1, 5, false, false},
      {"max", maxBound, 1, 5, true, false, 2, 7, true, true, 2, 7, true, true},
      {"max ties take a", maxBound, 1, 5, true, true, 1, 5, false, false, 1, 5, true, true},
  };
  for (const StrictCase& c : cases) {
    // Each case builds fresh operands, so a change made to one case's operands cannot reach the
    // next.
    Iv a = flagged(c.alo, c.ahi, c.als, c.aus), b = flagged(c.blo, c.bhi, c.bls, c.bus);
    Iv r(c.op(a.get(), b.get()));
    EXPECT_EQ(mpfr_cmp_d(r->getLower(), c.rlo), 0) << c.what;
    EXPECT_EQ(mpfr_cmp_d(r->getUpper(), c.rhi), 0) << c.what;
    EXPECT_EQ(r->isLbStrict(), c.rls) << c.what;
    EXPECT_EQ(r->isUbStrict(), c.rus) << c.what;
    // Operands are left unchanged.
    EXPECT_EQ(a->isLbStrict(), c.als);
    EXPECT_EQ(mpfr_cmp_d(a->getLower(), c.alo), 0);
  }
}

TEST(IntervalOperators, StrictFlagsOfUnaryOperators) {
  using namespace mpfrboundop;
  // std::function lets lambdas that fix a degree share the table with plain operators; for example
  // abs of (-3, 2] is [0, 3), where the attained 0 is closed and 3 comes from the open end -3.
  struct Case {
    const char* what;
    std::function<MpfrBoundValue*(MpfrBoundValue*)> op;
    double lo, hi;
    bool ls, us;
    double rlo, rhi;
    bool rls, rus;
  } const cases[] = {
      {"minus", minusBound, -1, 2, true, false, -2, 1, false, true},
      {"abs mixed", absBound, -3, 2, true, false, 0, 3, false, true},
      {"abs mixed 2", absBound, -3, 4, true, false, 0, 4, false, false},
      {"abs negative", absBound, -3, -1, true, false, 1, 3, false, true},
      {"abs positive", absBound, 1, 3, true, false, 1, 3, true, false},
      {"exp", expBound, 0, 0, true, false, 1, 1, true, false},
      {"square mixed", [](MpfrBoundValue* a) { return powBound(a, 2); }, -3, 2, true, false, 0, 9, false, true},
      {"square zero low", [](MpfrBoundValue* a) { return powBound(a, 2); }, 0, 2, true, false, 0, 4, true, false},
      {"square zero high", [](MpfrBoundValue* a) { return powBound(a, 2); }, -2, 0, true, false, 0, 4, false, true},
      {"square negative", [](MpfrBoundValue* a) { return powBound(a, 2); }, -3, -2, true, false, 4, 9, false, true},
      {"cube", [](MpfrBoundValue* a) { return powBound(a, 3); }, -1, 2, true, false, -1, 8, true, false},
      {"root negative low", [](MpfrBoundValue* a) { return nrtBound(a, 2); }, -4, 9, true, true, 0, 3, false, true},
      {"cube root", [](MpfrBoundValue* a) { return nrtBound(a, 3); }, -8, 27, true, false, -2, 3, true, false},
      {"cos", cosBound, 0, 0, true, true, 1, 1, false, false},
  };
  // Each case checks both ends exactly and both strict flags against the table.
  for (const Case& c : cases) {
    Iv a = flagged(c.lo, c.hi, c.ls, c.us);
    Iv r(c.op(a.get()));
    EXPECT_EQ(mpfr_cmp_d(r->getLower(), c.rlo), 0) << c.what;
    EXPECT_EQ(mpfr_cmp_d(r->getUpper(), c.rhi), 0) << c.what;
    EXPECT_EQ(r->isLbStrict(), c.rls) << c.what;
    EXPECT_EQ(r->isUbStrict(), c.rus) << c.what;
  }
}

}  // namespace
