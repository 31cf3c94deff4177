// The strong satisfaction check as the solver uses it: the conversion of
// solver variables and constraints, solves with the check switched on and
// off, models that once stopped the run, and a soundness property: on random
// nonlinear models every proof is confirmed by an independent 256-bit
// evaluation at the point the check chose.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "strongsat_tovi_interface.h"
#include "tovi_constraint.h"
#include "tovi_solver.h"

namespace {

using iv = strongsat::strongsat_graph::dinterval;
// Infinite double used for the declared unbounded ends of e and d in InfiniteAuxiliaryRange.
const double inf = std::numeric_limits<double>::infinity();

// Renders a strongsat constraint through its own print method, so tests compare the printed form;
// confirm also uses it to name the failing constraint.
std::string text(const strongsat::constraint* c) {
  std::ostringstream os;
  c->print(os);
  return os.str();
}

// ---------------------------------------------------------------------------
// Conversion

TEST(StrongsatConversion, VariablesAndConstraints) {
  // Four solver variables of each kind. The expected texts show x, made with the first flag true,
  // printed with a strict lower end ("> 0") and a non-strict upper end ("<= 4").
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 4, true, false);
  real_var* a = s.add_real_var_range(0, 16, false, false);
  int_var* i = s.add_int_var_range(-2, 5, false, false);
  bool_var* b = s.add_bool_var(false);
  strongsat::strongsat_check chk;
  // Each added variable contributes two range constraints in order, lower then upper: indices 0–1
  // belong to x, 2–3 to a, 4–5 to i and 6–7 to b, so 4 × 2 = 8.
  for (variable* v : std::vector<variable*>{x, a, i, b}) chk.add_variable(v);
  const auto& g = chk.get_graph();
  ASSERT_EQ(g.vars.size(), 4u);
  // Both the integer and the Boolean variable come out marked is_int; the Boolean gets the integer
  // range 0..1 (constraints 6 and 7).
  EXPECT_TRUE(g.vars[2]->is_int);
  EXPECT_TRUE(g.vars[3]->is_int);
  EXPECT_FALSE(g.vars[0]->is_int);
  ASSERT_EQ(g.constraints.size(), 8u);
  EXPECT_EQ(text(g.constraints[0]), "VAR_0_ > 0");
  EXPECT_EQ(text(g.constraints[1]), "VAR_0_ <= 4");
  EXPECT_EQ(text(g.constraints[4]), "VAR_2_ >= -2");
  EXPECT_EQ(text(g.constraints[6]), "VAR_3_ >= 0");
  EXPECT_EQ(text(g.constraints[7]), "VAR_3_ <= 1");
  // a = x * x becomes a = pow(x, 2); a repeated atom is rejected.
  constraint* sq = s.add_cb_mult(a, TOVI_EQU, x, x);
  chk.add_constraint(sq);
  chk.add_constraint(sq);
  // a <= x + x is printed with the repeated argument folded into the factor 2 ("2 * VAR_0_").
  chk.add_constraint(s.add_cb_add(a, TOVI_LEQ, x, x));
  // A positive literal of b becomes the bound b >= 1 on its 0..1 range.
  chk.add_constraint(s.add_pos_lit(b));
  chk.add_constraint(s.add_real_sb(x, TOVI_GRE, 1.5));
  ASSERT_EQ(g.constraints.size(), 12u);
  EXPECT_EQ(text(g.constraints[8]), "VAR_1_ = pow(VAR_0_, 2)");
  EXPECT_EQ(text(g.constraints[9]), "VAR_1_ <= 2 * VAR_0_");
  EXPECT_EQ(text(g.constraints[10]), "VAR_3_ >= 1");
  EXPECT_EQ(text(g.constraints[11]), "VAR_0_ > 1.5");
}

// ---------------------------------------------------------------------------
// Solves

struct square_model {
  // Fixture holding a solver whose constraints force x * x = 2. The solution must lie in x's range
  // [lo, 10].
  tovi_solver s;
  real_var* x;
  // With lo = 0 only +sqrt(2) lies in x's range; with lo = -10 the root -sqrt(2) does too.
  explicit square_model(double lo) {
    x = s.add_real_var_range(lo, 10, false, false);
    real_var* a = s.add_real_var_range(0, 100, false, false);
    // x * x = 2 has only irrational solutions: no box is ever decided true.
    s.add_clause({s.add_cb_mult(a, TOVI_EQU, x, x)}, true, bmc_info(), false, false);
    // The pair of bounds a >= 2 and a <= 2 fixes a to exactly 2.
    s.add_clause({s.add_real_sb(a, TOVI_GEQ, 2)}, true, bmc_info(), false, false);
    s.add_clause({s.add_real_sb(a, TOVI_LEQ, 2)}, true, bmc_info(), false, false);
    // As the other tests show, with this flag off an unproven candidate box does not raise the
    // lower probability: it stays 0 unless the check proves a box.
    s._approx_solutions_true = false;
  }
};

