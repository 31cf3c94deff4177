// Bound propagation: the decision table of comparisons, the place where a
// decided comparison's constant lands, intervals on every term against an
// exact rational oracle, unbounded and overflowing ends, interval division,
// refusals, and models whose declared ranges alone decide a comparison.
#include <gtest/gtest.h>

#include <gmp.h>
#include <mpfr.h>

#include <gmpxx.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "corvel_parser.h"
#include "corvel_test_support.h"
#include "norm_test_util.h"
#include "propagateboundinformation.h"

using namespace tovi_frontend;
using namespace normtest;

namespace {

// A declared side: a rational, or unbounded.
struct End {
  // One declared side of a range. A finite side is the rational num/den, and den 0 marks an
  // unbounded side.
  int64_t num;
  int64_t den;  // 0: unbounded
};
// For an unbounded end, sideNode ignores num and takes the side from its own flag, while ivConst
// hands num and den to MpfrBoundValue unchanged.
const End kNegInf{-1, 0};
const End kPosInf{1, 0};
// Finite end with denominator 1 by default, so q(5) is 5/1 and q(1, 3) is one third.
End q(int64_t n, int64_t d = 1) { return {n, d}; }

// Builds the tree for one side of a declared range. An unbounded end becomes newInfiniteBound with
// `upper` choosing the side, and a finite end becomes a rational constant.
Node* sideNode(End e, bool upper) {
  if (e.den == 0) return newInfiniteBound(upper);
  return rc(e.num, e.den);
}

// Variable maps, a bound list and formula parts built by hand, with one pass
// object; owns every tree.
struct Model {
  // Each declare* call adds the name to one map and only increments the counter of the other two,
  // so all three max ids stay equal; IdsOfLeavesAndSharedRangeOfPrimedVariables checks that they
  // still match after a run.
  Variable_id_map bmap, imap, rmap;
  // Declared ranges as the pass reads them: for each numeric variable a pair "lower <= var" and
  // "var <= upper", pushed in that order.
  std::vector<Node*> bounds;
  // Formula roots; the pass may replace an entry by a constant, so the vector, not the original
  // pointers, owns what the destructor frees.
  std::vector<Node*> parts;
  // One pass object for the whole model, so a second run() exercises reuse of the same object.
  PropagateBoundInformation pass;

  // Frees whatever trees the vectors hold at destruction, including constants the pass put in
  // place of decided roots.
  ~Model() {
    for (Node* n : bounds) freeTree(n);
    for (Node* n : parts) freeTree(n);
  }

