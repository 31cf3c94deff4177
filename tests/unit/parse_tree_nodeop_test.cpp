// Variable maps, node identifiers and polynomial arithmetic.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <mpfr.h>

#include "deleter.h"
#include "nodeop.h"
#include "nodes.h"
#include "prettyprinter.h"
#include "variable_id_map.h"

using namespace tovi_frontend;

namespace {

// Plain delete leaves a node's children alive (the nodes tests check this), so every tree built on
// the heap here is released through the Deleter.
void freeTree(Node* n) {
  Deleter d;
  d.deleteTree(n);
}

// Renders a node through the pretty printer into a string, so tests can compare polynomial results
// by their infix text.
std::string text(Node* n) {
  std::ostringstream os;
  Prettyprinter p(&os);
  p.print(n);
  return os.str();
}

TEST(VariableMap, IdsAndCounter) {
  Variable_id_map m;
  // The counter holds the next id to hand out and starts at 1, so an empty map offers id 1.
  EXPECT_EQ(m.getMaxVarId(), 1u);
  EXPECT_FALSE(m.isInserted("x"));
  EXPECT_EQ(m.addVariable("x"), 1u);
  // Adding a name that is already present returns its old id and does not advance the counter,
  // which stays at 2 rather than 3.
  EXPECT_EQ(m.addVariable("x"), 1u);
  EXPECT_EQ(m.getMaxVarId(), 2u);
  EXPECT_TRUE(m.isInserted("x"));
  EXPECT_EQ(m.getId("x"), 1u);
  // Advancing the counter by hand leaves a hole: y receives 3, and id 2 belongs to no name in this
  // map.
  m.incrementMaxVarId();
  EXPECT_EQ(m.addVariable("y"), 3u);
  // Iterating the map yields name and id pairs, so it can fill a std::map directly for one
  // comparison.
  std::map<std::string, uint64_t> seen(m.begin(), m.end());
  EXPECT_EQ(seen, (std::map<std::string, uint64_t>{{"x", 1}, {"y", 3}}));
  // getId asserts that the name is present instead of returning a default, so an unknown name ends
  // the process.
  EXPECT_DEATH(m.getId("z"), "var_to_id_.find\\(var_name\\) != var_to_id_.end\\(\\)");
  // clear drops the names and resets the counter to its starting value of 1.
  m.clear();
  EXPECT_EQ(m.getMaxVarId(), 1u);
  EXPECT_FALSE(m.isInserted("x"));
}

// The parser's protocol: each declaration goes into the map of its kind and
// the two other counters advance, so ids come from one space.
struct Maps {
  // give_id looks up each variable kind in its own map: b holds the Boolvar names, i the
  // Integervar names and r the Realvar names, as the declarations below and the death messages
  // show.
  Variable_id_map b, i, r;
  // The id comes from the declaring map's counter. Advancing the other two keeps all three
  // counters equal. Example: declaring flag, count and x in turn yields 1, 2 and 3 and leaves
  // every counter at 4.
  uint64_t declare(Variable_id_map& own, const std::string& name) {
    uint64_t id = own.addVariable(name);
    // Without this step the counters would drift apart, and give_id asserts that they agree before
    // numbering a non-variable node.
    for (Variable_id_map* other : {&b, &i, &r})
      if (other != &own) other->incrementMaxVarId();
    return id;
  }
  // Forwards to the three-map form of give_id with the maps in the order b, i, r.
  uint64_t give(Node* n) { return nodeop::give_id(&b, &i, &r, n); }
};

TEST(NodeIds, SharedIdSpace) {
  Maps m;
  EXPECT_EQ(m.declare(m.b, "flag"), 1u);
  EXPECT_EQ(m.declare(m.i, "count"), 2u);
  EXPECT_EQ(m.declare(m.r, "x"), 3u);
  // Three declarations of different kinds used ids 1, 2 and 3 from the single shared sequence.
  for (Variable_id_map* map : {&m.b, &m.i, &m.r}) EXPECT_EQ(map->getMaxVarId(), 4u);

  // The second operand is primed; its id is checked further down.
  Andexp* a = new Andexp(new Boolvar("flag", false), new Boolvar("flag", true));
  // A node that is not a variable takes the common next id 4, and all three counters advance
  // together to 5.
  EXPECT_EQ(m.give(a), 4u);
  EXPECT_EQ(a->getNodeId(), 4u);
  for (Variable_id_map* map : {&m.b, &m.i, &m.r}) EXPECT_EQ(map->getMaxVarId(), 5u);
  // A node that has an id keeps it.
  EXPECT_EQ(m.give(a), 4u);
  // Reusing an id leaves the counters untouched.
  EXPECT_EQ(m.b.getMaxVarId(), 5u);

  // Variables take the id of their name, primed or not, whatever they carried.
  Boolvar* fp = static_cast<Boolvar*>(a->getChild(1));
  // A stale id is overwritten: the variable gets the id stored for its name in the Boolvar map.
  fp->setNodeId(99);
  EXPECT_EQ(m.give(fp), 1u);
  EXPECT_EQ(fp->getNodeId(), 1u);
  // The primed flag shows up as instance id 1, while the node id is the same as for the unprimed
  // name.
  EXPECT_EQ(fp->getInstanceId(), 1);
  Integervar c("count", false);
  Realvar x("x", true);
  EXPECT_EQ(m.give(&c), 2u);
  EXPECT_EQ(m.give(&x), 3u);
  // Numbering variables never advances any counter; only new non-variable nodes do.
  EXPECT_EQ(m.b.getMaxVarId(), 5u);
  freeTree(a);

  // A name declared in no map fails the Realvar lookup assertion.
  Realvar unknown("nope", false);
  EXPECT_DEATH(m.give(&unknown), "rlook_up->isInserted\\(rvar->getName\\(\\)\\)");
  // Lookup goes by kind as well as by name: x is known only as a real, so a Boolvar named x fails
  // the lookup in the Boolvar map.
  Boolvar wrong_kind("x", false);
  EXPECT_DEATH(m.give(&wrong_kind), "blook_up->isInserted\\(bvar->getName\\(\\)\\)");
  // Making the real map's counter differ from the Boolvar map's counter trips the agreement check
  // on the next non-variable node, here a constant.
  m.r.incrementMaxVarId();
  Boolconst t(true);
  EXPECT_DEATH(m.give(&t), "blook_up->getMaxVarId\\(\\) == rlook_up->getMaxVarId\\(\\)");
}

// The one-map form of give_id follows the same rules: the variable gets its name's id 1, the
// constant takes the next counter value 2, and the counter moves on to 3.
TEST(NodeIds, SingleMap) {
  Variable_id_map m;
  m.addVariable("x");
  Integervar x("x", false);
  Boolconst t(true);
  EXPECT_EQ(nodeop::give_id(&m, &x), 1u);
  EXPECT_EQ(nodeop::give_id(&m, &t), 2u);
  EXPECT_EQ(m.getMaxVarId(), 3u);
}

// A polynomial from (name, primed, numerator, denominator) monomials and a
// constant part.
struct Mono {
  // The variable's name, and whether it is the primed form.
  const char* name;
  bool primed;
  // The numerator and denominator of the monomial's coefficient.
  int64_t n, d;
};
// Builds parallel heap vectors of variables and coefficients and hands them to the Polynomexp
// constructor, together with the constant part kn/kd. Callers release the result through freeTree.
Polynomexp* poly(std::vector<Mono> monos, int64_t kn, int64_t kd = 1) {
  auto* vars = new std::vector<Realvar*>();
  auto* coeffs = new std::vector<Realconst*>();
  for (const Mono& m : monos) {
    vars->push_back(new Realvar(m.name, m.primed));
    coeffs->push_back(new Realconst(m.n, m.d));
  }
  return new Polynomexp(vars, coeffs, new Realconst(kn, kd));
}

// Every constant of a polynomial must carry the interval of its value.
void expectIntervalsMatch(Polynomexp* p) {
  // Collects every Realconst of the polynomial into one copy: the coefficients plus the constant
  // part.
  std::vector<Realconst*> all(*p->getCoeffList());
  all.push_back(p->getConstPart());
  for (Realconst* c : all) {
    ASSERT_NE(c->getBV(), nullptr);
    // setNumerator leaves the old interval in place, so a result constant whose bounds match a
    // fresh interval for its fraction shows that the arithmetic rebuilt the interval.
    MpfrBoundValue want(c->getNumerator(), c->getDenominator());
    EXPECT_TRUE(mpfr_equal_p(c->getBV()->getLower(), want.getLower()));
    EXPECT_TRUE(mpfr_equal_p(c->getBV()->getUpper(), want.getUpper()));
  }
}

TEST(PolynomialArithmetic, AddSubNeg) {
  struct Case {
    const char* what;
    // The operation under test, applied to the first and second polynomials.
    Polynomexp* (*op)(Polynomexp*, Polynomexp*);
    std::vector<Mono> a;
    int64_t ak;
    std::vector<Mono> b;
    // a with constant ak, and b with constant bk, are the two operands; want is the printed
    // result.
    int64_t bk;
    const char* want;
  } const cases[] = {
      {"cancel", nodeop::addPolynom, {{"x", false, 2, 1}}, 3, {{"x", false, -2, 1}, {"y", false, 1, 1}}, 0,
       "( 1/1*y + 3/1 )"},
      {"primed from second first", nodeop::addPolynom, {{"x", true, 1, 1}}, 1, {{"x", false, 1, 1}}, 0,
       "( 1/1*x + 1/1*x' + 1/1 )"},
      {"merge", nodeop::addPolynom, {{"a", false, 1, 2}, {"c", false, 1, 1}}, 0, {{"b", false, 1, 3}}, 1,
       "( 1/2*a + 1/3*b + 1/1*c + 1/1 )"},
      {"sub", nodeop::subPolynom, {{"x", false, 1, 2}}, 1, {{"x", false, 1, 3}, {"y", true, 2, 1}}, 3,
       "( 1/6*x + -2/1*y' + -2/1 )"},
      {"sub to zero", nodeop::subPolynom, {{"x", false, 1, 2}}, 0, {{"x", false, 1, 2}}, 0, "(  + 0/1 )"},
  };
  // Each case builds fresh operands. Only the result is freed afterwards, and the operands are not
  // used again after the call.
  for (const Case& c : cases) {
    // Example for the sub case: (1/2 x + 1) - (1/3 x + 2 y' + 3) gives 1/6 x - 2 y' - 2. In the
    // cancel case x drops out entirely because 2 + (-2) is 0.
    Polynomexp* r = c.op(poly(c.a, c.ak), poly(c.b, c.bk));
    EXPECT_EQ(text(r), c.want) << c.what;
    expectIntervalsMatch(r);
    freeTree(r);
  }
  // Negation flips the sign of every coefficient and of the constant: 2/3 x - 5 becomes -2/3 x +
  // 5.
  Polynomexp* n = nodeop::negPolynom(poly({{"x", false, 2, 3}}, -5));
  EXPECT_EQ(text(n), "( -2/3*x + 5/1 )");
  expectIntervalsMatch(n);
  freeTree(n);
}

TEST(PolynomialArithmetic, MultiplyAndDivideByConstants) {
  // Dividing by the constant polynomial 2 divides each part: (2x + 4) / 2 gives x + 2.
  Polynomexp* d = nodeop::divPolynom(poly({{"x", false, 2, 1}}, 4), poly({}, 2));
  EXPECT_EQ(text(d), "( 1/1*x + 2/1 )");
  freeTree(d);
  // Division by -1/3 multiplies by -3: 1/2 x becomes -3/2 x, and 1 becomes -3.
  Polynomexp* dn = nodeop::divPolynom(poly({{"x", false, 1, 2}}, 1), poly({}, -1, 3));
  EXPECT_EQ(text(dn), "( -3/2*x + -3/1 )");
  freeTree(dn);
  // Unlike the sums, a product with 0 keeps the monomial, now with coefficient 0/1.
  Polynomexp* m0 = nodeop::multPolynom(poly({{"x", false, 1, 1}}, 1), poly({}, 0));
  EXPECT_EQ(text(m0), "( 0/1*x + 0/1 )");
  freeTree(m0);
  // Either operand may be the constant one: 2/3 times (3/4 y' + 1) gives 1/2 y' + 2/3.
  Polynomexp* m = nodeop::multPolynom(poly({}, 2, 3), poly({{"y", true, 3, 4}}, 1));
  EXPECT_EQ(text(m), "( 1/2*y' + 2/3 )");
  expectIntervalsMatch(m);
  freeTree(m);

  // The divisor must be a constant polynomial whose value is not zero.
  EXPECT_DEATH(nodeop::divPolynom(poly({{"x", false, 1, 1}}, 0), poly({}, 0)),
               "p2->getConstPart\\(\\)->getNumerator\\(\\) != 0");
  // A divisor that has monomials is refused.
  EXPECT_DEATH(nodeop::divPolynom(poly({}, 1), poly({{"x", false, 1, 1}}, 0)), "p2->getSize\\(\\) == 0");
  // At least one factor must have no monomials, so products stay linear.
  EXPECT_DEATH(nodeop::multPolynom(poly({{"x", false, 1, 1}}, 1), poly({{"y", false, 1, 1}}, 0)),
               "p1->getSize\\(\\) == 0 \\|\\| p2->getSize\\(\\) == 0");
  // Adding 1 to a coefficient of INT64_MAX would overflow, and the sum is checked against the
  // 64-bit range instead of wrapping.
  const int64_t big = INT64_MAX;
  EXPECT_DEATH(nodeop::addPolynom(poly({{"x", false, big, 1}}, 0), poly({{"x", false, 1, 1}}, 0)),
               "fits in 64 bits");
}

// Comparisons of polynomial left sides with constant right sides.
Node* comp(char kind, int64_t n, int64_t d = 1) {
  // The left side is always the polynomial 1*x + 0; only the relation and the constant right side
  // n/d vary.
  Node* lhs = poly({{"x", false, 1, 1}}, 0);
  Node* rhs = new Realconst(n, d);
  // Codes: '=' equal, '!' not equal, '<' less, 'l' at most, '>' greater; any other code, such as
  // 'g', gives at least.
  switch (kind) {
    case '=': return new EQexp(lhs, rhs);
    case '!': return new NEQexp(lhs, rhs);
    case '<': return new LTexp(lhs, rhs);
    case 'l': return new LTEexp(lhs, rhs);
    case '>': return new GTexp(lhs, rhs);
    default: return new GTEexp(lhs, rhs);
  }
}

TEST(PolynomialArithmetic, ComparisonPairs) {
  // kinds: = != < <= (l) > >= (g)
  struct Case {
    char a;
    int64_t c1;
    char b;
    int64_t c2;
    // Whether the two comparisons x a c1 and x b c2 cannot hold at the same time.
    bool contradiction;
  } const cases[] = {
      {'=', 1, '>', 1, true},  {'=', 1, '<', 1, true},  {'=', 1, '!', 1, true},  {'=', 1, 'l', 1, false},
      {'g', 1, '<', 1, true},  {'g', 1, 'l', 1, false}, {'l', 1, '>', 1, true},  {'!', 1, '=', 1, true},
      {'<', 1, 'g', 1, true},  {'<', 1, '!', 1, false}, {'>', 1, 'l', 1, true},  {'>', 1, '=', 1, true},
      {'=', 2, 'l', 1, true},  {'g', 2, '<', 1, true},  {'>', 2, '=', 1, true},  {'l', 2, '<', 1, false},
      {'=', 1, 'g', 2, true},  {'<', 1, '>', 2, true},  {'l', 1, '=', 2, true},  {'g', 1, '=', 2, false},
      {'!', 1, '=', 2, false},
  };
  for (const Case& c : cases) {
    Node* first = comp(c.a, c.c1);
    Node* second = comp(c.b, c.c2);
    // Examples: x = 1 with x > 1 contradict, x = 1 with x <= 1 do not, x >= 2 with x < 1
    // contradict, x <= 2 with x < 1 do not, and x != 1 with x = 2 do not.
    EXPECT_EQ(nodeop::isCompContradiction(first, second), c.contradiction)
        << c.a << c.c1 << " vs " << c.b << c.c2;
    freeTree(first);
    freeTree(second);
  }
  // Realconst reduces 2/4 to 1/2, so a and b have equal right sides.
  Node* a = comp('<', 1, 2);
  Node* b = comp('<', 2, 4);
  Node* c = comp('l', 1, 2);
  EXPECT_TRUE(nodeop::isCompRhsequal(a, b));
  // c has the same right side 1/2 as a, yet the result is false, so equal right-side values alone
  // do not decide the answer.
  EXPECT_FALSE(nodeop::isCompRhsequal(a, c));
  freeTree(a);
  freeTree(b);
  freeTree(c);
}

}  // namespace
