// Rule-by-rule tests of the normalization: single passes (or short ranges of
// passes) on formulas built in code, compared in a compact prefix form.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvel_test_support.h"
#include "norm_test_util.h"
#include "normalization.h"
#include "sharing.h"

using namespace normtest;

namespace {

// what labels the case, first and last give an inclusive range of passes, make builds a fresh tree
// for each run, and expected is the compact text.
struct RuleCase {
  const char* what;
  int first;
  int last;
  std::function<Node*()> make;
  const char* expected;
};

// Runs passes first..last with a fresh sharing table, checks that a proper
// tree comes back and returns its compact form.
std::string runCase(const RuleCase& c) {
  // A fresh table per case starts every id sequence the same way, so the operand orders in the
  // expected texts are fixed.
  Sharing sharer(0);
  Normalization norm(&sharer);
  // The returned root may be a different node from the one built; runCase owns it and frees it.
  Node* root = norm.runPasses(c.make(), c.first, c.last);
  std::string problems = treeProblems(root);
  std::string text = str(root);
  freeTree(root);
  // A broken tree adds a prefix to the text, so the comparison fails and shows both the problems
  // and the tree.
  return problems.empty() ? text : "BROKEN TREE: " + problems + " " + text;
}

void runTable(const std::vector<RuleCase>& cases) {
  for (const RuleCase& c : cases) EXPECT_EQ(c.expected, runCase(c)) << c.what;
}

// Each call builds a new leaf, so no node is ever placed at two positions in one tree.
Node* x() { return rv("x"); }
Node* y() { return rv("y"); }
Node* z() { return rv("z"); }
Node* a() { return bv("a"); }
Node* b() { return bv("b"); }

}  // namespace

TEST(RelationRules, DifferenceConstantsAndSplits) {
  // Pass 0 alone always writes a - b related to 0, even when b is 0; passes up to 6 move a
  // constant right side back or mirror a constant left side. Pass 8 leaves 2 != 3 undecided, and
  // pass 9 splits it into two comparisons whose differences stay unfolded.
  runTable({
      {"pass 0 relates the difference to 0", 0, 0, [] { return lt(x(), ic(3)); }, "(< (- x 3) 0)"},
      {"pass 0 also when b is 0", 0, 0, [] { return lt(x(), ic(0)); }, "(< (- x 0) 0)"},
      {"constant right side moves back", 0, 6, [] { return lt(x(), ic(3)); }, "(< x 3)"},
      {"constant left side mirrors", 0, 6, [] { return lt(ic(3), x()); }, "(> x 3)"},
      {"mirror of >=", 0, 6, [] { return ge(rc(1, 2), x()); }, "(<= x 1/2)"},
      {"two terms stay a difference", 0, 6, [] { return lt(x(), y()); }, "(< (- x y) 0)"},
      {"constant summand stays left", 0, 6, [] { return lt(add({x(), ic(1)}), ic(3)); },
       "(< (+ x 1) 3)"},
      {"x < 0 comes back", 0, 6, [] { return lt(x(), ic(0)); }, "(< x 0)"},
      {"disequation keeps its difference", 0, 6, [] { return ne(x(), ic(3)); },
       "(!= (- x 3) 0)"},
      {"equation of constants decided", 0, 8, [] { return eq(ic(2), ic(2)); }, "true"},
      {"2 = 3 is false", 0, 8, [] { return eq(ic(2), ic(3)); }, "false"},
      {"0.5 < 1", 0, 8, [] { return lt(rc(1, 2), ic(1)); }, "true"},
      {"true >= 1", 8, 8, [] { return ge(bc(true), ic(1)); }, "true"},
      {"2 != 3 is not decided", 0, 9, [] { return ne(ic(2), ic(3)); },
       "(or (< (- 2 3) 0) (> (- 2 3) 0))"},
      {"disequation split", 0, 9, [] { return ne(x(), ic(3)); },
       "(or (< (- x 3) 0) (> (- x 3) 0))"},
      {"equation on a variable split", 0, 10, [] { return eq(x(), ic(3)); },
       "(and (>= x 3) (<= x 3))"},
      {"equation on an integer variable", 10, 10, [] { return eq(iv("i"), ic(-1)); },
       "(and (>= i -1) (<= i -1))"},
      {"equation on a sum stays", 0, 10, [] { return eq(add({x(), y()}), ic(3)); },
       "(= (+ x y) 3)"},
      {"three children pass unchanged", 0, 0,
       [] { return mk<LTexp>({x(), y(), z()}); }, "(< x y z)"},
  });
}