  // Real variable: its id comes from rmap and the other maps only advance, so ids stay unique
  // across kinds.
  void declareReal(const std::string& name, End lo, End hi) {
    rmap.addVariable(name);
    bmap.incrementMaxVarId();
    imap.incrementMaxVarId();
    bounds.push_back(le(sideNode(lo, false), rv(name)));
    bounds.push_back(le(rv(name), sideNode(hi, true)));
  }
  // Integer ends are always finite integer constants here; tests needing other ends build the
  // bounds by hand.
  void declareInt(const std::string& name, int64_t lo, int64_t hi) {
    imap.addVariable(name);
    bmap.incrementMaxVarId();
    rmap.incrementMaxVarId();
    bounds.push_back(le(ic(lo), iv(name)));
    bounds.push_back(le(iv(name), ic(hi)));
  }
  // Booleans get an id but no bound pair.
  void declareBool(const std::string& name) {
    bmap.addVariable(name);
    imap.incrementMaxVarId();
    rmap.incrementMaxVarId();
  }
  // Returns what do_it returns: in the tests below, the first part after replacement, or null when
  // both lists are empty.
  Node* run() { return pass.do_it(&bounds, &parts, &bmap, &imap, &rmap); }
};

// Printed interval of a term, or "none" when it carries none. The node must be a Term, since the
// cast is unchecked.
std::string ends(Node* term) {
  MpfrBoundValue* bv = static_cast<Term*>(term)->getBV();
  if (bv == nullptr) return "none";
  std::ostringstream s;
  bv->print(s);
  return s.str();
}

// A constant known only by its interval, with the given strict flags.
Node* ivConst(End lo, End hi, bool lb_strict, bool ub_strict) {
  // The temporary turns the rational ends into mpfr values (one third gets rounded ends); they are
  // then copied into a fresh bound value carrying the requested strict flags.
  MpfrBoundValue tmp(lo.num, lo.den, hi.num, hi.den);
  // A default-built Realconst: the decision tests rely on its interval alone.
  Realconst* c = new Realconst();
  c->setBV(new MpfrBoundValue(tmp.getLower(), tmp.getUpper(), lb_strict, ub_strict));
  return c;
}

// A comparison that no interval decides, so that the term stays in the tree.
Node* keep(Node* term) { return le(term, ivConst(kNegInf, kPosInf, false, false)); }

// The six comparisons the decision table covers.
enum class Rel { LT, LE, GT, GE, EQ, NE };

// Builds `a op b` for the chosen relation; the final null is reached only for a value outside the
// enum.
Node* relation(Rel r, Node* a, Node* b) {
  switch (r) {
    case Rel::LT: return lt(a, b);
    case Rel::LE: return le(a, b);
    case Rel::GT: return gt(a, b);
    case Rel::GE: return ge(a, b);
    case Rel::EQ: return eq(a, b);
    case Rel::NE: return ne(a, b);
  }
  return nullptr;
}

// One row of the decision table. For example, "lt touching strict right" has x in [0, 5] and r in
// (5, 6]; every x is at most 5 and every r exceeds 5, so x < r is true.
struct DecisionCase {
  const char* name;
  Rel rel;
  End lo, hi;             // declared range of x, the left side
  End rlo, rhi;           // the right side's interval
  bool rls, rus;          // its strict flags
  const char* expected;   // "true", "false", or "open"
};

// x op r with x over its declared range and r a constant's interval.
const DecisionCase kDecisionCases[] = {
    {"lt below", Rel::LT, q(0), q(4), q(5), q(5), false, false, "true"},
    {"lt above", Rel::LT, q(5), q(9), q(5), q(5), false, false, "false"},
    {"lt touching", Rel::LT, q(0), q(5), q(5), q(5), false, false, "open"},
    {"lt touching strict right", Rel::LT, q(0), q(5), q(5), q(6), true, false, "true"},
    {"le touching", Rel::LE, q(0), q(5), q(5), q(5), false, false, "true"},
    {"le above", Rel::LE, q(6), q(7), q(5), q(5), false, false, "false"},
    {"le touching strict right", Rel::LE, q(5), q(6), q(3), q(5), false, true, "false"},
    {"le straddling", Rel::LE, q(0), q(6), q(5), q(5), false, false, "open"},
    {"ge touching low", Rel::GE, q(0), q(5), q(5), q(5), false, false, "open"},
    {"ge touching high", Rel::GE, q(5), q(7), q(5), q(5), false, false, "true"},
    {"ge below strict", Rel::GE, q(0), q(5), q(5), q(6), true, false, "false"},
    {"ge below", Rel::GE, q(0), q(4), q(5), q(5), false, false, "false"},
    {"gt above", Rel::GT, q(6), q(7), q(5), q(5), false, false, "true"},
    {"gt touching strict", Rel::GT, q(5), q(6), q(4), q(5), false, true, "true"},
    {"gt below", Rel::GT, q(0), q(4), q(5), q(5), false, false, "false"},
    {"gt touching", Rel::GT, q(5), q(6), q(5), q(5), false, false, "open"},
    {"eq same point", Rel::EQ, q(3), q(3), q(3), q(3), false, false, "true"},
    {"eq apart", Rel::EQ, q(0), q(2), q(3), q(3), false, false, "false"},
    {"eq touching strict", Rel::EQ, q(0), q(3), q(3), q(4), true, false, "false"},
    {"eq overlapping", Rel::EQ, q(0), q(3), q(3), q(3), false, false, "open"},
    // 1/3 is no 128-bit number: its rounded interval is no point.
    {"eq rational no point", Rel::EQ, q(1, 3), q(1, 3), q(1, 3), q(1, 3), false, false, "open"},
    {"ne apart", Rel::NE, q(0), q(2), q(3), q(3), false, false, "true"},
    {"ne same point", Rel::NE, q(3), q(3), q(3), q(3), false, false, "open"},
    {"ne touching strict", Rel::NE, q(0), q(3), q(3), q(4), true, false, "open"},
    // Unbounded declared sides.
    {"gt upper unbounded", Rel::GT, q(0), kPosInf, q(5), q(5), false, false, "open"},
    {"gt lower above", Rel::GT, q(6), kPosInf, q(5), q(5), false, false, "true"},
    {"lt lower unbounded", Rel::LT, kNegInf, q(4), q(5), q(5), false, false, "true"},
    {"le whole line", Rel::LE, kNegInf, kPosInf, q(5), q(5), false, false, "open"},
    {"le above unbounded", Rel::LE, q(6), kPosInf, q(5), q(5), false, false, "false"},
    {"ge below unbounded", Rel::GE, kNegInf, q(4), q(5), q(5), false, false, "false"},
    {"ne whole line", Rel::NE, kNegInf, kPosInf, q(5), q(5), false, false, "open"},
    {"eq whole line", Rel::EQ, kNegInf, kPosInf, q(5), q(5), false, false, "open"},
};

// Each row gets a fresh model, so no ids or intervals leak between rows.
TEST(PropagateBoundInformation, DecisionTable) {
  for (const DecisionCase& c : kDecisionCases) {
    // Puts the row's name on any failure message from this iteration.
    SCOPED_TRACE(c.name);
    Model m;
    m.declareReal("x", c.lo, c.hi);
    // The comparison below a conjunction, so both a decided and an open one
    // leave the parent in place.
    m.parts.push_back(conj({relation(c.rel, rv("x"), ivConst(c.rlo, c.rhi, c.rls, c.rus)), bv("b")}));
    // b may be declared after the part is built; it only has to be in the map before run().
    m.declareBool("b");
    m.run();
    // Reads child 0 of the conjunction after the run: a decided comparison has been swapped for a
    // Boolconst there.
    Node* child = m.parts[0]->getChild(0);
    std::string got = "open";
    // Anything other than a Boolconst counts as "open".
    if (auto* b = dynamic_cast<Boolconst*>(child)) got = b->getValue() ? "true" : "false";
    EXPECT_EQ(c.expected, got) << str(m.parts[0]);
    // Replacing a child must leave a tree that the shared checker finds consistent.
    EXPECT_EQ("", treeProblems(m.parts[0]));
  }
}

// Mirrored comparisons (constant on the left) decide the same way.
TEST(PropagateBoundInformation, DecisionTableMirrored) {
  // Constant 5 on the left and x on the right, with the expected outcome of `5 op x`.
  struct Mirror {
    Rel rel;
    End lo, hi;
    const char* expected;
  };
  // For example, 5 < x with x in [0, 5]: x never exceeds 5, so the comparison is false; 5 <= x
  // with x in [0, 5] is only met at x = 5, so it stays open.
  const Mirror cases[] = {
      {Rel::GT, q(0), q(4), "true"},   // 5 > x, x in [0, 4]
      {Rel::LE, q(0), q(5), "open"},   // 5 <= x
      {Rel::LE, q(5), q(9), "true"},
      {Rel::LT, q(0), q(5), "false"},  // 5 < x, x in [0, 5]
      {Rel::GE, q(5), q(9), "open"},
  };
  // Here the comparison is the whole part, so a decided one replaces parts[0] itself.
  for (const Mirror& c : cases) {
    Model m;
    m.declareReal("x", c.lo, c.hi);
    m.parts.push_back(relation(c.rel, ic(5), rv("x")));
    m.run();
    std::string got = "open";
    if (auto* b = dynamic_cast<Boolconst*>(m.parts[0])) got = b->getValue() ? "true" : "false";
    EXPECT_EQ(c.expected, got) << str(m.parts[0]);
  }
}

// Each decided part is replaced in the vector, an open one is left as it was.
TEST(PropagateBoundInformation, DecidedRootReplacesThePart) {
  Model m;
  m.declareReal("x", q(0), q(4));
  m.parts.push_back(lt(rv("x"), ic(5)));
  m.parts.push_back(gt(rv("x"), ic(1)));
  m.parts.push_back(ge(rv("x"), ic(5)));
  // The returned node is the new first part, i.e. the constant that took x < 5's place.
  Node* first = m.run();
  EXPECT_EQ("true", str(m.parts[0]));
  EXPECT_EQ(first, m.parts[0]);
  EXPECT_EQ("(> x 1)", str(m.parts[1]));
  EXPECT_EQ("false", str(m.parts[2]));
  // Every root, replaced or not, has no parent.
  for (Node* p : m.parts) EXPECT_EQ(nullptr, p->getParentNode());
}

// With x in [0, 20], x <= 30 always holds and x > 10 stays open; with y in [-3, 3], y > 3 is false
// because the non-strict end only touches 3.
TEST(PropagateBoundInformation, DecidedMiddleChildOfThreeChildConjunction) {
  Model m;
  m.declareReal("x", q(0), q(20));
  m.declareReal("y", q(-3), q(3));
  // Open, decided true, open; then a disjunction with a decided last child.
  m.parts.push_back(conj({gt(rv("x"), ic(10)), le(rv("x"), ic(30)), lt(rv("y"), ic(0))}));
  m.parts.push_back(disj({lt(rv("y"), ic(1)), gt(rv("y"), ic(3))}));
  // Both parts are processed by one call.
  m.run();
  EXPECT_EQ("(and (> x 10) true (< y 0))", str(m.parts[0]));
  EXPECT_EQ("", treeProblems(m.parts[0]));
  // The later sibling was still visited.
  Node* last = m.parts[0]->getChild(2);
  // The sibling after the decided child still got its interval and an id, so deciding a child does
  // not stop the walk.
  EXPECT_EQ("[-3, 3]", ends(last->getChild(0)));
  EXPECT_NE(0u, last->getChild(0)->getNodeId());
  EXPECT_EQ("(or (< y 1) false)", str(m.parts[1]));
  EXPECT_EQ("", treeProblems(m.parts[1]));
}

// Variables take the id from their own map, and constants take fresh ids from the shared counter.
TEST(PropagateBoundInformation, IdsOfLeavesAndSharedRangeOfPrimedVariables) {
  Model m;
  m.declareBool("b");
  m.declareReal("x", q(0), q(1));
  m.declareInt("k", -2, 7);
  // Counter value after three declarations; all three maps agree on it.
  const uint64_t next = m.bmap.getMaxVarId();
  // Primed x' is read with the same id and declared range as x.
  Node* xp = rv("x", true);
  Node* k = iv("k");
  Node* one = ic(1);
  Node* half = rc(1, 2);
  Node* bvar = bv("b");
  // The last conjunct k > -10 is decided true because k is at least -2.
  m.parts.push_back(conj({bvar, lt(add({xp, half}), one), gt(k, ic(0)), gt(iv("k"), ic(-10))}));
  m.run();
  EXPECT_EQ(m.bmap.getId("b"), bvar->getNodeId());
  EXPECT_EQ(m.rmap.getId("x"), xp->getNodeId());
  EXPECT_EQ("[0, 1]", ends(xp));
  // x' + 1/2 over x' in [0, 1] gives [0.5, 1.5].
  EXPECT_EQ("[0.5, 1.5]", ends(xp->getParentNode()));
  EXPECT_EQ(m.imap.getId("k"), k->getNodeId());
  EXPECT_EQ("[-2, 7]", ends(k));
  // Constants take fresh ids from the common counter, in visiting order,
  // and the counter advances in all three maps.
  EXPECT_EQ(next, half->getNodeId());
  EXPECT_EQ(next + 1, one->getNodeId());
  // Four constants used four ids, including the constant of the decided comparison.
  EXPECT_EQ(next + 4, m.bmap.getMaxVarId());
  EXPECT_EQ(m.bmap.getMaxVarId(), m.imap.getMaxVarId());
  EXPECT_EQ(m.bmap.getMaxVarId(), m.rmap.getMaxVarId());
  EXPECT_EQ("(and b (< (+ x' 1/2) 1) (> k 0) true)", str(m.parts[0]));
}

// Integer variable whose declared ends are 1/2 and 7/2, written by hand since declareInt only
// takes integers.
TEST(PropagateBoundInformation, NonIntegralEndOfAnIntegerStaysUnrounded) {
  Model m;
  m.imap.addVariable("k");
  m.bmap.incrementMaxVarId();
  m.rmap.incrementMaxVarId();
  m.bounds.push_back(le(rc(1, 2), iv("k")));
  m.bounds.push_back(le(iv("k"), rc(7, 2)));
  Node* k = iv("k");
  m.parts.push_back(lt(k, ic(3)));
  m.run();
  // The pass keeps the rational ends as given instead of rounding inward to [1, 3].
  EXPECT_EQ("[0.5, 3.5]", ends(k));
}

// 2x + 1 over x in [0, 1] is [1, 3].
TEST(PropagateBoundInformation, TermIntervals) {
  Model m;
  m.declareReal("x", q(0), q(1));
  Node* sum = add({mul({ic(2), rv("x")}), ic(1)});
  Node* third = rc(1, 3);
  // Captured before the run to check that the pass keeps this very interval object.
  MpfrBoundValue* third_bv = static_cast<Term*>(third)->getBV();
  m.parts.push_back(conj({lt(sum, ic(2)), lt(third, rv("x"))}));
  m.run();
  EXPECT_EQ("[1, 3]", ends(sum));
  // The rational constant keeps the interval it was built with.
  EXPECT_EQ(third_bv, static_cast<Term*>(third)->getBV());
  mpq_class exact(1, 3);
  // One third has no exact binary form, so its ends lie strictly below and strictly above it.
  EXPECT_LT(mpfr_cmp_q(third_bv->getLower(), exact.get_mpq_t()), 0);
  EXPECT_GT(mpfr_cmp_q(third_bv->getUpper(), exact.get_mpq_t()), 0);
}

// --- intervals on every term against an exact oracle ---------------------------

// Exact value of a term at a point, with a check at every node that its
// interval encloses the value.
struct Oracle {
  // Exact value of each variable at the sample point, by name; at() fails loudly on a name left
  // out.
  std::map<std::string, mpq_class> point;
  // Number of nodes whose interval was checked, summed by the caller to show the test did real
  // work.
  int checked = 0;
  // Collects every enclosure breach of one evaluation, so one run reports them all.
  std::string failures;

