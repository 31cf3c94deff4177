// Deep copies and deletion of whole trees.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <mpfr.h>

#include "copyvisitor.h"
#include "deleter.h"
#include "nodes.h"
#include "prettyprinter.h"

using namespace tovi_frontend;

namespace {

// Frees a whole tree through Deleter rather than plain delete; the death tests at the end show
// Deleter checks each node's child count and kind as it goes, so a malformed tree stops here.
void freeTree(Node* n) {
  Deleter d;
  d.deleteTree(n);
}

// Renders a tree to a string so two trees can be compared by text; with ids set it uses
// printWithIds, so the comparison also covers the ids a copy is expected to keep.
std::string text(Node* n, bool ids) {
  std::ostringstream os;
  Prettyprinter p(&os);
  if (ids)
    p.printWithIds(n);
  else
    p.print(n);
  return os.str();
}

// Every node of a tree (with the members of polynomials) and every interval.
void collect(Node* n, std::set<const void*>& nodes, std::set<const void*>& intervals) {
  // Nodes and intervals are gathered by address, so the copy test can prove that no object is
  // reachable from both the source and the copy.
  nodes.insert(n);
  if (Term* t = dynamic_cast<Term*>(n)) {
    // Only Term nodes carry an interval, and a null one is skipped so the set holds real interval
    // objects only.
    if (t->getBV()) intervals.insert(t->getBV());
  }
  if (Polynomexp* p = dynamic_cast<Polynomexp*>(n)) {
    // A polynomial's variables, coefficients and constant part are walked through their own lists
    // as well as the children list, so a member shared between source and copy would still be
    // caught.
    for (Realvar* v : *p->getVarList()) collect(v, nodes, intervals);
    for (Realconst* c : *p->getCoeffList()) collect(c, nodes, intervals);
    collect(p->getConstPart(), nodes, intervals);
  }
  for (Node* c : *n->getChildrenList()) collect(c, nodes, intervals);
}

// Gives every node of a tree an id, an instance id and a sharing id.
void label(Node* n, uint64_t& next) {
  // Ids count up from next in preorder, and the sharing id is the counter after the increment, so
  // it is never 0: starting at next = 1, the root gets node id 1 and sharing id 2, and its first
  // child gets 2 and 3.
  n->setNodeId(next++);
  n->setSharingId(static_cast<int32_t>(next));
  n->setDirty(true);
  for (Node* c : *n->getChildrenList()) label(c, next);
}

// rv's second argument sets the primed flag; bv always builds an unprimed Boolvar.
Realvar* rv(const char* name, bool primed = false) { return new Realvar(name, primed); }
Boolvar* bv(const char* name) { return new Boolvar(name, false); }

// A formula with every node class.
Node* everyClass() {
  Realvar* x = rv("x");
  // In the four-integer form a zero denominator makes that end infinite, as the interval tests
  // confirm for -1/0.
  x->setBV(new MpfrBoundValue(int64_t{-1}, int64_t{0}, int64_t{3}, int64_t{1}));  // [-inf, 3]
  Addexp* sum = new Addexp(x, new Integerconst(1));
  sum->setBV(new MpfrBoundValue(-2.0L, 5.0L));
  // The polynomial has variables u and primed v, coefficients 1/2 and -3/1, and constant part 7/3.
  auto* pvars = new std::vector<Realvar*>{rv("u"), rv("v", true)};
  auto* pcoeffs = new std::vector<Realconst*>{new Realconst(1, 2), new Realconst(-3, 1)};
  // A Realconst with no value, known only by its interval; copies of such constants keep that
  // interval, so this exercises that path inside a whole tree.
  Realconst* unknown = new Realconst();
  unknown->setBV(new MpfrBoundValue(0.25L, 0.5L));
  Integervar* i = new Integervar("i", true);
  i->setBV(new MpfrBoundValue(0.0L, 9.0L));
  // Each entry groups several node classes; together they are the children of the Andexp root
  // built below.
  std::vector<Node*> parts = {
      new LTEexp(sum, rv("y", true)),
      new Orexp(new Notexp(bv("b")), new Xorexp(bv("b"), bv("c"))),
      new Bi_Implexp(bv("b"), new R_Implexp(bv("c"), new L_Implexp(bv("b"), bv("c")))),
      new Fiteexp(bv("b"), new EQexp(new Subexp(rv("x"), new Realconst(1, 2)), new Multexp(rv("x"), rv("y"))),
                  new NEQexp(new Divexp(rv("x"), new Integerconst(2)), new Minusexp(new Sinusexp(rv("x"))))),
      new GTexp(new Cosinusexp(new Powerexp(rv("x"), new Integerconst(2))),
                new Nrtexp(new Lnexp(rv("x")), new Integerconst(3))),
      new GTEexp(new Expexp(new Minexp(rv("x"), new Maxexp(rv("y"), new Absexp(rv("z"))))),
                 new Iteexp(bv("b"), i, new Polynomexp(pvars, pcoeffs, new Realconst(7, 3)))),
      new LTexp(new Odeexp(rv("x"), rv("y")), new Flowinvarexp(rv("x"), TOVI_LEQ, new Integerconst(1))),
      new EQexp(rv("z"), unknown),
      new Boolconst(true),
  };
  // Sets the linear-constraint flag on the first comparison so that copying this flag is
  // exercised.
  static_cast<Compexp*>(parts[0])->setIsLinCon(true);
  return new Andexp(&parts);
}

// Copies the every-class tree and checks that it prints the same with and without ids, has a
// detached root, has as many nodes, shares no node or interval, and has every sharing id reset to
// 0 and every dirty flag cleared.
TEST(Copy, DeepCopyPrintsTheSameAndSharesNothing) {
  Node* source = everyClass();
  uint64_t next = 1;
  // label sets sharing ids and dirty flags on every node, so the copy's resets of both can be
  // seen.
  label(source, next);
  Copyvisitor cv;
  Node* copy = cv.copy(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getParentNode(), nullptr);
  EXPECT_EQ(text(copy, false), text(source, false));
  EXPECT_EQ(text(copy, true), text(source, true));

  std::set<const void*> src_nodes, src_ivs, cp_nodes, cp_ivs;
  collect(source, src_nodes, src_ivs);
  collect(copy, cp_nodes, cp_ivs);
  // Equal counts together with disjoint address sets mean that every source node has its own
  // distinct copy.
  EXPECT_EQ(src_nodes.size(), cp_nodes.size());
  for (const void* p : cp_nodes) EXPECT_EQ(src_nodes.count(p), 0u);
  for (const void* p : cp_ivs) EXPECT_EQ(src_ivs.count(p), 0u);
  for (const void* p : cp_nodes) {
    const Node* n = static_cast<const Node*>(p);
    EXPECT_EQ(n->getSharingId(), 0);
    EXPECT_FALSE(n->isDirty());
  }
  // The source is unchanged and both trees free cleanly.
  EXPECT_EQ(text(source, false), text(copy, false));
  // Both trees must pass Deleter's per-node checks, so the copy must also be well formed.
  freeTree(source);
  freeTree(copy);
}

// Node ids are kept, the lincon flag is kept while its constraint object is fresh, the sharing id
// is dropped, intervals are duplicated with equal ends, and parent links and child positions are
// rebuilt.
TEST(Copy, IdsIntervalsAndFlags) {
  Realvar* x = rv("x");
  x->setNodeId(3);
  Addexp* sum = new Addexp(x, new Integerconst(1));
  sum->setNodeId(7);
  sum->setBV(new MpfrBoundValue(1.0L, 2.0L));
  Realvar* y = rv("y", true);
  y->setNodeId(4);
  LTEexp* c = new LTEexp(sum, y);
  c->setNodeId(9);
  c->setIsLinCon(true);
  // A nonzero sharing id on the root, so its reset to 0 in the copy is visible.
  c->setSharingId(5);

  Copyvisitor cv;
  LTEexp* k = dynamic_cast<LTEexp*>(cv.copy(c));
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->getNodeId(), 9u);
  EXPECT_TRUE(k->isLinCon());
  // A constant, relation-invalid constraint object means the copy starts a new one instead of
  // taking the source's.
  EXPECT_TRUE(k->getLinCon().isConst());
  EXPECT_FALSE(k->getLinCon().isRelationValid());
  EXPECT_EQ(k->getSharingId(), 0);
  Addexp* ksum = dynamic_cast<Addexp*>(k->getChild(0));
  ASSERT_NE(ksum, nullptr);
  EXPECT_EQ(ksum->getNodeId(), 7u);
  EXPECT_EQ(ksum->getParentNode(), k);
  ASSERT_NE(ksum->getBV(), nullptr);
  // A different pointer with the same upper end of 2.0 shows the interval was duplicated, not
  // shared.
  EXPECT_NE(ksum->getBV(), sum->getBV());
  EXPECT_EQ(mpfr_cmp_d(ksum->getBV()->getUpper(), 2.0), 0);
  Realvar* ky = dynamic_cast<Realvar*>(k->getChild(1));
  ASSERT_NE(ky, nullptr);
  // The test expects instance id 1 on the copy of the variable built with true as its second
  // argument.
  EXPECT_EQ(ky->getInstanceId(), 1);
  EXPECT_EQ(ky->getNodeId(), 4u);
  EXPECT_EQ(ky->getChildPos(), 1u);
  freeTree(c);
  freeTree(k);
}