TEST(StrongsatSolve, SquareRootOfTwo) {
  // Each lo runs once with the check on and once with it off, each on a fresh model.
  for (double lo : {0.0, -10.0}) {
    {
      square_model m(lo);
      // The hook is installed before the check is switched on; EnabledWithoutHookStops shows the
      // solve stops when the flag is set without a hook.
      m.s.set_strongsat_hook(strongsat::check_solver_box);
      m.s._strongsat = true;
      EXPECT_TRUE(m.s.solve().is_true());
      const prob_interval p = m.s.get_probability_of_satisfaction();
      // A proven box counts as a solution, lifting the lower probability to 1 and leaving no
      // candidate solutions.
      EXPECT_EQ(p._prob_low, 1.0L) << lo;
      EXPECT_EQ(p._prob_up, 1.0L) << lo;
      EXPECT_GE(m.s._stats._num_solutions, 1u) << lo;
      EXPECT_EQ(m.s._stats._num_candidate_solutions, 0u) << lo;
    }
    {
      square_model m(lo);
      // Without the check the same boxes stay candidates: the interval is [0, 1], no solution is
      // counted and at least one candidate is.
      m.s._strongsat = false;
      EXPECT_TRUE(m.s.solve().is_true());
      const prob_interval p = m.s.get_probability_of_satisfaction();
      EXPECT_EQ(p._prob_low, 0.0L) << lo;
      EXPECT_EQ(p._prob_up, 1.0L) << lo;
      EXPECT_EQ(m.s._stats._num_solutions, 0u) << lo;
      EXPECT_GE(m.s._stats._num_candidate_solutions, 1u) << lo;
    }
  }
}

// The solver reaches the check only through the hook its owner installs: a
// solver that has the check switched on but no hook must stop, not report
// every box as unproven.
TEST(StrongsatSolve, EnabledWithoutHookStops) {
  // EXPECT_DEATH runs the block in a child process; the test passes only if that process dies with
  // a message matching "without a hook".
  EXPECT_DEATH(
      {
        square_model m(0.0);
        m.s._strongsat = true;
        m.s.solve();
      },
      "without a hook");
}

// A randomized variable: the check proves the branch whose box holds a root
// (x * x = 2 + r with r in {0, 1}) and its probability counts as certain.
TEST(StrongsatSolve, DecidedQuantifierValues) {
  // r takes 0 with weight 0.25 and 1 with weight 0.75; x, a, t and two form x * x = t + 2.
  tovi_solver s;
  random_var* r = s.add_random_var({quant_value(0, prob_interval(0.25L, 0.25L)), quant_value(1, prob_interval(0.75L, 0.75L))});
  real_var* x = s.add_real_var_range(0, 10, false, false);
  real_var* a = s.add_real_var_range(0, 100, false, false);
  real_var* t = s.add_real_var_range(2, 3, false, false);
  // A variable with the point range [2, 2] stands in for the constant 2, so add_cb_add can state a
  // = t + 2.
  real_var* two = s.add_real_var_range(2, 2, false, false);
  s.add_clause({s.add_cb_mult(a, TOVI_EQU, x, x)}, true, bmc_info(), false, false);
  s.add_clause({s.add_cb_add(a, TOVI_EQU, t, two)}, true, bmc_info(), false, false);
  (void)r;
  // t lies in [2, 3], so t <= 0 never holds and the clause reduces to r >= 1. Under r = 0 the
  // clause fails; under r = 1 it holds and x = sqrt(t + 2) lies in about [2, 2.236].
  s.add_clause({s.add_int_sb(r, TOVI_GEQ, 1), s.add_real_sb(t, TOVI_LEQ, 0)}, true, bmc_info(), false, false);
  s._approx_solutions_true = false;
  s.set_strongsat_hook(strongsat::check_solver_box);
  s._strongsat = true;
  EXPECT_TRUE(s.solve().is_true());
  const prob_interval p = s.get_probability_of_satisfaction();
  // 0.75 is exactly the weight of r = 1, the only value that satisfies the clause, and both ends
  // agree because that branch is proven.
  EXPECT_EQ(p._prob_low, 0.75L);
  EXPECT_EQ(p._prob_up, 0.75L);
}

// ---------------------------------------------------------------------------
// Models that once stopped the run end normally

// exp(x) = y * y with x, y in [0, 1000]: the auxiliary exp(x) has an infinite
// declared upper end.
TEST(StrongsatFaults, InfiniteAuxiliaryRange) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 1000, false, false);
  real_var* y = s.add_real_var_range(0, 1000, false, false);
  // e = exp(x) is declared with upper end +inf, the range under test.
  real_var* e = s.add_real_var_range(1, inf, false, false);
  real_var* p = s.add_real_var_range(0, 1e6, false, false);
  // d is unbounded at both ends; its two bounds below fix it to 0.
  real_var* d = s.add_real_var_range(-inf, inf, false, false);
  s.add_clause({s.add_cb_exp(e, TOVI_EQU, x)}, true, bmc_info(), false, false);
  s.add_clause({s.add_cb_mult(p, TOVI_EQU, y, y)}, true, bmc_info(), false, false);
  s.add_clause({s.add_cb_sub(d, TOVI_EQU, e, p)}, true, bmc_info(), false, false);
  // d >= 0 and d <= 0 together force exp(x) - y*y = 0. For example, x = 0 and y = 1 satisfy it.
  s.add_clause({s.add_real_sb(d, TOVI_GEQ, 0)}, true, bmc_info(), false, false);
  s.add_clause({s.add_real_sb(d, TOVI_LEQ, 0)}, true, bmc_info(), false, false);
  s._approx_solutions_true = false;
  s.set_strongsat_hook(strongsat::check_solver_box);
  s._strongsat = true;
  EXPECT_TRUE(s.solve().is_true());
  // The box around a solution is proven: exp(x) = y^2 defines y from x.
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, 1.0L);
  // Exactly one proven solution is counted for this model.
  EXPECT_EQ(s._stats._num_solutions, 1u);
}