  // Computes the exact value through value(), whose children are read through eval, so every node
  // of the subtree is checked, not only the root.
  mpq_class eval(Node* n) {
    mpq_class v = value(n);
    MpfrBoundValue* bv = static_cast<Term*>(n)->getBV();
    // A missing interval is a failure, and the value is still returned so the walk goes on.
    if (bv == nullptr) {
      failures += "no interval at " + str(n) + "; ";
      return v;
    }
    ++checked;
    // mpfr_cmp_q compares the mpfr end against the exact rational without rounding.
    if (mpfr_cmp_q(bv->getLower(), v.get_mpq_t()) > 0 || mpfr_cmp_q(bv->getUpper(), v.get_mpq_t()) < 0) {
      failures += str(n) + " = " + v.get_str() + " outside " + ends(n) + "; ";
    }
    return v;
  }

  // Exact value by node type; the first matching cast wins.
  mpq_class value(Node* n) {
    if (auto* c = dynamic_cast<Integerconst*>(n)) return mpq_class(static_cast<long>(c->getValue()));
    if (auto* c = dynamic_cast<Realconst*>(n))
      return mpq_class(mpz_class(static_cast<long>(c->getNumerator())),
                       mpz_class(static_cast<long>(c->getDenominator())));
    if (auto* v = dynamic_cast<Variable*>(n)) return point.at(v->getName());
    // Children go through eval, which checks them before their values are combined.
    auto kid = [&](unsigned i) { return eval(n->getChild(i)); };
    if (dynamic_cast<Addexp*>(n)) return kid(0) + kid(1);
    if (dynamic_cast<Subexp*>(n)) return kid(0) - kid(1);
    if (dynamic_cast<Multexp*>(n)) return kid(0) * kid(1);
    // TermGen builds every divisor as |t| + c with c > 0, so b is never 0 here.
    if (dynamic_cast<Divexp*>(n)) {
      mpq_class a = kid(0), b = kid(1);
      return a / b;
    }
    if (dynamic_cast<Minexp*>(n)) { mpq_class a = kid(0), b = kid(1); return a < b ? a : b; }
    if (dynamic_cast<Maxexp*>(n)) { mpq_class a = kid(0), b = kid(1); return a < b ? b : a; }
    if (dynamic_cast<Minusexp*>(n)) return -kid(0);
    if (dynamic_cast<Absexp*>(n)) return abs(kid(0));
    // The exponent is read straight from the Integerconst child, so it is not itself checked; an
    // exponent of 0 leaves r at 1.
    if (dynamic_cast<Powerexp*>(n)) {
      mpq_class base = kid(0), r = 1;
      for (int64_t i = 0; i < static_cast<Integerconst*>(n->getChild(1))->getValue(); ++i) r *= base;
      return r;
    }
    ADD_FAILURE() << "no oracle for " << str(n);
    return 0;
  }
};

// Random terms over x, y, z whose divisors keep away from 0.
struct TermGen {
  // Seeded engine, so each seed rebuilds the same term on every run.
  std::mt19937 rng;
  explicit TermGen(unsigned seed) : rng(seed) {}
  // Uniform integer in 0 .. n - 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  // Integer constants range over -3 .. 3; rationals have numerators -4 .. 4 over denominators 2 ..
  // 5.
  Node* leaf() {
    switch (pick(5)) {
      case 0: return rv("x");
      case 1: return rv("y");
      case 2: return iv("z");
      case 3: return ic(pick(7) - 3);
      default: return rc(pick(9) - 4, pick(4) + 2);
    }
  }
  // Depth bounds the nesting; one pick in ten stops early with a leaf.
  Node* term(int depth) {
    if (depth == 0) return leaf();
    switch (pick(10)) {
      case 0: return add({term(depth - 1), term(depth - 1)});
      case 1: return sub(term(depth - 1), term(depth - 1));
      case 2: return mul({term(depth - 1), term(depth - 1)});
      case 3: return mn(term(depth - 1), term(depth - 1));
      case 4: return mx(term(depth - 1), term(depth - 1));
      case 5: return neg(term(depth - 1));
      case 6: return ab(term(depth - 1));
      // Exponents 0 to 3.
      case 7: return pw(term(depth - 1), pick(4));
      case 8: {
        // Divisor |t| + c with c in [1/2, 2] excludes 0.
        Node* divisor = add({ab(term(depth - 1)), rc(pick(4) + 1, 2)});
        return mk<Divexp>({term(depth - 1), divisor});
      }
      default: return leaf();
    }
  }
};

// Sample points include the ends of each declared range, where an interval too narrow would first
// show.
TEST(PropagateBoundInformation, EveryTermEnclosesItsExactRange) {
  const std::vector<mpq_class> xs{mpq_class(-2), mpq_class(-1, 3), mpq_class(0), mpq_class(5, 7), mpq_class(3)};
  const std::vector<mpq_class> ys{mpq_class(1, 3), mpq_class(1, 2), mpq_class(1), mpq_class(5, 2)};
  const std::vector<mpq_class> zs{mpq_class(-1), mpq_class(0), mpq_class(2)};
  int checked = 0;
  // 60 seeds, each checked at 5 × 4 × 3 = 60 points.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    Model m;
    m.declareReal("x", q(-2), q(3));
    m.declareReal("y", q(1, 3), q(5, 2));
    m.declareInt("z", -1, 2);
    TermGen gen(seed);
    Node* t = gen.term(4);
    m.parts.push_back(keep(t));
    m.run();
    // keep() leaves the comparison open, so t is still in the tree with its interval.
    ASSERT_EQ(t, m.parts[0]->getChild(0));
    for (const auto& x : xs)
      for (const auto& y : ys)
        for (const auto& z : zs) {
          Oracle o;
          o.point = {{"x", x}, {"y", y}, {"z", z}};
          o.eval(t);
          EXPECT_EQ("", o.failures) << "seed " << seed << ": " << str(t);
          checked += o.checked;
        }
    // Finite declared ranges and divisors away from 0 keep every end finite:
    // the enclosure test above is not passed by an unbounded interval.
    MpfrBoundValue* bv = static_cast<Term*>(t)->getBV();
    EXPECT_TRUE(mpfr_number_p(bv->getLower()) && mpfr_number_p(bv->getUpper())) << str(t) << " " << ends(t);
  }
  // Guards against the loop passing by checking almost nothing.
  EXPECT_GT(checked, 10000);
}

