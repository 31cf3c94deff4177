// The linear-constraint normalization: comparisons into polynomial, relation,
// constant; decided comparisons; split disequations; the rescaling; exact
// arithmetic; refusals.  Random linear comparisons are checked against an
// exact evaluation of the original at random points.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "copyvisitor.h"
#include "corvel_test_support.h"
#include "norm_test_util.h"
#include "normalizelpconstarints.h"
#include "rational.h"
#include "simplifyconstraints.h"

using namespace normtest;
using aux::Rational;

namespace {

Node* dv(Node* a, Node* b) { return mk<Divexp>({a, b}); }

// "x + 2*y" with coefficients as fractions: "1/1*x + -2/1*y".
std::string show(Node* n) {
  // A polynomial prints its coefficients as numerator/denominator, then its variable, then its
  // constant part after " | ". getName() carries no prime, so x' and x both print as x.
  if (auto* p = dynamic_cast<Polynomexp*>(n)) {
    std::ostringstream os;
    for (size_t i = 0; i < p->getSize(); ++i) {
      if (i > 0) os << " + ";
      Realconst* c = (*p->getCoeffList())[i];
      os << c->getNumerator() << "/" << c->getDenominator() << "*" << (*p->getVarList())[i]->getName();
    }
    os << " | " << p->getConstPart()->getNumerator() << "/" << p->getConstPart()->getDenominator();
    return os.str();
  }
  if (dynamic_cast<Compexp*>(n)) {
    std::string op = str(n);
    // str() prints a comparison as "(op left right)", so the text from position 1 up to the first
    // space is the operator. For example, "(<= …" yields "<=". The left side goes through show and
    // the right side through str.
    op = op.substr(1, op.find(' ') - 1);
    return "[" + show(n->getChild(0)) + "] " + op + " " + str(n->getChild(1));
  }
  // Conjunctions and disjunctions print their children recursively, separated by ", ", so nested
  // splits stay readable.
  if (dynamic_cast<Orexp*>(n) || dynamic_cast<Andexp*>(n)) {
    std::string r = dynamic_cast<Orexp*>(n) ? "or(" : "and(";
    for (size_t i = 0; i < n->getNodeSize(); ++i) r += (i ? ", " : "") + show(n->getChild(static_cast<unsigned>(i)));
    return r + ")";
  }
  // Every other node falls back to str(), which is how decided comparisons show up as "true" or
  // "false".
  return str(n);
}

// Runs the pass when it is constructed and frees whatever root normalize returned when it is
// destroyed. A test that swaps the root afterwards must write the new node back into root, or the
// destructor frees a stale tree.
struct Normalized {
  Node* root;
  std::vector<bool> flags;
  Normalizelpconstraints pass;
  // flags holds one entry per part, all starting false. index names the part being normalized, so
  // the defaults describe a single part 0.
  explicit Normalized(Node* r, size_t parts = 1, size_t index = 0) : flags(parts, false) {
    root = pass.normalize(r, &flags, index);
  }
  ~Normalized() { freeTree(root); }
};

// The expected strings keep the variables on the left and move every constant to the right,
// leaving the polynomial's own constant at 0/1. For example, y - 3*x + x/2 gives x the coefficient
// -3 + 1/2 = -5/2. In b + 1/2 = a - b, b is collected twice and a is negated, which gives -a + 2b
// = -1/2.
TEST(Normalizelpconstraints, ComparisonsBecomePolynomialRelationConstant) {
  struct Case {
    const char* what;
    std::function<Node*()> comparison;
    const char* expected;
  };
  const Case cases[] = {
      {"x + 2 <= 5", [] { return le(add({rv("x"), rc(2, 1)}), rc(5, 1)); }, "[1/1*x | 0/1] <= 3/1"},
      {"integer constants read as v/1", [] { return le(add({rv("x"), ic(2)}), ic(5)); }, "[1/1*x | 0/1] <= 3/1"},
      {"y - 3*x + x/2 > -(1/3)",
       [] { return gt(add({sub(rv("y"), mul({ic(3), rv("x")})), dv(rv("x"), ic(2))}), neg(rc(1, 3))); },
       "[-5/2*x + 1/1*y | 0/1] > -1/3"},
      {"sides with variables on both", [] { return eq(add({rv("b"), rc(1, 2)}), sub(rv("a"), rv("b"))); },
       "[-1/1*a + 2/1*b | 0/1] = -1/2"},
      {"x' and x are different monomials", [] { return ge(sub(rv("x", true), rv("x")), ic(0)); },
       "[-1/1*x + 1/1*x | 0/1] >= 0/1"},
      {"a zero coefficient from a product stays", [] { return lt(mul({ic(0), rv("x")}), ic(1)); },
       "[0/1*x | 0/1] < 1/1"},
  };
  // Each comparison that still has variables is collected exactly once, as the very node returned.
  // Its part's flag stays false.
  for (const Case& c : cases) {
    Normalized n(c.comparison());
    EXPECT_EQ(c.expected, show(n.root)) << c.what;
    ASSERT_EQ(1u, n.pass.getCompExps().size()) << c.what;
    EXPECT_EQ(n.root, n.pass.getCompExps()[0]);
    EXPECT_FALSE(n.flags[0]) << c.what;
    EXPECT_EQ("", treeProblems(n.root)) << c.what;
  }
}

// Comparisons whose variables cancel are decided as well. x - x > 1 becomes 0 > 1, which is false.
// In 2*x/2 = x, x gets the coefficient 1 - 1 = 0, so the comparison becomes 0 = 0, which is true.
TEST(Normalizelpconstraints, ComparisonsWithoutVariablesAreDecided) {
  struct Case {
    const char* what;
    std::function<Node*()> comparison;
    bool value;
  };
  const Case cases[] = {
      {"3 < 2", [] { return lt(rc(3, 1), rc(2, 1)); }, false},
      {"2 < 3", [] { return lt(rc(2, 1), rc(3, 1)); }, true},
      {"x - x > 1", [] { return gt(sub(rv("x"), rv("x")), rc(1, 1)); }, false},
      {"1/3 <= 1/3", [] { return le(rc(1, 3), rc(1, 3)); }, true},
      {"1/3 >= 1/2", [] { return ge(rc(1, 3), rc(1, 2)); }, false},
      {"x + 1 >= x", [] { return ge(add({rv("x"), ic(1)}), rv("x")); }, true},
      {"2*x/2 = x", [] { return eq(dv(mul({ic(2), rv("x")}), ic(2)), rv("x")); }, true},
      {"4 != 4", [] { return ne(ic(4), ic(4)); }, false},
      {"4 != 5", [] { return ne(ic(4), ic(5)); }, true},
  };
  for (const Case& c : cases) {
    // In a parent: the constant takes the comparison's slot.
    Node* keep = bv("b");
    // The parent node stays the root; only its child slot is replaced by a Boolconst.
    Node* root = conj({keep, c.comparison()});
    {
      // There are three parts and this is part 1, so only flags[1] may turn true; parts 0 and 2
      // must stay false.
      Normalized n(root, 3, 1);
      EXPECT_EQ(root, n.root) << c.what;
      EXPECT_EQ(std::string("(and b ") + (c.value ? "true" : "false") + ")", str(n.root)) << c.what;
      EXPECT_EQ((std::vector<bool>{false, true, false}), n.flags) << c.what;
      EXPECT_TRUE(n.pass.getCompExps().empty());
      EXPECT_EQ("", treeProblems(n.root)) << c.what;
    }
    // As the root: normalize returns the constant.
    Normalized n(c.comparison());
    EXPECT_EQ(c.value ? "true" : "false", str(n.root)) << c.what;
    EXPECT_TRUE(n.flags[0]);
  }
}

// Flags of other parts keep their earlier true values. Part 1 still has variables, so its flag
// stays false. The comparison nested inside the disjunction is collected as well, which gives 2.
TEST(Normalizelpconstraints, FlagsOfOtherPartsAndPartsWithVariablesStay) {
  std::vector<bool> flags{true, false, true};
  Normalizelpconstraints pass;
  Node* root = conj({le(rv("x"), ic(1)), disj({gt(rv("y"), rv("x")), bv("b")})});
  root = pass.normalize(root, &flags, 1);
  EXPECT_EQ((std::vector<bool>{true, false, true}), flags);
  EXPECT_EQ(2u, pass.getCompExps().size());
  freeTree(root);
}

// x != 2 with a variable becomes x < 2 or x > 2. Both halves are collected, the less-than half
// first. Each half owns a separate polynomial node, so rescaling or freeing one half does not
// touch the other.
TEST(Normalizelpconstraints, DisequationWithVariablesIsSplit) {
  Node* keep = bv("b");
  Node* root = disj({keep, ne(rv("x"), ic(2))});
  Normalized n(root);
  EXPECT_EQ("or(b, or([1/1*x | 0/1] < 2/1, [1/1*x | 0/1] > 2/1))", show(n.root));
  const std::vector<Node*>& collected = n.pass.getCompExps();
  ASSERT_EQ(2u, collected.size());
  EXPECT_NE(nullptr, dynamic_cast<LTexp*>(collected[0]));
  EXPECT_NE(nullptr, dynamic_cast<GTexp*>(collected[1]));
  EXPECT_NE(collected[0]->getChild(0), collected[1]->getChild(0)) << "each side has its own polynomial";
  EXPECT_EQ("", treeProblems(n.root));
  Normalized alone(ne(rv("x"), ic(2)));
  EXPECT_EQ("or([1/1*x | 0/1] < 2/1, [1/1*x | 0/1] > 2/1)", show(alone.root));
}

// normalizeCompExp divides each collected comparison by its first non-zero coefficient. For
// example, -3x >= 1 divided by -3 gives x <= -1/3. A negative divisor flips the relation and
// yields a new node, while a positive divisor, or = and != (which do not flip), keep the node in
// place. A polynomial whose coefficients are all zero has no divisor and is left as it is.
TEST(Normalizelpconstraints, RescalingMakesTheFirstCoefficientOne) {
  struct Case {
    const char* what;
    std::function<Node*()> comparison;
    const char* expected;
    bool same_node;
  };
  const Case cases[] = {
      {"2x - 4y <= 6", [] { return le(sub(mul({ic(2), rv("x")}), mul({ic(4), rv("y")})), ic(6)); },
       "[1/1*x + -2/1*y | 0/1] <= 3/1", true},
      {"-x + y > 1", [] { return gt(add({neg(rv("x")), rv("y")}), ic(1)); }, "[1/1*x + -1/1*y | 0/1] < -1/1", false},
      {"-2x = 4", [] { return eq(mul({ic(-2), rv("x")}), ic(4)); }, "[1/1*x | 0/1] = -2/1", true},
      {"-3x >= 1", [] { return ge(mul({ic(-3), rv("x")}), ic(1)); }, "[1/1*x | 0/1] <= -1/3", false},
      {"-x/2 < 1", [] { return lt(dv(neg(rv("x")), ic(2)), ic(1)); }, "[1/1*x | 0/1] > -2/1", false},
      {"-x <= 0", [] { return le(neg(rv("x")), ic(0)); }, "[1/1*x | 0/1] >= 0/1", false},
      {"x + y/2 <= 3 unchanged", [] { return le(add({rv("x"), dv(rv("y"), ic(2))}), ic(3)); },
       "[1/1*x + 1/2*y | 0/1] <= 3/1", true},
      {"0*x + 2y < 4: the first non-zero coefficient", [] {
         // The zero coefficient is skipped, so the divisor is 2: 2y < 4 becomes y < 2, and 0*x
         // stays in place.
         return lt(add({mul({ic(0), rv("x")}), mul({ic(2), rv("y")})}), ic(4)); },
       "[0/1*x + 1/1*y | 0/1] < 2/1", true},
      {"only zero coefficients stay", [] { return lt(mul({ic(0), rv("x")}), ic(4)); }, "[0/1*x | 0/1] < 4/1", true},
  };
  for (const Case& c : cases) {
    // Under a parent, and as the root of a part.
    Node* root = conj({bv("b"), c.comparison()});
    {
      Normalized n(root);
      // The child is read again after rescaling because a flipped comparison is replaced in its
      // parent's slot and in the collected list.
      Node* before = n.root->getChild(1);
      n.pass.normalizeCompExp();
      Node* after = n.root->getChild(1);
      EXPECT_EQ(c.expected, show(after)) << c.what;
      EXPECT_EQ(c.same_node, before == after) << c.what;
      EXPECT_EQ(after, n.pass.getCompExps()[0]) << c.what;
      EXPECT_EQ("", treeProblems(n.root)) << c.what;
    }
    Normalized n(c.comparison());
    std::vector<Node*> parts{bv("other"), n.root};
    // Without a parent, the replacement can only reach the caller through the parts vector, at the
    // slot that held the old root.
    n.pass.normalizeCompExp(&parts);
    // The root is written back so that Normalized frees the replacement. The placeholder in
    // parts[0] is freed separately.
    n.root = parts[1];
    EXPECT_EQ(c.expected, show(n.root)) << c.what;
    EXPECT_EQ("", treeProblems(n.root)) << c.what;
    freeTree(parts[0]);
  }
  // With nothing collected, rescaling must do nothing and must not fail.
  Normalizelpconstraints empty;
  empty.normalizeCompExp();
  EXPECT_TRUE(empty.getCompExps().empty());
}

// The constraint simplification before this pass compares differences with
// an integer 0 and splits equations on a variable into integer bounds: a
// parsed model goes through both passes.
TEST(Normalizelpconstraints, AfterTheConstraintSimplification) {
  // Simplification turns x + 2*y < z into a difference compared with 0 and splits x = 4 into two
  // bounds. The normalization then moves the -1 of x - 1 >= 3*y to the right. 2 > 1 is decided, so
  // only four comparisons are collected.
  CORVELParseTree tree("DECL float [0, 10] x, y, z; EXPR x + 2 * y < z; x - 1 >= 3 * y; x = 4; 2 > 1;", false, false);
  SimplifyConstraints simplifier;
  Node* root = simplifier.simplify(tree.getTree()->at(0));
  std::vector<bool> flags(1, false);
  Normalizelpconstraints pass;
  root = pass.normalize(root, &flags, 0);
  // The normalized root goes back into the tree, so the parse tree frees the current nodes.
  tree.getTree()->at(0) = root;
  std::vector<std::string> shown;
  for (Node* c : pass.getCompExps()) shown.push_back(show(c));
  EXPECT_EQ((std::vector<std::string>{"[1/1*x + 2/1*y + -1/1*z | 0/1] < 0/1", "[1/1*x + -3/1*y | 0/1] >= 1/1",
                                      "[1/1*x | 0/1] >= 4/1", "[1/1*x | 0/1] <= 4/1"}),
            shown);
  EXPECT_EQ("", treeProblems(root));
}

// ---------------------------------------------------------------------------
// Exactness: random linear comparisons against an exact evaluation.

Rational eval(Node* n, const std::map<std::string, Rational>& at) {
  // Primed variables are looked up under their name followed by "'". at() throws for any name the
  // point lacks.
  if (auto* v = dynamic_cast<Variable*>(n)) return at.at(v->getName() + (v->isPrimed() ? "'" : ""));
  if (auto* i = dynamic_cast<Integerconst*>(n)) return Rational(i->getValue(), 1);
  if (auto* r = dynamic_cast<Realconst*>(n)) return Rational::genRational(r->getNumerator(), r->getDenominator());
  if (auto* p = dynamic_cast<Polynomexp*>(n)) {
    Rational s = eval(p->getConstPart(), at);
    for (size_t i = 0; i < p->getSize(); ++i)
      s = s + eval((*p->getCoeffList())[i], at) * eval((*p->getVarList())[i], at);
    return s;
  }
  if (dynamic_cast<Minusexp*>(n)) return -eval(n->getChild(0), at);
  // Any node that is not a leaf, a polynomial or a negation is treated as binary, and an operator
  // that is not +, - or * is taken to be division.
  Rational a = eval(n->getChild(0), at), b = eval(n->getChild(1), at);
  if (dynamic_cast<Addexp*>(n)) return a + b;
  if (dynamic_cast<Subexp*>(n)) return a - b;
  if (dynamic_cast<Multexp*>(n)) return a * b;
  return a / b;
}

// Only the shapes normalize can produce here are handled. A disjunction is read as two children,
// and the final fallback is !=.
bool holds(Node* n, const std::map<std::string, Rational>& at) {
  if (auto* c = dynamic_cast<Boolconst*>(n)) return c->getValue();
  if (dynamic_cast<Orexp*>(n)) return holds(n->getChild(0), at) || holds(n->getChild(1), at);
  Rational a = eval(n->getChild(0), at), b = eval(n->getChild(1), at);
  if (dynamic_cast<LTexp*>(n)) return a < b;
  if (dynamic_cast<LTEexp*>(n)) return a <= b;
  if (dynamic_cast<GTexp*>(n)) return a > b;
  if (dynamic_cast<GTEexp*>(n)) return a >= b;
  if (dynamic_cast<EQexp*>(n)) return a == b;
  return a != b;
}

TEST(Normalizelpconstraints, RandomComparisonsKeepTheirPoints) {
  std::mt19937 rng(20261214);
  auto small = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* names[] = {"x", "y", "z"};
  // At depth 0 only leaves are picked. Products always have a constant factor and divisors are
  // non-zero constants, since their numerator lies in 1..5 with a random sign. Every term
  // therefore stays linear and is never refused.
  std::function<Node*(int)> term = [&](int depth) -> Node* {
    const int pick = depth == 0 ? small(0, 2) : small(0, 7);
    switch (pick) {
      // About a quarter of the variables are primed.
      case 0: return rv(names[small(0, 2)], small(0, 3) == 0);
      case 1: return ic(small(-4, 4));
      case 2: return rc(small(-6, 6), small(1, 4));
      case 3: return add({term(depth - 1), term(depth - 1)});
      case 4: return sub(term(depth - 1), term(depth - 1));
      case 5: return neg(term(depth - 1));
      case 6: return mul({rc(small(-5, 5), small(1, 3)), term(depth - 1)});
      default: return dv(term(depth - 1), rc(small(1, 5) * (small(0, 1) ? 1 : -1), small(1, 3)));
    }
  };
  std::function<Node*(Node*, Node*)> makers[] = {lt, le, gt, ge, eq, ne};
  int decided = 0, reversed = 0, on_boundary = 0;
  for (int round = 0; round < 400; ++round) {
    const int rel = small(0, 5);
    Node* original = makers[rel](term(3), term(3));
    Copyvisitor copier;
    // normalize edits its input, so it works on a copy and the untouched original serves for the
    // exact evaluation.
    Node* copy = copier.copy(original);
    Normalized n(copy);
    const std::string before = show(n.root);
    // A reversed root comparison reaches the part list.
    std::vector<Node*> parts{n.root};
    // A root comparison that is flipped can only come back through parts[0].
    n.pass.normalizeCompExp(&parts);
    Node* result = n.root = parts[0];
    decided += dynamic_cast<Boolconst*>(result) != nullptr;
    // A round counts as reversed when the result shows a '>' and the first normalized form showed
    // a '<'.
    reversed += show(result).find('>') != std::string::npos && before.find('<') != std::string::npos;
    for (int k = 0; k < 12; ++k) {
      std::map<std::string, Rational> at;
      for (const char* v : names) {
        at[v] = Rational::genRational(small(-9, 9), small(1, 3));
        at[std::string(v) + "'"] = Rational::genRational(small(-9, 9), small(1, 3));
      }
      // Points where both sides are equal are exactly where <, <= and = disagree. The test expects
      // over 100 of the 4800 points to land there.
      on_boundary += eval(original->getChild(0), at) == eval(original->getChild(1), at);
      EXPECT_EQ(holds(original, at), holds(result, at)) << str(original) << "  became  " << show(result);
    }
    freeTree(original);
  }
  EXPECT_GT(decided, 0) << "some comparisons must be decided on the spot";
  EXPECT_GT(reversed, 0) << "some relations must be reversed";
  EXPECT_GT(on_boundary, 100) << "points where both sides are equal test the relations' ends";
}

// ---------------------------------------------------------------------------
// Refusals and overflow

TEST(NormalizelpconstraintsDeathTest, RefusedTermsEndWithStatusOne) {
  // Each refused term sits inside a disjunction, and each case runs in a child process. The child
  // must exit with status 1 and print the pass's message with the construct's name.
  struct Case {
    std::function<Node*()> comparison;
    const char* text;
  };
  const Case cases[] = {
      {[] { return le(mul({rv("x"), rv("y")}), ic(1)); }, "products of terms with variables"},
      {[] { return le(dv(rv("x"), rv("y")), ic(1)); }, "divisions by terms with variables"},
      {[] { return le(dv(rv("x"), sub(ic(2), ic(2))), ic(1)); }, "divisions by zero"},
      {[] { return le(pw(rv("x"), 2), ic(1)); }, "power() expressions"},
      {[] { return le(mk<Nrtexp>({rv("x"), ic(2)}), ic(1)); }, "nrt() expressions"},
      {[] { return le(mk<Lnexp>({rv("x")}), ic(1)); }, "ln() expressions"},
      {[] { return le(mk<Expexp>({rv("x")}), ic(1)); }, "exp() expressions"},
      {[] { return le(mn(rv("x"), rv("y")), ic(1)); }, "min(a,b) expressions"},
      {[] { return le(mx(rv("x"), rv("y")), ic(1)); }, "max(a,b) expressions"},
      {[] { return le(ab(rv("x")), ic(1)); }, "abs() expressions"},
      {[] { return le(mk<Sinusexp>({rv("x")}), ic(1)); }, "sin() expressions"},
      {[] { return le(mk<Cosinusexp>({rv("x")}), ic(1)); }, "cos() expressions"},
      {[] { return le(add({iv("i"), rv("x")}), ic(1)); }, "integer variables"},
      {[] { return le(mk<Odeexp>({rv("x"), rv("y")}), ic(1)); }, "ODE expressions"},
  };
  for (const Case& c : cases) {
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      std::vector<bool> flags(1, false);
      Normalizelpconstraints pass;
      pass.normalize(disj({bv("b"), c.comparison()}), &flags, 0);
    });
    EXPECT_EQ(1, r.status) << c.text;
    EXPECT_EQ(std::string("Visitorm Normalizelpconstraints is not supporting ") + c.text + "!!\n=> Terminating\n",
              r.out);
  }
}

