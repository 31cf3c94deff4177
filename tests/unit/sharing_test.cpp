// Structural sharing ids: the hash, the key order, commutativity, the two
// modes and the table dump.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "norm_test_util.h"
#include "sharing.h"

using namespace normtest;
typedef Sharing::SharableObj SO;

namespace {

// Visits the tree with s, reads the root's id, then frees the tree. The id lives on only in the
// table of s, so ids from one Sharing can be compared across calls.
int32_t idOf(Sharing& s, Node* n) {
  n->accept(&s);
  int32_t id = n->getSharingId();
  freeTree(n);
  return id;
}

}  // namespace

// Pins hash values so any change to the hash formula shows here. The first two differ only in the
// first const_value entry, which moves the hash from 5973 to 5992. The sum's value shows that a
// hash may be negative.
TEST(SharingHash, KnownValues) {
  EXPECT_EQ(5973, SO(SO::REALVAR, {}, "x", {0, 0}).hash);
  EXPECT_EQ(5992, SO(SO::REALVAR, {}, "x", {1, 0}).hash);
  EXPECT_EQ(1010, SO(SO::INTCONST, {}, "", {3, 1}).hash);
  EXPECT_EQ(-1395054448, SO(SO::ADD, {1, 2}, "", {0, 0}).hash);
  // A zero child id is added and squared, not multiplied; name bytes count
  // signed.
  EXPECT_EQ((26 * 5 + 29) * (26 * 5 + 29), SO(SO::NOT, {0}, "", {0, 0}).hash);
  EXPECT_EQ(26 * 14 + 37 + 23 * (-2 * 61), SO(SO::BOOLVAR, {}, "\xc3", {0, 0}).hash);
}

TEST(SharingIds, StructureDecidesTheId) {
  // A fresh table in mode 0: the first structure met gets id 1.
  Sharing s(0);
  EXPECT_EQ(1, idOf(s, rv("x")));
  EXPECT_EQ(1, idOf(s, rv("x"))) << "a repeated structure keeps its first id";
  struct Pair {
    const char* what;
    Node* (*left)();
    Node* (*right)();
    bool same;
  };
  const Pair pairs[] = {
      {"sum commutes", [] { return add({rv("x"), rv("y")}); },
       [] { return add({rv("y"), rv("x")}); }, true},
      {"product commutes", [] { return mul({rv("x"), ic(2), rv("y")}); },
       [] { return mul({rv("y"), rv("x"), ic(2)}); }, true},
      {"difference does not", [] { return sub(rv("x"), rv("y")); },
       [] { return sub(rv("y"), rv("x")); }, false},
      {"min commutes", [] { return mn(rv("x"), ic(1)); }, [] { return mn(ic(1), rv("x")); }, true},
      {"max commutes", [] { return mx(rv("x"), ic(1)); }, [] { return mx(ic(1), rv("x")); }, true},
      {"implication does not", [] { return impl(bv("a"), bv("b")); },
       [] { return impl(bv("b"), bv("a")); }, false},
      {"equation commutes", [] { return eq(rv("x"), ic(1)); }, [] { return eq(ic(1), rv("x")); },
       true},
      {"less-than does not", [] { return lt(rv("x"), ic(1)); }, [] { return lt(ic(1), rv("x")); },
       false},
      {"integer 2 is not rational 2/1", [] { return ic(2); }, [] { return rc(2, 1); }, false},
      {"true is not integer 1", [] { return bc(true); }, [] { return ic(1); }, false},
      {"primed differs", [] { return rv("x"); }, [] { return rv("x", true); }, false},
      {"kinds differ for one name", [] { return rv("v"); }, [] { return iv("v"); }, false},
      {"equal hashes, different names", [] { return rv("ab"); }, [] { return rv("ba"); }, false},
      {"sum of children is not their product", [] { return add({rv("x"), rv("y")}); },
       [] { return mul({rv("x"), rv("y")}); }, false},
      {"child count counts", [] { return add({rv("x"), rv("x")}); },
       [] { return add({rv("x")}); }, false},
  };
  // All pairs share one table, so ids keep growing across pairs, and equal ids mean one table
  // entry.
  for (const Pair& p : pairs) {
    const int32_t l = idOf(s, p.left());
    const int32_t r = idOf(s, p.right());
    EXPECT_GT(l, 0) << p.what;
    EXPECT_GT(r, 0) << p.what;
    EXPECT_EQ(p.same, l == r) << p.what;
  }
  // "ab" and "ba" hash alike, yet the pair above got two ids, so entries are told apart by more
  // than the hash.
  EXPECT_EQ(SO(SO::REALVAR, {}, "ab", {0, 0}).hash, SO(SO::REALVAR, {}, "ba", {0, 0}).hash);
}

