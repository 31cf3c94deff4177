// Property test of the normalization: random small formulas are evaluated
// exactly at random points before the passes and after each single pass,
// and must always agree; after every pass the result must be a proper tree
// with no dirty node; after the last pass it must have the canonical shape.
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "norm_test_util.h"
#include "normalization.h"
#include "sharing.h"

using namespace normtest;

namespace {

typedef __int128 i128;

// Exact rational on 128 bits; a value that grows too large marks the whole
// evaluation as unusable instead of overflowing.
struct Exact {
  // Numerator; its sign carries the sign of the value, because make moves any minus sign off the
  // denominator.
  i128 n = 0;
  // Denominator, kept positive by make, so a default Exact is 0/1.
  i128 d = 1;
};

// Evaluates generated trees exactly at one point. Values are keyed by variable name and primed
// flag. The overflow flag is sticky: once it is set, add and mul return their left argument and
// term returns 0, so the result means nothing and callers skip this point.
struct Evaluator {
  std::map<std::pair<std::string, bool>, Exact> values;
  bool overflow = false;

  // Euclid's algorithm on absolute values; gcd(0, 5) is 5, so 0/5 reduces to 0/1, and two zeros
  // give 1 so that make never divides by zero.
  static i128 gcd(i128 a, i128 b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
      i128 t = a % b;
      a = b;
      b = t;
    }
    return a == 0 ? 1 : a;
  }
  // Moves the sign to the numerator, reduces by the gcd and flags overflow when the reduced
  // numerator's magnitude or the denominator exceeds 2^60; make(4, -6) becomes -4/6, then -2/3.
  // The reduced value is returned even when flagged.
  Exact make(i128 n, i128 d) {
    if (d < 0) { n = -n; d = -d; }
    i128 g = gcd(n, d);
    Exact r;
    r.n = n / g;
    r.d = d / g;
    const i128 limit = static_cast<i128>(1) << 60;
    if (r.n > limit || r.n < -limit || r.d > limit) overflow = true;
    return r;
  }
  // Cross multiplication of operands below 2^60 stays near 2^120, inside 128 bits; make then
  // reduces the result and checks it again.
  Exact add(Exact a, Exact b) { return overflow ? a : make(a.n * b.d + b.n * a.d, a.d * b.d); }
  Exact mul(Exact a, Exact b) { return overflow ? a : make(a.n * b.n, a.d * b.d); }
  // Comparing cross products is valid only because make keeps both denominators positive.
  static int cmp(Exact a, Exact b) {
    i128 l = a.n * b.d, r = b.n * a.d;
    return l < r ? -1 : (l > r ? 1 : 0);
  }

  // Booleans count as 0 or 1 here, as the folds in the rules tests do (true + 2 gives 3).
  Exact term(Node* n) {
    if (overflow) return Exact();
    if (auto* c = dynamic_cast<Boolconst*>(n)) return make(c->getValue() ? 1 : 0, 1);
    if (auto* c = dynamic_cast<Integerconst*>(n)) return make(c->getValue(), 1);
    if (auto* c = dynamic_cast<Realconst*>(n)) return make(c->getNumerator(), c->getDenominator());
    // map::at throws for a variable that point() gave no value.
    if (auto* v = dynamic_cast<Variable*>(n)) return values.at({v->getName(), v->isPrimed()});
    auto child = [&](unsigned i) { return term(n->getChild(i)); };
    // Sums and products take any number of operands; an empty sum is 0 and an empty product is 1.
    if (dynamic_cast<Addexp*>(n)) {
      Exact s = make(0, 1);
      for (size_t i = 0; i < n->getNodeSize(); ++i) s = add(s, child(static_cast<unsigned>(i)));
      return s;
    }
    if (dynamic_cast<Multexp*>(n)) {
      Exact p = make(1, 1);
      for (size_t i = 0; i < n->getNodeSize(); ++i) p = mul(p, child(static_cast<unsigned>(i)));
      return p;
    }
    // A difference is read as child(0) + (-1) * child(1), and a unary minus as (-1) * child(0).
    if (dynamic_cast<Subexp*>(n)) return add(child(0), mul(make(-1, 1), child(1)));
    if (dynamic_cast<Minusexp*>(n)) return mul(make(-1, 1), child(0));
    // The exponent must be an integer; the loop multiplies k.n times, so an exponent of 0 gives 1
    // even for base 0, matching the 0^0 rule case.
    if (dynamic_cast<Powerexp*>(n)) {
      Exact base = child(0);
      Exact k = child(1);
      EXPECT_EQ(1, static_cast<int64_t>(k.d));
      Exact r = make(1, 1);
      for (i128 i = 0; i < k.n; ++i) r = mul(r, base);
      return r;
    }
    if (dynamic_cast<Minexp*>(n)) {
      Exact l = child(0), r = child(1);
      // On equal values min and max both return the left operand; only the value matters here.
      return cmp(l, r) <= 0 ? l : r;
    }
    if (dynamic_cast<Maxexp*>(n)) {
      Exact l = child(0), r = child(1);
      return cmp(l, r) >= 0 ? l : r;
    }
    if (dynamic_cast<Absexp*>(n)) {
      Exact v = child(0);
      // The denominator is already positive, so flipping the numerator is enough.
      if (v.n < 0) v.n = -v.n;
      return v;
    }
    ADD_FAILURE() << "no term: " << str(n);
    return Exact();
  }

