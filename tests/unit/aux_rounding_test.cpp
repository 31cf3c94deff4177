/*
 * Checks the directed-rounding helpers: each down/up pair must bracket the exact result with two
 * adjacent values, compared against MPFR. Each helper must also leave the rounding mode it used in
 * force. The printing helpers must give the same round-to-nearest text under any current mode, and
 * the pi constants must bracket pi. All tests share the process's floating-point environment, so a
 * mode one test sets stays for the next.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <sstream>

#include <mpfr.h>

#include "aux_constants.h"
#include "aux_rounding.h"

namespace {

// Kept out of line and fed from volatile storage so that the compiler sees
// the same expression computed twice, the situation in which it used to merge
// the two directed computations into one.
volatile double v01 = 0.1, v02 = 0.2;

// 0.1 + 0.2 is not representable, so the downward and upward sums differ by one step; nextafter
// toward 1.0 steps upward because the sum lies below 1.
TEST(DirectedRounding, DownAndUpAreAdjacentDoubles) {
  double a = v01, b = v02;
  double lo = aux::add_down(a, b);
  double hi = aux::add_up(a, b);
  EXPECT_LT(lo, hi);
  EXPECT_EQ(std::nextafter(lo, 1.0), hi);
}

// The exact result, computed with MPFR at a precision that holds it.
double exact_cmp(int op, double a, double b, double candidate) {
  mpfr_t x, y, r, c;
  mpfr_inits2(400, x, y, r, c, (mpfr_ptr)0);
  mpfr_set_d(x, a, MPFR_RNDN);
  mpfr_set_d(y, b, MPFR_RNDN);
  mpfr_set_d(c, candidate, MPFR_RNDN);
  switch (op) {
    case 0: mpfr_add(r, x, y, MPFR_RNDN); break;
    case 1: mpfr_sub(r, x, y, MPFR_RNDN); break;
    case 2: mpfr_mul(r, x, y, MPFR_RNDN); break;
    case 3: mpfr_div(r, x, y, MPFR_RNDN); break;
    default: mpfr_sqrt(r, x, MPFR_RNDN); break;
  }
  double s = mpfr_cmp(c, r);
  mpfr_clears(x, y, r, c, (mpfr_ptr)0);
  return s;
}

// Every case has an inexact result, so lo must lie strictly below it and hi strictly above, one
// step apart. In sub, t = 1e-30 is far below one step of 0.2, so 0.2 - t rounds up to 0.2 and down
// to its predecessor.
TEST(DirectedRounding, EveryOperationEnclosesTheExactResultTightly) {
  struct Case { const char* name; int op; double x, y, lo, hi; };
  double a = v01, b = v02, t = 1e-30;
  const Case cases[] = {
      {"add", 0, a, b, aux::add_down(a, b), aux::add_up(a, b)},
      {"sub", 1, b, t, aux::sub_down(b, t), aux::sub_up(b, t)},
      {"mul", 2, a, b, aux::mul_down(a, b), aux::mul_up(a, b)},
      {"div", 3, a, 3.0, aux::div_down(a, 3.0), aux::div_up(a, 3.0)},
      {"sqrt", 4, a, 0, aux::sqrt(aux::dir::down, a), aux::sqrt(aux::dir::up, a)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(exact_cmp(c.op, c.x, c.y, c.lo), 0);
    EXPECT_GT(exact_cmp(c.op, c.x, c.y, c.hi), 0);
    EXPECT_EQ(std::nextafter(c.lo, INFINITY), c.hi);
  }
}

// The long double overloads are checked on 1/3, which no binary format holds exactly.
TEST(DirectedRounding, LongDoubleIsDirectedToo) {
  long double one = 1.0L, three = 3.0L;
  long double lo = aux::div_down(one, three);
  long double hi = aux::div_up(one, three);
  EXPECT_EQ(std::nextafter(lo, 1.0L), hi);
}

// The helpers set the mode and do not restore it: FE_DOWNWARD stays after add_down and FE_UPWARD
// after add_up.
TEST(DirectedRounding, ModeStaysSetAfterTheOperation) {
  aux::add_down(v01, v02);
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  aux::add_up(v01, v02);
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
}

// Under each of the four modes the text is the nearest value at the default precision of six, so
// 1/3 prints as 0.333333.
TEST(NearestPrinting, UpwardModeDoesNotLeakIntoText) {
  struct Case { int mode; };
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
    std::fesetround(mode);
    std::ostringstream os;
    os << aux::nearest(0.01) << ' ' << aux::nearest(1.0L / 3.0L) << ' '
       << aux::nearest(-0.01);
    EXPECT_EQ(os.str(), "0.01 0.333333 -0.01") << "mode " << mode;
    EXPECT_EQ(aux::to_string_nearest(0.01), "0.01");
  }
}

// The stream's precision and fixed flag still shape nearest's output: 2/3 with three fixed digits
// prints as 0.667.
TEST(NearestPrinting, KeepsStreamFormatFlags) {
  std::fesetround(FE_UPWARD);
  std::ostringstream os;
  os.precision(3);
  os << std::fixed << aux::nearest(2.0 / 3.0);
  EXPECT_EQ(os.str(), "0.667");
}

// pi_lower and pi_upper are adjacent doubles on either side of M_PIl. The twice and half constants
// scale by two exactly. The three-pi lower constant must match a fixed literal and stay below 3 *
// M_PIl.
TEST(StartUp, PiConstantsEncloseThePi) {
  EXPECT_EQ(std::nextafter(aux::pi_lower, 4.0), aux::pi_upper);
  EXPECT_LT(aux::pi_lower, M_PIl);
  EXPECT_GT(aux::pi_upper, M_PIl);
  EXPECT_EQ(aux::pi_twice_lower, 2 * aux::pi_lower);
  EXPECT_EQ(aux::pi_half_lower, aux::pi_lower / 2);
  EXPECT_EQ(aux::pi_three_lower, 9.4247779607693793);
  EXPECT_LT(aux::pi_three_lower, 3 * M_PIl);
}

// threePiRounded(true) yields the lower constant and leaves FE_DOWNWARD in force; with false it
// leaves FE_UPWARD.
TEST(StartUp, ThreePiRoundedLeavesItsModeSet) {
  EXPECT_EQ(threePiRounded(true), aux::pi_three_lower);
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  threePiRounded(false);
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
}

}  // namespace