// Exact comparisons where the cross products leave 64 bits.
TEST(RelationRules, ConstantComparisonIsExact) {
  // Cross products such as 1000000001 * 10000000000 are about 10^19, beyond 2^63 - 1, yet pass 8
  // still decides these comparisons exactly.
  runTable({
      {"0.0000000001 < 0.1000000001", 8, 8,
       [] { return lt(rc(1, 10000000000), rc(1000000001, 10000000000)); }, "true"},
      {"tiny fractions with coprime huge denominators", 8, 8,
       [] { return gt(rc(1, 4000000007), rc(1, 4000000009)); }, "true"},
      {"equal values in different forms", 8, 8,
       [] { return eq(rc(3000000000, 7000000001), rc(3000000000, 7000000001)); }, "true"},
  });
}

TEST(RelationRules, CoefficientNormalization) {
  // Pass 7 divides both sides by the first constant factor, and a negative factor mirrors only
  // inequalities: x*-2 < 4 becomes x > -2. With 2*x*3 < 6 only the 2 is divided out, leaving (* x
  // 3) < 3. A factor of 0, a non-constant right side or a left side that is not a product is left
  // unchanged.
  runTable({
      {"x*2 < 4", 7, 7, [] { return lt(mul({x(), ic(2)}), ic(4)); }, "(< x 2)"},
      {"x*-2 < 4 mirrors", 7, 7, [] { return lt(mul({x(), ic(-2)}), ic(4)); }, "(> x -2)"},
      {"x*-2 >= 4 mirrors", 7, 7, [] { return ge(mul({x(), ic(-2)}), ic(4)); }, "(<= x -2)"},
      {"x*-2 > 4 mirrors", 7, 7, [] { return gt(mul({x(), ic(-2)}), ic(4)); }, "(< x -2)"},
      {"x*-2 <= 4 mirrors", 7, 7, [] { return le(mul({x(), ic(-2)}), ic(4)); }, "(>= x -2)"},
      {"equations never mirror", 7, 7, [] { return eq(mul({x(), ic(-2)}), ic(4)); }, "(= x -2)"},
      {"disequations never mirror", 7, 7, [] { return ne(mul({x(), ic(-2)}), ic(4)); },
       "(!= x -2)"},
      {"several other factors", 7, 7, [] { return le(mul({x(), y(), ic(3)}), ic(1)); },
       "(<= (* x y) 1/3)"},
      {"rational factor", 7, 7, [] { return lt(mul({x(), rc(1, 2)}), rc(3, 4)); }, "(< x 3/2)"},
      {"rational right side", 7, 7, [] { return lt(mul({x(), ic(2)}), rc(3, 2)); }, "(< x 3/4)"},
      {"first constant factor is used", 7, 7, [] { return lt(mul({ic(2), x(), ic(3)}), ic(6)); },
       "(< (* x 3) 3)"},
      {"no constant factor", 7, 7, [] { return lt(mul({x(), y()}), ic(1)); }, "(< (* x y) 1)"},
      {"factor 0", 7, 7, [] { return lt(mul({x(), ic(0)}), ic(1)); }, "(< (* x 0) 1)"},
      {"right side not constant", 7, 7, [] { return lt(mul({x(), ic(2)}), y()); },
       "(< (* x 2) y)"},
      {"left side no product", 7, 7, [] { return lt(add({x(), ic(2)}), ic(1)); },
       "(< (+ x 2) 1)"},
      {"full run", 0, 13, [] { return lt(mul({ic(2), x()}), ic(4)); }, "(< x 2)"},
  });
}

