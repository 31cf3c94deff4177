// Constants to the right-hand side: the sign each moved constant takes,
// against a table and against an exact oracle on random chains of sums and
// differences; overflow of the folded right side; and the road of the three
// passes on parsed models that their declared ranges decide.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "corvel_parser.h"
#include "corvel_test_support.h"
#include "norm_test_util.h"
#include "propagateboundinformation.h"
#include "putconsttorhs.h"
#include "simplifyconstraints.h"

using namespace tovi_frontend;
using namespace normtest;

namespace {

// One table row: a name for failure messages, a factory that builds a fresh tree (each run frees
// what it builds), and the printed form expected after the pass.
struct MoveCase {
  const char* name;
  std::function<Node*()> make;
  const char* expected;
};

// A right side that took a moved constant prints as a fraction, e.g. x + 2 <= 7 gives 7 - 2 = 5 as
// 5/1. An untouched right side keeps its integer, as in the cases whose sums sit under a product,
// negation or function.
const MoveCase kMoveCases[] = {
    {"sum", [] { return le(add({rv("x"), ic(2)}), ic(7)); }, "(<= x 5/1)"},
    {"sum constant first", [] { return le(add({ic(2), rv("x")}), ic(7)); }, "(<= x 5/1)"},
    {"difference", [] { return lt(sub(rv("x"), ic(3)), ic(1)); }, "(< x 4/1)"},
    {"constant minus", [] { return lt(sub(ic(3), rv("x")), ic(1)); }, "(< (neg x) -2/1)"},
    {"right side a term", [] { return ge(add({rv("x"), rc(1, 2)}), rv("y")); }, "(>= (- x y) -1/2)"},
    {"subtracted difference", [] { return lt(sub(add({rv("x"), ic(2)}), sub(rv("y"), ic(3))), ic(5)); },
     "(< (- x y) 0/1)"},
    // a - (b - (c - 3)) = a - b + c - 3: the 3 enters with sign -1.
    {"three nested differences", [] { return le(sub(rv("a"), sub(rv("b"), sub(rv("c"), ic(3)))), ic(0)); },
     "(<= (- a (- b c)) 3/1)"},
    // a - (b - (3 - c)) = a - b + 3 - c: the 3 enters with sign +1.
    {"constant first in the innermost", [] { return le(sub(rv("a"), sub(rv("b"), sub(ic(3), rv("c")))), ic(0)); },
     "(<= (- a (- b (neg c))) -3/1)"},
    {"subtracted sum", [] { return le(sub(rv("a"), add({rv("b"), ic(3)})), ic(0)); }, "(<= (- a b) 3/1)"},
    {"subtracted sum constant first", [] { return le(sub(rv("a"), add({ic(3), rv("b")})), ic(1)); },
     "(<= (- a b) 4/1)"},
    {"constants on both sides of a sum", [] { return eq(add({ic(1), add({rv("x"), rc(1, 2)})}), ic(3)); },
     "(= x 3/2)"},
    {"constant sum", [] { return lt(add({ic(1), ic(2)}), rv("x")); }, "(< (neg x) -3/1)"},
    {"product not entered", [] { return le(mul({ic(2), add({rv("x"), ic(1)})}), ic(4)); },
     "(<= (* 2 (+ x 1)) 4)"},
    {"negation not entered", [] { return le(neg(add({rv("x"), ic(1)})), ic(4)); }, "(<= (neg (+ x 1)) 4)"},
    {"function not entered", [] { return gt(add({mk<Sinusexp>({add({rv("x"), ic(1)})}), ic(1)}), ic(0)); },
     "(> (sin (+ x 1)) -1/1)"},
    {"nothing to move", [] { return le(sub(rv("x"), rv("y")), ic(3)); }, "(<= (- x y) 3)"},
    {"every comparison of the formula",
     [] {
       // Comparisons nested under and, or, not and implication are each rewritten: sub(1, z) = w
       // moves the 1 and prints -1/1.
       return conj({lt(add({rv("x"), ic(1)}), ic(2)),
                    disj({no(gt(sub(rv("y"), rc(1, 3)), ic(0))), impl(bv("p"), eq(sub(ic(1), rv("z")), rv("w")))})});
     },
     "(and (< x 1/1) (or (not (> y 1/3)) (-> p (= (- (neg z) w) -1/1))))"},
};

// do_it must return the same root it was given, because the tree is rewritten in place.
// treeProblems must report an empty string for the result.
TEST(PutConstToRhs, SignsOfMovedConstants) {
  for (const MoveCase& c : kMoveCases) {
    Node* root = c.make();
    PutConstToRhs pass;
    EXPECT_EQ(root, pass.do_it(root)) << c.name;
    EXPECT_EQ(c.expected, str(root)) << c.name;
    EXPECT_EQ("", treeProblems(root)) << c.name;
    freeTree(root);
  }
}

// With nothing to move, the right child stays the very node passed in and is not rebuilt.
TEST(PutConstToRhs, RightSideWithoutMovesKeepsItsNode) {
  Node* three = ic(3);
  Node* root = le(sub(rv("x"), rv("y")), three);
  PutConstToRhs pass;
  pass.do_it(root);
  EXPECT_EQ(three, root->getChild(1));
  freeTree(root);
}

// --- an exact oracle for the signs ---------------------------------------------

// Left side minus right side of a comparison, exactly, at a point.
mpq_class value(Node* n, const std::map<std::string, mpq_class>& at) {
  // Only two children are read for sums, differences and products, which matches the two-operand
  // terms ChainGen builds. Integers widen through long.
  if (auto* c = dynamic_cast<Integerconst*>(n)) return mpq_class(static_cast<long>(c->getValue()));
  if (auto* c = dynamic_cast<Realconst*>(n))
    return mpq_class(mpz_class(static_cast<long>(c->getNumerator())),
                     mpz_class(static_cast<long>(c->getDenominator())));
  // at() throws for a name missing from the point; the generator only uses a and b.
  if (auto* v = dynamic_cast<Variable*>(n)) return at.at(v->getName());
  if (dynamic_cast<Addexp*>(n)) return value(n->getChild(0), at) + value(n->getChild(1), at);
  if (dynamic_cast<Subexp*>(n)) return value(n->getChild(0), at) - value(n->getChild(1), at);
  if (dynamic_cast<Multexp*>(n)) return value(n->getChild(0), at) * value(n->getChild(1), at);
  if (dynamic_cast<Minusexp*>(n)) return -value(n->getChild(0), at);
  // Any other node records a failure but returns 0, so the run goes on.
  ADD_FAILURE() << "no oracle for " << str(n);
  return 0;
}

// Seeded, so each random chain can be rebuilt from its seed.
struct ChainGen {
  std::mt19937 rng;
  explicit ChainGen(unsigned seed) : rng(seed) {}
  // Uniform over 0 to n-1 inclusive.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  Node* leaf() {
    switch (pick(4)) {
      case 0: return rv("a");
      case 1: return rv("b");
      // Integer leaves range over -10..10. Rational leaves have a denominator of 1..5, never zero.
      case 2: return ic(pick(21) - 10);
      default: return rc(pick(21) - 10, pick(5) + 1);
    }
  }
  Node* term(int depth) {
    if (depth == 0) return leaf();
    // Odds out of 6: two for a sum, two for a difference, one for a negation or a product, and one
    // for an early leaf. A product's left factor is always a leaf.
    switch (pick(6)) {
      case 0:
      case 1: return add({term(depth - 1), term(depth - 1)});
      case 2:
      case 3: return sub(term(depth - 1), term(depth - 1));
      case 4: return pick(2) ? neg(term(depth - 1)) : mul({leaf(), term(depth - 1)});
      default: return leaf();
    }
  }
};