TEST(NormalizelpconstraintsDeathTest, OverflowEndsTheRunWithAMessage) {
  // This is the largest int64_t value. First case: big + big exceeds it. Second case: big * 4
  // exceeds it. Third case: moving 1/big to the right needs the common denominator big*(big-1),
  // which does not fit.
  const int64_t big = 9223372036854775807LL;
  const std::vector<std::function<Node*()>> cases = {
      [=] { return le(add({rv("x"), add({rc(big, 1), rc(big, 1)})}), ic(0)); },
      [=] { return le(mul({rc(big, 1), mul({ic(4), rv("x")})}), ic(0)); },
      [=] { return le(add({rv("x"), rc(1, big)}), rc(1, big - 1)); },
      [=] { return conj({bv("b"), le(neg(rv("x")), rc(big, 3))}); },  // no overflow: checked below
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      std::vector<bool> flags(1, false);
      Normalizelpconstraints pass;
      Node* root = pass.normalize(cases[i](), &flags, 0);
      pass.normalizeCompExp();
      // The first collected comparison is printed to standard output, which runInChild returns as
      // r.out.
      std::cout << show(pass.getCompExps()[0]);
      freeTree(root);
    });
    if (i + 1 < cases.size()) {
      EXPECT_EQ(1, r.status) << i;
      // find() returns 0 only when the output begins with the overflow message.
      EXPECT_EQ(0u, r.out.find("Arithmetic overflow")) << i << ": " << r.out;
    } else {
      EXPECT_EQ(0, r.status);
      EXPECT_EQ("[1/1*x | 0/1] >= -9223372036854775807/3", r.out);
    }
  }
}

}  // namespace