TEST(SharingIds, VariableMarkIsPartOfTheIdentity) {
  Sharing s(0);
  Node* marked = rv("x");
  // rv's node is cast to Variable to set the mark. The same name with and without the mark must
  // give two ids.
  static_cast<Variable*>(marked)->setMarked(true);
  EXPECT_NE(idOf(s, rv("x")), idOf(s, marked));
}

TEST(SharingIds, ModeZeroVerifiesModeOneRecomputes) {
  Sharing s(0);
  Node* tree = lt(add({rv("x"), mul({ic(2), rv("y")})}), ic(3));
  tree->accept(&s);
  const size_t entries = s.tableSize();
  const int32_t root_id = tree->getSharingId();
  tree->accept(&s);
  EXPECT_EQ(entries, s.tableSize()) << "a clean tree with ids adds nothing";
  EXPECT_EQ(root_id, tree->getSharingId());

  // Mode 1 walks the whole tree again and gives every node a fresh id
  // from its own table.
  Sharing again(1);
  // A bogus id on the sum shows that mode 1 does not keep stored ids.
  tree->getChild(0)->setSharingId(999);
  tree->accept(&again);
  EXPECT_EQ(7u, again.tableSize());
  EXPECT_EQ(7, tree->getSharingId()) << "the root is identified last";
  // Ids follow a post-order walk with children left to right: x 1, 2 2, y 3, product 4, sum 5, 3
  // 6, comparison 7. All seven structures differ, hence seven entries.
  EXPECT_EQ(5, tree->getChild(0)->getSharingId());
  freeTree(tree);
}

TEST(SharingIds, DirtyNodesAreRecomputedInModeZero) {
  Sharing s(0);
  Node* sum = add({rv("x"), rv("y")});
  sum->accept(&s);
  const int32_t before = sum->getSharingId();
  sum->addChild(ic(1));
  // Marking the grown sum dirty makes mode 0 give it a new key from its three children instead of
  // keeping the old id.
  sum->setDirty(true);
  sum->accept(&s);
  EXPECT_NE(before, sum->getSharingId());
  EXPECT_GT(sum->getSharingId(), 0);
  freeTree(sum);
}

// A sum or product that is only counted takes an id as if it were met then;
// the key gets that id when it is met later, and a key met before is
// counted without a new id.
TEST(SharingIds, CountedSumsAndProducts) {
  Sharing s(0);
  Node* x = rv("x");
  Node* y = rv("y");
  Node* z = rv("z");
  // The leaves get ids 1, 2 and 3 in visiting order; the counts below are built from those ids.
  for (Node* n : {x, y, z}) n->accept(&s);
  auto operands = [](std::initializer_list<Node*> nodes) {
    Sharing::OperandSet set;
    for (Node* n : nodes) set.add(n->getSharingId());
    return set;
  };
  // The first counted key takes the next free id, 4, as if x+y+z had been met now.
  const int32_t xyz = s.countSumOrProduct(SO::ADD, operands({x, y, z}));
  EXPECT_EQ(4, xyz);
  EXPECT_EQ(xyz, s.countSumOrProduct(SO::ADD, operands({z, y, x}))) << "a multiset";
  EXPECT_EQ(5, s.countSumOrProduct(SO::MULT, operands({x, y, z}))) << "a product is another key";
  // {x, x, y} is a new multiset, so it takes 6.
  EXPECT_EQ(6, s.countSumOrProduct(SO::ADD, operands({x, x, y}))) << "multiplicity counts";
  // Ids 4 to 6 are already taken by counting, so the next visited leaf gets 7.
  EXPECT_EQ(7, idOf(s, rv("w"))) << "counted ids are taken";
  EXPECT_EQ(xyz, idOf(s, add({rv("y"), rv("z"), rv("x")})));
  EXPECT_EQ(6, idOf(s, add({rv("x"), rv("y"), rv("x")})));
  const int32_t xy = idOf(s, add({rv("x"), rv("y")}));
  // x+y was never counted, so visiting it takes the next id, 8. Counting it afterwards finds that
  // entry.
  EXPECT_EQ(8, xy);
  EXPECT_EQ(xy, s.countSumOrProduct(SO::ADD, operands({y, x}))) << "a key met before";
  EXPECT_EQ(9, idOf(s, add({rv("y"), rv("z")})));
  // The product met after being counted gets the counted id 5, whatever the operand order.
  EXPECT_EQ(5, idOf(s, mul({rv("z"), rv("x"), rv("y")})));
  for (Node* n : {x, y, z}) freeTree(n);
}