// Builds a check over the solver's variables with the given candidate box.
struct direct_check {
  // Skips the search: each variable is registered with the check and then given its candidate box,
  // in that order, before constraints are added.
  strongsat::strongsat_check chk;
  void var(variable* v, double lo, double hi) {
    chk.add_variable(v);
    chk.set_candidate_solution(v, lo, hi);
  }
};

TEST(StrongsatFaults, CycleThroughMinAndMax) {
  // Six variables, each given the box [-1, 1]. The four atoms chain m1 = min(a, b), a = m2, m2 =
  // max(c, d) and c = m1, so a depends on itself through m2, c and m1.
  tovi_solver s;
  std::vector<real_var*> v;
  for (int i = 0; i < 6; ++i) v.push_back(s.add_real_var_range(-10, 10, false, false));
  real_var *m1 = v[0], *a = v[1], *b = v[2], *m2 = v[3], *c = v[4], *d = v[5];
  direct_check dc;
  for (real_var* r : v) dc.var(r, -1, 1);
  dc.chk.add_constraint(s.add_cb_min(m1, TOVI_EQU, a, b));
  dc.chk.add_constraint(s.add_cb_cmul(a, TOVI_EQU, m2, 1));
  dc.chk.add_constraint(s.add_cb_max(m2, TOVI_EQU, c, d));
  dc.chk.add_constraint(s.add_cb_cmul(c, TOVI_EQU, m1, 1));
  // The cyclic dependency yields no proof: check returns false, and the test also requires that it
  // returns at all.
  EXPECT_FALSE(dc.chk.check());
}

// max(k, y) + 2 * y = 0.25 as the translation builds it: the sum is fixed,
// so the search orients 2 * y = s - max(k, y) toward y, and the max, whose
// direction is fixed, would need y first.  That cycle is no proof and must
// not stop the run; a solution exists (y = 1/12), so the answer holds 1.
TEST(StrongsatFaults, MaxThatFeedsItsOwnArgument) {
  // k = 0 and k = -3 both leave y = 1/12 as a solution: max(k, 1/12) = 1/12 and 2 * (1/12) = 2/12,
  // which sum to 3/12 = 0.25.
  for (int k : {0, -3}) {
    for (bool approx : {true, false}) {
      tovi_solver s;
      real_var* y = s.add_real_var_range(-2, 2, false, false);
      // c is an integer fixed to k. m's lower end is max(k, -2), which is 0 for k = 0 and -2 for k
      // = -3.
      int_var* c = s.add_int_var_range(k, k, false, false);
      real_var* m = s.add_real_var_range(std::max(k, -2), 2, false, false);
      real_var* t = s.add_real_var_range(-4, 4, false, false);
      real_var* sum = s.add_real_var_range(-10, 10, false, false);
      s.add_clause({s.add_cb_max(m, TOVI_EQU, c, y)}, true, bmc_info(), false, false);
      s.add_clause({s.add_cb_cmul(t, TOVI_EQU, y, 2)}, true, bmc_info(), false, false);
      s.add_clause({s.add_cb_add(sum, TOVI_EQU, m, t)}, true, bmc_info(), false, false);
      s.add_clause({s.add_real_sb(sum, TOVI_GEQ, 0.25)}, true, bmc_info(), false, false);
      s.add_clause({s.add_real_sb(sum, TOVI_LEQ, 0.25)}, true, bmc_info(), false, false);
      // approx decides whether an unproven candidate counts toward the lower probability.
      s._approx_solutions_true = approx;
      s.set_strongsat_hook(strongsat::check_solver_box);
      s._strongsat = true;
      EXPECT_TRUE(s.solve().is_true()) << k;
      const prob_interval p = s.get_probability_of_satisfaction();
      EXPECT_EQ(p._prob_up, 1.0L) << k << " " << approx;
      // No proof is reached, so the lower end is 1 only when candidates count (approx) and 0
      // otherwise; the upper end is 1 either way.
      EXPECT_EQ(p._prob_low, approx ? 1.0L : 0.0L) << k << " " << approx;
    }
  }
}