  // Each operand of a conjunction or disjunction is evaluated before the accumulated value is
  // consulted, so no operand is skipped and an overflow anywhere sets the flag.
  bool formula(Node* n) {
    if (auto* c = dynamic_cast<Boolconst*>(n)) return c->getValue();
    // A Boolean variable's stored 0/1 value is read as nonzero for true.
    if (auto* v = dynamic_cast<Boolvar*>(n)) return values.at({v->getName(), v->isPrimed()}).n != 0;
    auto f = [&](unsigned i) { return formula(n->getChild(i)); };
    if (dynamic_cast<Andexp*>(n)) {
      bool r = true;
      for (size_t i = 0; i < n->getNodeSize(); ++i) r = f(static_cast<unsigned>(i)) && r;
      return r;
    }
    if (dynamic_cast<Orexp*>(n)) {
      bool r = false;
      for (size_t i = 0; i < n->getNodeSize(); ++i) r = f(static_cast<unsigned>(i)) || r;
      return r;
    }
    if (dynamic_cast<Notexp*>(n)) return !f(0);
    if (dynamic_cast<R_Implexp*>(n)) return !f(0) || f(1);
    if (dynamic_cast<Bi_Implexp*>(n)) return f(0) == f(1);
    if (dynamic_cast<Xorexp*>(n)) return f(0) != f(1);
    // After the five checked classes, any remaining comparison is read as a disequation.
    if (dynamic_cast<Compexp*>(n)) {
      int c = cmp(term(n->getChild(0)), term(n->getChild(1)));
      if (dynamic_cast<LTexp*>(n)) return c < 0;
      if (dynamic_cast<LTEexp*>(n)) return c <= 0;
      if (dynamic_cast<GTexp*>(n)) return c > 0;
      if (dynamic_cast<GTEexp*>(n)) return c >= 0;
      if (dynamic_cast<EQexp*>(n)) return c == 0;
      return c != 0;
    }
    ADD_FAILURE() << "no formula: " << str(n);
    return false;
  }
};