// At each point, left minus right must have the same exact value before and after the pass. That
// keeps the comparison's truth at those points.
TEST(PutConstToRhs, MovedConstantsKeepTheComparisonEquivalent) {
  const std::vector<std::map<std::string, mpq_class>> points{
      {{"a", mpq_class(0)}, {"b", mpq_class(0)}},
      {{"a", mpq_class(1, 3)}, {"b", mpq_class(-7, 2)}},
      {{"a", mpq_class(-5)}, {"b", mpq_class(11, 4)}},
  };
  int moved = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    ChainGen gen(seed);
    Node* lhs = gen.term(5);
    // Half the right sides are a single leaf, half a depth-2 term.
    Node* rhs = gen.pick(2) ? gen.leaf() : gen.term(2);
    Node* root = lt(lhs, rhs);
    std::vector<mpq_class> before;
    // Taken before do_it, which changes lhs, rhs and root in place; the printed form is kept for
    // the message too.
    for (const auto& p : points) before.push_back(value(lhs, p) - value(rhs, p));
    const std::string shown = str(root);
    PutConstToRhs pass;
    pass.do_it(root);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const mpq_class after = value(root->getChild(0), points[i]) - value(root->getChild(1), points[i]);
      EXPECT_EQ(before[i].get_str(), after.get_str()) << shown << " became " << str(root);
    }
    EXPECT_EQ("", treeProblems(root));
    // A right side that became a Realconst marks a chain where a constant moved.
    if (dynamic_cast<Realconst*>(root->getChild(1)) != nullptr) ++moved;
    freeTree(root);
  }
  // Most chains had a constant to move.
  EXPECT_GT(moved, 150);
}