// nrt(x, 2) whose argument keeps a tiny negative lower end.
TEST(StrongsatFaults, EvenRootOfSlightlyNegativeBox) {
  // Boxes straddle zero by a tiny amount: x in [-1e-300, 1e-300], y in [0, 1e-150]. The even root
  // is undefined on x's negative part.
  tovi_solver s;
  real_var* y = s.add_real_var_range(0, 10, false, false);
  real_var* x = s.add_real_var_range(-1, 10, false, false);
  direct_check dc;
  dc.var(y, 0, 1e-150);
  dc.var(x, -1e-300, 1e-300);
  dc.chk.add_constraint(s.add_cb_nrt(y, TOVI_EQU, x, 2));
  // The check's stderr output is captured and then discarded, keeping the run quiet.
  testing::internal::CaptureStderr();
  const bool proven = dc.chk.check();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(proven);  // y = nrt(x, 2) at the point x = 0
  // The box behind the proof must exclude the negative part of x, where nrt(x, 2) has no value.
  EXPECT_GE(dc.chk.strongsat_lower_bound(x), 0.0);
}

// min(x, x), max(x, x) and x - x have no strongsat form: not proven.
TEST(StrongsatFaults, OperationOfAVariableWithItself) {
  // Kinds 0–3 build min(x, x), max(x, x), x - x and x = abs(x), each with one variable on both
  // sides.
  for (int kind = 0; kind < 4; ++kind) {
    tovi_solver s;
    real_var* m = s.add_real_var_range(-10, 10, false, false);
    real_var* x = s.add_real_var_range(-10, 10, false, false);
    direct_check dc;
    // Point boxes m = 1 and x = 1 satisfy the min, max and abs forms, yet no proof is expected for
    // any kind.
    dc.var(m, 1, 1);
    dc.var(x, 1, 1);
    constraint* c = kind == 0   ? s.add_cb_min(m, TOVI_EQU, x, x)
                    : kind == 1 ? s.add_cb_max(m, TOVI_EQU, x, x)
                    : kind == 2 ? s.add_cb_sub(m, TOVI_EQU, x, x)
                                : s.add_cb_abs(x, TOVI_EQU, x);
    dc.chk.add_constraint(c);
    EXPECT_FALSE(dc.chk.check()) << kind;
  }
  // Through the search: m = min(x, x) with m fixed away from the grid.
  tovi_solver s;
  real_var* m = s.add_real_var_range(-10, 10, false, false);
  real_var* x = s.add_real_var_range(-10, 10, false, false);
  s.add_clause({s.add_cb_min(m, TOVI_EQU, x, x)}, true, bmc_info(), false, false);
  // Together with m = min(x, x) = x, the factor 1/3 (not exactly a double) leaves m = x = 0 as the
  // only common point; the solve must still end true.
  s.add_clause({s.add_cb_cmul(m, TOVI_EQU, x, 1.0 / 3.0)}, true, bmc_info(), false, false);
  s._approx_solutions_true = false;
  s.set_strongsat_hook(strongsat::check_solver_box);
  s._strongsat = true;
  EXPECT_TRUE(s.solve().is_true());
}

// ---------------------------------------------------------------------------
// Soundness against a 256-bit evaluation

struct big {
  // A 256-bit MPFR number. Copying is deleted because the mpfr_t owns an allocation that the
  // destructor clears; instances live behind unique_ptr (bigp) when stored in vectors.
  mpfr_t v;
  big() { mpfr_init2(v, 256); }
  ~big() { mpfr_clear(v); }
  big(const big&) = delete;
  big& operator=(const big&) = delete;
};
using bigp = std::unique_ptr<big>;

// Closed-interval membership tested against the double ends exactly, with no tolerance.
bool inside(const big& x, const iv& r) { return mpfr_cmp_d(x.v, r.lb()) >= 0 && mpfr_cmp_d(x.v, r.ub()) <= 0; }

// lhs = f(arg) at 256 bits, with the solver's meaning of a root: lhs^n = arg
// (so an even root is taken non-negative here, as the satisfaction test does).
bool unary_value(const strongsat::unary_complex_bound* u, const big& a, big& out) {
  using namespace strongsat;
  // Returns false where the forward value is undefined: a negative power of 0, an even root of a
  // negative, a zero root order, or an op not listed here.
  switch (u->op) {
    case CMUL:
      mpfr_mul_d(out.v, a.v, u->factor, MPFR_RNDN);
      return true;
    case POW:
      if (u->exponent < 0 && mpfr_zero_p(a.v)) return false;
      mpfr_pow_si(out.v, a.v, u->exponent, MPFR_RNDN);
      return true;
    case NRT: {
      const long n = u->exponent;
      if (n == 0 || (n % 2 == 0 && mpfr_sgn(a.v) < 0) || (n < 0 && mpfr_zero_p(a.v))) return false;
      // Computes the |n|-th root, then takes its reciprocal for negative n. For example, n = -3
      // and a = 8 give 2, then 1/2.
      mpfr_rootn_ui(out.v, a.v, static_cast<unsigned long>(std::labs(n)), MPFR_RNDN);
      if (n < 0) mpfr_ui_div(out.v, 1, out.v, MPFR_RNDN);
      return true;
    }
    case COS:
      mpfr_cos(out.v, a.v, MPFR_RNDN);
      return true;
    case SIN:
      mpfr_sin(out.v, a.v, MPFR_RNDN);
      return true;
    case ABS:
      mpfr_abs(out.v, a.v, MPFR_RNDN);
      return true;
    case EXP:
      mpfr_exp(out.v, a.v, MPFR_RNDN);
      return true;
    default:
      return false;
  }
}