// Deterministic from its seed through mt19937, so a failing formula can be reproduced; pick
// includes both bounds.
struct Generator {
  std::mt19937 rng;
  explicit Generator(unsigned seed) : rng(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // At depth 0 or below only the leaf cases 0 to 5 can be picked; above that, cases 6 to 14
  // recurse with depth - 1. Case 0 primes its variable one time in five, and case 4 is mostly x
  // and occasionally a Boolean constant.
  Node* term(int depth) {
    int k = depth <= 0 ? pick(0, 5) : pick(0, 14);
    switch (k) {
      case 0: return rv(pick(0, 1) ? "x" : "y", pick(0, 4) == 0);
      case 1: return iv(pick(0, 1) ? "i" : "j");
      case 2: return ic(pick(-3, 3));
      case 3: return rc(pick(-5, 5), pick(1, 4));
      case 4: return pick(0, 5) == 0 ? bc(pick(0, 1) == 1) : rv("x");
      case 5: return bv("a");
      case 6: case 7: {
        Addexp* s = new Addexp();
        for (int i = pick(1, 3); i > 0; --i) s->addChild(term(depth - 1));
        return s;
      }
      case 8: case 9: {
        Multexp* p = new Multexp();
        for (int i = pick(1, 3); i > 0; --i) p->addChild(term(depth - 1));
        return p;
      }
      case 10: return sub(term(depth - 1), term(depth - 1));
      case 11: return neg(term(depth - 1));
      // Exponents stay between 0 and 3, so the evaluator's power loop stays short.
      case 12: return pw(term(depth - 1), pick(0, 3));
      case 13: return pick(0, 1) ? mn(term(depth - 1), term(depth - 1))
                                 : mx(term(depth - 1), term(depth - 1));
      default: return ab(term(depth - 1));
    }
  }

  // The right side is a term one time in three; otherwise it is an integer in -3..3 or a
  // half-integer, so constant right sides are common.
  Node* comparison(int depth) {
    Node* l = term(depth);
    Node* r = pick(0, 2) == 0 ? term(depth) : (pick(0, 1) ? ic(pick(-3, 3)) : rc(pick(-5, 5), 2));
    switch (pick(0, 5)) {
      case 0: return lt(l, r);
      case 1: return le(l, r);
      case 2: return gt(l, r);
      case 3: return ge(l, r);
      case 4: return eq(l, r);
      default: return ne(l, r);
    }
  }

  // Comparisons get their own random depth of 0 to 2 whatever the formula depth is; at depth 0 a
  // formula is a variable, a constant or a comparison.
  Node* formula(int depth) {
    int k = depth <= 0 ? pick(0, 3) : pick(0, 11);
    switch (k) {
      case 0: return bv(pick(0, 1) ? "a" : "b", pick(0, 5) == 0);
      case 1: return bc(pick(0, 1) == 1);
      case 2: case 3: case 4: return comparison(pick(0, 2));
      case 5: case 6: {
        Andexp* c = new Andexp();
        for (int i = pick(1, 4); i > 0; --i) c->addChild(formula(depth - 1));
        return c;
      }
      case 7: case 8: {
        Orexp* c = new Orexp();
        for (int i = pick(1, 4); i > 0; --i) c->addChild(formula(depth - 1));
        return c;
      }
      case 9: return no(formula(depth - 1));
      case 10: return impl(formula(depth - 1), formula(depth - 1));
      default:
        return pick(0, 1) ? mk<Bi_Implexp>({formula(depth - 1), formula(depth - 1)})
                          : mk<Xorexp>({formula(depth - 1), formula(depth - 1)});
    }
  }

  // Values are drawn for every variable, primed and unprimed, in small ranges: reals k/1 to k/3
  // with k in -6..6, integers in -3..3, Booleans 0 or 1.
  Evaluator point() {
    Evaluator e;
    for (bool primed : {false, true}) {
      for (const char* r : {"x", "y"}) e.values[{r, primed}] = e.make(pick(-6, 6), pick(1, 3));
      for (const char* i : {"i", "j"}) e.values[{i, primed}] = e.make(pick(-3, 3), 1);
      for (const char* b : {"a", "b"}) e.values[{b, primed}] = e.make(pick(0, 1), 1);
    }
    return e;
  }
};

// The shape that the last pass leaves.
void checkCanonical(Node* n, std::string* problems) {
  if (dynamic_cast<NEQexp*>(n)) *problems += "NEQexp left; ";
  if (dynamic_cast<Minusexp*>(n)) *problems += "Minusexp left; ";
  // After the last pass every comparison must have a constant right side.
  if (dynamic_cast<Compexp*>(n) && !norm::isConstNode(n->getChild(1)))
    *problems += "comparison without constant right side: " + str(n) + "; ";
  const bool chain = dynamic_cast<Addexp*>(n) || dynamic_cast<Multexp*>(n);
  if (chain) {
    // Pass 13 builds sums and products as binary chains nested to the right.
    if (n->getNodeSize() != 2) {
      *problems += "sum or product without two operands: " + str(n) + "; ";
    } else {
      // The right child is either the next operand or the rest of the chain
      // (whose first operand is the next one); a product made from a minus
      // in pass 3 may be an operand of a product, so both readings count.
      Node* head = n->getChild(0);
      Node* next = n->getChild(1);
      bool ordered = head->getSharingId() <= next->getSharingId();
      // Only a child of the same class continues the chain; its first operand is the next operand
      // to compare.
      if (typeid(*next) == typeid(*n) && next->getNodeSize() > 0)
        ordered = ordered || head->getSharingId() <= next->getChild(0)->getSharingId();
      if (!ordered) *problems += "operands out of order: " + str(n) + "; ";
    }
  }
  // Conjunctions and disjunctions lose their Boolean constants in pass 12.
  // (Their operand order is that of the ids in pass 12; pass 13 may still
  // re-identify the operands, and an operand that pass 12 reduced to a
  // connective of the same class is not lifted again.)
  if (dynamic_cast<Andexp*>(n) || dynamic_cast<Orexp*>(n)) {
    // A Boolean constant left as a conjunct or disjunct means pass 12 missed it.
    for (size_t i = 0; i < n->getNodeSize(); ++i)
      if (dynamic_cast<Boolconst*>(n->getChild(static_cast<unsigned>(i))))
        *problems += "Boolean constant operand: " + str(n) + "; ";
  }
  // Every child is checked, so the shape rules hold at every depth.
  for (size_t i = 0; i < n->getNodeSize(); ++i)
    checkCanonical(n->getChild(static_cast<unsigned>(i)), problems);
}

}  // namespace

