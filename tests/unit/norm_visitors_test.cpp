// The normalizer's own copy, delete and dump visitors, and a golden dump of
// a normalized fixture that pins the order of the sharing ids.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "anycopy.h"
#include "anydel.h"
#include "norm_test_util.h"
#include "normalization.h"
#include "printSharedTree.h"
#include "sharing.h"

using namespace normtest;

// Anycopy keeps only the name, the primed flag and the marked flag of a variable; the node id,
// sharing id, dirty flag, bound value and parent are all reset on the copy.
TEST(Anycopy, VariablesKeepNameAndFlagsOnly) {
  Anycopy copier;
  Realvar* src = new Realvar("y", true);
  src->setNodeId(9);
  src->setSharingId(4);
  src->setDirty(true);
  src->setMarked(true);
  // The source variable is given an interval, and the copy must still come back without one.
  src->setBV(new MpfrBoundValue(int64_t(1), int64_t(2)));
  auto* copy = dynamic_cast<Realvar*>(src->accept(&copier));
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ("y", copy->getName());
  EXPECT_TRUE(copy->isPrimed());
  EXPECT_TRUE(copy->isMarked());
  // The copy's instance id is expected to be 1, whatever the source's id was.
  EXPECT_EQ(1, copy->getInstanceId());
  EXPECT_EQ(0u, copy->getNodeId());
  EXPECT_EQ(nullptr, copy->getBV());
  EXPECT_EQ(0, copy->getSharingId());
  EXPECT_FALSE(copy->isDirty());
  EXPECT_EQ(nullptr, copy->getParentNode());
  // Source and copy are separate single nodes, so a plain delete of each is enough.
  delete src;
  delete copy;
}

TEST(Anycopy, ComparisonsAndConstants) {
  Anycopy copier;
  Node* src = le(add({rv("x"), rc(2, 4)}), ic(7));
  auto* cmp = static_cast<Compexp*>(src);
  cmp->setIsLinCon(true);
  Node* copy = src->accept(&copier);
  EXPECT_EQ("(<= (+ x 1/2) 7)", str(copy));
  EXPECT_FALSE(static_cast<Compexp*>(copy)->isLinCon());
  EXPECT_EQ("", treeProblems(copy));
  auto* k = static_cast<Term*>(copy->getChild(1));
  auto* k_src = static_cast<Term*>(src->getChild(1));
  ASSERT_NE(nullptr, k->getBV());
  // The intervals are compared as pointers: a copied constant gets a new interval object and never
  // shares the source's one.
  EXPECT_NE(k_src->getBV(), k->getBV()) << "a copied constant has its own interval";
  EXPECT_NE(nullptr, static_cast<Term*>(copy->getChild(0)->getChild(1))->getBV());
  // The sum node itself has no interval, while its constant child does.
  EXPECT_EQ(nullptr, static_cast<Term*>(copy->getChild(0))->getBV());
  freeTree(copy);
  // Printing the source after the copy is freed shows that the two trees share no node.
  EXPECT_EQ("(<= (+ x 1/2) 7)", str(src)) << "the source is untouched";
  freeTree(src);
}

TEST(Anycopy, UnboundedSide) {
  Anycopy copier;
  // A 1/0 constant, which the test name treats as an unbounded side, must keep its numerator and
  // denominator exactly and get an interval object of its own.
  Realconst* inf = new Realconst();
  inf->setNumerator(1);
  inf->setDenominator(0);
  inf->setBV(new MpfrBoundValue(int64_t(1), int64_t(0), int64_t(1), int64_t(0)));
  auto* copy = dynamic_cast<Realconst*>(inf->accept(&copier));
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(1, copy->getNumerator());
  EXPECT_EQ(0, copy->getDenominator());
  ASSERT_NE(nullptr, copy->getBV());
  EXPECT_NE(inf->getBV(), copy->getBV());
  delete inf;
  delete copy;
}

TEST(Anycopy, PolynomialsAndFlowInvariants) {
  Anycopy copier;
  // The polynomial takes ownership of its variable list, coefficient list and constant part; the
  // copy must make new variable objects and keep each variable's primed flag.
  auto* vars = new std::vector<Realvar*>{new Realvar("x", false), new Realvar("y", true)};
  auto* coeffs = new std::vector<Realconst*>{new Realconst(1, 2), new Realconst(3, 1)};
  Polynomexp* p = new Polynomexp(vars, coeffs, new Realconst(0, 1));
  auto* q = dynamic_cast<Polynomexp*>(p->accept(&copier));
  ASSERT_NE(nullptr, q);
  ASSERT_EQ(2u, q->getSize());
  EXPECT_NE((*p->getVarList())[0], (*q->getVarList())[0]);
  EXPECT_TRUE((*q->getVarList())[1]->isPrimed());
  EXPECT_EQ(3, (*q->getCoeffList())[1]->getNumerator());
  EXPECT_NE(p->getConstPart(), q->getConstPart());
  freeTree(q);
  freeTree(p);
  // Copying a flow invariant must end the process with output that matches "flow"; this runs in a
  // death-test child process, so f is never freed.
  EXPECT_DEATH(
      {
        Node* f = new Flowinvarexp(rv("x"), TOVI_LEQ, ic(1));
        f->accept(&copier);
      },
      "flow");
}