// The preimages of lhs under f, one of which must lie in the enclosure r.
void unary_preimages(const strongsat::unary_complex_bound* u, const big& l, std::vector<bigp>& out) {
  using namespace strongsat;
  const auto add = [&out]() -> big& {
    out.push_back(bigp(new big()));
    return *out.back();
  };
  switch (u->op) {
    case CMUL:
      mpfr_div_d(add().v, l.v, u->factor, MPFR_RNDN);
      break;
    // For n < 0, x^n = l becomes x^|n| = 1/l. An even n yields both roots: n = 2 and l = 4 give 2
    // and -2. n = 0 and l = 0 under a negative n give none.
    case POW: {
      // x^n = l
      const long n = u->exponent;
      if (n == 0) break;
      big base;
      if (n < 0) {
        if (mpfr_zero_p(l.v)) break;
        mpfr_ui_div(base.v, 1, l.v, MPFR_RNDN);
      } else {
        mpfr_set(base.v, l.v, MPFR_RNDN);
      }
      if (n % 2 == 0 && mpfr_sgn(base.v) < 0) break;
      big& r = add();
      mpfr_rootn_ui(r.v, base.v, static_cast<unsigned long>(std::labs(n)), MPFR_RNDN);
      if (n % 2 == 0) mpfr_neg(add().v, r.v, MPFR_RNDN);
      break;
    }
    case NRT:
      // Because lhs is the n-th root of arg, arg = lhs^n.
      mpfr_pow_si(add().v, l.v, u->exponent, MPFR_RNDN);
      break;
    // abs(x) = l has the preimages l and -l.
    case ABS:
      mpfr_set(add().v, l.v, MPFR_RNDN);
      mpfr_neg(add().v, l.v, MPFR_RNDN);
      break;
    case EXP:
      mpfr_log(add().v, l.v, MPFR_RNDN);
      break;
    case COS:
    // Takes the principal value a plus 2πk, together with the mirrored branch (2πk - a for cos, π
    // - a + 2πk for sin), for k in -40..40: 162 candidates covering |x| up to about 251.
    case SIN: {
      big a, two_pi;
      if (u->op == COS)
        mpfr_acos(a.v, l.v, MPFR_RNDN);
      else
        mpfr_asin(a.v, l.v, MPFR_RNDN);
      mpfr_const_pi(two_pi.v, MPFR_RNDN);
      mpfr_mul_ui(two_pi.v, two_pi.v, 2, MPFR_RNDN);
      for (int k = -40; k <= 40; ++k) {
        big shift;
        mpfr_mul_si(shift.v, two_pi.v, k, MPFR_RNDN);
        mpfr_add(add().v, shift.v, a.v, MPFR_RNDN);
        big& other = add();
        if (u->op == COS) {
          mpfr_sub(other.v, shift.v, a.v, MPFR_RNDN);
        } else {
          mpfr_const_pi(other.v, MPFR_RNDN);
          mpfr_sub(other.v, other.v, a.v, MPFR_RNDN);
          mpfr_add(other.v, other.v, shift.v, MPFR_RNDN);
        }
      }
      break;
    }
    default:
      break;
  }
}

// Any op other than ADD, SUB, MUL and MIN falls to the default branch and is evaluated as max.
void binary_value(strongsat::arith_op op, const big& x, const big& y, big& out) {
  using namespace strongsat;
  switch (op) {
    case ADD:
      mpfr_add(out.v, x.v, y.v, MPFR_RNDN);
      break;
    case SUB:
      mpfr_sub(out.v, x.v, y.v, MPFR_RNDN);
      break;
    case MUL:
      mpfr_mul(out.v, x.v, y.v, MPFR_RNDN);
      break;
    case MIN:
      mpfr_min(out.v, x.v, y.v, MPFR_RNDN);
      break;
    default:
      mpfr_max(out.v, x.v, y.v, MPFR_RNDN);
      break;
  }
}

// Whether l rel r holds at 256 bits; equality within a relative 2^-180.
bool relation_at(const big& l, strongsat::relop rel, const big& r) {
  using namespace strongsat;
  // Tolerance is max(|l|, |r|, 1) · 2^-180. For example, l = 3 and r = 3 + 2^-200 tie, so EQU, LEQ
  // and GEQ hold while LES and GRE fail; any other rel is treated as equality.
  big diff, scale;
  mpfr_sub(diff.v, l.v, r.v, MPFR_RNDN);
  mpfr_abs(scale.v, l.v, MPFR_RNDN);
  big ar;
  mpfr_abs(ar.v, r.v, MPFR_RNDN);
  mpfr_max(scale.v, scale.v, ar.v, MPFR_RNDN);
  // Flooring the scale at 1 makes the tolerance an absolute 2^-180 near zero.
  if (mpfr_cmp_ui(scale.v, 1) < 0) mpfr_set_ui(scale.v, 1, MPFR_RNDN);
  mpfr_mul_2si(scale.v, scale.v, -180, MPFR_RNDN);
  big ad;
  mpfr_abs(ad.v, diff.v, MPFR_RNDN);
  const bool tie = mpfr_cmp(ad.v, scale.v) <= 0;
  switch (rel) {
    case LEQ:
      return tie || mpfr_sgn(diff.v) < 0;
    case LES:
      return mpfr_sgn(diff.v) < 0 && !tie;
    case GEQ:
      return tie || mpfr_sgn(diff.v) > 0;
    case GRE:
      return mpfr_sgn(diff.v) > 0 && !tie;
    default:
      return tie;
  }
}

