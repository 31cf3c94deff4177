// Constraint simplification on hand-built trees (normalization would fold or
// rewrite most of these before the pass on parsed input): the rule table,
// exact folding with overflow reports, division refusals, and the tree
// left behind.
#include <gtest/gtest.h>

#include <gmpxx.h>
#include <mpfr.h>

#include <functional>
#include <limits>
#include <string>

#include "corvel_test_support.h"
#include "norm_test_util.h"
#include "simplifyconstraints.h"

using namespace tovi_frontend;
using namespace normtest;

namespace {

// These are the int64 extremes; each overflow case below leaves this range.
const int64_t kMax = std::numeric_limits<int64_t>::max();
const int64_t kMin = std::numeric_limits<int64_t>::min();

// A right side that is a constant without exact value: no rule touches the
// comparison itself, so the term below it is shown as the pass left it.
Node* hole() { return new Realconst(); }
// The right side prints as 0/0, so each wrapped term reads as (<= term 0/0).
Node* wrap(Node* term) { return le(term, hole()); }
Node* dv(Node* a, Node* b) { return mk<Divexp>({a, b}); }
Node* nrt(Node* a, int64_t k) { return mk<Nrtexp>({a, ic(k)}); }

// Returns the printed form of the tree the pass gave back, with anything treeProblems reports
// appended. The result, not the input, is freed, since the pass may return a new root.
std::string simplified(Node* root) {
  SimplifyConstraints pass;
  Node* result = pass.simplify(root);
  std::string shown = str(result);
  std::string problems = treeProblems(result);
  freeTree(result);
  return problems.empty() ? shown : shown + " PROBLEMS " + problems;
}

// Each case holds a name, a builder for a fresh tree, and the expected printed result.
struct RuleCase {
  const char* name;
  std::function<Node*()> make;
  const char* expected;
};

// Each case builds its tree anew through make. In huge fractions, the cross products are
// (kMax-1)^2 = kMax^2 - 2kMax + 1 and kMax(kMax-2) = kMax^2 - 2kMax, so the left fraction is the
// larger and < gives false. A factor 1, 2/2 included, is dropped, and a factor -1 or -3/3 turns
// into a negation. 3^35 = 50031545098999707 fits in 64 bits, so (1/3)^35 folds exactly.
const RuleCase kRuleCases[] = {
    // Comparisons.
    {"constants lt", [] { return lt(ic(3), ic(5)); }, "true"},
    {"constants le", [] { return le(ic(5), ic(3)); }, "false"},
    {"integer equals fraction", [] { return eq(ic(2), rc(4, 2)); }, "true"},
    {"fractions", [] { return lt(rc(1, 3), rc(1, 2)); }, "true"},
    {"gt ge", [] { return conj({gt(rc(-1, 2), ic(-1)), ge(ic(7), rc(15, 2))}); }, "(and true false)"},
    // Cross products of 64-bit fractions are exact.
    {"huge fractions", [] { return lt(rc(kMax - 1, kMax), rc(kMax - 2, kMax - 1)); }, "false"},
    {"difference with 0", [] { return lt(rv("x"), rv("y")); }, "(< (- x y) 0)"},
    {"constant right side stays", [] { return lt(rv("x"), ic(3)); }, "(< x 3)"},
    {"sides folded, then decided", [] { return ge(add({ic(1), ic(2)}), mul({ic(2), rc(3, 2)})); }, "true"},
    // Disequations and equations.
    {"disequation", [] { return ne(rv("x"), ic(2)); }, "(not (and (<= (- x 2) 0) (>= (- x 2) 0)))"},
    {"constant disequation", [] { return ne(ic(1), ic(2)); }, "(not (and true false))"},
    {"equation on a variable", [] { return eq(rv("x"), ic(4)); }, "(and (>= x 4) (<= x 4))"},
    {"equation constant first", [] { return eq(ic(2), rv("x")); }, "(= (- 2 x) 0)"},
    {"equation of terms", [] { return eq(add({rv("x"), rv("y")}), ic(1)); }, "(= (+ x y) 1)"},
    // Divisions.
    {"quotient", [] { return wrap(dv(ic(6), ic(4))); }, "(<= 3/2 0/0)"},
    {"negative divisor", [] { return wrap(dv(ic(3), ic(-6))); }, "(<= -1/2 0/0)"},
    {"zero dividend", [] { return wrap(dv(ic(0), ic(5))); }, "(<= 0/1 0/0)"},
    // Sums, differences, products, negations.
    {"integer sum", [] { return wrap(add({ic(2), ic(3)})); }, "(<= 5 0/0)"},
    {"rational sum", [] { return wrap(add({ic(2), rc(1, 3)})); }, "(<= 7/3 0/0)"},
    {"difference", [] { return wrap(sub(rc(1, 2), rc(1, 3))); }, "(<= 1/6 0/0)"},
    {"product", [] { return wrap(mul({rc(2, 3), rc(9, 4)})); }, "(<= 3/2 0/0)"},
    {"product by 2 stays", [] { return wrap(mul({ic(2), rv("x")})); }, "(<= (* 2 x) 0/0)"},
    {"product by 1", [] { return wrap(mul({rv("x"), ic(1)})); }, "(<= x 0/0)"},
    {"product by 2/2 first", [] { return wrap(mul({rc(2, 2), rv("x")})); }, "(<= x 0/0)"},
    {"product by -1", [] { return wrap(mul({rv("x"), ic(-1)})); }, "(<= (neg x) 0/0)"},
    {"negation by -1", [] { return wrap(mul({neg(rv("x")), ic(-1)})); }, "(<= x 0/0)"},
    {"-3/3 times", [] { return wrap(mul({rc(-3, 3), add({rv("x"), ic(1)})})); }, "(<= (neg (+ x 1)) 0/0)"},
    {"negated summand first", [] { return wrap(add({neg(rv("a")), rv("b")})); }, "(<= (- b a) 0/0)"},
    {"negated summand second", [] { return wrap(add({rv("a"), neg(rv("b"))})); }, "(<= (- a b) 0/0)"},
    {"minus a negation", [] { return wrap(sub(rv("a"), neg(rv("b")))); }, "(<= (+ a b) 0/0)"},
    {"two negations", [] { return wrap(sub(neg(rv("a")), neg(rv("b")))); }, "(<= (- b a) 0/0)"},
    {"negation minus", [] { return wrap(sub(neg(rv("a")), rv("b"))); }, "(<= (- (neg a) b) 0/0)"},
    {"double negation", [] { return wrap(neg(neg(rv("x")))); }, "(<= x 0/0)"},
    {"negated fraction", [] { return wrap(neg(rc(3, 4))); }, "(<= -3/4 0/0)"},
    {"negated integer", [] { return wrap(neg(ic(5))); }, "(<= -5 0/0)"},
    // Powers and roots.
    {"integer power", [] { return wrap(pw(ic(2), 10)); }, "(<= 1024 0/0)"},
    {"rational power", [] { return wrap(pw(rc(3, 2), 2)); }, "(<= 9/4 0/0)"},
    {"power 0", [] { return wrap(pw(rc(-7, 3), 0)); }, "(<= 1/1 0/0)"},
    {"negative base", [] { return wrap(pw(ic(-3), 3)); }, "(<= -27 0/0)"},
    {"exact power", [] { return wrap(pw(rc(1, 3), 35)); }, "(<= 1/50031545098999707 0/0)"},
    {"even root of even power", [] { return wrap(nrt(pw(rv("x"), 2), 2)); }, "(<= (abs x) 0/0)"},
    {"odd root of odd power", [] { return wrap(nrt(pw(rv("x"), 3), 3)); }, "(<= x 0/0)"},
    {"root of other power", [] { return wrap(nrt(pw(rv("x"), 3), 2)); }, "(<= (nrt (^ x 3) 2) 0/0)"},
    {"odd power of odd root", [] { return wrap(pw(nrt(rv("x"), 3), 3)); }, "(<= x 0/0)"},
    {"even power of even root", [] { return wrap(pw(nrt(rv("x"), 2), 2)); }, "(<= (^ (nrt x 2) 2) 0/0)"},
    {"even power of abs", [] { return wrap(pw(ab(rv("x")), 2)); }, "(<= (^ x 2) 0/0)"},
    {"odd power of abs", [] { return wrap(pw(ab(rv("x")), 3)); }, "(<= (^ (abs x) 3) 0/0)"},
    {"abs of even power", [] { return wrap(ab(pw(rv("x"), 4))); }, "(<= (^ x 4) 0/0)"},
    {"abs of odd power", [] { return wrap(ab(pw(rv("x"), 3))); }, "(<= (abs (^ x 3)) 0/0)"},
    // Children first: folds inside a function.
    {"inside functions",
     [] { return wrap(mk<Expexp>({mk<Sinusexp>({add({ic(1), mul({ic(2), ic(3)})})})})); },
     "(<= (exp (sin 7)) 0/0)"},
    {"boolean structure kept",
     [] { return impl(no(lt(ic(1), ic(2))), disj({bv("p"), eq(rv("x"), rc(1, 2))})); },
     "(-> (not true) (or p (and (>= x 1/2) (<= x 1/2))))"},
};

// Each failing case is reported under its name, and one failure does not stop the rest.
TEST(SimplifyConstraints, RuleTable) {
  for (const RuleCase& c : kRuleCases) {
    EXPECT_EQ(c.expected, simplified(c.make())) << c.name;
  }
}

TEST(SimplifyConstraints, ResultKindsOfFolds) {
  // Two integers fold into an integer constant, anything with a fraction or
  // a quotient into a rational one.
  Node* root = conj({wrap(add({ic(1), ic(2)})), wrap(add({ic(1), rc(2, 1)})), wrap(dv(ic(6), ic(3)))});
  SimplifyConstraints pass;
  Node* result = pass.simplify(root);
  // result is the conjunction. Child i is the i-th wrapped comparison and its child 0 is the
  // folded term, so 1 + 2 stays an integer constant.
  EXPECT_NE(nullptr, dynamic_cast<Integerconst*>(result->getChild(0)->getChild(0)));
  EXPECT_NE(nullptr, dynamic_cast<Realconst*>(result->getChild(1)->getChild(0)));
  auto* quotient = dynamic_cast<Realconst*>(result->getChild(2)->getChild(0));
  ASSERT_NE(nullptr, quotient);
  // 6/3 reduces to 2/1 yet stays a rational constant.
  EXPECT_EQ(2, quotient->getNumerator());
  EXPECT_EQ(1, quotient->getDenominator());
  freeTree(result);
}

// A fold that fits in 64 bits still gets an enclosing interval, checked below.
TEST(SimplifyConstraints, ExactPowerKeepsItsValueInsideItsInterval) {
  Node* root = wrap(pw(rc(1, 3), 35));
  SimplifyConstraints pass;
  Node* result = pass.simplify(root);
  auto* c = dynamic_cast<Realconst*>(result->getChild(0));
  ASSERT_NE(nullptr, c);
  mpz_class three_35;
  // 3^35 is computed exactly with GMP as the expected denominator.
  mpz_ui_pow_ui(three_35.get_mpz_t(), 3, 35);
  EXPECT_EQ(1, c->getNumerator());
  EXPECT_EQ(three_35.get_str(), std::to_string(c->getDenominator()));
  mpq_class exact(mpz_class(1), three_35);
  // The constant's interval must contain the exact 1/3^35: its lower end at or below it, its upper
  // end at or above it.
  EXPECT_LE(mpfr_cmp_q(c->getBV()->getLower(), exact.get_mpq_t()), 0);
  EXPECT_GE(mpfr_cmp_q(c->getBV()->getUpper(), exact.get_mpq_t()), 0);
  freeTree(result);
}

TEST(SimplifyConstraints, RootComparisonIsReplacedThroughTheResult) {
  SimplifyConstraints pass;
  Node* root = lt(ic(3), ic(5));
  Node* result = pass.simplify(root);
  // A comparison at the root folds to a boolean constant, which is returned as the new root with
  // no parent.
  ASSERT_NE(nullptr, dynamic_cast<Boolconst*>(result));
  EXPECT_EQ(nullptr, result->getParentNode());
  freeTree(result);
  // An equation at the root becomes a conjunction at the root.
  Node* eq_root = eq(rv("x"), ic(4));
  // x = 4 becomes a conjunction of two bounds, which must be the new parentless root.
  Node* conj_root = pass.simplify(eq_root);
  EXPECT_EQ(nullptr, conj_root->getParentNode());
  EXPECT_EQ("", treeProblems(conj_root));
  freeTree(conj_root);
}

// --- the run ends -------------------------------------------------------------------

void simplifyAndExit(Node* root) {
  SimplifyConstraints pass;
  pass.simplify(root);
  // Exits with status 0 when the pass returns, so a run that should have stopped with status 1
  // shows a different status. The tree is left for the end of the process.
  std::exit(0);
}

TEST(SimplifyConstraints, DivisionsThatAreNotQuotientsOfIntegersAreRefused) {
  // A variable dividend is refused.
  EXPECT_EXIT(simplifyAndExit(wrap(dv(rv("x"), ic(2)))), ::testing::ExitedWithCode(1),
              "^Arbitrary devisions are not supported!!\n$");
  // A rational divisor is refused too, even 1/2.
  EXPECT_EXIT(simplifyAndExit(wrap(dv(ic(1), rc(1, 2)))), ::testing::ExitedWithCode(1),
              "^Arbitrary devisions are not supported!!\n$");
  // The operands are not simplified first.
  EXPECT_EXIT(simplifyAndExit(wrap(dv(ic(1), add({ic(1), ic(1)})))), ::testing::ExitedWithCode(1),
              "^Arbitrary devisions are not supported!!\n$");
  // A zero divisor has its own message and also ends with status 1.
  EXPECT_EXIT(simplifyAndExit(wrap(dv(ic(1), ic(0)))), ::testing::ExitedWithCode(1), "^Divisor is 0!!\n$");
}

// Each case holds a name, a builder for the tree, and the exact output expected before the run
// ends.
struct OverflowCase {
  const char* name;
  std::function<Node*()> make;
  const char* out;
};

// Each case leaves int64. kMax + 1 and -kMax - 2 fall one past either end, and 5000000000 *
// -5000000000 is -2.5e19. Negating kMin or dividing it by -1 gives kMax + 1, and 2^70 and 3^41
// (about 3.6e19) both exceed kMax. 1/kMax + 1/(kMax-1) needs the denominator kMax(kMax-1), since
// consecutive numbers are coprime. Negative operands print in parentheses, and a negation prints
// as (-1) times its operand.
const OverflowCase kOverflowCases[] = {
    {"power", [] { return wrap(pw(rc(1, 2), 70)); },
     "The exact value of 1/2^70 in the formula does not fit in 64-bit integers.\n"},
    {"integer power", [] { return wrap(pw(ic(-3), 41)); },
     "The exact value of (-3)^41 in the formula does not fit in 64-bit integers.\n"},
    {"sum", [] { return wrap(add({ic(kMax), ic(1)})); },
     "The exact value of 9223372036854775807 + 1 in the formula does not fit in 64-bit integers.\n"},
    {"difference", [] { return wrap(sub(ic(-kMax), ic(2))); },
     "The exact value of (-9223372036854775807) - 2 in the formula does not fit in 64-bit integers.\n"},
    {"product", [] { return wrap(mul({ic(5000000000), ic(-5000000000)})); },
     "The exact value of 5000000000 * (-5000000000) in the formula does not fit in 64-bit integers.\n"},
    {"negation", [] { return wrap(neg(ic(kMin))); },
     "The exact value of (-1) * (-9223372036854775808) in the formula does not fit in 64-bit integers.\n"},
    {"quotient", [] { return wrap(dv(ic(kMin), ic(-1))); },
     "The exact value of (-9223372036854775808) / (-1) in the formula does not fit in 64-bit integers.\n"},
    {"rational sum", [] { return wrap(add({rc(1, kMax), rc(1, kMax - 1)})); },
     "The exact value of 1/9223372036854775807 + 1/9223372036854775806 in the formula does not fit in "
     "64-bit integers.\n"},
};

TEST(SimplifyConstraints, FoldOverflowEndsTheRunWithStatusOne) {
  for (const OverflowCase& c : kOverflowCases) {
    // Each case runs in a child process because the fold ends the process; the status and the
    // printed output are taken from that child.
    corvel_test::RunResult r = corvel_test::runInChild([&c] { simplifyAndExit(c.make()); });
    EXPECT_EQ(1, r.status) << c.name;
    // The output must match exactly, so nothing else may be printed.
    EXPECT_EQ(c.out, r.out) << c.name;
  }
}

// An ODE term anywhere below a comparison ends the run with status 1 and its own two-line message.
TEST(SimplifyConstraints, OdeIsRefusedWithStatusOne) {
  corvel_test::RunResult r =
      corvel_test::runInChild([] { simplifyAndExit(lt(mk<Odeexp>({rv("x"), ic(1)}), ic(1))); });
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Visitor SimplifyConstarints is not supporting ODE expressions!!\n=>Terminating\n", r.out);
}

}  // namespace
