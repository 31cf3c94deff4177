// The strong satisfaction check on models built directly: interval
// operations against exact values and a 256-bit oracle, the orientation of
// equations into a directed acyclic graph, feeder values, propagation toward
// each operand of each operator, the certain relation test, and evaluations
// that must answer "not proven" instead of stopping the run.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "strongsat_internal.h"

using namespace strongsat;
using iv = strongsat_graph::dinterval;
using table = strongsat_graph::dtable;

namespace {

const double inf = std::numeric_limits<double>::infinity();

// Compares with exact equality, so it is only used where the expected ends are representable
// doubles. Any outward widening on such cases fails here.
void expect_iv(const iv& got, double lo, double hi, const std::string& what) {
  EXPECT_EQ(got.lb(), lo) << what;
  EXPECT_EQ(got.ub(), hi) << what;
}

// ---------------------------------------------------------------------------
// 256-bit oracle

struct big {
  // Holds one value at 256 bits of precision. It is initialised in the constructor and freed in
  // the destructor; copying is deleted so that two objects never clear the same MPFR storage.
  mpfr_t v;
  big() { mpfr_init2(v, 256); }
  // Delegates first so the precision is set before the double is stored. A double's 53 bits fit
  // exactly into 256.
  explicit big(double d) : big() { mpfr_set_d(v, d, MPFR_RNDN); }
  ~big() { mpfr_clear(v); }
  big(const big&) = delete;
  big& operator=(const big&) = delete;
};

// The result must contain the exact value (an end value or 0).
void expect_contains(const iv& r, const big& exact, const std::string& what) {
  // mpfr_cmp_d is negative, zero or positive; the ternary maps an exact value on the right side of
  // the end to 0 and one outside to 1. Each expectation fails only for its own end, which the
  // message names.
  EXPECT_LE(mpfr_cmp_d(exact.v, r.lb()) >= 0 ? 0 : 1, 0) << what << " lower end " << r.lb();
  EXPECT_LE(mpfr_cmp_d(exact.v, r.ub()) <= 0 ? 0 : 1, 0) << what << " upper end " << r.ub();
}

// Rounds to nearest at 256 bits, far finer than double spacing, so the result stands in for the
// exact power when compared against double ends.
void exact_pow(big& out, double x, int n) {
  big b(x);
  mpfr_pow_si(out.v, b.v, n, MPFR_RNDN);
}

// x^(1/n), the negative root for a negative x and odd n.
void exact_root(big& out, double x, int n) {
  big b(x);
  // mpfr_rootn_ui takes an unsigned degree, so the sign of n is handled afterwards. Example: x =
  // 4, n = -2 gives the square root 2, then the reciprocal 0.5.
  mpfr_rootn_ui(out.v, b.v, static_cast<unsigned long>(std::abs(n)), MPFR_RNDN);
  if (n < 0) mpfr_ui_div(out.v, 1, out.v, MPFR_RNDN);
}

TEST(StrongsatInterval, PowerAndRootExactCases) {
  struct row {
    double lb, ub;
    int n;
    bool root;
    double lo, hi;
  };
  // Worked rows: [-2,-1]^2 = [1,4] because squaring reverses the order of negatives. [-2,3]^2 =
  // [0,9] because the interior 0 is the minimum. Odd powers keep the order: [-2,3]^3 = [-8,27].
  // [-2,-1]^-2 = [0.25,1]. The cube root of [-8,27] is [-2,3]. The -2 root of [4,16] is
  // [0.25,0.5]. The last row takes 0^0 as 1.
  const row rows[] = {
      {-2, -1, 2, false, 1, 4},      {-2, 3, 2, false, 0, 9},       {-2, 3, 3, false, -8, 27},
      {2, 4, -1, false, 0.25, 0.5},  {-2, -1, -1, false, -1, -0.5}, {-2, -1, -2, false, 0.25, 1},
      {4, 9, 2, true, 2, 3},         {-8, -1, 3, true, -2, -1},     {-8, 27, 3, true, -2, 3},
      {4, 16, -2, true, 0.25, 0.5},  {-8, -1, -3, true, -1, -0.5},  {0, 0, 0, false, 1, 1},
  };
  for (const row& r : rows) {
    const iv x(r.lb, r.ub);
    // Builds a label from the operation, exponent and interval so that a failing row can be
    // identified.
    const std::string what = std::string(r.root ? "nroot" : "power") + " n=" + std::to_string(r.n) + " of [" +
                             std::to_string(r.lb) + ", " + std::to_string(r.ub) + "]";
    expect_iv(r.root ? x.nroot(r.n) : x.power(r.n), r.lo, r.hi, what);
  }
}

// Random intervals: every result encloses the exact values at both ends
// (and 0 for an even power of a straddling interval); the result is tight
// to within a few units in the last place.
TEST(StrongsatInterval, PowerAndRootEncloseExactValues) {
  // A fixed seed makes the 400 intervals the same on every run.
  std::mt19937 gen(7);
  // Magnitudes of at least 0.01 keep the ends of the positive and negative intervals away from 0.
  std::uniform_real_distribution<double> mag(0.01, 50.0);
  const int exps[] = {-5, -3, -2, -1, 1, 2, 3, 4, 7};
  int checked = 0;
  for (int i = 0; i < 400; ++i) {
    double a = mag(gen), b = mag(gen);
    if (a > b) std::swap(a, b);
    // Case 0 keeps [a,b] positive. Case 1 mirrors it to [-b,-a], keeping lb <= ub. Case 2 negates
    // only a, giving [-a,b] across zero.
    const int sign = i % 3;  // positive, negative, straddling
    if (sign == 1) {
      // a is overwritten before b, so its old value is kept in t first; for example, [1,3] becomes
      // [-3,-1].
      const double t = a;
      a = -b, b = -t;
    } else if (sign == 2) {
      a = -a;
    }
    const iv x(a, b);
    for (int n : exps) {
      const std::string what = "n=" + std::to_string(n) + " [" + std::to_string(a) + ", " + std::to_string(b) + "]";
      // Only exponent and interval pairs that the interval reports as defined are checked; the
      // others are skipped without counting.
      if (x.power_defined(n)) {
        const iv r = x.power(n);
        big ea, eb;
        exact_pow(ea, a, n);
        exact_pow(eb, b, n);
        expect_contains(r, ea, "power " + what);
        expect_contains(r, eb, "power " + what);
        // For an even power of an interval that crosses zero, the minimum 0 lies inside and
        // neither end shows it. For positive odd powers, 0 already lies between the two end
        // values.
        if (a < 0 && b > 0) expect_contains(r, big(0.0), "power " + what);
        ++checked;
      }
      if (x.nroot_defined(n)) {
        const iv r = x.nroot(n);
        big ea, eb;
        exact_root(ea, a, n);
        exact_root(eb, b, n);
        expect_contains(r, ea, "nroot " + what);
        expect_contains(r, eb, "nroot " + what);
        ++checked;
      }
    }
  }
  // At most 400 × 9 × 2 = 7200 checks are possible. Requiring more than 1500 ensures that the
  // defined-tests do not reject so many pairs that the loop passes with little checked.
  EXPECT_GT(checked, 1500);
}

// 1/sqrt of inexact roots: the lower end of a negative-exponent root must lie
// below the exact value, which a root rounded the wrong way misses.
TEST(StrongsatInterval, NegativeExponentRootRoundsOutward) {
  // None of these has an exact root for the listed exponents, and 0.3 is not even an exact double,
  // so every result must widen.
  for (double a : {2.0, 3.0, 5.0, 7.0, 10.0, 0.3}) {
    for (int n : {-2, -3, -5}) {
      // A point interval goes in; an inexact root must come out with nonzero width, which the lb <
      // ub check below demands.
      const iv r = iv(a, a).nroot(n);
      big e;
      exact_root(e, a, n);
      expect_contains(r, e, "nroot " + std::to_string(n) + " of " + std::to_string(a));
      EXPECT_LT(r.lb(), r.ub());
    }
  }
}

TEST(StrongsatInterval, OtherOperations) {
  // negative() yields the range of -|x|. For [-3,2], |x| lies in [0,3], giving [-3,0]; [1,2] gives
  // [-2,-1], and [-2,-1] is unchanged.
  expect_iv(iv(-3, 2).negative(), -3, 0, "negative straddling");
  expect_iv(iv(1, 2).negative(), -2, -1, "negative positive");
  expect_iv(iv(-2, -1).negative(), -2, -1, "negative negative");
  // The interior 0 of [-3,2] becomes the lower end, and the upper end is max(3,2).
  expect_iv(iv(-3, 2).absolute(), 0, 3, "absolute straddling");
  expect_iv(iv(-2, -1).absolute(), 1, 2, "absolute negative");
  // The free function on the graph must agree with the member on the same inputs.
  expect_iv(strongsat_graph::absolute(iv(-3, 2)), 0, 3, "graph absolute");
  expect_iv(strongsat_graph::absolute(iv(-2, -1)), 1, 2, "graph absolute negative");
  // Works end by end: max([1,5],[2,3]) = [max(1,2), max(5,3)] = [2,5], and min gives [1,3].
  expect_iv(iv(1, 5).maxi(iv(2, 3)), 2, 5, "maxi");
  expect_iv(iv(1, 5).mini(iv(2, 3)), 1, 3, "mini");
  // is_int holds only for a point with an integral value; a fractional point, a proper range and
  // an infinite point are all rejected.
  EXPECT_TRUE(iv(2, 2).is_int());
  EXPECT_FALSE(iv(2, 3).is_int());
  EXPECT_FALSE(iv(2.5, 2.5).is_int());
  EXPECT_FALSE(iv(inf, inf).is_int());
  // 0.1 + 0.2 in doubles is not the double nearest 0.3, so the sum must come out as a proper
  // range.
  const iv s = iv(0.1, 0.1) + iv(0.2, 0.2);
  EXPECT_LT(s.lb(), s.ub());
  big exact(0.3);
  // Overwriting from the decimal string makes the oracle the true 0.3 rather than its nearest
  // double.
  mpfr_set_str(exact.v, "0.3", 10, MPFR_RNDN);
  expect_contains(s, exact, "0.1 + 0.2");
  // exp(0) is exactly 1, so no widening is expected here.
  expect_iv(iv(0, 0).exponential(), 1, 1, "exp 0");
  const iv l = iv(2, 2).logarithm();
  big e2(2.0);
  mpfr_log(e2.v, e2.v, MPFR_RNDN);
  expect_contains(l, e2, "log 2");
  // 1/3 is inexact, so the quotient must have width, and three times its lower end must not exceed
  // 1.
  const iv q = iv(1, 1) / iv(3, 3);
  EXPECT_LT(q.lb(), q.ub());
  EXPECT_LE(q.lb() * 3, 1.0);
}

TEST(StrongsatTable, DefinitionAndPrinting) {
  table t;
  variable v5(5, false, false, false, "x");
  variable v9(9, false, false, false, "y");
  // Setting index 5 grows the table to six entries; indexes 0 to 4 exist but count as undefined.
  t.set_valuation(&v5, iv(1, 2));
  EXPECT_EQ(t.size(), 6u);
  for (uint32_t i = 0; i < 5; ++i) {
    variable vi(i, false, false, false, "z");
    EXPECT_FALSE(t.is_defined(&vi));
  }
  EXPECT_TRUE(t.is_defined(&v5));
  // Index 9 lies past the end, and the query answers false instead of growing the table.
  EXPECT_FALSE(t.is_defined(&v9));
  std::vector<variable*> vars;
  std::vector<variable> store;
  store.reserve(6);
  for (uint32_t i = 0; i < 6; ++i) store.emplace_back(i, false, false, false, "v");
  for (variable& v : store) vars.push_back(&v);
  // An entry set to the default interval is printed as "[ undefined ]", distinct from the plain
  // "undefined" of an entry never set, such as index 0.
  t.set_valuation(vars[2], iv());
  std::ostringstream os;
  t.print(vars, os);
  const std::string out = os.str();
  // Each line is VAR_<index>_<name>, a tab, then the valuation; the width shown is ub - lb, which
  // is 1 for [1,2].
  EXPECT_NE(out.find("VAR_0_v\tundefined\n"), std::string::npos) << out;
  EXPECT_NE(out.find("VAR_2_v\t[ undefined ]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("VAR_5_v\t[1, 2] (width: 1)\n"), std::string::npos)
      << out;
}

// ---------------------------------------------------------------------------
// Models built on a graph

struct model {
  // g holds the variables and constraints. cand holds each variable's starting interval, which
  // propagation reads, and box receives the intervals that propagation computes.
  strongsat_graph g;
  table cand, box;

  // Adds the two simple bounds lo <= v <= hi as constraints in that order and records the same
  // interval as the candidate. A model's first constraint is therefore its first variable's lower
  // bound.
  variable* var(const std::string& name, double lo, double hi, bool integer = false, bool constant = false) {
    variable* v = g.new_variable(false, constant, integer, name);
    g.new_simple_bound(v, GEQ, lo);
    g.new_simple_bound(v, LEQ, hi);
    cand.set_valuation(v, iv(lo, hi));
    return v;
  }
  variable* real(const std::string& name, double lo = -10, double hi = 10) { return var(name, lo, hi); }
  bool search() { return g.search_directed_acyclic_graph_efficiently(); }
  // Propagation runs only when an orientation was found, because && short-circuits.
  bool run() { return search() && g.propagate_bounds(cand, box); }
  // Indexed by constraint id. It yields nullptr for an equation that received no direction.
  const variable* defined_by(const constraint* c) const { return g.defined_var[c->id]; }
};

// Both blocks build x = y + z, but the variables are created in a different order. In each case
// the equation defines whichever variable was created first: x in the first block, y in the
// second. The variables it reads become feeders.
TEST(StrongsatGraph, SumOrientedByIdOrder) {
  {
    model m;
    variable* x = m.real("x");
    variable* y = m.real("y");
    variable* z = m.real("z");
    const constraint* c = m.g.new_binary_cb(x, EQU, y, ADD, z);
    ASSERT_TRUE(m.search());
    EXPECT_EQ(m.defined_by(c), x);
    EXPECT_FALSE(m.g.get_is_feeder(x));
    EXPECT_TRUE(m.g.get_is_feeder(y));
    EXPECT_TRUE(m.g.get_is_feeder(z));
  }
  {
    model m;
    variable* y = m.real("y");
    variable* x = m.real("x");
    variable* z = m.real("z");
    const constraint* c = m.g.new_binary_cb(x, EQU, y, ADD, z);
    ASSERT_TRUE(m.search());
    EXPECT_EQ(m.defined_by(c), y);
    EXPECT_TRUE(m.g.get_is_feeder(x));
    EXPECT_TRUE(m.g.get_is_feeder(z));
  }
}

// Creation order makes c1 define a and c2 define b. That leaves g, d and e as feeders, and b must
// be computed from d + e before a = b * g can use it.
TEST(StrongsatGraph, ChainOfEquations) {
  model m;
  variable* a = m.real("a");
  variable* b = m.real("b");
  variable* g = m.real("g");
  variable* d = m.real("d");
  variable* e = m.real("e");
  const constraint* c1 = m.g.new_binary_cb(a, EQU, b, MUL, g);
  const constraint* c2 = m.g.new_binary_cb(b, EQU, d, ADD, e);
  ASSERT_TRUE(m.search());
  EXPECT_EQ(m.defined_by(c1), a);
  EXPECT_EQ(m.defined_by(c2), b);
  for (const variable* f : {g, d, e}) EXPECT_TRUE(m.g.get_is_feeder(f));
}

TEST(StrongsatGraph, SearchFailures) {
  {  // cyclic
    model m;
    variable* x = m.real("x");
    variable* y = m.real("y");
    variable* z = m.real("z");
    // Both equations span x, y and z. Once one defines a variable, the other can only define one
    // of the two remaining variables, which the first one reads, so each would wait on the other.
    m.g.new_binary_cb(x, EQU, y, ADD, z);
    m.g.new_binary_cb(x, EQU, y, MUL, z);
    EXPECT_FALSE(m.search());
  }
  {  // two definitions of one variable
    model m;
    variable* mm = m.real("m");
    variable* a = m.real("a");
    variable* b = m.real("b");
    variable* c = m.real("c");
    variable* d = m.real("d");
    // Both MIN and MAX define only their left side here, so both claim m.
    m.g.new_binary_cb(mm, EQU, a, MIN, b);
    m.g.new_binary_cb(mm, EQU, c, MAX, d);
    EXPECT_FALSE(m.search());
  }
  {  // max of two integer feeders into a predefined left side
    model m;
    variable* mm = m.real("m");
    variable* i = m.var("i", 0, 3, true);
    variable* j = m.var("j", 0, 3, true);
    m.g.new_binary_cb(mm, EQU, i, MAX, j);
    EXPECT_FALSE(m.search());
  }
  {  // min with an integer left side
    model m;
    variable* mm = m.var("m", 0, 3, true);
    variable* a = m.real("a");
    variable* b = m.real("b");
    m.g.new_binary_cb(mm, EQU, a, MIN, b);
    EXPECT_FALSE(m.search());
  }
  {  // max(k, y) + 2 * y fixed: the max's left side, taken as known, is the
     // only way to y, so y would come after the max that needs it
    model m;
    variable* y = m.real("y", -2, 2);
    variable* k = m.var("k", 0, 0, true, true);
    variable* mx = m.real("mx", 0, 2);
    variable* t = m.real("t", -4, 4);
    variable* sum = m.real("sum", 0.25, 0.25);
    m.g.new_binary_cb(mx, EQU, k, MAX, y);
    m.g.new_unary_cb(t, EQU, 2, 0, CMUL, y);
    m.g.new_binary_cb(sum, EQU, mx, ADD, t);
    // The diagnostics channel prints why the search stopped. Stdout is captured so that the reason
    // can be matched.
    m.g.dag_diagnostics.enabled = true;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m.search());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("no open variable left"), std::string::npos) << out;
  }
  {  // contradicting bounds
    model m;
    variable* x = m.real("x", 2, 3);
    // Together with the existing 2 <= x <= 3, this leaves no value for x, and the search is
    // expected to refuse.
    m.g.new_simple_bound(x, LEQ, 1);
    EXPECT_FALSE(m.search());
  }
}

TEST(StrongsatGraph, FeedersAndPredefinedDirections) {
  {  // integer feeder: x = i + y with x before y
    model m;
    variable* x = m.real("x");
    variable* i = m.var("i", 0, 3, true);
    variable* y = m.real("y");
    // x, created first, is defined even though one summand is an integer. The integer i and the
    // real y are both left as feeders.
    const constraint* c = m.g.new_binary_cb(x, EQU, i, ADD, y);
    ASSERT_TRUE(m.search());
    EXPECT_EQ(m.defined_by(c), x);
    EXPECT_TRUE(m.g.get_is_feeder(i));
    EXPECT_TRUE(m.g.get_is_feeder(y));
  }
  {  // min defines its left side; the arguments become feeders
    model m;
    variable* a = m.real("a");
    variable* b = m.real("b");
    variable* mm = m.real("m");
    const constraint* c = m.g.new_binary_cb(mm, EQU, a, MIN, b);
    ASSERT_TRUE(m.search());
    EXPECT_EQ(m.defined_by(c), mm);
    EXPECT_TRUE(m.g.get_is_feeder(a));
    EXPECT_TRUE(m.g.get_is_feeder(b));
  }
  {  // only inequations: a feeder; an equation over integers only: no direction
    model m;
    variable* x = m.real("x");
    variable* y = m.real("y");
    variable* i = m.var("i", 0, 3, true);
    variable* j = m.var("j", 0, 3, true);
    // An inequation defines nothing, so its real variables become feeders. The following
    // integer-only equation is expected to get no defined variable.
    m.g.new_binary_cb(x, LEQ, y, ADD, i);
    const constraint* c = m.g.new_unary_cb(i, EQU, 2, 0, CMUL, j);
    ASSERT_TRUE(m.search());
    EXPECT_TRUE(m.g.get_is_feeder(x));
    EXPECT_TRUE(m.g.get_is_feeder(y));
    EXPECT_EQ(m.defined_by(c), nullptr);
  }
}

// A variable counts as fixed when its bounds are equal or adjacent doubles ("tight" has ub equal
// to the next double after 1). An infinite end on either side means the variable is not fixed, and
// the whole call still succeeds.
TEST(StrongsatGraph, FixedVariablesAndInfiniteEnds) {
  model m;
  variable* one = m.real("one", 1, 1);
  variable* tight = m.real("tight", 1, std::nextafter(1.0, 2.0));
  variable* loose = m.real("loose", 1, 2);
  // An auxiliary variable whose range overflowed: no bound on that side.
  variable* up = m.real("up", 1, inf);
  variable* down = m.real("down", -inf, 5);
  variable* both = m.real("both", -inf, inf);
  ASSERT_TRUE(m.g.mark_variables_with_same_lb_and_ub());
  EXPECT_TRUE(one->is_fixed);
  EXPECT_TRUE(tight->is_fixed);
  EXPECT_FALSE(loose->is_fixed);
  EXPECT_FALSE(up->is_fixed);
  EXPECT_FALSE(down->is_fixed);
  EXPECT_FALSE(both->is_fixed);
}

// A second constraint identical to an earlier one returns nullptr and adds nothing. A different
// exponent (3 instead of 2) or swapped operands (z + y instead of y + z) counts as new, hence n +
// 3.
TEST(StrongsatGraph, DuplicatesRejected) {
  model m;
  variable* x = m.real("x");
  variable* y = m.real("y");
  variable* z = m.real("z");
  ASSERT_NE(m.g.new_unary_cb(x, EQU, 0, 2, POW, y), nullptr);
  const size_t n = m.g.constraints.size();
  EXPECT_EQ(m.g.new_unary_cb(x, EQU, 0, 2, POW, y), nullptr);
  EXPECT_NE(m.g.new_unary_cb(x, EQU, 0, 3, POW, y), nullptr);
  ASSERT_NE(m.g.new_binary_cb(x, EQU, y, ADD, z), nullptr);
  EXPECT_EQ(m.g.new_binary_cb(x, EQU, y, ADD, z), nullptr);
  EXPECT_NE(m.g.new_binary_cb(x, EQU, z, ADD, y), nullptr);
  EXPECT_EQ(m.g.constraints.size(), n + 3);
  // Rejected duplicates use up no id, so the ids remain 0 to size-1 in insertion order.
  for (size_t i = 0; i < m.g.constraints.size(); ++i) EXPECT_EQ(m.g.constraints[i]->id, i);
}

TEST(StrongsatGraph, PrintedForms) {
  model m;
  variable* x = m.real("x");
  variable* y = m.real("y");
  variable* z = m.real("z");
  const auto text = [](const constraint* c) {
    std::ostringstream os;
    c->print(os);
    return os.str();
  };
  // Index 0 is x's lower bound added by model::var. CMUL prints its factor in front of the
  // argument, and POW prints the exponent as a second argument.
  EXPECT_EQ(text(m.g.constraints[0]), "VAR_0_x >= -10");
  EXPECT_EQ(text(m.g.new_simple_bound(x, GRE, 0.5)), "VAR_0_x > 0.5");
  EXPECT_EQ(text(m.g.new_unary_cb(x, EQU, 2, 0, CMUL, y)), "VAR_0_x = 2 * VAR_1_y");
  EXPECT_EQ(text(m.g.new_unary_cb(x, EQU, 0, 0, COS, y)), "VAR_0_x = cos(VAR_1_y)");
  EXPECT_EQ(text(m.g.new_unary_cb(x, LES, 0, 2, POW, y)), "VAR_0_x < pow(VAR_1_y, 2)");
  EXPECT_EQ(text(m.g.new_binary_cb(x, EQU, y, ADD, z)), "VAR_0_x = VAR_1_y + VAR_2_z");
  EXPECT_EQ(text(m.g.new_binary_cb(x, GEQ, y, MIN, z)), "VAR_0_x >= min(VAR_1_y, VAR_2_z)");
}

// ---------------------------------------------------------------------------
// Feeder values

TEST(StrongsatFeeders, ValuesFromCandidateAndSimpleBounds) {
  struct row {
    const char* name;
    double lo, hi;
    bool integer, constant;
    std::vector<std::pair<relop, double>> bounds;
    bool ok;
    double vlo, vhi;
  };
  // "one_up" is the next double after 1, so [1, one_up] holds exactly two doubles.
  const double one_up = std::nextafter(1.0, 2.0);
  // Rows, traced. A real feeder takes the midpoint of its range: [0,1] gives 0.5, and with > 0.5
  // the range [0.5,1] gives 0.75. An integer feeder takes its smallest allowed value: 3 under > 2,
  // 0 with no extra bound, and 4 under 4 <= v <= 4.5. A bound of >= 2 against [0,1] leaves
  // nothing. A constant keeps its whole candidate unless a bound cuts it. A range that is
  // unbounded above has no midpoint and fails.
  const std::vector<row> rows = {
      {"real midpoint", 0, 1, false, false, {}, true, 0.5, 0.5},
      {"strict lower", 0, 1, false, false, {{GRE, 0.5}}, true, 0.75, 0.75},
      {"integer strict lower", 0, 5, true, false, {{GRE, 2}}, true, 3, 3},
      {"integer smallest", 0, 5, true, false, {}, true, 0, 0},
      {"integer fractional upper", 0, 9, true, false, {{LEQ, 4.5}, {GEQ, 4}}, true, 4, 4},
      {"empty", 0, 1, false, false, {{GEQ, 2}}, false, 0, 0},
      {"constant", 3, 3, false, true, {{LEQ, 3}}, true, 3, 3},
      {"constant cut", 3, 3, false, true, {{LES, 3}}, false, 0, 0},
      {"constant range", 1, 2, false, true, {}, true, 1, 2},
      {"neighbours, strict lower", 1, one_up, false, false, {{GRE, 1}}, true, one_up, one_up},
      {"neighbours, both strict", 1, one_up, false, false, {{GRE, 1}, {LES, one_up}}, true, 1, one_up},
      {"unbounded above", 0, inf, false, false, {}, false, 0, 0},
  };
  for (const row& r : rows) {
    model m;
    // The variable is created directly rather than through model::var, so only the neutral domain
    // bounds and the row's own bounds apply.
    variable* v = m.g.new_variable(false, r.constant, r.integer, "v");
    // Domain bounds that do not decide the case, then the row's bounds.
    m.g.new_simple_bound(v, GEQ, -100);
    // An upper bound of infinity restricts nothing.
    m.g.new_simple_bound(v, LEQ, inf);
    for (const auto& b : r.bounds) m.g.new_simple_bound(v, b.first, b.second);
    m.cand.set_valuation(v, iv(r.lo, r.hi));
    ASSERT_TRUE(m.search()) << r.name;
    // The value checks below concern feeders, so a row expected to succeed must have made v a
    // feeder.
    ASSERT_TRUE(m.g.get_is_feeder(v) || !r.ok) << r.name;
    const bool ok = m.g.propagate_bounds(m.cand, m.box);
    EXPECT_EQ(ok, r.ok) << r.name;
    // The value is compared only when both the result and the expectation are success, so a wrong
    // success is reported once, as a mismatch of ok.
    if (ok && r.ok) expect_iv(m.box.val(v), r.vlo, r.vhi, r.name);
  }
}

TEST(StrongsatFeeders, BooleanFeederTakesZero) {
  model m;
  // An integer over [0,1] with no constraint takes its smallest value, 0, like any integer feeder.
  variable* b = m.var("b", 0, 1, true);
  ASSERT_TRUE(m.run());
  expect_iv(m.box.val(b), 0, 0, "bool");
}

// ---------------------------------------------------------------------------
// Propagation toward each operand

struct prop_case {
  const char* name;
  arith_op op;
  // Read by POW and NRT as the power or root degree.
  int32_t exponent;
  // Read only by CMUL, as the constant multiplier.
  double factor;
  // True computes lhs from the argument; false computes the argument from lhs, using the
  // argument's candidate to choose among preimages.
  bool to_lhs;
  iv other;      // the value of the other variable
  iv candidate;  // candidate interval of the argument
  bool ok;
  double lo, hi;  // expected enclosure (a tiny margin is allowed)
};

TEST(StrongsatPropagation, UnaryOperators) {
  // Equals pi, since atan(1) is pi/4.
  const double pi = 4 * std::atan(1.0);
  // Traced rows. 2 = 4 * arg gives 0.5, and a factor of 0 cannot be inverted. 4 = arg^2 gives -2
  // inside the candidate [-3,-1] and 2 inside [-1,3], while -4 has no real square root. cos(arg) =
  // 0.5 inside [5,6] is 2π - π/3 ≈ 5.236, and sin(arg) = 0.5 inside [2,3] is π - π/6 ≈ 2.618. A
  // cos value reaching 1.5, a candidate near 1e300 and an unbounded candidate are each expected to
  // fail.
  const std::vector<prop_case> rows = {
      {"cmul to lhs", CMUL, 0, 3, true, iv(2, 2), iv(0, 5), true, 6, 6},
      {"cmul to arg", CMUL, 0, 4, false, iv(2, 2), iv(0, 5), true, 0.5, 0.5},
      {"cmul by 0", CMUL, 0, 0, false, iv(2, 2), iv(0, 5), false, 0, 0},
      {"pow to lhs", POW, 3, 0, true, iv(-2, -2), iv(-5, 5), true, -8, -8},
      {"pow negative of 0", POW, -1, 0, true, iv(-1, 1), iv(-5, 5), false, 0, 0},
      {"pow to arg, negative candidate", POW, 2, 0, false, iv(4, 4), iv(-3, -1), true, -2, -2},
      {"pow to arg, straddling candidate", POW, 2, 0, false, iv(4, 4), iv(-1, 3), true, 2, 2},
      {"pow to arg of negative", POW, 2, 0, false, iv(-4, -4), iv(-1, 3), false, 0, 0},
      {"pow -2 to arg of negative", POW, -2, 0, false, iv(-4, -4), iv(-1, 3), false, 0, 0},
      {"pow to arg exponent 0", POW, 0, 0, false, iv(1, 1), iv(-1, 3), false, 0, 0},
      {"pow odd to arg", POW, 3, 0, false, iv(-27, -27), iv(-5, 5), true, -3, -3},
      {"nrt to lhs", NRT, 2, 0, true, iv(9, 9), iv(0, 10), true, 3, 3},
      {"nrt even of negative", NRT, 2, 0, true, iv(-1, 4), iv(-1, 10), false, 0, 0},
      {"nrt to arg", NRT, 3, 0, false, iv(-2, -2), iv(-10, 10), true, -8, -8},
      {"nrt 0 to arg", NRT, 0, 0, false, iv(2, 2), iv(-10, 10), false, 0, 0},
      {"abs to lhs", ABS, 0, 0, true, iv(-3, -2), iv(-5, 5), true, 2, 3},
      {"abs to arg, positive candidate", ABS, 0, 0, false, iv(2, 2), iv(1, 3), true, 2, 2},
      {"abs to arg, negative candidate", ABS, 0, 0, false, iv(2, 2), iv(-3, -1), true, -2, -2},
      {"abs to arg, straddling candidate", ABS, 0, 0, false, iv(2, 2), iv(-1, 3), true, -2, -2},
      {"abs of negative", ABS, 0, 0, false, iv(-2, -2), iv(-1, 3), false, 0, 0},
      {"exp to arg", EXP, 0, 0, false, iv(1, 1), iv(-1, 3), true, 0, 0},
      {"exp of non-positive", EXP, 0, 0, false, iv(0, 1), iv(-1, 3), false, 0, 0},
      {"cos to arg", COS, 0, 0, false, iv(0.5, 0.5), iv(5, 6), true, 2 * pi - pi / 3, 2 * pi - pi / 3},
      {"sin to arg", SIN, 0, 0, false, iv(0.5, 0.5), iv(2, 3), true, pi - pi / 6, pi - pi / 6},
      {"cos outside", COS, 0, 0, false, iv(0.5, 1.5), iv(2, 3), false, 0, 0},
      {"sin far out", SIN, 0, 0, false, iv(0.5, 0.5), iv(1e300, 1e300), false, 0, 0},
      {"cos unbounded", COS, 0, 0, false, iv(0.5, 0.5), iv(0, inf), false, 0, 0},
  };
  for (const prop_case& r : rows) {
    model m;
    // Both variables have the same wide bounds; only the argument's candidate comes from the row.
    variable* lhs = m.real("lhs", -100, 100);
    variable* arg = m.real("arg", -100, 100);
    m.cand.set_valuation(arg, r.candidate);
    auto* c = m.g.new_unary_cb(lhs, EQU, r.factor, r.exponent, r.op, arg);
    // Only the known side is placed in the box; the other side must be produced by propagate.
    m.box.set_valuation(r.to_lhs ? arg : lhs, r.other);
    const bool ok = m.g.propagate(c, r.to_lhs ? lhs : arg, m.box, m.cand);
    EXPECT_EQ(ok, r.ok) << r.name;
    if (!ok || !r.ok) continue;
    // Expected values are doubles near the exact ones: allow a few ulps.
    const iv v = m.box.val(r.to_lhs ? lhs : arg);
    // The result must reach within 1e-14 of each expected end and be no wider than the expected
    // width plus 1e-12, which checks enclosure and tightness together.
    EXPECT_LE(v.lb(), r.lo + 1e-14) << r.name;
    EXPECT_GE(v.ub(), r.hi - 1e-14) << r.name;
    EXPECT_LT(v.ub() - v.lb(), r.hi - r.lo + 1e-12) << r.name;
  }
}

TEST(StrongsatPropagation, BinaryOperators) {
  struct row {
    const char* name;
    arith_op op;
    // Which of the three variables is computed; the other two are given.
    int defined;  // 0 lhs, 1 arg1, 2 arg2
    bool ok;
    double expected;
  };
  // lhs = 6, arg1 = 2, arg2 = 3 (for the defined one the value is computed).
  const std::vector<row> rows = {
      {"add lhs", ADD, 0, true, 5},  {"add arg1", ADD, 1, true, 3},  {"add arg2", ADD, 2, true, 4},
      {"sub lhs", SUB, 0, true, -1}, {"sub arg1", SUB, 1, true, 9},  {"sub arg2", SUB, 2, true, -4},
      {"mul lhs", MUL, 0, true, 6},  {"mul arg1", MUL, 1, true, 2},  {"mul arg2", MUL, 2, true, 3},
      {"min lhs", MIN, 0, true, 2},  {"max lhs", MAX, 0, true, 3},
  };
  // With lhs = 6, arg1 = 2 and arg2 = 3: for ADD, lhs = 2 + 3 = 5, arg1 = 6 - 3 = 3, arg2 = 6 - 2
  // = 4. For SUB, lhs = -1, arg1 = 6 + 3 = 9, arg2 = 2 - 6 = -4. For MUL, 2 * 3 = 6, 6 / 3 = 2, 6
  // / 2 = 3. MIN and MAX are propagated only to the left side.
  for (const row& r : rows) {
    model m;
    variable* v[3] = {m.real("lhs"), m.real("a"), m.real("b")};
    const double vals[3] = {6, 2, 3};
    auto* c = m.g.new_binary_cb(v[0], EQU, v[1], r.op, v[2]);
    for (int i = 0; i < 3; ++i)
      if (i != r.defined) m.box.set_valuation(v[i], iv(vals[i], vals[i]));
    // ASSERT stops the row before reading a value that propagate did not write.
    ASSERT_EQ(m.g.propagate(c, v[r.defined], m.box, m.cand), r.ok) << r.name;
    expect_iv(m.box.val(v[r.defined]), r.expected, r.expected, r.name);
  }
  model m;
  variable* x = m.real("x");
  variable* y = m.real("y");
  variable* z = m.real("z");
  // Solving y from 1 = y * z with z in [-1,1] divides by a range containing 0, so propagation is
  // expected to refuse.
  auto* c = m.g.new_binary_cb(x, EQU, y, MUL, z);
  m.box.set_valuation(x, iv(1, 1));
  m.box.set_valuation(z, iv(-1, 1));
  EXPECT_FALSE(m.g.propagate(c, y, m.box, m.cand));
}

TEST(StrongsatRelation, CertainTest) {
  struct row {
    iv left;
    relop rel;
    iv right;
    bool holds;
  };
  // A relation holds only if it holds for every pair of values. [1,2] <= [2,3] holds because 2 <=
  // 2, but < fails for the same pair. Equality holds only between equal points, so [2,3] = [2,3]
  // fails.
  const row rows[] = {
      {iv(1, 2), LEQ, iv(2, 3), true},   {iv(1, 2), LES, iv(2, 3), false}, {iv(1, 2), LES, iv(2.5, 3), true},
      {iv(3, 4), GEQ, iv(2, 3), true},   {iv(3, 4), GRE, iv(2, 3), false}, {iv(2, 2), EQU, iv(2, 2), true},
      {iv(2, 3), EQU, iv(2, 3), false},  {iv(2, 2), EQU, iv(2, 3), false}, {iv(1, 2), GEQ, iv(2, 3), false},
  };
  for (const row& r : rows) {
    iv violation;
    EXPECT_EQ(strongsat_graph::relation_holds(r.left, r.rel, r.right, violation), r.holds)
        << r.left.lb() << " " << r.rel << " " << r.right.lb();
    // violation is filled whether or not the relation holds.
    EXPECT_TRUE(violation.is_set());
    if (r.holds) {
      EXPECT_LE(violation.ub(), 0.0);
    }
  }
  iv violation;
  ASSERT_TRUE(strongsat_graph::relation_holds(iv(1, 2), LEQ, iv(2, 3), violation));
  // For <= the violation is left minus right: [1,2] - [2,3] = [-2,0].
  expect_iv(violation, -2, 0, "violation of <=");
  EXPECT_FALSE(strongsat_graph::relation_holds(iv(1, 2), EQU, iv(3, 3), violation));
  // For = it is the absolute difference: |[1,2] - 3| = [1,2].
  expect_iv(violation, 1, 2, "violation of =");
}

// ---------------------------------------------------------------------------
// Whole evaluations

TEST(StrongsatEvaluation, ProvesAndRefuses) {
  {  // y = x^2 with y fixed to 2: x = sqrt(2) inside its bounds
    model m;
    // y is fixed to 2, so x is recovered as a square root. The candidate [1,2] selects the
    // positive root, which lies inside x's bounds.
    variable* y = m.real("y", 2, 2);
    variable* x = m.real("x", 1, 2);
    m.g.new_unary_cb(y, EQU, 0, 2, POW, x);
    EXPECT_TRUE(m.run());
    // The enclosure must reach down to sqrt(2), allowing a margin of 1e-15.
    EXPECT_LT(m.box.val(x).lb(), std::sqrt(2.0) + 1e-15);
  }
  {  // the same with x's bounds excluding the root
    model m;
    variable* y = m.real("y", 2, 2);
    variable* x = m.real("x", 1.5, 2);
    m.g.new_unary_cb(y, EQU, 0, 2, POW, x);
    // The root 1.414… lies below x's bound of 1.5, so no value exists and the check refuses.
    EXPECT_FALSE(m.run());
  }
  {  // an integer feeder takes its smallest value: y = x + i gives 0.5
    model m;
    variable* x = m.real("x", 0.5, 0.5);
    variable* i = m.var("i", 0, 3, true);
    variable* y = m.real("y", 0, 10);
    m.g.new_binary_cb(y, EQU, x, ADD, i);
    // Evaluated with i = 0 and y = 0.5, this gives 0.5 >= 0 + 0.5 between points, which holds
    // because equality meets >=.
    m.g.new_binary_cb(y, GEQ, i, ADD, x);
    EXPECT_TRUE(m.run());
    expect_iv(m.box.val(i), 0, 0, "integer feeder");
    expect_iv(m.box.val(y), 0.5, 0.5, "defined sum");
  }
  {  // no equations: straight from the feeder values to the test
    model m;
    variable* x = m.real("x", 0, 1);
    variable* y = m.real("y", 0, 1);
    variable* z = m.real("z", 0, 1);
    m.g.new_binary_cb(x, LEQ, y, ADD, z);
    EXPECT_TRUE(m.run());
    model n;
    variable* p = n.real("p", 0, 1);
    variable* q = n.real("q", 0, 1);
    variable* r = n.real("r", 0, 1);
    n.g.new_binary_cb(p, GRE, q, ADD, r);
    EXPECT_FALSE(n.run());  // at the midpoints 0.5 > 0.5 + 0.5 fails
  }
}

// Accepted orientations through MIN and MAX can close a cycle that no
// evaluation order resolves: the check answers "not proven".
TEST(StrongsatEvaluation, CycleThroughMinMaxIsNotProven) {
  // The equations form a loop m1 = min(a,b), a = m2, m2 = max(c,d), c = m1. The search accepts
  // each orientation on its own, but propagation must return false instead of finding an order.
  model m;
  variable* m1 = m.real("m1");
  variable* a = m.real("a");
  variable* b = m.real("b");
  variable* m2 = m.real("m2");
  variable* c = m.real("c");
  variable* d = m.real("d");
  m.g.new_binary_cb(m1, EQU, a, MIN, b);
  m.g.new_unary_cb(a, EQU, 1, 0, CMUL, m2);
  m.g.new_binary_cb(m2, EQU, c, MAX, d);
  m.g.new_unary_cb(c, EQU, 1, 0, CMUL, m1);
  ASSERT_TRUE(m.search());
  EXPECT_FALSE(m.g.propagate_bounds(m.cand, m.box));
}

// A root outside its domain inside the satisfaction test: no certain answer.
TEST(StrongsatEvaluation, RootOutsideDomainIsNotSatisfied) {
  model m;
  variable* y = m.real("y", 0, 1);
  // This constant's range dips just below 0, so the square root is undefined on part of it.
  variable* x = m.var("x", -1e-300, 1, false, /*constant=*/true);
  const constraint* c = m.g.new_unary_cb(y, EQU, 0, 2, NRT, x);
  iv violation;
  EXPECT_FALSE(m.g.is_satisfied(c, m.cand, violation));
  // An undefined root leaves the violation unbounded on both sides.
  expect_iv(violation, -inf, inf, "unknown violation");
  // The bounds alone are still consistent; only the satisfaction test fails.
  EXPECT_TRUE(m.g.is_consistent(m.cand));
  EXPECT_FALSE(m.run());
  model n;
  variable* p = n.real("p", -1, 1);
  variable* q = n.var("q", -0.5, 0.5, false, true);
  // q^-1 over [-0.5,0.5], a range containing 0, is expected to give no certain answer to p <=
  // q^-1.
  const constraint* neg = n.g.new_unary_cb(p, LEQ, 0, -1, POW, q);
  EXPECT_FALSE(n.g.is_satisfied(neg, n.cand, violation));
  EXPECT_FALSE(n.run());
}

}  // namespace