TEST(BooleanRules, NegationAndFlattening) {
  // Pass 11 removes pairs of negations; flattened operands of an inner connective come after the
  // direct operands, so a, (b, c), d reads a d b c.
  runTable({
      {"double negation", 11, 11, [] { return no(no(a())); }, "a"},
      {"single negation rebuilt", 11, 11, [] { return no(a()); }, "(not a)"},
      {"triple negation", 11, 11, [] { return no(no(no(a()))); }, "(not a)"},
      {"or flattened", 11, 11, [] { return disj({a(), disj({b(), bv("c")}), bv("d")}); },
       "(or a d b c)"},
      {"and flattened", 11, 11, [] { return conj({a(), conj({b(), bv("c")}), bv("d")}); },
       "(and a d b c)"},
      {"deep flattening", 11, 11,
       [] { return conj({conj({conj({a(), b()}), bv("c")}), bv("d")}); }, "(and d c a b)"},
      {"other passes leave negation", 0, 10, [] { return no(no(a())); }, "(not (not a))"},
  });
}

TEST(BooleanRules, Simplification) {
  // Pass 12 drops neutral constants, lets an absorbing constant or a complementary pair decide the
  // whole connective, and removes duplicates; integer constants are not truth values.
  runTable({
      {"or false x", 12, 12, [] { return disj({bc(false), a()}); }, "a"},
      {"and true x", 12, 12, [] { return conj({bc(true), a()}); }, "a"},
      {"or absorbs true", 12, 12, [] { return disj({a(), bc(true), b()}); }, "true"},
      {"and absorbs false", 12, 12, [] { return conj({a(), bc(false)}); }, "false"},
      {"or of falses", 12, 12, [] { return disj({bc(false), bc(false)}); }, "false"},
      {"and of one true", 12, 12, [] { return conj({bc(true)}); }, "true"},
      {"or complement", 12, 12, [] { return disj({a(), no(a())}); }, "true"},
      {"and complement", 12, 12, [] { return conj({no(a()), a()}); }, "false"},
      {"repeated negations are no complement", 12, 12, [] { return disj({no(a()), no(a())}); },
       "(not a)"},
      {"duplicates dropped", 12, 12, [] { return conj({a(), b(), a(), b()}); }, "(and a b)"},
      {"integer constants are not truth values", 12, 12, [] { return disj({ic(1), a()}); },
       "(or 1 a)"},
  });
}

TEST(BooleanRules, OperandOrderFollowsSharingIds) {
  Sharing sharer(0);
  Normalization norm(&sharer);
  Node* pa = a();
  Node* pb = b();
  // a and b are identified before the tree is built, so a sorts first.
  pa->accept(&sharer);  // a gets the smaller id
  pb->accept(&sharer);
  Node* last_b = b();
  // The first b() is dropped as a duplicate of last_b; pb was never put in the tree and is freed
  // on its own.
  Node* root = norm.runPasses(disj({b(), pa, last_b}), 12, 12);
  EXPECT_EQ("(or a b)", str(root));
  EXPECT_EQ(last_b, root->getChild(1)) << "of equal operands the last survives";
  EXPECT_EQ("", treeProblems(root));
  freeTree(root);
  freeTree(pb);
}

TEST(BooleanRules, SurvivingOperandBecomesRoot) {
  Sharing sharer(0);
  Normalization norm(&sharer);
  Node* comparison = lt(x(), ic(5));
  // The conjunction disappears and the comparison must come back detached, with no parent and at
  // position 0.
  Node* root = norm.normalize(conj({comparison, bc(true)}));
  EXPECT_EQ("(< x 5)", str(root));
  EXPECT_EQ(nullptr, root->getParentNode());
  EXPECT_EQ(0u, root->getChildPos());
  EXPECT_EQ("", treeProblems(root));
  freeTree(root);
}