// The run ends the process, so it runs in a child and the test checks its status and output. First
// case: -2 - 9223372036854775807 is one below the smallest int64.
TEST(PutConstToRhs, OverflowOfTheRightSideEndsTheRunWithStatusOne) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  corvel_test::RunResult r = corvel_test::runInChild([max] {
    Node* root = le(add({rv("x"), ic(max)}), ic(-2));
    PutConstToRhs pass;
    pass.do_it(root);
  });
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("The exact value of (-2) - 9223372036854775807 in the formula does not fit in 64-bit integers.\n",
            r.out);
  r = corvel_test::runInChild([max] {
    // The subtracted 1/max moves over with sign +1. The exact sum 1/(max-1) + 1/max needs a
    // denominator near max squared, which no int64 holds.
    Node* root = le(sub(rv("x"), rc(1, max)), rc(1, max - 1));
    PutConstToRhs pass;
    pass.do_it(root);
  });
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(
      "The exact value of 1/9223372036854775806 + 1/9223372036854775807 in the formula does not fit in 64-bit "
      "integers.\n",
      r.out);
}

// --- the three passes on parsed models -----------------------------------------------

// Parses the model and runs constraint simplification, the move of constants
// and bound propagation, in the order of the preprocessing road.
std::vector<std::string> afterPasses(const std::string& text) {
  CORVELParseTree tree(text.c_str(), false, false);
  std::vector<Node*>& parts = *tree.getTree();
  SimplifyConstraints simplifier;
  // simplify may return a different node, so each part is replaced by its result. The same holds
  // for do_it below.
  for (Node*& part : parts) part = simplifier.simplify(part);
  PutConstToRhs mover;
  for (Node*& part : parts) part = mover.do_it(part);
  PropagateBoundInformation propagation;
  // Works on the parts through the pointer, using the bounds and variable maps read by the parser.
  propagation.do_it(tree.getBounds(), &parts, tree.getBooleVarmap(), tree.getIntVarmap(), tree.getFloatVarmap());
  std::vector<std::string> shown;
  for (Node* p : parts) shown.push_back(str(p));
  return shown;
}

TEST(PutConstToRhs, ParsedModelsThroughTheThreePasses) {
  struct Case {
    const char* model;
    std::vector<std::string> parts;
  };
  // x + 2 > 7 becomes x > 5, which the range [0, 4] decides false. x < 5 on [0, 5] stays open
  // because x may reach 5. Nothing moved there, so 5 keeps its integer form. k = 3 becomes a pair
  // of bounds. With x <= 0, x - 1 < 0 becomes x < 1, which always holds.
  const Case cases[] = {
      {"DECL float [0, 4] x; EXPR x > 5;", {"false"}},
      {"DECL float [0, 5] x; EXPR x <= 5;", {"true"}},
      {"DECL float [0, 5] x; EXPR x < 5;", {"(< x 5)"}},
      {"DECL float [0, 4] x; EXPR x + 2 > 7;", {"false"}},
      {"DECL float [0, 4] x; float [0, 1] y; EXPR 3 - x < y + 1;", {"(< (- (neg x) y) -2/1)"}},
      {"DECL float [0, 4] x; EXPR x != 5;", {"(not (and true false))"}},
      {"DECL int [0, 9] k; EXPR k = 3;", {"(and (>= k 3) (<= k 3))"}},
      {"DECL float [1, 2] x; EXPR x * 1 >= 6 / 4;", {"(>= x 3/2)"}},
      {"DECL float [-inf, 0] x; EXPR x - 1 < 0;", {"true"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.parts, afterPasses(c.model)) << c.model;
  }
}

}  // namespace