// For each of these classes a node id of 42 comes back as 0 and any interval is dropped; after
// that, integer constants, reduced fractions and power exponents are rebuilt from their values.
TEST(Copy, ClassesWithoutIdsAndRebuiltConstants) {
  Node* nodes[] = {
      new Iteexp(bv("b"), rv("x"), rv("y")),
      new Fiteexp(bv("b"), bv("c"), bv("d")),
      new Odeexp(rv("x"), rv("y")),
      new Flowinvarexp(rv("x"), TOVI_GEQ, rv("y")),
      new Boolconst(false),
      new Polynomexp(rv("x")),
  };
  Copyvisitor cv;
  for (Node* n : nodes) {
    n->setNodeId(42);
    if (Term* t = dynamic_cast<Term*>(n)) {
      // Boolconst is left without an interval.
      if (!dynamic_cast<Boolconst*>(n)) t->setBV(new MpfrBoundValue(0.0L, 1.0L));
    }
    Node* k = cv.copy(n);
    EXPECT_EQ(k->getNodeId(), 0u);
    if (Term* t = dynamic_cast<Term*>(k)) {
      EXPECT_EQ(t->getBV(), nullptr);
    }
    freeTree(n);
    freeTree(k);
  }

  // An integer constant gets the point interval of its value, whatever the
  // source carried.
  Integerconst* five = new Integerconst(5);
  // The source carries [0, 9], but the copy of 5 is expected to hold [5, 5].
  five->setBV(new MpfrBoundValue(0.0L, 9.0L));
  Integerconst* k5 = static_cast<Integerconst*>(cv.copy(five));
  EXPECT_EQ(mpfr_cmp_si(k5->getBV()->getLower(), 5), 0);
  EXPECT_EQ(mpfr_cmp_si(k5->getBV()->getUpper(), 5), 0);
  delete five;
  delete k5;

  // Whether the constructor or the copy reduces 2/4, the copy reports 1/2 and holds its own
  // interval object.
  Realconst* half = new Realconst(2, 4);
  Realconst* kh = static_cast<Realconst*>(cv.copy(half));
  EXPECT_EQ(kh->getNumerator(), 1);
  EXPECT_EQ(kh->getDenominator(), 2);
  EXPECT_NE(kh->getBV(), half->getBV());
  delete half;
  delete kh;

  // The exponent of a power is rebuilt from its value, without ids.
  Integerconst* three = new Integerconst(3);
  // The exponent's node id 8 is expected to be 0 in the copy, which has a new exponent object with
  // value 3.
  three->setNodeId(8);
  Powerexp* pw = new Powerexp(rv("x"), three);
  Powerexp* kp = static_cast<Powerexp*>(cv.copy(pw));
  Integerconst* kthree = dynamic_cast<Integerconst*>(kp->getChild(1));
  ASSERT_NE(kthree, nullptr);
  EXPECT_NE(kthree, three);
  EXPECT_EQ(kthree->getValue(), 3);
  EXPECT_EQ(kthree->getNodeId(), 0u);
  freeTree(pw);
  freeTree(kp);
}

