// The worked examples of the contractors, the bound generation and the
// guarded steps, as one table; and the same contractors driven through the
// constraint objects, so that records carry the keys of the bounds used.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "aux_constants.h"
#include "tovi_interval_ops.h"
#include "tovi_solver.h"

using namespace tovi_ops;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

var_ends R(double lb, double ub, bool lbs = false, bool ubs = false) { return {{lb, lbs}, {ub, ubs}, false, false}; }
var_ends I(double lb, double ub) { return {{lb, false}, {ub, false}, true, false}; }

// Selects which contractor run calls for an example.
enum kind { ADD, SUB, CMUL, MULT, ABS, MIN, MAX, EXP, POW, NRT, COS, SIN };

// An expected new end: target ('x', 'y', 'z'), relation, value; a value
// written as NAN is checked only for its side ("some bound exists").
struct want {
  char target;
  rel_op rel;
  double value;
};

struct example {
  const char* name;
  kind k;
  rel_op rel;
  var_ends x, y, z;
  // For POW and NRT the factor is truncated to int and passed as the exponent or root index; the
  // other kinds except CMUL ignore it.
  double param;  // factor or exponent
  std::vector<want> expect;  // exactly these ends, in any order
};

// Copies the three ends into slots 0, 1 and 2 (x, y, z) and appends whatever ends the contractor
// derives to out, so a caller must start with an empty list.
void run(const example& e, end_list& out) {
  cb_input in;
  in.rel = e.rel;
  in.v[0] = e.x;
  in.v[1] = e.y;
  in.v[2] = e.z;
  // All pairs are marked distinct, so no example covers a variable that occurs twice in one
  // constraint.
  in.same_xy = in.same_xz = false;
  in.same_yz = false;
  switch (e.k) {
    case ADD: contract_add(in, out); break;
    case SUB: contract_sub(in, out); break;
    case CMUL: contract_cmul(in, e.param, out); break;
    case MULT: contract_mult(in, out); break;
    case ABS: contract_abs(in, out); break;
    case MIN: contract_min(in, out); break;
    case MAX: contract_max(in, out); break;
    case EXP: contract_exp(in, out); break;
    case POW: contract_pow(in, static_cast<int>(e.param), out); break;
    case NRT: contract_nrt(in, static_cast<int>(e.param), out); break;
    case COS: contract_cos_sin(in, false, out); break;
    case SIN: contract_cos_sin(in, true, out); break;
  }
}

// Computes ln v at 53 bits rounded upward and converts it upward again, so the result is never
// below the true logarithm; 10.0 is exact in a double, so the nearest-rounded setting of t loses
// nothing.
double mpfr_log_up(double v) {
  mpfr_t t;
  mpfr_init2(t, 53);
  mpfr_set_d(t, v, MPFR_RNDN);
  mpfr_log(t, t, MPFR_RNDU);
  double r = mpfr_get_d(t, MPFR_RNDU);
  mpfr_clear(t);
  return r;
}
// Cosine in a caller-chosen direction, so an expected interval can be built outward, such as cos 2
// rounded down and cos 1 rounded up.
double mpfr_cos_dir(double v, mpfr_rnd_t r) {
  mpfr_t t;
  mpfr_init2(t, 53);
  mpfr_set_d(t, v, MPFR_RNDN);
  mpfr_cos(t, t, r);
  double d = mpfr_get_d(t, r);
  mpfr_clear(t);
  return d;
}