TEST(UnaryRules, ExtremaPowersAbsoluteValues) {
  // Pass 4 folds min, max, powers and absolute values of constants and rebuilds nodes with
  // variable operands; 2^62 still fits in 64 bits. A two-operand abs is left untouched by the
  // arity check.
  runTable({
      {"max of constants", 4, 4, [] { return mx(ic(2), ic(3)); }, "3"},
      {"min of constants", 4, 4, [] { return mn(ic(2), ic(3)); }, "2"},
      {"max of rationals", 4, 4, [] { return mx(rc(2, 3), rc(3, 5)); }, "2/3"},
      {"max with a variable", 4, 4, [] { return mx(rc(1, 2), x()); }, "(max 1/2 x)"},
      {"max(true, 0)", 4, 4, [] { return mx(bc(true), ic(0)); }, "true"},
      {"min beyond 64-bit cross products", 4, 4,
       [] { return mn(rc(1000000001, 10000000000), rc(1, 10000000000)); }, "1/10000000000"},
      {"x^0", 4, 4, [] { return pw(x(), 0); }, "1"},
      {"0^0", 4, 4, [] { return pw(ic(0), 0); }, "1"},
      {"x^1", 4, 4, [] { return pw(x(), 1); }, "x"},
      {"(2/3)^2", 4, 4, [] { return pw(rc(2, 3), 2); }, "4/9"},
      {"(-2)^3", 4, 4, [] { return pw(ic(-2), 3); }, "-8"},
      {"4^2", 4, 4, [] { return pw(ic(4), 2); }, "16"},
      {"(-1/2)^3", 4, 4, [] { return pw(rc(-1, 2), 3); }, "-1/8"},
      {"2^62", 4, 4, [] { return pw(ic(2), 62); }, "4611686018427387904"},
      {"y^2 rebuilt", 4, 4, [] { return pw(y(), 2); }, "(^ y 2)"},
      {"abs(-3/2)", 4, 4, [] { return ab(rc(-3, 2)); }, "3/2"},
      {"abs(-5)", 4, 4, [] { return ab(ic(-5)); }, "5"},
      {"abs(0)", 4, 4, [] { return ab(ic(0)); }, "0"},
      {"abs(7)", 4, 4, [] { return ab(ic(7)); }, "7"},
      {"abs(x)", 4, 4, [] { return ab(x()); }, "(abs x)"},
      {"arity guard", 4, 4, [] { return mk<Absexp>({x(), y()}); }, "(abs x y)"},
  });
}

// Folds return the chosen operand node itself rather than a new constant.
TEST(UnaryRules, ConstantFoldsReturnTheChosenNode) {
  Sharing sharer(0);
  Normalization norm(&sharer);
  Node* right = ic(3);
  Node* root = norm.runPasses(mx(ic(3), right), 4, 4);
  EXPECT_EQ(right, root) << "equal values give the right operand";
  freeTree(root);
  Node* seven = ic(7);
  root = norm.runPasses(ab(seven), 4, 4);
  EXPECT_EQ(seven, root);
  freeTree(root);
}

TEST(SumRules, FlattenFoldFactor) {
  // Pass 1 flattens nested sums but keeps differences as summands, pass 4 folds constants into one
  // last summand, and pass 5 collects like terms and pulls out the most frequent common factor,
  // also a constant one, as 2x + 2 shows.
  runTable({
      {"flatten", 1, 1, [] { return add({x(), add({y(), z()}), rv("w")}); }, "(+ x w y z)"},
      {"flat sum rebuilt", 1, 1, [] { return add({x(), y()}); }, "(+ x y)"},
      {"differences stay summands", 1, 1, [] { return add({sub(x(), y()), z()}); },
       "(+ (- x y) z)"},
      {"x + 0", 4, 4, [] { return add({x(), ic(0)}); }, "x"},
      {"0 + 0", 4, 4, [] { return add({ic(0), ic(0)}); }, "0"},
      {"halves", 4, 4, [] { return add({rc(1, 2), x(), rc(1, 2)}); }, "(+ x 1)"},
      {"constant last", 4, 4, [] { return add({x(), rc(1, 3), y(), rc(1, 6)}); },
       "(+ x y 1/2)"},
      {"true + 2", 4, 4, [] { return add({bc(true), ic(2)}); }, "3"},
      {"single constant", 4, 4, [] { return add({ic(5)}); }, "5"},
      {"no constants", 4, 4, [] { return add({x(), y()}); }, "(+ x y)"},
      {"x + x", 5, 5, [] { return add({x(), x()}); }, "(* x 2)"},
      {"x*y + x*z", 5, 5, [] { return add({mul({x(), y()}), mul({x(), z()})}); },
       "(* x (+ y z))"},
      {"distinct summands", 5, 5, [] { return add({x(), y()}); }, "(+ x y)"},
      {"most frequent factor in one summand only", 5, 5,
       [] { return add({mul({x(), x(), x(), y()}), mul({y(), z()})}); },
       "(+ (* x x x y) (* y z))"},
      {"2x + 2", 5, 5, [] { return add({mul({x(), ic(2)}), ic(2)}); }, "(* (+ x 1) 2)"},
      {"2x + 3x", 5, 5, [] { return add({mul({x(), ic(2)}), mul({x(), ic(3)})}); },
       "(* x 5)"},
      {"x + x*y", 5, 5, [] { return add({x(), mul({x(), y()})}); }, "(* x (+ y 1))"},
      {"one summand keeps its place", 5, 5, [] { return add({x(), x(), y()}); },
       "(+ (* x 2) y)"},
      {"two summands without the factor", 5, 5, [] { return add({x(), x(), y(), z()}); },
       "(+ (* x 2) y z)"},
      {"nested factoring", 5, 5,
       [] { return add({mul({x(), y()}), mul({x(), z()}), mul({y(), z()})}); },
       "(+ (* x (+ y z)) (* y z))"},
  });
}