// Unlike the constants above, a Realconst with no value is not rebuilt: its denominator stays 0,
// its interval ends 0.125 and 0.375 are copied into a new object, and its node id 6 is kept.
TEST(Copy, ConstantKnownOnlyByItsIntervalKeepsTheInterval) {
  Realconst* c = new Realconst();
  c->setBV(new MpfrBoundValue(0.125L, 0.375L));
  c->setNodeId(6);
  Copyvisitor cv;
  Realconst* k = static_cast<Realconst*>(cv.copy(c));
  EXPECT_EQ(k->getDenominator(), 0);
  ASSERT_NE(k->getBV(), nullptr);
  EXPECT_NE(k->getBV(), c->getBV());
  EXPECT_EQ(mpfr_cmp_d(k->getBV()->getLower(), 0.125), 0);
  EXPECT_EQ(mpfr_cmp_d(k->getBV()->getUpper(), 0.375), 0);
  EXPECT_EQ(k->getNodeId(), 6u);
  delete c;
  delete k;

  // Also as a polynomial's constant part.
  Realconst* part = new Realconst();
  part->setBV(new MpfrBoundValue(1.0L, 2.0L));
  // A polynomial made of a constant part only, so the interval rule is checked for that member
  // too.
  Polynomexp* p = new Polynomexp(part);
  Polynomexp* kp = static_cast<Polynomexp*>(cv.copy(p));
  ASSERT_NE(kp->getConstPart()->getBV(), nullptr);
  EXPECT_EQ(mpfr_cmp_d(kp->getConstPart()->getBV()->getUpper(), 2.0), 0);
  freeTree(p);
  freeTree(kp);
}