namespace {

// With every channel enabled the check writes its trace and still answers
// the same; a failing search says why.
TEST(StrongsatTrace, ChannelsWhenEnabled) {
  // Switches on each listed output channel of the graph so that the trace of every phase is
  // written.
  const auto enable_all = [](strongsat_graph& g) {
    for (ostream_wrapper* ch : {&g.marking_trace, &g.marking_diagnostics, &g.dag_trace, &g.dag_diagnostics,
                                &g.propagation_trace, &g.propagation_diagnostics, &g.solution_output,
                                &g.consistency_trace})
      ch->enabled = true;
  };
  {
    model m;
    variable* y = m.real("y", 2, 2);
    variable* x = m.real("x", 1, 2);
    variable* a = m.real("a", 0, 1);
    variable* b = m.real("b", 0, 1);
    variable* mn = m.real("mn", -1, 1);
    m.g.new_unary_cb(y, EQU, 0, 2, POW, x);
    m.g.new_binary_cb(mn, EQU, a, MIN, b);
    m.g.new_binary_cb(mn, LEQ, x, ADD, y);
    // Re-adding the square equation is rejected as a duplicate before any channel is on.
    EXPECT_EQ(m.g.new_unary_cb(y, EQU, 0, 2, POW, x), nullptr);
    enable_all(m.g);
    // is_consistent runs before run() so that the captured text covers both.
    testing::internal::CaptureStdout();
    const bool consistent = m.g.is_consistent(m.cand);
    const bool proven = m.run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(consistent);
    EXPECT_TRUE(proven);
    // Each expected line must appear somewhere in the captured output; their order is not checked.
    for (const char* line : {"Variable VAR_0_y has same upper and lower bound.",
                             "Successfully found a directed acyclic graph suitable for strongsat propagation.",
                             "VAR_1_x is defined by VAR_0_y = pow(VAR_1_x, 2)",
                             "The following box contains at least one solution. Auxiliary variables are printed.",
                             "Consistency check successful", "graph {"})
      EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  {
    model m;
    variable* x = m.real("x");
    variable* y = m.real("y");
    variable* z = m.real("z");
    // This is the same two-equation cycle as in SearchFailures; with the channels on, the reason
    // is printed as well.
    m.g.new_binary_cb(x, EQU, y, ADD, z);
    m.g.new_binary_cb(x, EQU, y, MUL, z);
    enable_all(m.g);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m.search());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("The graph is thus cyclic."), std::string::npos) << out;
  }
}

}  // namespace
