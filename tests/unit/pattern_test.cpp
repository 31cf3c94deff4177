// The matchers the rewrite rules use.
#include <vector>

#include <gtest/gtest.h>

#include "norm_test_util.h"
#include "pattern.h"
#include "sharing.h"

using namespace normtest;

// By the rows, HasConstValue kind 0 is equality, 1 inequality, 3 strictly below and 5 strictly
// above the value. Kinds 2 and 4 accept an equal value, and kinds outside 0..5 match nothing.
// Boolean constants count as 0 and 1, rc(2, 4) compares as 1/2, and a variable does not match.
TEST(Pattern, ConstantValues) {
  struct Case {
    int32_t kind;
    aux::Rational value;
    // make is a plain function pointer, so every lambda must capture nothing. Each row builds a
    // fresh node and frees it after the match.
    Node* (*make)();
    bool matches;
  };
  const Case cases[] = {
      {0, aux::Rational(0, 1), [] { return ic(0); }, true},
      {0, aux::Rational(0, 1), [] { return rc(0, 1); }, true},
      {0, aux::Rational(0, 1), [] { return bc(false); }, true},
      {0, aux::Rational(0, 1), [] { return rv("x"); }, false},
      {0, aux::Rational(1, 1), [] { return bc(true); }, true},
      {0, aux::Rational(1, 2), [] { return rc(2, 4); }, true},
      {1, aux::Rational(1, 2), [] { return rc(2, 3); }, true},
      {1, aux::Rational(1, 2), [] { return ic(1); }, true},
      {1, aux::Rational(1, 2), [] { return rc(1, 2); }, false},
      {2, aux::Rational(1, 2), [] { return rc(1, 2); }, true},
      {3, aux::Rational(-1, 3), [] { return ic(-1); }, true},
      {4, aux::Rational(-1, 3), [] { return rc(-1, 3); }, true},
      {5, aux::Rational(-1, 3), [] { return rc(-1, 3); }, false},
      {5, aux::Rational(-1, 3), [] { return ic(7); }, true},
      {6, aux::Rational(0, 1), [] { return ic(0); }, false},
      {-1, aux::Rational(0, 1), [] { return ic(0); }, false},
      // Cross products beyond 64 bits still compare exactly.
      {3, aux::Rational(1000000001, 10000000000), [] { return rc(1, 10000000000); }, true},
  };
  for (const Case& c : cases) {
    HasConstValue p(c.kind, c.value);
    Node* n = c.make();
    EXPECT_EQ(c.matches, p.match(n)) << "kind " << c.kind << " on " << str(n);
    freeTree(n);
  }
  HasConstValue any(0, aux::Rational(0, 1));
  // A null node gives false.
  EXPECT_FALSE(any.match(nullptr));
}

// IsTrue and IsFalse match only Boolean constants, never the integer 1. IsConst matches constants
// but not variables, and null matches none of them.
TEST(Pattern, KindsAndTruthValues) {
  Node* one = ic(1);
  Node* t = bc(true);
  Node* f = bc(false);
  Node* x = rv("x");
  IsTrue is_true;
  IsFalse is_false;
  IsConst is_const;
  EXPECT_FALSE(is_true.match(one));
  EXPECT_FALSE(is_false.match(one));
  EXPECT_TRUE(is_const.match(one));
  EXPECT_TRUE(is_true.match(t));
  EXPECT_FALSE(is_true.match(f));
  EXPECT_TRUE(is_false.match(f));
  EXPECT_FALSE(is_const.match(x));
  EXPECT_FALSE(is_const.match(nullptr));
  EXPECT_FALSE(is_true.match(nullptr));

  HasType<Boolvar> b;
  HasType<Integervar> i;
  HasType<Realvar> r;
  // The combinators are given the addresses of other patterns, so pattern trees are built here
  // from locals that live through the test.
  PatternOr b_or_i(&b, &i);
  PatternOr any_var(&b_or_i, &r);
  // Only the three variable kinds match; the constant and the sum do not.
  Node* nodes[] = {bv("a"), iv("i"), rv("y"), ic(3), add({rv("x"), rv("y")})};
  const bool expected[] = {true, true, true, false, false};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(expected[k], any_var.match(nodes[k])) << str(nodes[k]);
    freeTree(nodes[k]);
  }
  EXPECT_FALSE(any_var.match(nullptr));
  // PatternAny matches every node, PatternNot inverts its pattern, and PatternAnd needs both to
  // match.
  PatternAny all;
  PatternNot none(&all);
  PatternAnd both(&all, &is_const);
  EXPECT_TRUE(all.match(x));
  EXPECT_FALSE(none.match(x));
  EXPECT_FALSE(both.match(x));
  EXPECT_TRUE(both.match(one));
  for (Node* n : {one, t, f, x}) freeTree(n);
}