// Transcendental functions of a variable, checked at points where the
// function's value is enclosed by its correctly rounded neighbours at high
// precision.
TEST(PropagateBoundInformation, TranscendentalTermsEncloseSampledValues) {
  // Signature of MPFR's unary functions, which the cube root and square adapt.
  typedef int (*Fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
  struct Case {
    const char* name;
    Node* (*make)(Node*);
    Fn f;
  };
  const Case cases[] = {
      {"exp", [](Node* a) { return mk<Expexp>({a}); }, mpfr_exp},
      {"sin", [](Node* a) { return mk<Sinusexp>({a}); }, mpfr_sin},
      {"cos", [](Node* a) { return mk<Cosinusexp>({a}); }, mpfr_cos},
      {"cube root", [](Node* a) { return mk<Nrtexp>({a, ic(3)}); },
       [](mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd) { return mpfr_rootn_ui(r, x, 3, rnd); }},
      {"square", [](Node* a) { return pw(a, 2); },
       [](mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd) { return mpfr_sqr(r, x, rnd); }},
  };
  for (const Case& c : cases) {
    Model m;
    // Declared range -5/4 .. 13/4 of x.
    m.declareReal("x", q(-5, 4), q(13, 4));
    Node* t = c.make(rv("x"));
    m.parts.push_back(keep(t));
    m.run();
    ASSERT_EQ(t, m.parts[0]->getChild(0)) << c.name;
    MpfrBoundValue* bv = static_cast<Term*>(t)->getBV();
    mpfr_t x, lo, hi;
    // 300 bits so the rounded neighbours lie far closer to the true value than the pass's interval
    // ends.
    mpfr_inits2(300, x, lo, hi, (mpfr_ptr)0);
    // Steps of 1/64 from -5/4; i = 180 gives 100/64.
    for (int i = 0; i <= 180; ++i) {
      mpfr_set_si(x, -5 * 16 + i, MPFR_RNDN);
      mpfr_div_2ui(x, x, 6, MPFR_RNDN);  // -5/4 + i/64, exact
      // Rounding down and up bracket the true value, so an enclosing interval must contain both.
      c.f(lo, x, MPFR_RNDD);
      c.f(hi, x, MPFR_RNDU);
      EXPECT_LE(mpfr_cmp(bv->getLower(), lo), 0) << c.name << " at step " << i;
      EXPECT_GE(mpfr_cmp(bv->getUpper(), hi), 0) << c.name << " at step " << i;
    }
    mpfr_clears(x, lo, hi, (mpfr_ptr)0);
  }
}

// --- infinite ends ------------------------------------------------------------

TEST(PropagateBoundInformation, UnboundedSidesGiveInfiniteEnds) {
  // x is bounded only below, y not at all.
  Model m;
  m.declareReal("x", q(0), kPosInf);
  m.declareReal("y", kNegInf, kPosInf);
  Node* x = rv("x");
  Node* diff = sub(rv("x"), rv("y"));
  // 0 times an unbounded y gives the point 0, not an infinite or undefined end.
  Node* prod = mul({ic(0), rv("y")});
  Node* sq = pw(rv("y"), 2);
  Node* s = mk<Sinusexp>({rv("y")});
  Node* root = mk<Nrtexp>({rv("x"), ic(2)});
  Node* e = mk<Expexp>({rv("y")});
  m.parts.push_back(conj({keep(x), keep(diff), keep(prod), keep(sq), keep(s), keep(root), keep(e)}));
  // Same terms inside comparisons: only x - y < 1 and x > 5 stay open, the rest are decided by the
  // intervals above.
  m.parts.push_back(conj({gt(rv("x"), ic(5)), lt(sub(rv("x"), rv("y")), ic(1)), le(mul({ic(0), rv("y")}), ic(0)),
                          ge(pw(rv("y"), 2), ic(0)), le(mk<Sinusexp>({rv("y")}), ic(1)),
                          ge(mk<Nrtexp>({rv("x"), ic(2)}), ic(0))}));
  m.run();
  EXPECT_EQ("[0, inf]", ends(x));
  EXPECT_EQ("[-inf, inf]", ends(diff));
  EXPECT_EQ("[0, 0]", ends(prod));
  EXPECT_EQ("[0, inf]", ends(sq));
  EXPECT_EQ("[-1, 1]", ends(s));
  EXPECT_EQ("[0, inf]", ends(root));
  EXPECT_EQ("[0, inf]", ends(e));
  EXPECT_EQ("(and (> x 5) (< (- x y) 1) true true true true)", str(m.parts[1]));
}

// The triple exponential of x up to 10 exceeds what mpfr can hold, so its upper end overflows.
TEST(PropagateBoundInformation, OverflowingEndsBecomeInfiniteAndNeverNotANumber) {
  Model m;
  m.declareReal("x", q(0), q(10));
  auto tower = [] { return mk<Expexp>({mk<Expexp>({mk<Expexp>({rv("x")})})}); };
  Node* t = tower();
  // Two overflowing towers: inf - inf has no value, so the difference becomes the whole line.
  Node* diff = sub(tower(), tower());
  // A constant standing at +inf, as an unbounded side does: -inf + inf has
  // no value, so that end becomes the whole side.
  Node* sum = add({rv("x"), newInfiniteBound(true)});
  // Lower end -inf + inf has no value and falls back to -inf.
  Node* sum2 = add({neg(tower()), newInfiniteBound(true)});
  m.parts.push_back(conj({keep(t), keep(diff), keep(sum), keep(sum2)}));
  m.parts.push_back(conj({gt(tower(), ic(5)), lt(sub(tower(), tower()), ic(0))}));
  m.run();
  MpfrBoundValue* bv = static_cast<Term*>(t)->getBV();
  EXPECT_TRUE(mpfr_inf_p(bv->getUpper()));
  EXPECT_TRUE(mpfr_number_p(bv->getLower()));
  EXPECT_EQ("[-inf, inf]", ends(diff));
  EXPECT_EQ("[inf, inf]", ends(sum));
  EXPECT_EQ("[-inf, inf]", ends(sum2));
  // exp(exp(exp(x))) > 5 holds from e^e on; the difference stays open.
  EXPECT_EQ("true", str(m.parts[1]->getChild(0)));
  // The difference cannot be decided and stays a < comparison.
  EXPECT_NE(nullptr, dynamic_cast<LTexp*>(m.parts[1]->getChild(1)));
}

// --- division -----------------------------------------------------------------

TEST(PropagateBoundInformation, DivisionEnclosesEveryQuotient) {
  // Dividend a and divisor interval with strict flags, and the expected printed quotient interval.
  struct Case {
    End alo, ahi, blo, bhi;
    bool bls, bus;
    const char* expected;
  };
  // For example, [1, 3] / (0, 2]: the least quotient is 1/2, and divisors near 0 from above make
  // it unbounded, giving [0.5, inf].
  const Case cases[] = {
      {q(1), q(4), q(1), q(2), false, false, "[0.5, 4]"},
      {q(1), q(4), q(-2), q(-1), false, false, "[-4, -0.5]"},
      {q(-1), q(4), q(2), q(4), false, false, "[-0.5, 2]"},
      {q(1), q(3), q(0), q(2), true, false, "[0.5, inf]"},     // (0, 2]
      {q(1), q(3), q(-2), q(0), false, true, "[-inf, -0.5]"},  // [-2, 0)
      {q(0), q(0), q(1), kPosInf, false, false, "[0, 0]"},
      {q(-1), q(1), q(1), kPosInf, false, false, "[-1, 1]"},
  };
  for (const Case& c : cases) {
    Model m;
    m.declareReal("a", c.alo, c.ahi);
    // The divisor is a constant known only by its interval, so its strict flags reach the
    // division.
    Node* quotient = mk<Divexp>({rv("a"), ivConst(c.blo, c.bhi, c.bls, c.bus)});
    m.parts.push_back(keep(quotient));
    m.run();
    EXPECT_EQ(c.expected, ends(quotient));
  }
}

// A divisor range touching or containing 0 with a closed end is refused.
TEST(PropagateBoundInformation, DivisionByATermThatMayBeZeroIsRefused) {
  for (End lo : {q(-1), q(0)}) {
    // The pass ends the process on refusal, so it runs in runInChild; r carries the exit status
    // and captured output.
    corvel_test::RunResult r = corvel_test::runInChild([lo] {
      Model m;
      m.declareReal("a", q(1), q(2));
      m.declareReal("b", lo, q(1));
      m.parts.push_back(le(mk<Divexp>({rv("a"), rv("b")}), ic(3)));
      m.run();
    });
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "Visitor PropagateBoundInformation is not supporting divisions by a term that may be 0!!\n"
        "=>Terminating\n",
        r.out);
  }
}