TEST(Anydel, SkipsEmptySlotsAndReturnsNull) {
  Anydel del;
  Node* s = add({rv("x"), rv("y"), ic(1)});
  Node* y = s->getChild(1);
  (*s->getChildrenList())[1] = nullptr;
  EXPECT_EQ(nullptr, s->accept(&del));
  EXPECT_EQ(nullptr, y->accept(&del));
  // Anydel returns null in every case, including for a constant that no other pointer refers to.
  EXPECT_EQ(nullptr, ic(3)->accept(&del));
}

// In each line the sharing id is right-aligned in five characters, then a colon; a dirty node gets
// a d marker, and the indent grows by one space with each level.
TEST(PrintSharedTree, Layout) {
  std::ostringstream os;
  PrintSharedTree dump(&os);
  Node* n = add({rv("x"), no(bv("b"))});
  n->setSharingId(12);
  n->getChild(1)->setDirty(true);
  n->getChild(1)->setSharingId(3);
  n->accept(&dump);
  EXPECT_EQ(
      "   12:    Addexp(\n"
      "    0:     Realvar[x], \n"
      "    3:  d  Notexp(\n"
      "    0:      Boolvar[b]))",
      os.str());
  n->getChild(1)->setDirty(false);
  freeTree(n);

  std::ostringstream leaf;
  PrintSharedTree leaves(&leaf);
  Node* k = rc(1, 2);
  k->setSharingId(123456);
  k->accept(&leaves);
  EXPECT_EQ("123456:    Realconst[( 1 / 2 )]", leaf.str());
  freeTree(k);
}

// One fixture through the fourteen passes with a fresh table; the dump pins
// which ids the rewrites hand out and hence the order of every operand list.
TEST(PrintSharedTree, GoldenDumpOfNormalizedFixture) {
  // The sharing table starts fresh so that the ids it hands out, and hence the golden dump, are
  // the same on every run.
  Sharing sharer(0);
  Normalization norm(&sharer);
  Node* fixture = conj({
      le(add({rv("x"), mul({ic(2), rv("y")})}), sub(mul({ic(3), rv("x")}), ic(1))),
      no(no(bv("b"))),
      ne(rv("z"), rc(1, 2)),
      ge(mx(rv("x"), ic(1)), pw(rv("y"), 2)),
      eq(iv("i"), ic(4)),
      disj({bv("b"), bc(false), lt(neg(rv("z")), ic(2))}),
  });
  // Only the returned root is freed afterwards; the fixture is not freed separately.
  Node* root = norm.normalize(fixture);
  ASSERT_EQ("", treeProblems(root));
  std::ostringstream os;
  PrintSharedTree dump(&os);
  root->accept(&dump);
  freeTree(root);

  // Setting OSPREL_WRITE_GOLDEN rewrites the golden file from the current dump before the
  // comparison, so that run always passes; both sides end with one added newline.
  const std::string path = std::string(OSPREL_TEST_DATA) + "/normalized_shared_tree.txt";
  if (getenv("OSPREL_WRITE_GOLDEN")) std::ofstream(path) << os.str() << "\n";
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(golden.str(), os.str() + "\n");
}

TEST(PrintSharedTree, PolynomialsAndFlowInvariants) {
  std::ostringstream os;
  PrintSharedTree dump(&os);
  auto* vars = new std::vector<Realvar*>{new Realvar("x", false), new Realvar("y", true)};
  auto* coeffs = new std::vector<Realconst*>{new Realconst(1, 2), new Realconst(3, 1)};
  Node* p = new Polynomexp(vars, coeffs, new Realconst(0, 1));
  p->accept(&dump);
  // A polynomial prints on one line as coefficient*variable terms plus its constant part, with no
  // child lines.
  EXPECT_EQ("    0:    Polynomexp()[( 1/2*x + 3/1*y' + 0/1 )]", os.str());
  freeTree(p);

  std::ostringstream fs;
  PrintSharedTree flow(&fs);
  Node* f = new Flowinvarexp(rv("x"), TOVI_LEQ, ic(1));
  f->accept(&flow);
  // A flow invariant prints its relation right after the type name and its two operands as
  // indented children.
  EXPECT_EQ("    0:    Flowinvarexp<=(\n    0:     Realvar[x], \n    0:     Integerconst[1 ])",
            fs.str());
  freeTree(f);
}