TEST(NormalizationProperty, EveryPassPreservesValueAndTree) {
  const int kFormulas = 3000;
  const int kPoints = 6;
  Generator gen(20261214);
  Sharing sharer(0);  // one table for all parts, as in a run
  Normalization norm(&sharer);
  int compared = 0;
  for (int f = 0; f < kFormulas; ++f) {
    Node* root = gen.formula(gen.pick(1, 3));
    // The text is taken before any pass because passes may reuse or free the original nodes.
    const std::string original = str(root);
    std::vector<Evaluator> points;
    std::vector<bool> expected;
    // Reference values come from the unnormalized tree; each stored evaluator keeps its own
    // overflow flag from that run.
    for (int p = 0; p < kPoints; ++p) {
      points.push_back(gen.point());
      expected.push_back(points.back().formula(root));
    }
    // Passes run one at a time, so a wrong value or a broken tree is tied to the single pass that
    // caused it.
    for (int pass = 0; pass <= Normalization::kLastPass; ++pass) {
      root = norm.runPasses(root, pass, pass);
      const std::string problems = treeProblems(root);
      ASSERT_EQ("", problems) << "after pass " << pass << " of " << original;
      for (int p = 0; p < kPoints; ++p) {
        // A copy with the flag cleared keeps one pass's overflow from hiding the comparisons of
        // later passes.
        Evaluator e = points[p];
        e.overflow = false;
        const bool value = e.formula(root);
        // A point is skipped when either the reference run or this run overflowed.
        if (e.overflow || points[p].overflow) continue;
        ++compared;
        ASSERT_EQ(expected[p], value)
            << "after pass " << pass << " of " << original << " now " << str(root);
      }
    }
    std::string shape;
    checkCanonical(root, &shape);
    EXPECT_EQ("", shape) << original << " became " << str(root);
    freeTree(root);
  }
  // On average more than ten passes per formula and point must actually have been compared, so
  // overflow skips cannot quietly empty the test.
  EXPECT_GT(compared, kFormulas * kPoints * 10);
}

// The same formulas through normalize() with a fresh table each give the
// same canonical text, also when normalized a second time.
TEST(NormalizationProperty, NormalizeIsIdempotentOnItsResult) {
  Generator gen(7);
  for (int f = 0; f < 300; ++f) {
    // A fresh table for each formula makes the ids, and with them the operand order, depend on
    // that formula alone.
    Sharing sharer(0);
    Normalization norm(&sharer);
    Node* root = norm.normalize(gen.formula(gen.pick(1, 3)));
    const std::string once = str(root);
    // The second normalization works on an already canonical tree and must still leave a proper
    // tree of the canonical shape.
    root = norm.normalize(root);
    EXPECT_EQ("", treeProblems(root));
    std::string shape;
    checkCanonical(root, &shape);
    EXPECT_EQ("", shape) << once;
    freeTree(root);
  }
}

// Arithmetic-heavy formulas: deeper sums and products over few variables,
// so that distribution, like terms and common factors occur often.
TEST(NormalizationProperty, ArithmeticHeavyComparisons) {
  Generator gen(99);
  Sharing sharer(0);
  Normalization norm(&sharer);
  for (int f = 0; f < 1500; ++f) {
    // Comparisons of depth 3 yield long sums and products, where distribution and factoring are
    // exercised most.
    Node* root = gen.comparison(3);
    const std::string original = str(root);
    std::vector<Evaluator> points;
    std::vector<bool> expected;
    for (int p = 0; p < 4; ++p) {
      points.push_back(gen.point());
      expected.push_back(points.back().formula(root));
    }
    root = norm.normalize(root);
    ASSERT_EQ("", treeProblems(root)) << original;
    for (size_t p = 0; p < points.size(); ++p) {
      // The overflow flag here is not reset; a copy whose reference run overflowed is skipped
      // anyway.
      Evaluator e = points[p];
      const bool value = e.formula(root);
      if (e.overflow || points[p].overflow) continue;
      ASSERT_EQ(expected[p], value) << original << " became " << str(root);
    }
    freeTree(root);
  }
}