// One visitor copies the same source twice and is destroyed before the copies are used; freeing
// the first copy leaves the second and the source unchanged, so the copies share nothing with each
// other.
TEST(Copy, RepeatedCopiesAreIndependent) {
  Node* src = new Andexp(bv("a"), new Notexp(bv("b")));
  Node *k1, *k2;
  {
    Copyvisitor cv;
    k1 = cv.copy(src);
    k2 = cv.copy(src);
  }
  EXPECT_NE(k1, k2);
  EXPECT_EQ(text(k1, false), text(k2, false));
  freeTree(k1);
  EXPECT_EQ(text(k2, false), text(src, false));
  freeTree(k2);
  freeTree(src);
}

// A null input returns null after printing a message; trees with the wrong number or kind of
// children end in assertion failures whose text the death tests match.
TEST(Copy, NullAndMalformedTrees) {
  Copyvisitor cv;
  testing::internal::CaptureStdout();
  // Stdout is captured so that the exact message, newline included, is checked.
  EXPECT_EQ(cv.copy(nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "node is null!!!\n");

  Andexp empty;
  // An Andexp with no children fails the at-least-one-child assertion.
  EXPECT_DEATH(cv.copy(&empty), "children_list->size\\(\\) >= 1");
  Notexp two;
  two.addChild(bv("a"));
  two.addChild(bv("b"));
  // A Notexp with two children fails the exactly-one-child assertion.
  EXPECT_DEATH(cv.copy(&two), "node->getNodeSize\\(\\) == 1");
  // The death test runs in a child process, so these heap children still exist here and are freed
  // by hand; the Notexp itself is on the stack.
  delete two.getChild(0);
  delete two.getChild(1);
  Odeexp ode;
  ode.addChild(new Integerconst(1));
  ode.addChild(rv("y"));
  // An Odeexp whose first child is not a Realvar fails the cast check.
  EXPECT_DEATH(cv.copy(&ode), "dynamic_cast<Realvar\\*>\\(child0\\)");
  delete ode.getChild(0);
  delete ode.getChild(1);
}

// Deleter dies on a Realvar that has a child and on a Powerexp whose exponent is not an
// Integerconst.
TEST(Delete, ChildCountChecks) {
  Deleter d;
  Realvar* x = rv("x");
  Realvar* y = rv("y");
  x->addChild(y);
  EXPECT_DEATH(d.deleteTree(x), "node->getNodeSize\\(\\)==0");
  // Plain delete bypasses Deleter's checks; the child goes first.
  delete y;
  delete x;
  Powerexp* p = new Powerexp();
  p->addChild(rv("x"));
  p->addChild(rv("y"));
  EXPECT_DEATH(d.deleteTree(p), "dynamic_cast<Integerconst\\*>\\(node->getChild\\(1\\)\\)");
  Node* old = p->getChild(1);
  // With an Integerconst exponent the tree becomes valid, so freeTree succeeds; the replaced child
  // is freed by hand.
  p->setChild(new Integerconst(2), 1);
  delete old;
  freeTree(p);
}

}  // namespace
