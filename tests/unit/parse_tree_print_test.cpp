// The infix text of the pretty printer, plain and annotated.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "deleter.h"
#include "nodes.h"
#include "prettyprinter.h"

using namespace tovi_frontend;

namespace {

// Selects which of the three printer entry points text calls.
enum class Mode { plain, ids, sharing };

std::string text(Node* n, Mode mode = Mode::plain) {
  std::ostringstream os;
  Prettyprinter p(&os);
  if (mode == Mode::plain) p.print(n);
  if (mode == Mode::ids) p.printWithIds(n);
  if (mode == Mode::sharing) p.printWithSharingIds(n);
  return os.str();
}

void freeTree(Node* n) {
  Deleter d;
  d.deleteTree(n);
}

// Sets the node id, instance id and sharing id, then returns the same pointer, so it can wrap a
// constructor call inside a larger expression.
template <typename T>
T* ided(T* n, uint64_t id, int64_t inst, int32_t sid = 0) {
  n->setNodeId(id);
  n->setInstanceId(inst);
  n->setSharingId(sid);
  return n;
}

Realvar* rv(const char* name, bool primed = false) { return new Realvar(name, primed); }
Boolvar* bv(const char* name) { return new Boolvar(name, false); }

TEST(PrettyPrinter, ComparisonOverASum) {
  Realvar* x = ided(rv("x"), 3, 0, 11);
  Integerconst* one = ided(new Integerconst(1), 5, 0, 12);
  Addexp* sum = ided(new Addexp(x, one), 7, 0, 13);
  Realvar* y = ided(rv("y", true), 4, 1, 14);
  LTEexp* c = ided(new LTEexp(sum, y), 9, 0, 15);
  // Integer constants print with a trailing space, hence the double space before the parenthesis.
  EXPECT_EQ(text(c), "( ( x + 1  ) <= y' )");
  // In id mode, variables and operators are followed by (node;instance), while integer constants
  // show none.
  EXPECT_EQ(text(c, Mode::ids), "( ( x(3;0) + 1  )(7;0) <=(9;0) y'(4;1) )");
  EXPECT_EQ(text(c, Mode::sharing),
            "( ( x[sID: 11 ] + 1 [sID: 12 ] )[sID: 13 ] <=(9;0) y'[sID: 14 ] )");
  // The annotated entries restore the flags.
  EXPECT_EQ(text(c), "( ( x + 1  ) <= y' )");
  freeTree(c);
}

TEST(PrettyPrinter, Connectives) {
  Andexp* a = ided(new Andexp(bv("a"), bv("b")), 2, 0, 5);
  // A conjunction breaks the line after "and" in plain and id modes, but not in sharing mode,
  // where its own mark reads [sID 5 ] without a colon.
  EXPECT_EQ(text(a), "( a and\nb )");
  // Boolean variables left without ids show (0;0).
  EXPECT_EQ(text(a, Mode::ids), "( a(0;0) and(2;0)\nb(0;0) )");
  EXPECT_EQ(text(a, Mode::sharing), "( a[sID: 0 ] and[sID 5 ] b[sID: 0 ] )");
  freeTree(a);

  std::vector<Node*> kids = {bv("a"), bv("b"), bv("c")};
  Orexp* o = ided(new Orexp(&kids), 6, 0, 8);
  EXPECT_EQ(text(o), "( a or b or c )");
  // With three children, the operator and its ids are printed between each pair.
  EXPECT_EQ(text(o, Mode::ids), "( a(0;0) or(6;0) b(0;0) or(6;0) c(0;0) )");
  EXPECT_EQ(text(o, Mode::sharing), "( a[sID: 0 ] or[sID 8 ] b[sID: 0 ] or[sID 8 ] c[sID: 0 ] )");
  freeTree(o);

  struct Case {
    std::function<Node*()> make;
    const char* plain;
    const char* with_ids;
  } const cases[] = {
      {[] { return ided(new Notexp(bv("a")), 1, 0); }, "not( a )", "not(1;0)( a(0;0) )"},
      {[] { return ided(new Xorexp(bv("a"), bv("b")), 1, 0); }, "( a xor b )", "( a(0;0) xor(1;0) b(0;0) )"},
      {[] { return ided(new Bi_Implexp(bv("a"), bv("b")), 1, 0); }, "( a <-> b )",
       "( a(0;0) <->(1;0) b(0;0) )"},
      {[] { return ided(new R_Implexp(bv("a"), bv("b")), 1, 0); }, "( a -> b )", "( a(0;0) ->(1;0) b(0;0) )"},
      {[] { return ided(new L_Implexp(bv("a"), bv("b")), 1, 0); }, "( a <- b )", "( a(0;0) <-(1;0) b(0;0) )"},
      {[] { return new Fiteexp(bv("c"), bv("a"), new Boolconst(false)); }, "( if c then a else false )",
       "( if c(0;0) then a(0;0) else false )"},
      {[] { return new Boolconst(true); }, "true", "true"},
  };
  for (const Case& c : cases) {
    Node* n = c.make();
    EXPECT_EQ(text(n), c.plain);
    EXPECT_EQ(text(n, Mode::ids), c.with_ids);
    freeTree(n);
  }
}

TEST(PrettyPrinter, Comparisons) {
  struct Case {
    std::function<Node*(Node*, Node*)> make;
    const char* op;
  } const cases[] = {
      {[](Node* l, Node* r) { return new EQexp(l, r); }, "="},
      {[](Node* l, Node* r) { return new NEQexp(l, r); }, "!="},
      {[](Node* l, Node* r) { return new GTexp(l, r); }, ">"},
      {[](Node* l, Node* r) { return new GTEexp(l, r); }, ">="},
      {[](Node* l, Node* r) { return new LTexp(l, r); }, "<"},
      {[](Node* l, Node* r) { return new LTEexp(l, r); }, "<="},
  };
  for (const Case& c : cases) {
    // A negative fraction prints inside its own parentheses as ( -1 / 2 ).
    Node* n = ided(c.make(rv("x"), new Realconst(-1, 2)), 4, 0);
    const std::string op = c.op;
    EXPECT_EQ(text(n), "( x " + op + " ( -1 / 2 ) )");
    EXPECT_EQ(text(n, Mode::ids), "( x(0;0) " + op + "(4;0) ( -1 / 2 ) )");
    freeTree(n);
  }
}

TEST(PrettyPrinter, ArithmeticOperators) {
  struct Case {
    std::function<Node*()> make;
    const char* plain;
    const char* with_ids;
    const char* with_sharing;
  } const cases[] = {
      {[] { return ided(new Powerexp(rv("x"), new Integerconst(2)), 3, 0, 9); }, "( x^2  )",
       "( x(0;0)^2  )(3,0)", "( x[sID: 0 ]^2 [sID: 0 ] )[sID: 9 ]"},
      {[] { return ided(new Nrtexp(rv("x"), new Integerconst(3)), 3, 0, 9); }, "nrt( x,3  )",
       "nrt( x(0;0),3  )", "nrt( x[sID: 0 ],3 [sID: 0 ] )[sID: 9 ]"},
      {[] { return ided(new Subexp(rv("x"), rv("y")), 3, 0, 9); }, "( x - y )", "( x(0;0) -(3;0) y(0;0) )",
       "( x[sID: 0 ] - y[sID: 0 ] )[sID: 9 ]"},
      {[] { return ided(new Divexp(rv("x"), rv("y")), 3, 0, 9); }, "( x / y )", "( x(0;0) /(3;0) y(0;0) )",
       "( x[sID: 0 ] / y[sID: 0 ] )"},
      {[] {
         // A third factor is added through addChild, and the printer joins all three.
         Multexp* m = new Multexp(rv("x"), rv("y"));
         m->addChild(rv("z"));
         return ided(m, 3, 0, 9);
       },
       "( x * y * z )", "( x(0;0) * (3,0)y(0;0) * (3,0)z(0;0) )",
       "( x[sID: 0 ] * y[sID: 0 ] * z[sID: 0 ] )[sID: 9 ]"},
      {[] { return ided(new Minexp(rv("x"), rv("y")), 3, 0, 9); }, "min( x,y )", "min( x(0;0),y(0;0) )",
       "min( x[sID: 0 ],y[sID: 0 ] )[sID: 9 ]"},
      {[] { return ided(new Maxexp(rv("x"), rv("y")), 3, 0, 9); }, "max( x,y )", "max( x(0;0),y(0;0) )",
       "max( x[sID: 0 ],y[sID: 0 ] )[sID: 9 ]"},
      {[] { return ided(new Absexp(rv("x")), 3, 0, 9); }, "abs( x )", "abs( x(0;0) )",
       "abs( x[sID: 0 ] )[sID: 9 ]"},
      {[] { return ided(new Expexp(rv("x")), 3, 0, 9); }, "exp( x )", "exp( x(0;0) )",
       "exp( x[sID: 0 ] )[sID: 9 ]"},
      {[] { return ided(new Lnexp(rv("x")), 3, 0, 9); }, "ln( x )", "ln( x(0;0) )", "ln( x[sID: 0 ] )[sID: 9 ]"},
      {[] { return ided(new Sinusexp(rv("x")), 3, 0, 9); }, " sin( x )", " sin(3;0)( x(0;0) )",
       " sin( x[sID: 0 ] )[sID: 9 ]"},
      {[] { return ided(new Cosinusexp(rv("x")), 3, 0, 9); }, " cos( x )", " cos(3;0)( x(0;0) )",
       " cos( x[sID: 0 ] )[sID: 9 ]"},
      {[] { return ided(new Minusexp(rv("x")), 3, 0, 9); }, " -( x )", " -(3;0)( x(0;0) )", " -( x[sID: 0 ] )"},
      {[] { return new Iteexp(bv("c"), rv("x"), new Integerconst(0)); }, "( if c then x else 0  )",
       "( if c(0;0) then x(0;0) else 0  )", "( if c[sID: 0 ] then x[sID: 0 ] else 0 [sID: 0 ] )"},
      {[] { return ided(new Realconst(1, 2), 3, 0, 3); }, "( 1 / 2 )", "( 1 / 2 )", "( 1 / 2 )[sID: 3 ]"},
  };
  for (const Case& c : cases) {
    Node* n = c.make();
    EXPECT_EQ(text(n), c.plain);
    EXPECT_EQ(text(n, Mode::ids), c.with_ids);
    EXPECT_EQ(text(n, Mode::sharing), c.with_sharing);
    freeTree(n);
  }
}

TEST(PrettyPrinter, PolynomialsOdesAndFlowInvariants) {
  auto* vars = new std::vector<Realvar*>{rv("x"), rv("y", true)};
  auto* coeffs = new std::vector<Realconst*>{new Realconst(1, 2), new Realconst(3, 1)};
  Polynomexp* p = new Polynomexp(vars, coeffs, new Realconst(0, 1));
  // Each monomial prints as numerator/denominator*name, followed by the constant part.
  EXPECT_EQ(text(p), "( 1/2*x + 3/1*y' + 0/1 )");
  freeTree(p);

  Odeexp* ode = new Odeexp(rv("x"), new Integerconst(2));
  EXPECT_EQ(text(ode), "(d.x / d.time = 2 )");
  Node* two = ode->getChild(1);
  // Nulling the slot detaches the child, so the printer shows [NULL]; the child is freed on its
  // own after the tree.
  ode->getChildrenList()->at(1) = nullptr;
  EXPECT_EQ(text(ode), "(d.x / d.time = [NULL])");
  freeTree(ode);
  delete two;

  Flowinvarexp* f = new Flowinvarexp(rv("x"), TOVI_LEQ, new Realconst(1, 3));
  // A flow invariant prints the variable as a function of time.
  EXPECT_EQ(text(f), "x(time) <= ( 1 / 3 )");
  freeTree(f);
}

TEST(PrettyPrinter, ConstantKnownOnlyByItsInterval) {
  Realconst* c = new Realconst();
  c->setBV(new MpfrBoundValue(int64_t{1}, int64_t{3}));
  // With the fraction unset (0/0), the printer falls back to a decimal taken from the interval.
  EXPECT_EQ(text(c), " 0.333333 ");
  // An interval built from the four-argument form prints as inf.
  c->setBV(new MpfrBoundValue(int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{0}));
  EXPECT_EQ(text(c), " inf ");
  freeTree(c);
  Realconst bare;
  // A real constant with neither a fraction nor an interval fails the printer's assertion.
  EXPECT_DEATH(text(&bare), "node->getBV\\(\\) != __null");
}

TEST(PrettyPrinter, ChildCountChecks) {
  Notexp n;
  // Each class asserts its expected child count before printing: 1 for negation, 2 for comparisons
  // and 3 for the if-then-else.
  EXPECT_DEATH(text(&n), "node->getNodeSize\\(\\)==1");
  LTexp l;
  EXPECT_DEATH(text(&l), "node->getNodeSize\\(\\)==2");
  Iteexp i;
  EXPECT_DEATH(text(&i), "node->getNodeSize\\(\\)==3");
  Powerexp p;
  // The power node has no count check of its own here; it fails in getChild(0).
  EXPECT_DEATH(text(&p), "getChild\\(0\\)");
}

}  // namespace