// --- refusals -----------------------------------------------------------------

TEST(PropagateBoundInformation, RefusalsEndWithStatusOne) {
  // Each case builds a term the pass does not handle; the message goes to standard output and
  // nothing to standard error.
  struct Case {
    std::function<Node*()> make;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {[] { return lt(mk<Lnexp>({rv("x")}), ic(1)); },
       "Visitor PropagateBoundInformation is not supporting ln() expressions!!\n=>Terminating\n", ""},
      {[] { return lt(mk<Odeexp>({rv("x"), ic(1)}), ic(1)); },
       "Visitor PropagateBoundInformation is not supporting ODE expressions!!\n=>Terminating\n", ""},
  };
  for (const Case& c : cases) {
    corvel_test::RunResult r = corvel_test::runInChild([&c] {
      Model m;
      m.declareReal("x", q(1), q(2));
      m.parts.push_back(c.make());
      m.run();
    });
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
  }
}

// A boolean constant as a declared upper side is no number.
TEST(PropagateBoundInformation, DeclaredSideThatIsNoNumberEndsTheRun) {
  corvel_test::RunResult r = corvel_test::runInChild([] {
    Model m;
    m.rmap.addVariable("x");
    m.bmap.incrementMaxVarId();
    m.imap.incrementMaxVarId();
    m.bounds.push_back(le(ic(0), rv("x")));
    m.bounds.push_back(le(rv("x"), bc(true)));
    m.parts.push_back(lt(rv("x"), ic(1)));
    m.run();
  });
  EXPECT_EQ(1, r.status);
  // This message is expected on standard error, not standard output.
  EXPECT_EQ("Error in propagateboundinfo\n", r.err);
}