TEST(SumRules, OrderBySharingId) {
  Sharing sharer(0);
  Normalization norm(&sharer);
  // Identify z, x, y in this order so that their ids ascend that way.
  for (const char* n : {"z", "x", "y"}) {
    Node* v = rv(n);
    v->accept(&sharer);
    freeTree(v);
  }
  // Pass 13 sorts operands by id and nests them to the right; a repeated operand appears twice.
  Node* root = norm.runPasses(add({x(), y(), z()}), 13, 13);
  EXPECT_EQ("(+ z (+ x y))", str(root));
  EXPECT_EQ("", treeProblems(root));
  freeTree(root);
  root = norm.runPasses(mul({y(), x(), z(), x()}), 13, 13);
  EXPECT_EQ("(* z (* x (* x y)))", str(root));
  EXPECT_EQ("", treeProblems(root));
  freeTree(root);
  root = norm.runPasses(add({y(), x()}), 13, 13);
  EXPECT_EQ("(+ x y)", str(root));
  freeTree(root);
}

TEST(ProductRules, FlattenDistributeFold) {
  // Pass 2 multiplies sum factors out, making one summand per combination; pass 4 drops factors of
  // 1, folds constant factors into one and turns a zero or false factor into 0.
  runTable({
      {"flatten", 1, 1, [] { return mul({x(), mul({y(), z()}), rv("w")}); }, "(* x w y z)"},
      {"(a+b)c", 2, 2, [] { return mul({add({x(), y()}), z()}); }, "(+ (* x z) (* y z))"},
      {"(a+b)(c+d)", 2, 2,
       [] { return mul({add({x(), y()}), add({z(), rv("w")})}); },
       "(+ (* z x) (* w x) (* z y) (* w y))"},
      {"2(x+y)", 2, 2, [] { return mul({ic(2), add({x(), y()})}); }, "(+ (* x 2) (* y 2))"},
      {"no sum factor", 2, 2, [] { return mul({x(), y()}); }, "(* x y)"},
      {"sum inside flattened", 1, 2, [] { return add({x(), mul({add({y(), z()}), x()})}); },
       "(+ x (* y x) (* z x))"},
      {"x*0", 4, 4, [] { return mul({x(), ic(0)}); }, "0"},
      {"false*x", 4, 4, [] { return mul({bc(false), x()}); }, "0"},
      {"2*1/2*x", 4, 4, [] { return mul({ic(2), rc(1, 2), x()}); }, "x"},
      {"x*y*1", 4, 4, [] { return mul({x(), y(), ic(1)}); }, "(* x y)"},
      {"1*1", 4, 4, [] { return mul({ic(1), ic(1)}); }, "1"},
      {"x*2*3", 4, 4, [] { return mul({x(), ic(2), ic(3)}); }, "(* x 6)"},
      {"1/2*x*1/3", 4, 4, [] { return mul({rc(1, 2), x(), rc(1, 3)}); }, "(* x 1/6)"},
      {"single constant", 4, 4, [] { return mul({ic(5)}); }, "5"},
  });
}