// Sums met before the first count are found by it too.
TEST(SharingIds, CountingFindsSumsEnteredBefore) {
  Sharing s(0);
  Node* sum = add({rv("x"), rv("y"), rv("x")});
  sum->accept(&s);
  Sharing::OperandSet set;
  // Here x gets 1, y 2 and the sum 3, so the operands are {1, 2, 1}.
  for (Node* c : *sum->getChildrenList()) set.add(c->getSharingId());
  EXPECT_EQ(sum->getSharingId(), s.countSumOrProduct(SO::ADD, set));
  // Counting a key already present took no id, so z gets 4.
  EXPECT_EQ(4, idOf(s, rv("z")));
  freeTree(sum);
}

TEST(SharingDeathTest, BrokenIdsStopTheRun) {
  // Mode 0 keeps a clean node that has an id and checks its children. The unvisited child has no
  // id, so that check stops the run.
  EXPECT_DEATH(
      {
        Sharing s(0);
        Node* n = no(bv("a"));
        n->setSharingId(7);  // clean, with an id, but its child has none
        n->accept(&s);
      },
      "childrenIds.back\\(\\) > 0");
  // Changing a child's id after the first visit makes the clean sum's stored id disagree with its
  // children, which mode 0 detects.
  EXPECT_DEATH(
      {
        Sharing s(0);
        Node* n = add({rv("x"), rv("y")});
        n->accept(&s);
        n->getChild(0)->setSharingId(n->getSharingId());  // structure no longer matches
        n->accept(&s);
      },
      "getSharingId");
  // A variable must have no children for sharing; one with a child fails that check.
  EXPECT_DEATH(
      {
        Sharing s(0);
        Node* v = rv("x");
        v->addChild(ic(1));
        v->accept(&s);
      },
      "children.size\\(\\) == 0");
}

TEST(SharingTable, DumpFormat) {
  Sharing s(0);
  Node* sum = add({rv("x"), ic(3)});
  sum->accept(&s);
  // The tree is freed before the dump, so the dump is built from the table alone.
  freeTree(sum);
  std::ostringstream os;
  s.printSharingTable(os);
  const std::string rule(55, '=');
  // The sum's hash is negative, so it sorts first.
  const std::string reordered =
      rule + "\nSharing Table.\n" + rule + "\n" +
      "       3\thash: -1395054448, type: +, children: <1, 2>, name: , const_value: 0, 0; \n" +
      "       2\thash: 1010, type: intconst, children: <>, name: , const_value: 3, 1; \n" +
      "       1\thash: 5973, type: realvar, children: <>, name: x, const_value: 0, 0; \n" +
      rule + "\n";
  // Rows are sorted by ascending hash, each id right-aligned in eight columns, followed by the
  // hash, type name, child ids, name and const_value.
  EXPECT_EQ(reordered, os.str());
}

// Type names are looked up by number. Numbers outside the table, above or below, give "<invalid
// nodetype>".
TEST(SharingTable, TypeNames) {
  EXPECT_STREQ("and", sharingTypeName(0));
  EXPECT_STREQ("->", sharingTypeName(2));
  EXPECT_STREQ("<-", sharingTypeName(3));
  EXPECT_STREQ("minus", sharingTypeName(23));
  EXPECT_STREQ("realconst", sharingTypeName(37));
  EXPECT_STREQ("<invalid nodetype>", sharingTypeName(38));
  EXPECT_STREQ("<invalid nodetype>", sharingTypeName(-1));
}