// --- runs, evaluate -------------------------------------------------------------

TEST(PropagateBoundInformation, SecondRunReadsTheRangesAgain) {
  Model m;
  m.declareReal("x", q(0), q(4));
  m.parts.push_back(conj({lt(rv("x"), ic(5)), gt(rv("x"), ic(1))}));
  EXPECT_EQ(m.parts[0], m.run());
  EXPECT_EQ("(and true (> x 1))", str(m.parts[0]));
  EXPECT_EQ(m.parts[0], m.run());
  EXPECT_EQ("(and true (> x 1))", str(m.parts[0]));
  // x inside the remaining open comparison carries the declared [0, 4] after the second run.
  EXPECT_EQ("[0, 4]", ends(m.parts[0]->getChild(1)->getChild(0)));
}

// No bounds and no parts: do_it returns null.
TEST(PropagateBoundInformation, EmptyListsGiveNull) {
  Model m;
  EXPECT_EQ(nullptr, m.run());
}

// evaluate takes intervals from the leaves as set; the declared [0, 100] ranges are not read.
TEST(PropagateBoundInformation, EvaluateUsesTheIntervalsTheLeavesCarry) {
  Model m;
  m.declareReal("x", q(0), q(100));
  m.declareReal("y", q(0), q(100));
  Realvar* x = new Realvar("x", false);
  // x in [1, 2], so x + 1 is [2, 3] and "< 3" stays open; y in [1, 3] makes y > 0 true.
  x->setBV(new MpfrBoundValue(1, 1, 2, 1));
  Realvar* y = new Realvar("y", false);
  y->setBV(new MpfrBoundValue(1, 1, 3, 1));
  Node* sum = add({x, ic(1)});
  Node* formula = conj({lt(sum, ic(3)), gt(y, ic(0))});
  Node* result = m.pass.evaluate(formula);
  EXPECT_EQ(formula, result);
  EXPECT_EQ("(and (< (+ x 1) 3) true)", str(formula));
  EXPECT_EQ("[2, 3]", ends(sum));
  // evaluate assigns no ids, so x still has id 0.
  EXPECT_EQ(0u, x->getNodeId());
  // A decided root comes back as the constant.
  Node* single = lt(rv("x"), ic(5));
  static_cast<Term*>(single->getChild(0))->setBV(new MpfrBoundValue(0, 1, 1, 1));
  // A decided root cannot be replaced inside a parent, so the constant is returned and the caller
  // frees it.
  Node* decided = m.pass.evaluate(single);
  EXPECT_EQ("true", str(decided));
  freeTree(decided);
  // do_it works afterwards, with the declared ranges.
  m.parts.push_back(formula);
  m.run();
  // do_it replaces the interval set by hand with the declared range and gives x its id.
  EXPECT_EQ("[0, 100]", ends(x));
  EXPECT_NE(0u, x->getNodeId());
}

