// Node classes, child links, ownership and visitor dispatch.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <mpfr.h>

#include "deleter.h"
#include "lin_constraints.h"
#include "nodes.h"
#include "visitor.h"

using namespace tovi_frontend;

namespace {

// Records which overload `accept` reached and answers with a chosen node.
class RecordingVisitor : public Visitor {
 public:
  // Name of the last overload that ran, set from the class name given to the macro.
  std::string last;
  // When set, every overload returns this node in place of the visited one.
  Node* answer = nullptr;
// Expands to one overriding visit per class, recording its name and returning either answer or the
// visited node.
#define REC(T)                            \
  Node* visit(T* node) override {         \
    last = #T;                            \
    return answer ? answer : node;        \
  }
  // Covers the base and intermediate classes Node, Boolexp, Term and Variable as well as the 38
  // concrete classes listed in the dispatch test.
  REC(Node) REC(Boolexp) REC(Term) REC(Variable) REC(Andexp) REC(Orexp) REC(L_Implexp)
  REC(R_Implexp) REC(Bi_Implexp) REC(Notexp) REC(EQexp) REC(NEQexp) REC(GTEexp) REC(GTexp)
  REC(LTEexp) REC(LTexp) REC(Fiteexp) REC(Xorexp) REC(Boolvar) REC(Integervar) REC(Realvar)
  REC(Addexp) REC(Subexp) REC(Multexp) REC(Divexp) REC(Sinusexp) REC(Cosinusexp) REC(Minusexp)
  REC(Iteexp) REC(Polynomexp) REC(Powerexp) REC(Nrtexp) REC(Lnexp) REC(Expexp) REC(Minexp)
  REC(Maxexp) REC(Odeexp) REC(Flowinvarexp) REC(Absexp) REC(Boolconst) REC(Integerconst)
  REC(Realconst)
#undef REC
};

// The same without an overload for flow invariants.
class NoFlowVisitor : public Visitor {
 public:
// Same overrides without one for Flowinvarexp, so a flow invariant falls through to the Visitor
// base method.
#define REC(T) \
  Node* visit(T* node) override { return node; }
  REC(Node) REC(Boolexp) REC(Term) REC(Variable) REC(Andexp) REC(Orexp) REC(L_Implexp)
  REC(R_Implexp) REC(Bi_Implexp) REC(Notexp) REC(EQexp) REC(NEQexp) REC(GTEexp) REC(GTexp)
  REC(LTEexp) REC(LTexp) REC(Fiteexp) REC(Xorexp) REC(Boolvar) REC(Integervar) REC(Realvar)
  REC(Addexp) REC(Subexp) REC(Multexp) REC(Divexp) REC(Sinusexp) REC(Cosinusexp) REC(Minusexp)
  REC(Iteexp) REC(Polynomexp) REC(Powerexp) REC(Nrtexp) REC(Lnexp) REC(Expexp) REC(Minexp)
  REC(Maxexp) REC(Odeexp) REC(Absexp) REC(Boolconst) REC(Integerconst) REC(Realconst)
#undef REC
};

void freeTree(Node* n) {
  Deleter d;
  d.deleteTree(n);
}

// Heap Realvar shorthand; unprimed by default.
Realvar* rv(const char* name, bool primed = false) { return new Realvar(name, primed); }

TEST(NodeDispatch, EveryConcreteClassReachesItsOwnOverload) {
  struct Case {
    const char* cls;
    std::function<Node*()> make;
  };
  const std::vector<Case> cases = {
      {"Andexp", [] { return new Andexp(new Boolvar("a", false), new Boolvar("b", false)); }},
      {"Orexp", [] { return new Orexp(new Boolvar("a", false), new Boolvar("b", false)); }},
      {"L_Implexp", [] { return new L_Implexp(new Boolvar("a", false), new Boolvar("b", false)); }},
      {"R_Implexp", [] { return new R_Implexp(new Boolvar("a", false), new Boolvar("b", false)); }},
      {"Bi_Implexp", [] { return new Bi_Implexp(new Boolvar("a", false), new Boolvar("b", false)); }},
      {"Notexp", [] { return new Notexp(new Boolvar("a", false)); }},
      {"EQexp", [] { return new EQexp(rv("x"), new Integerconst(1)); }},
      {"NEQexp", [] { return new NEQexp(rv("x"), new Integerconst(1)); }},
      {"GTEexp", [] { return new GTEexp(rv("x"), new Integerconst(1)); }},
      {"GTexp", [] { return new GTexp(rv("x"), new Integerconst(1)); }},
      {"LTEexp", [] { return new LTEexp(rv("x"), new Integerconst(1)); }},
      {"LTexp", [] { return new LTexp(rv("x"), new Integerconst(1)); }},
      {"Fiteexp",
       [] { return new Fiteexp(new Boolvar("c", false), new Boolvar("a", false), new Boolvar("b", false)); }},
      {"Xorexp", [] { return new Xorexp(new Boolvar("a", false), new Boolvar("b", false)); }},
      {"Boolvar", [] { return new Boolvar("a", false); }},
      {"Integervar", [] { return new Integervar("i", false); }},
      {"Realvar", [] { return rv("x"); }},
      {"Addexp", [] { return new Addexp(rv("x"), rv("y")); }},
      {"Subexp", [] { return new Subexp(rv("x"), rv("y")); }},
      {"Multexp", [] { return new Multexp(rv("x"), rv("y")); }},
      {"Divexp", [] { return new Divexp(rv("x"), rv("y")); }},
      {"Sinusexp", [] { return new Sinusexp(rv("x")); }},
      {"Cosinusexp", [] { return new Cosinusexp(rv("x")); }},
      {"Minusexp", [] { return new Minusexp(rv("x")); }},
      {"Iteexp", [] { return new Iteexp(new Boolvar("c", false), rv("x"), rv("y")); }},
      {"Polynomexp", [] { return new Polynomexp(rv("x")); }},
      {"Powerexp", [] { return new Powerexp(rv("x"), new Integerconst(2)); }},
      {"Nrtexp", [] { return new Nrtexp(rv("x"), new Integerconst(3)); }},
      {"Lnexp", [] { return new Lnexp(rv("x")); }},
      {"Expexp", [] { return new Expexp(rv("x")); }},
      {"Minexp", [] { return new Minexp(rv("x"), rv("y")); }},
      {"Maxexp", [] { return new Maxexp(rv("x"), rv("y")); }},
      {"Odeexp", [] { return new Odeexp(rv("x"), rv("y")); }},
      {"Flowinvarexp", [] { return new Flowinvarexp(rv("x"), TOVI_LEQ, rv("y")); }},
      {"Absexp", [] { return new Absexp(rv("x")); }},
      {"Boolconst", [] { return new Boolconst(true); }},
      {"Integerconst", [] { return new Integerconst(5); }},
      {"Realconst", [] { return new Realconst(1, 2); }},
  };
  // Guards that the table lists all 38 concrete classes, each overriding accept for its own
  // overload.
  ASSERT_EQ(cases.size(), 38u);
  RecordingVisitor v;
  // A stack node used only as a return value that differs from the visited node; it is never
  // linked into a tree.
  Boolconst other(false);
  for (const Case& c : cases) {
    Node* n = c.make();
    // With no answer set, the overload returns the visited node, so accept must hand back n
    // itself.
    v.answer = nullptr;
    EXPECT_EQ(n->accept(&v), n) << c.cls;
    EXPECT_EQ(v.last, c.cls);
    // The overload's answer passes through unchanged, also when it is another
    // node.
    v.answer = &other;
    EXPECT_EQ(n->accept(&v), &other) << c.cls;
    freeTree(n);
  }
}

TEST(NodeDispatch, DefaultFlowInvariantOverloadStops) {
  // The base Visitor's Flowinvarexp overload aborts with this message when a visitor lacks its own
  // version.
  Node* n = new Flowinvarexp(rv("x"), TOVI_GEQ, new Integerconst(0));
  NoFlowVisitor v;
  EXPECT_DEATH(n->accept(&v),
               "Reached generic visitor base method for flow invariants. That means that a visitor was "
               "unexpectedly called on a formula containing an ODE-related flow invariant. This should "
               "not happen.");
  freeTree(n);
}

TEST(NodeLinks, FreshNodeIsUnlinked) {
  // A node outside any tree has no parent, ids of zero, no children, all flags cleared and no
  // interval.
  Realvar x("x", false);
  EXPECT_EQ(x.getParentNode(), nullptr);
  EXPECT_EQ(x.getNodeId(), 0u);
  EXPECT_EQ(x.getInstanceId(), 0);
  EXPECT_EQ(x.getChildPos(), 0u);
  EXPECT_EQ(x.getSharingId(), 0);
  EXPECT_FALSE(x.isDirty());
  EXPECT_EQ(x.getNodeSize(), 0u);
  EXPECT_FALSE(x.isMarked());
  EXPECT_FALSE(x.isConstTerm());
  EXPECT_EQ(x.getBV(), nullptr);
}

TEST(NodeLinks, ConstructorsAddChildAndSetChild) {
  Realvar* a = rv("a");
  Realvar* b = rv("b");
  // The binary constructor links both operands, setting their parent and positions 0 and 1.
  Addexp* sum = new Addexp(a, b);
  EXPECT_EQ(a->getParentNode(), sum);
  EXPECT_EQ(b->getParentNode(), sum);
  EXPECT_EQ(a->getChildPos(), 0u);
  EXPECT_EQ(b->getChildPos(), 1u);

  Realvar* c = rv("c");
  // addChild appends at the next free position, here 2.
  sum->addChild(c);
  EXPECT_EQ(sum->getNodeSize(), 3u);
  EXPECT_EQ(c->getChildPos(), 2u);
  EXPECT_EQ(c->getParentNode(), sum);

  // setChild changes only its slot; the displaced node still names the parent.
  Realvar* d = rv("d");
  // Slot 1 now holds d. b still names sum as its parent but can no longer be reached from the
  // tree, so it is freed on its own below.
  sum->setChild(d, 1);
  EXPECT_EQ(sum->getChild(0), a);
  EXPECT_EQ(sum->getChild(1), d);
  EXPECT_EQ(sum->getChild(2), c);
  EXPECT_EQ(d->getChildPos(), 1u);
  EXPECT_EQ(b->getParentNode(), sum);
  delete b;

  // A position equal to the number of children does not append.
  Realvar* e = rv("e");
  // setChild only replaces existing slots; position 3 equals the child count and fails the bounds
  // assertion.
  EXPECT_DEATH(sum->setChild(e, 3), "pos < children_->size\\(\\)");
  // e was never linked, so it is freed by hand.
  delete e;
  freeTree(sum);
}

TEST(NodeLinks, GetChildOutOfRangeStops) {
  Andexp empty;
  // Before the assertion fires, getChild prints the requested position and the current child
  // count, spelled as in the message.
  EXPECT_DEATH(empty.getChild(0), "getChild\\(0\\)\nbut childeren_->size\\(\\) is 0\n.*pos < children_->size\\(\\)");
  Notexp* n = new Notexp(new Boolvar("a", false));
  EXPECT_DEATH(n->getChild(1), "getChild\\(1\\)\nbut childeren_->size\\(\\) is 1");
  freeTree(n);
}

// The vector constructor links its elements in order, setting parent and position for each, and
// leaves the vector's contents in place.
TEST(NodeLinks, BoolexpFromVectorAdoptsInOrderAndLeavesTheVector) {
  std::vector<Node*> list = {new Boolvar("a", false), new Boolvar("b", false), new Boolvar("c", false)};
  Orexp* o = new Orexp(&list);
  ASSERT_EQ(o->getNodeSize(), 3u);
  for (unsigned k = 0; k < 3; ++k) {
    EXPECT_EQ(o->getChild(k), list[k]);
    EXPECT_EQ(list[k]->getChildPos(), k);
    EXPECT_EQ(list[k]->getParentNode(), o);
  }
  // After freeTree the entries in list still hold the pointers, which are no longer valid and are
  // not touched again.
  EXPECT_EQ(list.size(), 3u);
  freeTree(o);

  std::vector<Node*> none;
  // A connective built from a vector needs at least one child.
  EXPECT_DEATH(new Andexp(&none), "children_list->size\\(\\) >= 1");
}

TEST(NodeLinks, DestroyingANodeLeavesItsChildren) {
  Boolvar* a = new Boolvar("a", false);
  Notexp* n = new Notexp(a);
  // Deleting the parent leaves a untouched, so a is still readable and must be freed separately.
  delete n;
  EXPECT_EQ(a->getName(), "a");
  delete a;
}

TEST(NodeLinks, SharingIdDirtyAndIdsAreWritable) {
  Boolvar a("a", false);
  a.setSharingId(7);
  a.setDirty(true);
  a.setNodeId(9);
  // The public fields and the setters write the same state, so the last write wins: the node ends
  // not dirty, with id 11.
  a.dirty_ = false;
  a.node_id_ = 11;
  EXPECT_EQ(a.getSharingId(), 7);
  EXPECT_FALSE(a.isDirty());
  EXPECT_EQ(a.getNodeId(), 11u);
}

TEST(Variables, PrimedFlagSetsInstanceId) {
  // The primed flag gives instance id 1 for each variable kind; unprimed variables have 0.
  Realvar x("x", false), xp("x", true);
  Boolvar b("b", true);
  Integervar i("i", true);
  EXPECT_EQ(x.getInstanceId(), 0);
  EXPECT_EQ(xp.getInstanceId(), 1);
  EXPECT_EQ(b.getInstanceId(), 1);
  EXPECT_EQ(i.getInstanceId(), 1);
  EXPECT_TRUE(xp.isPrimed());
  // The name is stored without any prime mark.
  EXPECT_EQ(xp.getName(), "x");
  EXPECT_FALSE(xp.isMarked());
  Realvar empty;
  EXPECT_EQ(empty.getName(), "");
  EXPECT_FALSE(empty.isPrimed());
}

TEST(Variables, RealvarOrderIsNodeIdThenInstance) {
  struct Case {
    uint64_t id_a;
    int64_t inst_a;
    uint64_t id_b;
    int64_t inst_b;
    bool less, greater, equal;
  };
  // Node ids decide first, and instance ids break ties. In the last case ~0ull is the largest
  // uint64_t, so it ranks above 1.
  const Case cases[] = {
      {3, 1, 4, 0, true, false, false},
      {3, 0, 3, 1, true, false, false},
      {3, 1, 3, 1, false, false, true},
      {5, 0, 4, 1, false, true, false},
      {~0ull, 0, 1, 0, false, true, false},  // ids compare unsigned
  };
  for (const Case& c : cases) {
    Realvar a("a", false), b("b", false);
    a.setNodeId(c.id_a);
    a.setInstanceId(c.inst_a);
    b.setNodeId(c.id_b);
    b.setInstanceId(c.inst_b);
    EXPECT_EQ(a.isLessThan(&b), c.less);
    EXPECT_EQ(a.isGreaterThan(&b), c.greater);
    EXPECT_EQ(a.isEqualTo(&b), c.equal);
  }
}

TEST(Terms, SetBVReplacesAndNullClears) {
  Realvar x("x", false);
  // A later interval replaces the earlier one; 0.75 is exact in binary, so the lower bound of 3/4
  // compares equal to it.
  x.setBV(new MpfrBoundValue(int64_t{1}, int64_t{2}));
  x.setBV(new MpfrBoundValue(int64_t{3}, int64_t{4}));
  EXPECT_EQ(mpfr_cmp_d(x.getBV()->getLower(), 0.75), 0);
  x.setBV(nullptr);
  EXPECT_EQ(x.getBV(), nullptr);
}

TEST(Constants, IntervalsAndFlags) {
  Integerconst seven(7);
  EXPECT_TRUE(seven.isConstTerm());
  // An integer constant carries the point interval [7, 7].
  EXPECT_EQ(mpfr_cmp_si(seven.getBV()->getLower(), 7), 0);
  EXPECT_EQ(mpfr_cmp_si(seven.getBV()->getUpper(), 7), 0);
  Boolconst t(true);
  EXPECT_TRUE(t.isConstTerm());
  // Boolean constants carry no interval at all.
  EXPECT_EQ(t.getBV(), nullptr);
  EXPECT_TRUE(t.getValue());
  // The default Realconst has the fraction 0/0 and no interval, yet still counts as a constant
  // term.
  Realconst unknown;
  EXPECT_EQ(unknown.getNumerator(), 0);
  EXPECT_EQ(unknown.getDenominator(), 0);
  EXPECT_EQ(unknown.getBV(), nullptr);
  EXPECT_TRUE(unknown.isConstTerm());
}

TEST(Constants, RealconstReducesAndEnclosesItsValue) {
  struct Case {
    int64_t n, d, rn, rd;
  } const cases[] = {{4, 6, 2, 3}, {0, 5, 0, 1}, {-9, 12, -3, 4}, {7, 1, 7, 1}};
  for (const Case& c : cases) {
    Realconst r(c.n, c.d);
    EXPECT_EQ(r.getNumerator(), c.rn);
    EXPECT_EQ(r.getDenominator(), c.rd);
    // lower <= n/d <= upper, exactly checked with a rational.
    mpq_t q;
    // Comparing against an exact GMP rational avoids rounding in the check itself.
    mpq_init(q);
    mpq_set_si(q, c.rn, c.rd);
    EXPECT_LE(mpfr_cmp_q(r.getBV()->getLower(), q), 0);
    EXPECT_GE(mpfr_cmp_q(r.getBV()->getUpper(), q), 0);
    mpq_clear(q);
  }
  Realconst third(1, 3);
  // 1/3 has no exact binary form, so its interval has positive width.
  EXPECT_TRUE(mpfr_less_p(third.getBV()->getLower(), third.getBV()->getUpper()));
  // The denominator must be positive; a negative one is refused rather than moved into the sign of
  // the numerator.
  EXPECT_DEATH(Realconst(3, -6), "denom > 0");
  EXPECT_DEATH(Realconst(0, 0), "denom > 0");
}

TEST(Constants, SettersKeepTheIntervalAndComparisonsAreExact) {
  Realconst r(2, 3);
  r.setNumerator(5);
  EXPECT_EQ(r.getNumerator(), 5);
  // The interval still encloses 2/3, whose upper bound lies below 0.7, rather than 5.
  EXPECT_EQ(mpfr_cmp_d(r.getBV()->getUpper(), 0.7), -1);  // still that of 2/3

  Realconst half(1, 2), third(1, 3);
  Realconst two_quarters(1, 2);
  two_quarters.setNumerator(2);
  two_quarters.setDenominator(4);
  // After the setters the pair is 2/4, unreduced, and it does not compare equal to 1/2.
  EXPECT_FALSE(two_quarters.isEqualTo(&half));
  EXPECT_TRUE(third.isLessThan(&half));
  EXPECT_FALSE(third.isGreaterThan(&half));

  // Cross products beyond 64 bits still compare exactly.
  const int64_t big = INT64_MAX;
  // Cross-multiplying compares (big-1)*(big-1) with big*(big-2), both far beyond 64 bits, and the
  // first exceeds the second by exactly 1.
  Realconst a(big - 1, big), b(big - 2, big - 1);  // a > b by 1/(big*(big-1))
  EXPECT_TRUE(a.isGreaterThan(&b));
  EXPECT_TRUE(b.isLessThan(&a));
  EXPECT_FALSE(a.isLessThan(&b));
}

// Each of these constructors checks its operands with dynamic_cast: function and min/max operands
// must be Terms, and the first operand of an ODE or a flow invariant must be a Variable.
TEST(Constructors, OperandChecks) {
  EXPECT_DEATH(new Lnexp(new Andexp(new Boolvar("a", false), new Boolvar("b", false))),
               "dynamic_cast<Term\\*>\\(child\\)");
  EXPECT_DEATH(new Absexp(new Notexp(new Boolvar("a", false))), "dynamic_cast<Term\\*>\\(child\\)");
  EXPECT_DEATH(new Minexp(new Boolvar("a", false), new Notexp(new Boolvar("b", false))),
               "dynamic_cast<Term\\*>\\(rhs\\)");
  EXPECT_DEATH(new Maxexp(new Notexp(new Boolvar("b", false)), rv("x")), "dynamic_cast<Term\\*>\\(lhs\\)");
  EXPECT_DEATH(new Odeexp(new Realconst(1, 1), rv("x")), "dynamic_cast<Variable\\*>\\(var\\)");
  EXPECT_DEATH(new Flowinvarexp(new Integerconst(1), TOVI_EQU, rv("x")), "dynamic_cast<Variable\\*>\\(var\\)");
}

// Default constructors give childless nodes, and unique_ptr deletes each node without any
// children.
TEST(Constructors, DefaultFormsHaveNoChildren) {
  std::vector<std::unique_ptr<Node>> nodes;
  nodes.emplace_back(new Andexp());
  nodes.emplace_back(new Orexp());
  nodes.emplace_back(new Notexp());
  nodes.emplace_back(new Fiteexp());
  nodes.emplace_back(new LTEexp());
  nodes.emplace_back(new Addexp());
  nodes.emplace_back(new Powerexp());
  nodes.emplace_back(new Iteexp());
  nodes.emplace_back(new Odeexp());
  for (auto& n : nodes) EXPECT_EQ(n->getNodeSize(), 0u) << typeid(*n).name();
  // Index 5 is the Addexp. Adding a child does not give the sum an interval.
  Addexp* sum = static_cast<Addexp*>(nodes[5].get());
  sum->addChild(rv("x"));
  EXPECT_EQ(sum->getBV(), nullptr);
  // Deleting the sum does not free its children, so the added variable is freed here.
  delete sum->getChild(0);
}

TEST(Functions, ChildShortcutsAndExponent) {
  Realvar* x = rv("x");
  Sinusexp* s = new Sinusexp(x);
  // The argument-free getChild of a unary function returns child 0.
  EXPECT_EQ(s->getChild(), x);
  EXPECT_EQ(s->getChild(0u), x);
  freeTree(s);
  Integerconst* three = new Integerconst(3);
  Nrtexp* r = new Nrtexp(rv("y"), three);
  EXPECT_EQ(r->getExponent(), three);
  freeTree(r);
  Nrtexp bad;
  bad.addChild(rv("y"));
  bad.addChild(rv("z"));
  // getExponent expects an Integerconst in slot 1, and a Realvar there fails the cast check.
  EXPECT_DEATH(bad.getExponent(), "dynamic_cast<Integerconst\\*>\\(getChild\\(1\\)\\)");
  // bad lives on the stack and does not free its children, so both are freed by hand.
  delete bad.getChild(0);
  delete bad.getChild(1);
  Flowinvarexp* f = new Flowinvarexp(rv("x"), TOVI_LES, new Integerconst(0));
  EXPECT_EQ(f->getRelation(), TOVI_LES);
  freeTree(f);
}

TEST(Comparisons, EmptyRecordAndSimpleBoundTest) {
  // A fresh comparison has an empty linear record: not marked as linear, no terms, relation
  // TOVI_EQU but not valid, and right side 0/1.
  LTEexp* c = new LTEexp(rv("x"), new Realconst(1, 2));
  EXPECT_FALSE(c->isLinCon());
  EXPECT_TRUE(c->getLinCon().isConst());
  EXPECT_FALSE(c->getLinCon().isRelationValid());
  EXPECT_EQ(c->getLinCon().getRelation(), TOVI_EQU);
  EXPECT_EQ(c->getLinCon().getRhs(), LPConstraint::Fraction(0, 1));
  // A variable compared with a constant counts as a simple bound; with the constant on the left,
  // as in d, it does not.
  EXPECT_TRUE(c->isSimpBound());
  freeTree(c);
  GTexp* d = new GTexp(new Realconst(1, 2), rv("x"));
  EXPECT_FALSE(d->isSimpBound());
  freeTree(d);
  EQexp e;
  // On a childless comparison the check reaches getChild and fails its bounds assertion.
  EXPECT_DEATH(e.isSimpBound(), "pos < children_->size\\(\\)");
}

TEST(LinearRecord, CopiesOwnTheirIntervals) {
  Realvar x("x", false);
  // A monomial's variable needs a node id of at least 1, hence the id 3 set here.
  x.setNodeId(3);
  LPConstraint m(LPConstraint::Monomial(&x, LPConstraint::Fraction(2, 1)));
  EXPECT_EQ(m.getSum().size(), 1u);
  // Fraction keeps numerator and denominator as given, so 6/4 is not reduced to 3/2.
  LPConstraint k(LPConstraint::Fraction(6, 4));
  EXPECT_EQ(k.getRhs(), LPConstraint::Fraction(6, 4));  // kept unreduced
  // After setRelation(TOVI_LEQ) the right side reads -6/4 and the relation counts as valid.
  k.setRelation(TOVI_LEQ);
  EXPECT_EQ(k.getRhs(), LPConstraint::Fraction(-6, 4));
  EXPECT_TRUE(k.isRelationValid());

  LPConstraint copy(m);
  EXPECT_EQ(copy.getSum(), m.getSum());
  LTEexp* c = new LTEexp(rv("y"), new Integerconst(0));
  // getLinCon returns a reference, so assigning to it replaces the node's record.
  c->getLinCon() = k;
  EXPECT_EQ(c->getLinCon().getRelation(), TOVI_LEQ);
  // Self-assignment leaves the record's relation and right side intact.
  c->getLinCon() = c->getLinCon();
  EXPECT_EQ(c->getLinCon().getRhs(), LPConstraint::Fraction(-6, 4));
  freeTree(c);

  Realvar none("n", false);
  EXPECT_DEATH(LPConstraint(LPConstraint::Monomial(&none, LPConstraint::Fraction(1, 1))),
               "monom.first->getNodeId\\(\\) >= 1");
  // The second member of a Fraction is its denominator, and it must be at least 1.
  EXPECT_DEATH(LPConstraint(LPConstraint::Monomial(&x, LPConstraint::Fraction(1, 0))),
               "monom.second.second >= 1");
}

TEST(Polynomials, BuiltFromOneNode) {
  Realvar* x = rv("x");
  // The variable is put into the monomial lists with coefficient 1/1 and constant 0/1; it is not
  // linked as a child, so the node size stays 0 and x has no parent.
  Polynomexp* p = new Polynomexp(x);
  EXPECT_EQ(p->getSize(), 1u);
  EXPECT_EQ((*p->getVarList())[0], x);
  EXPECT_EQ((*p->getCoeffList())[0]->getNumerator(), 1);
  EXPECT_EQ((*p->getCoeffList())[0]->getDenominator(), 1);
  EXPECT_EQ(p->getConstPart()->getNumerator(), 0);
  EXPECT_EQ(p->getConstPart()->getDenominator(), 1);
  EXPECT_EQ(x->getParentNode(), nullptr);
  EXPECT_EQ(p->getNodeSize(), 0u);
  freeTree(p);

  Realconst* k = new Realconst(5, 2);
  // From a Realconst the polynomial has no monomials, and the constant itself becomes the constant
  // part, the same pointer.
  Polynomexp* q = new Polynomexp(k);
  EXPECT_EQ(q->getSize(), 0u);
  EXPECT_EQ(q->getConstPart(), k);
  freeTree(q);

  Integerconst i(3);
  // The message goes to standard output; the death test reads standard error.
  EXPECT_DEATH(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        new Polynomexp(&i);
      },
               "You can not create a polynom expression out of a node\nwhich is not of type realconst or "
               "realvar!!!\n");
}