TEST(MinusRules, DoubleNegationAndProducts) {
  // Pass 1 removes pairs of minus signs; pass 3 folds a minus into a constant, appends -1 to a
  // product or wraps any other operand as -1 times it.
  runTable({
      {"--x", 1, 1, [] { return neg(neg(x())); }, "x"},
      {"---x", 1, 1, [] { return neg(neg(neg(x()))); }, "(neg x)"},
      {"-5", 3, 3, [] { return neg(ic(5)); }, "-5"},
      {"-(1/2)", 3, 3, [] { return neg(rc(1, 2)); }, "-1/2"},
      {"-true", 3, 3, [] { return neg(bc(true)); }, "-1"},
      {"-(x*y)", 3, 3, [] { return neg(mul({x(), y()})); }, "(* x y -1)"},
      {"-x", 3, 3, [] { return neg(x()); }, "(* -1 x)"},
      {"-(x+y)", 3, 3, [] { return neg(add({x(), y()})); }, "(* -1 (+ x y))"},
      {"other passes", 2, 2, [] { return neg(neg(x())); }, "(neg (neg x))"},
  });
}

TEST(MinusRules, NegatedProductKeepsItsNode) {
  Sharing sharer(0);
  Normalization norm(&sharer);
  Node* product = mul({x(), y()});
  // The minus disappears into the product, and that product node itself becomes the root.
  Node* root = norm.runPasses(neg(product), 3, 3);
  EXPECT_EQ(product, root);
  EXPECT_EQ("(* x y -1)", str(root));
  EXPECT_EQ("", treeProblems(root));
  freeTree(root);
}

// Whole runs of the fourteen passes; the order of operands follows the
// sharing ids of a fresh table.
TEST(FullNormalization, CanonicalForms) {
  // The operand order in these results follows the ids of each case's fresh table.
  runTable({
      {"bound", 0, 13, [] { return lt(x(), ic(3)); }, "(< x 3)"},
      {"mirrored bound", 0, 13, [] { return lt(ic(3), x()); }, "(> x 3)"},
      {"difference", 0, 13, [] { return lt(x(), y()); }, "(< (- x y) 0)"},
      {"constant comparison", 0, 13, [] { return eq(ic(2), ic(3)); }, "false"},
      {"2 != 3", 0, 13, [] { return ne(ic(2), ic(3)); }, "(or (< (- 2 3) 0) (> (- 2 3) 0))"},
      {"equation on a variable", 0, 13, [] { return eq(x(), ic(3)); },
       "(and (>= x 3) (<= x 3))"},
      {"like terms", 0, 13, [] { return lt(add({x(), x()}), ic(4)); }, "(< x 2)"},
      {"minus into product", 0, 13, [] { return le(neg(x()), ic(4)); }, "(>= x -4)"},
      {"pass-through part unchanged", 0, 13, [] { return impl(a(), b()); }, "(-> a b)"},
  });
}

TEST(FullNormalization, PassThroughPartKeepsRootAndIds) {
  Sharing sharer(0);
  Normalization norm(&sharer);
  Node* root = impl(a(), no(b()));
  // A part that no pass changes comes back as the same root, and its nodes keep id 0.
  Node* same = norm.normalize(root);
  EXPECT_EQ(root, same);
  EXPECT_EQ(0, root->getSharingId());
  EXPECT_EQ(0, root->getChild(0)->getSharingId());
  freeTree(root);
}

TEST(FullNormalization, RewrittenNodesCarryIdsAndPassThroughAncestorsLoseThem) {
  Sharing sharer(0);
  Normalization norm(&sharer);
  // Only the rewritten comparison is identified; the implication and its untouched operand keep id
  // 0.
  Node* root = norm.normalize(impl(a(), lt(x(), ic(3))));
  EXPECT_EQ("(-> a (< x 3))", str(root));
  EXPECT_EQ(0, root->getSharingId());
  EXPECT_GT(root->getChild(1)->getSharingId(), 0);
  EXPECT_EQ("", treeProblems(root));
  freeTree(root);
}

// --- invariant reports -----------------------------------------------------------

using RuleDeathTest = ::testing::Test;