// --- parsed models whose declared ranges alone decide ------------------------------

std::vector<std::string> decidedParts(const std::string& text) {
  // Parses a model text and runs the pass over its parsed bounds, parts and maps.
  CORVELParseTree tree(text.c_str(), false, false);
  PropagateBoundInformation pass;
  pass.do_it(tree.getBounds(), tree.getTree(), tree.getBooleVarmap(), tree.getIntVarmap(),
             tree.getFloatVarmap());
  std::vector<std::string> shown;
  // Each part printed after the pass, in order.
  for (Node* p : *tree.getTree()) shown.push_back(str(p));
  return shown;
}

TEST(PropagateBoundInformation, ParsedModelsDecidedByDeclaredRanges) {
  struct Case {
    const char* model;
    std::vector<std::string> parts;
  };
  // For example, x - x over x in [0, 10] is [-10, 10], so "<= 10" is true; the TRANS part pos' <=
  // 4 is true through pos's range [0, 3], while the TARGET pos >= 4 is false.
  const Case cases[] = {
      {"DECL float [0, 4] x; EXPR x > 5;", {"false"}},
      {"DECL float [0, 5] x; EXPR x <= 5;", {"true"}},
      {"DECL float [0, 5] x; EXPR x < 5;", {"(< x 5)"}},
      {"DECL float [0, inf] x; EXPR x >= 0;", {"true"}},
      {"DECL float [-inf, inf] x; EXPR x >= 0;", {"(>= x 0)"}},
      {"DECL int k; EXPR k < 3;", {"(< k 3)"}},
      {"DECL int [-inf, 2] k; EXPR k < 3;", {"true"}},
      {"DECL float [0, 10] x; boole b; EXPR b; x > 12 or b; x - x <= 10;",
       {"(and b (and (or false b) true))"}},
      {"DECL int [0, 3] pos; INIT pos = 0; TRANS pos' <= 4; TARGET pos >= 4;",
       {"(= pos 0)", "true", "false"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.parts, decidedParts(c.model)) << c.model;
  }
}

TEST(PropagateBoundInformation, BooleanModelGetsIds) {
  // A model with only booleans has no bounds; its variables still get their map ids.
  CORVELParseTree tree("DECL boole p, q; EXPR p or !q;", false, false);
  PropagateBoundInformation pass;
  Node* root = pass.do_it(tree.getBounds(), tree.getTree(), tree.getBooleVarmap(), tree.getIntVarmap(),
                          tree.getFloatVarmap());
  EXPECT_EQ("(or p (not q))", str(root));
  EXPECT_EQ(tree.getBooleVarmap()->getId("p"), root->getChild(0)->getNodeId());
  EXPECT_EQ(tree.getBooleVarmap()->getId("q"), root->getChild(1)->getChild(0)->getNodeId());
}

}  // namespace