TEST(ContractorExamples, Table) {
  const var_ends any = R(-kInf, kInf);
  // Computed before any rounding mode is changed, so the expected value does not depend on the
  // loop below.
  const double ln10_up = mpfr_log_up(10.0);
  const std::vector<example> table = {
      {"x = 2y, x in [1,3]: y in [0.5,1.5]", CMUL, TOVI_EQU, R(1, 3), any, any, 2.0,
       {{'y', TOVI_GEQ, 0.5}, {'y', TOVI_LEQ, 1.5}}},
      {"x >= -0.5y, x <= 1: y >= -2", CMUL, TOVI_GEQ, R(-kInf, 1), any, any, -0.5, {{'y', TOVI_GEQ, -2}}},
      {"x = yz, z in [0,2], x in [1,4]: y >= 0.5", MULT, TOVI_EQU, R(1, 4), any, R(0, 2), 0,
       {{'y', TOVI_GEQ, 0.5}}},
      {"x = yz, z in [-1,2]: nothing for y", MULT, TOVI_EQU, R(1, 4), any, R(-1, 2), 0, {}},
      {"x = yz, y = [0,0], z unbounded: x = 0", MULT, TOVI_EQU, any, R(0, 0), any, 0,
       {{'x', TOVI_GEQ, 0}, {'x', TOVI_LEQ, 0}}},
      {"x = |y|, y in [-3,2]: x in [0,3]", ABS, TOVI_EQU, any, R(-3, 2), any, 0,
       {{'x', TOVI_GEQ, 0}, {'x', TOVI_LEQ, 3}}},
      {"x = |y|, x in [1,5], y in [-0.5,4]: y >= 1", ABS, TOVI_EQU, R(1, 5), R(-0.5, 4), any, 0,
       {{'y', TOVI_GEQ, 1}, {'x', TOVI_LEQ, 4}}},
      {"x = max(y,z), y in [1,2), z in [0,2]: x <= 2 non-strict", MAX, TOVI_EQU, any, R(1, 2, false, true), R(0, 2), 0,
       {{'x', TOVI_GEQ, 1}, {'x', TOVI_LEQ, 2}}},
      {"x = e^y, x in [0,10]: y <= ln 10 up", EXP, TOVI_EQU, R(0, 10), any, any, 0, {{'y', TOVI_LEQ, ln10_up}}},
      {"x = y^2, x in [4,9], y in [-5,1]: y in [-3,-2]", POW, TOVI_EQU, R(4, 9), R(-5, 1), any, 2,
       {{'y', TOVI_LEQ, -2}, {'y', TOVI_GEQ, -3}}},
      {"x = y^2, y in [-2,3]: x in [0,9]", POW, TOVI_EQU, any, R(-2, 3), any, 2,
       {{'x', TOVI_GEQ, 0}, {'x', TOVI_LEQ, 9}}},
      {"x = y^2, y in [-3,3) : x <= 9 non-strict", POW, TOVI_EQU, any, R(-3, 3, false, true), any, 2,
       {{'x', TOVI_GEQ, 0}, {'x', TOVI_LEQ, 9}}},
      {"x = y^3, x in [-8,27]: y in [-2,3]", POW, TOVI_EQU, R(-8, 27), any, any, 3,
       {{'y', TOVI_GEQ, -2}, {'y', TOVI_LEQ, 3}}},
      {"x = nrt(y,2), y in [1,4], x in [-5,5]: x in [-2,2]", NRT, TOVI_EQU, R(-5, 5), R(1, 4), any, 2,
       {{'x', TOVI_LEQ, 2}, {'x', TOVI_GEQ, -2}}},
      {"x = nrt(y,2), y in [-3,-1]: y >= 0 contradicts y's upper bound", NRT, TOVI_EQU, any, R(-3, -1), any, 2,
       {{'y', TOVI_GEQ, 0}}},
      {"x = nrt(y,2), y in [-1,4]: y >= 0, then the rows on [0,4]", NRT, TOVI_EQU, R(-5, 5), R(-1, 4), any, 2,
       {{'y', TOVI_GEQ, 0}, {'x', TOVI_LEQ, 2}, {'x', TOVI_GEQ, -2}}},
      {"x <= nrt(y,2), y in [-1,4], x in [1,5]: y >= 0, x <= 2, y >= 1", NRT, TOVI_LEQ, R(1, 5), R(-1, 4), any, 2,
       {{'y', TOVI_GEQ, 0}, {'x', TOVI_LEQ, 2}, {'y', TOVI_GEQ, 1}}},
      {"x = cos(y), y in [0,7]: x in [-1,1]", COS, TOVI_EQU, any, R(0, 7), any, 0,
       {{'x', TOVI_GEQ, -1}, {'x', TOVI_LEQ, 1}}},
      {"x = cos(y), y in [1,2]: x in [cos 2, cos 1] outward", COS, TOVI_EQU, any, R(1, 2), any, 0,
       {{'x', TOVI_GEQ, mpfr_cos_dir(2.0, MPFR_RNDD)}, {'x', TOVI_LEQ, mpfr_cos_dir(1.0, MPFR_RNDU)}}},
      {"x = cos(y), y beyond 32-bit periods: x in [-1,1]", COS, TOVI_EQU, any, R(1e11, 1e11 + 1), any, 0,
       {{'x', TOVI_GEQ, -1}, {'x', TOVI_LEQ, 1}}},
      {"x = cos(y), y = 1e300: x in [-1,1]", COS, TOVI_EQU, any, R(1e300, 1e300), any, 0,
       {{'x', TOVI_GEQ, -1}, {'x', TOVI_LEQ, 1}}},
      {"x = sin(y), y in [0,1]: x in [0 - eps, sin 1]", SIN, TOVI_EQU, any, R(0, 1), any, 0,
       {{'x', TOVI_GEQ, NAN}, {'x', TOVI_LEQ, NAN}}},
      {"x = y + z, y, z in [3,4], x in [0,9]: x in [6,8]", ADD, TOVI_EQU, R(0, 9), R(3, 4), R(3, 4), 0,
       {{'x', TOVI_GEQ, 6}, {'x', TOVI_LEQ, 8}}},
      {"x > y + z, x <= 7: every end strict", ADD, TOVI_GRE, R(0, 7), R(3, 4), R(3, 4), 0,
       {{'x', TOVI_GRE, 6}, {'y', TOVI_LES, 4}, {'z', TOVI_LES, 4}}},
      {"integer x = y - z: ends rounded inward", SUB, TOVI_EQU, I(-100, 100), R(0, 10.5), R(3.2, 4.5), 0,
       {{'x', TOVI_GEQ, -4}, {'x', TOVI_LEQ, 7}}},
  };
  for (const example& e : table) {
    SCOPED_TRACE(e.name);
    // Each contractor runs with upward rounding, and nearest rounding is restored before any
    // check, so the assertions and the next example start from the default mode.
    std::fesetround(FE_UPWARD);
    end_list out;
    run(e, out);
    std::fesetround(FE_TONEAREST);
    // The count must match exactly, so an extra end fails the example even when every expected end
    // is present.
    ASSERT_EQ(out.size(), e.expect.size());
    for (const want& w : e.expect) {
      // 'x' maps to slot 0, 'y' to 1, and any other letter to 2.
      unsigned t = w.target == 'x' ? 0 : w.target == 'y' ? 1 : 2;
      bool found = false;
      for (unsigned i = 0; i < out.size(); ++i)
        if (out[i].target == t && out[i].rel == w.rel && (std::isnan(w.value) || out[i].value == w.value))
          found = true;
      EXPECT_TRUE(found) << "missing " << w.target << " rel " << w.rel << " " << w.value;
    }
  }
}