// Each case breaks a precondition of one pass: a non-constant exponent in pass 4, an equation with
// a non-constant right side in pass 10, one-factor products in pass 7 and one-operand chains in
// pass 13. The run must stop with the assertion text, matched as a regular expression.
TEST(RuleDeathTest, InvariantMessages) {
  struct DeathCase {
    int pass;
    std::function<Node*()> make;
    const char* message;
  };
  const std::vector<DeathCase> cases = {
      {4, [] { return mk<Powerexp>({x(), y()}); },
       "Assertion on line #868 failed: satisfies\\(exponent_178, is_const\\)"},
      {10, [] { return eq(x(), y()); },
       "Assertion on line #997 failed: satisfies\\(b_203, is_const\\)"},
      {7, [] { return eq(mul({x()}), ic(1)); },
       "Assertion on line #411 failed: \\[size\\(factors_88\\[\\]\\) >= 2/1\\]"},
      {7, [] { return gt(mul({x()}), ic(1)); },
       "Assertion on line #444 failed: \\[size\\(factors_93\\[\\]\\) >= 2/1\\]"},
      {7, [] { return ge(mul({x()}), ic(1)); },
       "Assertion on line #500 failed: \\[size\\(factors_98\\[\\]\\) >= 2/1\\]"},
      {7, [] { return lt(mul({x()}), ic(1)); },
       "Assertion on line #555 failed: \\[size\\(factors_103\\[\\]\\) >= 2/1\\]"},
      {7, [] { return le(mul({x()}), ic(1)); },
       "Assertion on line #610 failed: \\[size\\(factors_108\\[\\]\\) >= 2/1\\]"},
      {7, [] { return ne(mul({x()}), ic(1)); },
       "Assertion on line #665 failed: \\[size\\(factors_113\\[\\]\\) >= 2/1\\]"},
      {13, [] { return add({x()}); },
       "Assertion on line #1082 failed: \\[size\\(others_227\\[\\]\\) >= 1/1\\]"},
      {13, [] { return mul({x()}); },
       "Assertion on line #1096 failed: \\[size\\(others_233\\[\\]\\) >= 1/1\\]"},
  };
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Each death statement builds its own table and tree in the child, so nothing is shared with the
  // parent process.
  for (const DeathCase& c : cases) {
    EXPECT_DEATH(
        {
          Sharing sharer(0);
          Normalization norm(&sharer);
          norm.runPasses(c.make(), c.pass, c.pass);
        },
        c.message);
  }
}

// Constant folds never wrap: a result outside the 64-bit range, on either
// sign, ends the run with a message and status 1.
TEST(RuleOverflow, EndsTheRunWithAMessage) {
  struct Case {
    std::function<Node*()> make;
    const char* message;
  };
  // A nullptr message marks a case that must succeed; 3037000500^2 is 9223372037000250000, above
  // 2^63 - 1, while 3037000499^2 is 9223372030926249001 and fits.
  const std::vector<Case> cases = {
      {[] { return lt(mul({ic(-5000000000), ic(5000000000), x()}), ic(1)); },
       "The exact value of (-5000000000) * 5000000000 in the formula does not fit in 64-bit "
       "integers.\n"},
      {[] { return lt(pw(ic(-3), 41), ic(1)); },
       "The exact value of (-3)^41 in the formula does not fit in 64-bit integers.\n"},
      {[] { return lt(pw(rc(1, 3), 40), ic(1)); },
       "The exact value of 1/3^40 in the formula does not fit in 64-bit integers.\n"},
      {[] { return lt(add({ic(9223372036854775807), ic(1), x()}), ic(1)); },
       "The exact value of 9223372036854775807 + 1 in the formula does not fit in 64-bit "
       "integers.\n"},
      {[] { return lt(add({ic(-9223372036854775807), ic(-2)}), x()); },
       "The exact value of (-9223372036854775807) + (-2) in the formula does not fit in 64-bit "
       "integers.\n"},
      {[] { return lt(mul({x(), ic(3)}), ic(-9223372036854775807)); }, nullptr},
      {[] { return lt(mul({x(), rc(1, 3037000500)}), ic(3037000500)); },
       "The exact value of 3037000500 / 1/3037000500 in the formula does not fit in 64-bit "
       "integers.\n"},
      {[] { return lt(mul({x(), rc(1, 3037000499)}), ic(3037000499)); }, nullptr},
  };
  for (const Case& c : cases) {
    // The child prints the normalized tree only when no overflow ended the run first.
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      Sharing sharer(0);
      Normalization norm(&sharer);
      Node* root = norm.normalize(c.make());
      std::cout << str(root) << std::endl;
      freeTree(root);
    });
    if (c.message == nullptr) {
      EXPECT_EQ(0, r.status) << r.out;  // exact and in range: no overflow
      continue;
    }
    EXPECT_EQ(1, r.status) << c.message;
    // The whole output must equal the message, so nothing may be printed before it.
    EXPECT_EQ(c.message, r.out);
  }
}