// Deleting the polynomial leaves its variable and coefficient readable, so both are freed by hand
// afterwards.
TEST(Polynomials, DestructorFreesOnlyTheConstantPart) {
  Realvar* x = rv("x");
  Polynomexp* p = new Polynomexp(x);
  Realconst* coeff = (*p->getCoeffList())[0];
  delete p;
  EXPECT_EQ(x->getName(), "x");
  EXPECT_EQ(coeff->getNumerator(), 1);
  delete x;
  delete coeff;
}

TEST(Polynomials, EqualityComparesMonomialsAndConstant) {
  // Builds cx*x + k, each call with its own Realvar named x.
  auto make = [](int64_t cx, int64_t k) {
    auto* vars = new std::vector<Realvar*>{new Realvar("x", false)};
    auto* coeffs = new std::vector<Realconst*>{new Realconst(cx, 1)};
    return new Polynomexp(vars, coeffs, new Realconst(k, 1));
  };
  Polynomexp *a = make(2, 1), *b = make(2, 1), *c = make(3, 1), *d = make(2, 0);
  // a and b are separate objects with equal coefficients and constants, and they compare equal; a
  // different coefficient (c) or constant (d) breaks equality.
  EXPECT_TRUE(a->isEqualTo(b));
  EXPECT_FALSE(a->isEqualTo(c));
  EXPECT_FALSE(a->isEqualTo(d));
  for (Node* n : {static_cast<Node*>(a), static_cast<Node*>(b), static_cast<Node*>(c), static_cast<Node*>(d)})
    freeTree(n);
}

}  // namespace