// Recomputes every variable of a proven check at 256 bits: feeders at their
// points, defined variables from their equations (choosing the preimage that
// the enclosure holds); each value must lie in its enclosure and every
// constraint must hold at the values.
::testing::AssertionResult confirm(const strongsat::strongsat_check& chk) {
  using strongsat::binary_complex_bound;
  using strongsat::simple_bound;
  using strongsat::strongsat_graph;
  using strongsat::unary_complex_bound;
  using strongsat::ADD;
  using strongsat::EQU;
  using strongsat::MUL;
  using strongsat::NRT;
  using strongsat::SUB;
  const strongsat_graph& g = chk.get_graph();
  const auto& box = chk.get_stsat_box();
  std::vector<bigp> val(g.vars.size());
  for (const strongsat::variable* v : g.vars) {
    // Feeders take their values straight from the box; every other variable must be derived from
    // the constraint that defines it.
    if (!g.get_is_feeder(v)) continue;
    const iv& r = box.val(v);
    val[v->id] = bigp(new big());
    // A point, or two neighbouring doubles whose interior holds the point.
    mpfr_set_d(val[v->id]->v, r.lb(), MPFR_RNDN);
    if (r.lb() != r.ub()) {
      mpfr_add_d(val[v->id]->v, val[v->id]->v, r.ub(), MPFR_RNDN);
      mpfr_div_2ui(val[v->id]->v, val[v->id]->v, 1, MPFR_RNDN);
    }
  }
  // Passes repeat until one defines nothing new, so constraint order does not matter. Each
  // productive pass fills at least one val entry, which bounds the loop by the variable count.
  for (bool progress = true; progress;) {
    progress = false;
    for (const strongsat::constraint* c : g.constraints) {
      // defined_var is indexed by constraint id; a constraint past its end, or mapped to null,
      // defines no variable.
      if (c->id >= g.defined_var.size()) continue;
      const strongsat::variable* d = g.defined_var[c->id];
      if (d == nullptr || val[d->id]) continue;
      bigp out(new big());
      if (const auto* u = dynamic_cast<const unary_complex_bound*>(c)) {
        // If d is the lhs, the value flows forward from arg; otherwise d is arg and is recovered
        // from lhs through a preimage.
        const strongsat::variable* o = d == u->lhs ? u->arg : u->lhs;
        if (!val[o->id]) continue;
        if (d == u->lhs) {
          if (!unary_value(u, *val[o->id], *out))
            return ::testing::AssertionFailure() << "undefined forward value of " << text(c);
        } else {
          // The first preimage inside d's enclosure is taken; if none lies inside, the proof is
          // not confirmed.
          std::vector<bigp> pre;
          unary_preimages(u, *val[o->id], pre);
          bool found = false;
          for (bigp& p : pre)
            if (inside(*p, box.val(d))) {
              mpfr_set(out->v, p->v, MPFR_RNDN);
              found = true;
              break;
            }
          if (!found) return ::testing::AssertionFailure() << "no preimage in the enclosure for " << text(c);
        }
      } else {
        const auto* b = dynamic_cast<const binary_complex_bound*>(c);
        // The two inputs: for d = lhs they are arg1 and arg2; for d = arg1, lhs and arg2; for d =
        // arg2, lhs and arg1.
        const strongsat::variable* need[2] = {d == b->lhs ? b->arg1 : b->lhs, d == b->arg2 ? b->arg1 : b->arg2};
        if (!val[need[0]->id] || !val[need[1]->id]) continue;
        if (d == b->lhs) {
          binary_value(b->op, *val[b->arg1->id], *val[b->arg2->id], *out);
        } else {
          const big& l = *val[b->lhs->id];
          const big& o = *val[(d == b->arg1 ? b->arg2 : b->arg1)->id];
          // Inverses: for ADD, d = lhs - other. For SUB (lhs = arg1 - arg2), arg1 = lhs + arg2 and
          // arg2 = arg1 - lhs. For MUL, d = lhs / other.
          if (b->op == ADD) mpfr_sub(out->v, l.v, o.v, MPFR_RNDN);
          if (b->op == SUB && d == b->arg1) mpfr_add(out->v, l.v, o.v, MPFR_RNDN);
          if (b->op == SUB && d == b->arg2) mpfr_sub(out->v, o.v, l.v, MPFR_RNDN);
          if (b->op == MUL) mpfr_div(out->v, l.v, o.v, MPFR_RNDN);
        }
      }
      // Every derived value must fall inside its variable's enclosure, which is what the proof
      // claims.
      if (!inside(*out, box.val(d))) return ::testing::AssertionFailure() << "enclosure misses the value of " << text(c);
      val[d->id] = std::move(out);
      progress = true;
    }
  }
  // A variable that no pass reached, such as one on a definition cycle, fails the confirmation.
  for (const strongsat::variable* v : g.vars)
    if (!val[v->id]) return ::testing::AssertionFailure() << "no value for variable " << v->id;
  // Second pass: every constraint, including the defining ones and the inequalities, is
  // re-evaluated at the derived values.
  for (const strongsat::constraint* c : g.constraints) {
    big r;
    bool ok;
    if (const auto* sb = dynamic_cast<const simple_bound*>(c)) {
      mpfr_set_d(r.v, sb->rhs, MPFR_RNDN);
      ok = relation_at(*val[sb->lhs->id], sb->rel, r);
    } else if (const auto* u = dynamic_cast<const unary_complex_bound*>(c)) {
      // Roots are checked in power form: lhs = 2 with n = 3 must give 8 equal to arg within the
      // tolerance.
      if (u->op == NRT) {  // lhs^n = arg
        mpfr_pow_si(r.v, val[u->lhs->id]->v, u->exponent, MPFR_RNDN);
        ok = u->rel == EQU && relation_at(r, EQU, *val[u->arg->id]);
      } else {
        ok = unary_value(u, *val[u->arg->id], r) && relation_at(*val[u->lhs->id], u->rel, r);
      }
    } else {
      const auto* b = dynamic_cast<const binary_complex_bound*>(c);
      binary_value(b->op, *val[b->arg1->id], *val[b->arg2->id], r);
      ok = relation_at(*val[b->lhs->id], b->rel, r);
    }
    if (!ok) return ::testing::AssertionFailure() << "violated at 256 bits: " << text(c);
  }
  return ::testing::AssertionSuccess();
}