TEST(RuleDeathTest, AbstractVisitsAreRefused) {
  // Visiting the abstract Node type must abort; the empty pattern accepts any message.
  EXPECT_DEATH(
      {
        Sharing sharer(0);
        Normalization norm(&sharer);
        norm.visit(static_cast<Node*>(nullptr));
      },
      "");
}

// Which node objects survive a rewrite.
TEST(EngineProtocol, ReusedAndCopiedNodes) {
  Sharing sharer(0);
  Normalization norm(&sharer);

  Node* x_node = x();
  Node* root = no(no(x_node));
  // A double negation returns the operand node itself, and that node has been given an id.
  Node* result = norm.runPasses(root, 11, 11);
  EXPECT_EQ(x_node, result) << "a double negation returns the operand itself";
  EXPECT_GT(result->getSharingId(), 0);
  freeTree(result);

  Node* comparison = lt(x(), ic(1));
  result = norm.runPasses(comparison, 0, 0);
  // Pass 0 builds a new comparison even when the relation stays the same.
  EXPECT_NE(comparison, result) << "a rule pass always builds a new node";
  freeTree(result);

  // A subtree attached to two new nodes stays under the one that adopted it
  // last; the other gets a copy.
  Node* left = add({x(), y()});
  Node* right = ic(3);
  // Pass 9 needs the difference in both comparisons; the second keeps the original nodes and the
  // first gets copies.
  result = norm.runPasses(ne(left, right), 9, 9);
  ASSERT_EQ("(or (< (+ x y) 3) (> (+ x y) 3))", str(result));
  EXPECT_EQ(left, result->getChild(1)->getChild(0));
  EXPECT_EQ(right, result->getChild(1)->getChild(1));
  EXPECT_NE(left, result->getChild(0)->getChild(0));
  EXPECT_EQ("", treeProblems(result));
  freeTree(result);

  Node* var = x();
  // Pass 10 likewise keeps the original variable in the second bound and copies it for the first.
  result = norm.runPasses(eq(var, ic(2)), 10, 10);
  ASSERT_EQ("(and (>= x 2) (<= x 2))", str(result));
  EXPECT_EQ(var, result->getChild(1)->getChild(0));
  EXPECT_NE(var, result->getChild(0)->getChild(0));
  freeTree(result);

  // The same subtree as two operands of a distributed product.
  Node* shared = sub(x(), y());
  // The distributed product places the shared difference in two summands, so one of them must hold
  // a copy for the tree to stay proper.
  result = norm.runPasses(mul({add({x(), y()}), shared}), 2, 2);
  EXPECT_EQ("(+ (* x (- x y)) (* y (- x y)))", str(result));
  EXPECT_EQ("", treeProblems(result));
  freeTree(result);
}

// Nested passes visit only the nodes of the rewrite: a clean subtree below
// a factor that is multiplied out keeps its node objects.
TEST(EngineProtocol, NestedPassesLeaveCleanSubtreesAlone) {
  Sharing sharer(0);
  Normalization norm(&sharer);
  Node* inner = sub(z(), rv("w"));
  Node* sine = mk<Sinusexp>({inner});
  // The sine's clean subtree is never revisited by the nested passes, so the original objects
  // survive under one product.
  Node* result = norm.runPasses(mul({add({x(), y()}), sine}), 2, 2);
  ASSERT_EQ("(+ (* x (sin (- z w))) (* y (sin (- z w))))", str(result));
  // The product that adopted the sine last keeps it and its clean operand;
  // the other product has a copy.
  Node* kept = result->getChild(1)->getChild(1);
  EXPECT_EQ(sine, kept);
  EXPECT_EQ(inner, kept->getChild(0));
  EXPECT_NE(sine, result->getChild(0)->getChild(1));
  EXPECT_EQ("", treeProblems(result));
  freeTree(result);
}