TEST(ContractorExamples, SinOfSmallAngleIsEnclosed) {
  end_list out;
  // Aggregate order: relation, the three ends, then the three same-variable flags; z is unused by
  // the contractor here.
  cb_input in{TOVI_EQU, {R(-kInf, kInf), R(0, 1), R(0, 0)}, false, false, false};
  contract_cos_sin(in, true, out);
  ASSERT_EQ(out.size(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    // The ends only have to enclose [0, sin 1] as computed at nearest rounding: the lower end at
    // or below 0 and the upper end at or above sin 1.
    if (out[i].is_lower()) EXPECT_LE(out[i].value, 0.0);
    else EXPECT_GE(out[i].value, std::sin(1.0));
  }
}

TEST(ContractorExamples, AngleNarrowedWithinItsPeriod) {
  struct row {
    bool is_sin;
    var_ends x, y;
    // Each expected end is a window, not a value, because pi is known only to rounding and the
    // windows allow for that error.
    double lo_min, lo_max, hi_min, hi_max;  // expected new ends of y (NAN: none)
  };
  // acos(0.5) at nearest rounding is within an ulp or so of pi/3, which the 1e-15 to 1e-13
  // tolerances cover.
  const double third = std::acos(0.5);  // pi / 3
  const row rows[] = {
      // cos y <= 0.5 on [0.1, 6]: y in [pi/3, 5 pi/3]
      {false, R(-1, 0.5), R(0.1, 6), third - 1e-15, third, 2 * M_PI - third, 2 * M_PI - third + 1e-14},
      // the same two periods later
      {false, R(-1, 0.5), R(0.1 + 4 * M_PI, 6 + 4 * M_PI), third + 4 * M_PI - 1e-13, third + 4 * M_PI,
       6 * M_PI - third, 6 * M_PI - third + 1e-13},
      // cos y >= 0.5 with y in [4, 6] (increasing piece): y >= 5 pi / 3
      {false, R(0.5, 1), R(4, 6), 2 * M_PI - third - 1e-14, 2 * M_PI - third, NAN, NAN},
      // sin y <= 0.5 on [-1, 1]: nothing on the left, y <= pi/6 on the right
      {true, R(-1, 0.5), R(-1, 1), NAN, NAN, M_PI / 6, M_PI / 6 + 1e-14},
  };
  for (const row& rw : rows) {
    cb_input in{TOVI_EQU, {rw.x, rw.y, R(0, 0)}, false, false, false};
    end_list out;
    contract_cos_sin(in, rw.is_sin, out);
    bool lo_seen = false, hi_seen = false;
    for (unsigned i = 0; i < out.size(); ++i) {
      // Only ends on y (slot 1) are checked; ends the contractor gives for x are ignored.
      if (out[i].target != 1) continue;
      if (out[i].is_lower()) {
        lo_seen = true;
        EXPECT_GE(out[i].value, rw.lo_min);
        EXPECT_LE(out[i].value, rw.lo_max);
      } else {
        hi_seen = true;
        EXPECT_GE(out[i].value, rw.hi_min);
        EXPECT_LE(out[i].value, rw.hi_max);
      }
    }
    // A row with NAN as its minimum requires that no end of that side appears at all.
    EXPECT_EQ(lo_seen, !std::isnan(rw.lo_min)) << rw.y.lb.value;
    EXPECT_EQ(hi_seen, !std::isnan(rw.hi_min)) << rw.y.lb.value;
  }
  // Resets the rounding mode so the following tests start from nearest rounding.
  std::fesetround(FE_TONEAREST);
}

TEST(BoundGeneration, IntegerAndBooleanEnds) {
  struct row {
    bool lower, strict, is_int;
    double v;
    bool made;
    rel_op rel;
    double value;
  };
  const row rows[] = {
      {false, true, true, 3.0, true, TOVI_LEQ, 2},          // x < 3 -> x <= 2
      {false, false, true, 2.5, true, TOVI_LEQ, 2},         // x <= 2.5
      {true, false, true, 2.5, true, TOVI_GEQ, 3},          // x >= 2.5
      {true, true, true, 2.0, true, TOVI_GEQ, 3},           // x > 2
      {true, false, true, 2147483647.0, false, TOVI_GEQ, 0},
      {false, false, true, -2147483648.0, false, TOVI_LEQ, 0},
      {false, false, true, 2147483646.5, true, TOVI_LEQ, 2147483646},
      {false, false, false, 0.5, true, TOVI_LEQ, 0},        // Boolean: b <= false
      {true, false, false, 0.5, true, TOVI_GEQ, 1},         // b >= true
      {true, true, false, 1.0, true, TOVI_GRE, 1},          // b > true, unsatisfiable
      {true, false, false, NAN, false, TOVI_GEQ, 0},        // not a number: nothing
  };
  for (const row& r : rows) {
    cb_input in;
    in.rel = TOVI_EQU;
    // A Boolean variable is the range [0, 1] with the fourth flag set; the integer variable spans
    // almost the whole 32-bit range.
    in.v[0] = r.is_int ? I(-2147483647.0, 2147483647.0) : var_ends{{0, false}, {1, false}, false, true};
    if (r.is_int && !r.lower) in.v[0].ub.value = 2147483647.0;
    end_list out;
    // Integer ends are rounded inward, for example a strict upper 3 gives <= 2 and a lower 2.5
    // gives >= 3; rows with made false (the 32-bit extremes and NaN) expect no end at all.
    if (r.lower) generate_lb(out, in, 0, r.strict, r.v, {1});
    else generate_ub(out, in, 0, r.strict, r.v, {1});
    ASSERT_EQ(out.size(), r.made ? 1u : 0u) << r.v;
    if (r.made) {
      EXPECT_EQ(out[0].rel, r.rel) << r.v;
      EXPECT_EQ(out[0].value, r.value) << r.v;
    }
  }
  // An end equal to the current one is a record only when it is strict and
  // the current one is not.
  cb_input in;
  in.v[0] = R(0, 5);
  end_list out;
  // A non-strict 5 equals the current upper end 5, so nothing is recorded.
  generate_ub(out, in, 0, false, 5.0, {2});
  EXPECT_EQ(out.size(), 0u);
  // A strict 5 is tighter than the non-strict current end, so it is recorded; out is still empty
  // from the call above.
  generate_ub(out, in, 0, true, 5.0, {2});
  EXPECT_EQ(out.size(), 1u);
  in.v[0] = R(0, 5, false, true);
  out.clear();
  // The current end is already a strict 5, so the strict 5 adds nothing; out was cleared, so the
  // count reflects this call only.
  generate_ub(out, in, 0, true, 5.0, {2});
  EXPECT_EQ(out.size(), 0u);
}

TEST(GuardedSteps, ZeroEndsAndExceptions) {
  // The test expects 0 times infinity rounded down to give third 0 and second 0.0; with the first
  // flag set it gives third 1.
  fp_triple t = compute_mult(aux::dir::down, 0.0, kInf, false, false, TOVI_EQU);
  EXPECT_EQ(t.third, 0);
  EXPECT_EQ(t.second, 0.0);
  EXPECT_FALSE(t.first);
  t = compute_mult(aux::dir::down, 0.0, kInf, true, false, TOVI_EQU);
  EXPECT_EQ(t.third, 1);
  // 1e308 + 1e308 overflows the double range when rounded upward, and the test expects third set
  // to 1.
  t = compute_add(aux::dir::up, 1e308, 1e308, false, false, TOVI_EQU);
  EXPECT_EQ(t.third, 1);
  // 1 + 2 rounded down is exactly 3, and the second operand's flag carries over into first.
  t = compute_add(aux::dir::down, 1.0, 2.0, false, true, TOVI_GEQ);
  EXPECT_EQ(t.third, 0);
  EXPECT_TRUE(t.first);
  EXPECT_EQ(t.second, 3.0);

  end_pair p[2] = {end_pair(true, 2.0), end_pair(false, 2.0)};
  end_pair lo, hi;
  // The two pairs have equal values but different flags, and both hull ends come out with flag
  // false.
  hull_of_products(p, 2, lo, hi);
  EXPECT_EQ(lo, end_pair(false, 2.0));
  EXPECT_EQ(hi, end_pair(false, 2.0));
  std::fesetround(FE_TONEAREST);
}

TEST(GuardedSteps, PeriodReduction) {
  struct row {
    double lb, ub;
    bool ok;
    double shift_min, shift_max;  // how far lb moves up
  };
  // Each row gives a window for the distance the lower end moves: by about one 2 pi for -1 and 7,
  // and by nothing for 0.
  const row rows[] = {
      {-1, 1, true, 6.28, 6.29},
      {7, 8, true, -6.29, -6.28},
      {0, 1, true, 0, 0},
      {1.3e10, 1.3e10 + 1, true, -1.3e10, -1.2e10},
      {1.4e10, 1.4e10 + 1, false, 0, 0},
      {1e11, 1e11 + 1, false, 0, 0},
      {-kInf, 0, false, 0, 0},
  };
  for (const row& r : rows) {
    double a = r.lb, b = r.ub;
    bool ok = cos_sin_fmod(a, b);
    ASSERT_EQ(ok, r.ok) << r.lb;
    if (!ok) continue;
    EXPECT_GE(a - r.lb, r.shift_min);
    EXPECT_LE(a - r.lb, r.shift_max);
    // After a reduction the lower end lies in [0, pi_twice_lower], and the width never shrinks,
    // though the reduction may widen it.
    EXPECT_GE(a, 0.0);
    EXPECT_LE(a, aux::pi_twice_lower);
    EXPECT_GE(b - a, r.ub - r.lb);
  }
  std::fesetround(FE_TONEAREST);
}

TEST(GuardedSteps, TruthValueRangeOfLargeAngles) {
  // The truth values share the reduction: large angles are reduced while the
  // number of periods fits 32 bits, and give [-1, 1] beyond.
  end_pair lo, hi;
  // 5e9 / 2 pi is about 8e8 periods, which fits in 32 bits, so the range stays narrow and still
  // encloses cos(5e9 + 0.25) as computed at nearest rounding.
  cb_cos_sin::cos_range(false, end_pair(false, 5e9), end_pair(false, 5e9 + 0.5), lo, hi);
  EXPECT_GT(hi.second - lo.second, 0.0);
  EXPECT_LT(hi.second - lo.second, 0.6);
  EXPECT_LE(lo.second, std::cos(5e9 + 0.25));
  EXPECT_GE(hi.second, std::cos(5e9 + 0.25));
  // 1e11 is beyond the 32-bit period count, so the whole range [-1, 1] comes back.
  cb_cos_sin::cos_range(true, end_pair(false, 1e11), end_pair(false, 1e11 + 0.5), lo, hi);
  EXPECT_EQ(lo, end_pair(false, -1.0));
  EXPECT_EQ(hi, end_pair(false, 1.0));
  double a = 1e11, b = 1e11 + 1;
  cb_cos_sin::fmod(a, b);  // no abort; the ends stay
  EXPECT_EQ(a, 1e11);
  std::fesetround(FE_TONEAREST);
}

// Through the constraint objects: the records name the keys of the bounds
// they were computed from.
TEST(ContractorRecords, ReasonsAreTheKeysOfTheBoundsUsed) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(-100, 100, false, false);
  real_var* y = s.add_real_var_range(1, 2, false, false);
  real_var* z = s.add_real_var_range(3, 4, false, false);
  // The constraint x = y + z is given as a single-literal clause before init_solver; deduce is
  // called only after init_solver.
  constraint* c = s.add_cb_add(x, TOVI_EQU, y, z);
  s.add_clause({c}, true, bmc_info(), false, false);
  s.init_solver();
  std::vector<bound_info*> recs = static_cast<bound*>(c)->deduce();
  // The lower end is 1 + 3 = 4 and the upper end is 2 + 4 = 6; for y, the bound x - z >= -100 - 4
  // is weaker than 1, so y gains nothing, and z likewise.
  ASSERT_EQ(recs.size(), 2u);  // x >= 4 and x <= 6; y and z gain nothing
  aux::real v;
  bool st;
  solver_stack_key ylb, yub, zlb, zub;
  // Only the keys are used; v and st are overwritten by each call.
  y->get_current_lb(v, st, ylb);
  y->get_current_ub(v, st, yub);
  z->get_current_lb(v, st, zlb);
  z->get_current_ub(v, st, zub);
  EXPECT_EQ(recs[0]->get_var(), x);
  EXPECT_EQ(recs[0]->get_rel(), TOVI_GEQ);
  EXPECT_EQ(recs[0]->get_value(), 4.0);
  ASSERT_EQ(recs[0]->_reasons.size(), 2u);
  // The reasons of the lower end are y's and then z's lower-bound keys, in that order; the upper
  // end uses their upper-bound keys.
  EXPECT_TRUE(recs[0]->_reasons[0] == ylb && recs[0]->_reasons[1] == zlb);
  EXPECT_EQ(recs[1]->get_rel(), TOVI_LEQ);
  EXPECT_EQ(recs[1]->get_value(), 6.0);
  EXPECT_TRUE(recs[1]->_reasons[0] == yub && recs[1]->_reasons[1] == zub);
  // The records returned by deduce are deleted here by the caller.
  for (bound_info* b : recs) delete b;
}

}  // namespace