// A random model satisfied near a known point: base variables get random
// values, every further variable is an operation of earlier ones, and
// inequalities compare variables with margins that mostly hold.
struct random_model {
  // vars and approx are parallel: approx[i] is the known value of vars[i]. atoms collects the
  // constraints handed to the check.
  tovi_solver s;
  std::vector<variable*> vars;
  std::vector<double> approx;
  std::vector<constraint*> atoms;
};

void build_random_model(std::mt19937& gen, random_model& m) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto pick = [&gen](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(gen); };
  // 2 to 4 base variables. A quarter are integers in [-3, 3] with a value drawn from -3..3; the
  // rest are reals in [-1e9, 1e9] with a value in [-3, 3).
  const int n_base = 2 + static_cast<int>(pick(3));
  for (int i = 0; i < n_base; ++i) {
    if (unit(gen) < 0.25) {
      const int k = static_cast<int>(pick(7)) - 3;
      m.vars.push_back(m.s.add_int_var_range(-3, 3, false, false));
      m.approx.push_back(k);
    } else {
      m.vars.push_back(m.s.add_real_var_range(-1e9, 1e9, false, false));
      m.approx.push_back(unit(gen) * 6 - 3);
    }
  }
  // 2 to 5 defined variables. Each gets up to 20 draws, a continue discarding the draw, so a
  // defined variable may be skipped after 20 rejections.
  const int n_defined = 2 + static_cast<int>(pick(4));
  for (int j = 0; j < n_defined; ++j) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      const size_t n = m.vars.size();
      const size_t a = pick(n), b = pick(n);
      const double x = m.approx[a], y = m.approx[b];
      const int op = static_cast<int>(pick(12));
      double val;
      real_var* lhs = nullptr;
      std::function<constraint*(real_var*)> make;
      switch (op) {
        case 0:
          // Same-variable add, sub, min and max are rejected, since OperationOfAVariableWithItself
          // shows the check cannot prove them; x * x is allowed.
          if (a == b) continue;
          val = x + y, make = [&, a, b](real_var* l) { return m.s.add_cb_add(l, TOVI_EQU, m.vars[a], m.vars[b]); };
          break;
        case 1:
          if (a == b) continue;
          val = x - y, make = [&, a, b](real_var* l) { return m.s.add_cb_sub(l, TOVI_EQU, m.vars[a], m.vars[b]); };
          break;
        case 2:
          val = x * y, make = [&, a, b](real_var* l) { return m.s.add_cb_mult(l, TOVI_EQU, m.vars[a], m.vars[b]); };
          break;
        case 3: {
          // round(unit*8 - 4) lies in -4..4, so halving and adding 0.1 gives a factor in {-1.9,
          // -1.4, ..., 2.1}, never zero.
          const double f = std::round(unit(gen) * 8 - 4) / 2 + 0.1;
          val = f * x, make = [&, a, f](real_var* l) { return m.s.add_cb_cmul(l, TOVI_EQU, m.vars[a], f); };
          break;
        }
        case 4: {
          const int e = std::vector<int>{-2, -1, 2, 3}[pick(4)];
          // Values with |x| < 0.2 are skipped, keeping negative powers away from zero.
          if (std::fabs(x) < 0.2) continue;
          val = std::pow(x, e), make = [&, a, e](real_var* l) { return m.s.add_cb_pow(l, TOVI_EQU, m.vars[a], e); };
          break;
        }
        case 5: {
          const int e = std::vector<int>{2, 3, -3}[pick(3)];
          // Square roots need x >= 0.05, and every root order needs |x| >= 0.05; e = -3 gives 1 /
          // cbrt(x).
          if ((e == 2 && x < 0.05) || std::fabs(x) < 0.05) continue;
          val = e == 2 ? std::sqrt(x) : e == 3 ? std::cbrt(x) : 1 / std::cbrt(x);
          make = [&, a, e](real_var* l) { return m.s.add_cb_nrt(l, TOVI_EQU, m.vars[a], e); };
          break;
        }
        case 6:
          val = std::cos(x), make = [&, a](real_var* l) { return m.s.add_cb_cos(l, TOVI_EQU, m.vars[a]); };
          break;
        case 7:
          val = std::sin(x), make = [&, a](real_var* l) { return m.s.add_cb_sin(l, TOVI_EQU, m.vars[a]); };
          break;
        case 8:
          val = std::fabs(x), make = [&, a](real_var* l) { return m.s.add_cb_abs(l, TOVI_EQU, m.vars[a]); };
          break;
        case 9:
          // exp is used only for |x| <= 5.
          if (std::fabs(x) > 5) continue;
          val = std::exp(x), make = [&, a](real_var* l) { return m.s.add_cb_exp(l, TOVI_EQU, m.vars[a]); };
          break;
        case 10:
          if (a == b) continue;
          val = std::min(x, y), make = [&, a, b](real_var* l) { return m.s.add_cb_min(l, TOVI_EQU, m.vars[a], m.vars[b]); };
          break;
        default:
          if (a == b) continue;
          val = std::max(x, y), make = [&, a, b](real_var* l) { return m.s.add_cb_max(l, TOVI_EQU, m.vars[a], m.vars[b]); };
          break;
      }
      // Non-finite or larger-than-1e6 results are discarded before any variable is created, so
      // vars, approx and atoms grow together.
      if (!std::isfinite(val) || std::fabs(val) > 1e6) continue;
      lhs = m.s.add_real_var_range(-1e9, 1e9, false, false);
      m.vars.push_back(lhs);
      m.approx.push_back(val);
      // make is called right away; its lambdas capture m by reference and the indices by value.
      m.atoms.push_back(make(lhs));
      break;
    }
  }
  // Inequalities and simple bounds near the known values.
  const int n_ineq = static_cast<int>(pick(4));
  for (int k = 0; k < n_ineq; ++k) {
    const size_t n = m.vars.size();
    const size_t a = pick(n), b = pick(n), c = pick(n);
    // margin lies in [-0.02, 0.08) and is positive four times in five; a positive margin makes the
    // atom hold at the known point.
    const double margin = (unit(gen) - 0.2) * 0.1;  // mostly holds
    // A simple bound is chosen half the time, and whenever two of the indices coincide.
    if (unit(gen) < 0.5 || a == b || b == c || a == c) {
      const rel_op rel = unit(gen) < 0.5 ? TOVI_LEQ : TOVI_GRE;
      const double k0 = rel == TOVI_LEQ ? m.approx[a] + margin : m.approx[a] - margin;
      // add_real_sb needs a real variable, so a pick that lands on an integer drops this
      // inequality.
      if (m.vars[a]->is_int()) continue;
      m.atoms.push_back(m.s.add_real_sb(static_cast<real_var*>(m.vars[a]), rel, k0));
    } else {
      const bool holds_le = m.approx[a] <= m.approx[b] + m.approx[c];
      // With margin > 0 the relation that holds at the known point is used (LEQ if a <= b + c,
      // else GEQ); otherwise the opposite one.
      m.atoms.push_back(m.s.add_cb_add(m.vars[a], holds_le == (margin > 0) ? TOVI_LEQ : TOVI_GEQ, m.vars[b], m.vars[c]));
    }
  }
}