// HasChildThatIs needs one matching child and AllChildrenAre needs every child. LHSis and RHSis
// look at the first and the second child.
TEST(Pattern, Children) {
  IsConst is_const;
  HasChildThatIs has_const(&is_const);
  AllChildrenAre all_const(&is_const);
  LHSis left_const(&is_const);
  RHSis right_const(&is_const);
  Node* s = add({rv("x"), ic(1)});
  EXPECT_TRUE(has_const.match(s));
  EXPECT_FALSE(all_const.match(s));
  EXPECT_FALSE(left_const.match(s));
  EXPECT_TRUE(right_const.match(s));
  Node* leaf = rv("x");
  EXPECT_FALSE(has_const.match(leaf));
  // On a leaf, HasChildThatIs simply fails, while AllChildrenAre and LHSis assert that children
  // exist. RHSis asserts exactly two children, so the three-operand sum aborts it.
  EXPECT_DEATH(all_const.match(leaf), "getNodeSize\\(\\) > 0");
  EXPECT_DEATH(left_const.match(leaf), "getNodeSize\\(\\) >= 1");
  Node* three = add({ic(1), ic(2), ic(3)});
  EXPECT_TRUE(all_const.match(three));
  EXPECT_DEATH(right_const.match(three), "getNodeSize\\(\\) == 2");
  for (Node* n : {s, leaf, three}) freeTree(n);
}

TEST(Pattern, MostFrequentSharingId) {
  Sharing sharer(0);
  // a gets id 1, b id 2, c id 3.
  std::vector<Node*> owned;
  // node makes a real variable, keeps it in owned for freeing at the end, and returns it.
  auto node = [&](const char* n) {
    owned.push_back(rv(n));
    return owned.back();
  };
  node("a")->accept(&sharer);
  node("b")->accept(&sharer);
  node("c")->accept(&sharer);

  // The listed nodes are new ones the sharer never visited, yet they resolve to the ids of a and
  // b, so ids follow structure, not node identity. Ids 1 and 2 occur twice each, and the tie goes
  // to 1.
  HasSharingID tie(&sharer, {node("b"), node("a"), node("b"), node("a")});
  EXPECT_EQ(1, tie.id()) << "the smaller of equally frequent ids";
  HasSharingID most(&sharer, {node("a"), node("c"), node("c")});
  EXPECT_EQ(3, most.id());
  // A new c node matches because its structure has id 3; a has id 1.
  EXPECT_TRUE(most.match(node("c")));
  EXPECT_FALSE(most.match(node("a")));
  HasSharingID empty(&sharer, {});
  // An empty list gives id -1 and matches nothing.
  EXPECT_EQ(-1, empty.id());
  EXPECT_FALSE(empty.match(node("a")));
  // A node without an id gets one when it is matched.
  Node* fresh = node("d");
  EXPECT_FALSE(most.match(fresh));
  // d is a structure new to the sharer, so matching gives it the next id, 4.
  EXPECT_EQ(4, fresh->getSharingId());

  // HasSharingIDfromList accepts any id in its list, not only the most frequent one.
  HasSharingIDfromList listed(&sharer, {node("a"), node("c")});
  EXPECT_TRUE(listed.match(node("c")));
  EXPECT_TRUE(listed.match(node("a")));
  EXPECT_FALSE(listed.match(node("b")));
  for (Node* n : owned) freeTree(n);
}