TEST(StrongsatSoundness, ProofsConfirmedAt256Bits) {
  // A fixed seed makes every round reproducible, so a failing model number can be rerun.
  std::mt19937 gen(20240611);
  int proofs = 0, models = 0;
  for (int round = 0; round < 1500; ++round) {
    random_model m;
    build_random_model(gen, m);
    ++models;
    strongsat::strongsat_check chk;
    for (size_t i = 0; i < m.vars.size(); ++i) {
      chk.add_variable(m.vars[i]);
      const double v = m.approx[i];
      // Integers get a point box; reals get a half-width of 1e-6·(1+|v|), so v = 2 gives [2 -
      // 3e-6, 2 + 3e-6].
      const double w = m.vars[i]->is_int() ? 0.0 : 1e-6 * (1 + std::fabs(v));
      chk.set_candidate_solution(m.vars[i], v - w, v + w);
    }
    for (constraint* c : m.atoms) chk.add_constraint(c);
    testing::internal::CaptureStderr();  // the consistency warning
    const bool proven = chk.check();
    testing::internal::GetCapturedStderr();
    // Only proven models are confirmed; unproven ones count toward models but not toward proofs.
    if (!proven) continue;
    ++proofs;
    // ASSERT ends the test at the first proof that fails at 256 bits, naming its round.
    ASSERT_TRUE(confirm(chk)) << "model " << round;
  }
  // The property must not hold vacuously.
  EXPECT_GT(proofs, models / 4) << proofs << " of " << models;
}

}  // namespace
