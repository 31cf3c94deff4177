/*
 * Unit tests for the per-variable bound stores bm_real, bm_int and bm_bool. Bounds are posted with
 * a decision level and a timestamp through try_to_set_real, try_to_set_int or try_to_set_bool.
 * They are read back through get_lb and get_ub, either as the current bound, as the bound in force
 * at a given level, or at a per-level iterator walked from the latest bound backwards.
 * remove_bounds_from_dl drops every level from the given one upward, and the tests check what is
 * then read and which new postings are accepted.
 */
#include <gtest/gtest.h>

#include "tovi_bound_manager.h"

namespace {

// Collects the out-parameters of get_lb or get_ub together with whether that call found a bound.
struct Bound {
  bool exists;
  double value;
  bool strict;
  solver_stack_key key;
};

Bound lb_of(bound_manager& bm, bool current, bool iterator, aux::card dl) {
  // Value-initialised, so every field has a defined value even when no bound is found.
  Bound b{};
  // With current set, the current bound is read; with iterator set, the bound at the iterator;
  // otherwise the bound in force at level dl.
  b.exists = bm.get_lb(current, iterator, dl, b.value, b.strict, b.key);
  return b;
}
Bound ub_of(bound_manager& bm, bool current, bool iterator, aux::card dl) {
  Bound b{};
  b.exists = bm.get_ub(current, iterator, dl, b.value, b.strict, b.key);
  return b;
}

TEST(BmReal, FreshManagerHasNoBounds) {
  bm_real bm;
  EXPECT_FALSE(lb_of(bm, true, false, 0).exists);
  EXPECT_FALSE(ub_of(bm, true, false, 0).exists);
  EXPECT_FALSE(lb_of(bm, false, false, 5).exists);
}

TEST(BmRealDeathTest, IteratorOnEmptyLevelAsserts) {
  bm_real bm;
  // Starting an iterator on a level of an empty store must assert.
  EXPECT_DEATH(bm.init_iterator_lb(0), "_iterator_lb_index >= 0");
}

// Each case: a sequence of (lower?, strict, value) posted at level 0 with the
// expected answer of each posting.
TEST(BmReal, AcceptAndRefuseByStrictnessAndOppositeSide) {
  // accepted is the return value expected from posting the step.
  struct Step { bool lower; bool strict; double v; bool accepted; };
  struct Case { const char* name; std::vector<Step> steps; };
  // Worked cases: after >= 1, the strict > 1 is tighter and accepted, then both are refused. A
  // strict upper bound < 2 refuses lower bounds >= 2 and > 2. A non-strict <= 2 admits >= 2 but
  // not > 2. Lower bound 3 refuses upper bound 2 but takes 3. Upper bound 4.5 is refused once 4 is
  // set.
  const Case cases[] = {
      {"equal value strict after non-strict",
       {{true, false, 1.0, true}, {true, true, 1.0, true}, {true, false, 1.0, false}, {true, true, 1.0, false}}},
      {"weaker lower refused", {{true, false, 2.0, true}, {true, false, 1.0, false}, {true, true, 1.5, false}}},
      {"strict upper excludes its point", {{false, true, 2.0, true}, {true, false, 2.0, false}, {true, true, 2.0, false}}},
      {"non-strict upper admits point", {{false, false, 2.0, true}, {true, true, 2.0, false}, {true, false, 2.0, true}}},
      {"crossing upper refused", {{true, false, 3.0, true}, {false, false, 2.0, false}, {false, false, 3.0, true}}},
      {"upper tightening", {{false, false, 5.0, true}, {false, true, 5.0, true}, {false, false, 4.0, true},
                            {false, false, 4.5, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bm_real bm;
    // Timestamps rise with each posting within the case.
    aux::card ts = 1;
    for (const Step& s : c.steps) EXPECT_EQ(bm.try_to_set_real(s.lower, s.strict, s.v, 0, ts++), s.accepted);
  }
}

TEST(BmReal, QueriesByLevelAndTrimming) {
  bm_real bm;
  // Level 0 holds 1.0 at timestamp 1, and level 3 holds 2.0 and then the strict 2.0 at timestamps
  // 0 and 1.
  ASSERT_TRUE(bm.try_to_set_real(true, false, 1.0, 0, 1));
  ASSERT_TRUE(bm.try_to_set_real(true, false, 2.0, 3, 0));
  ASSERT_TRUE(bm.try_to_set_real(true, true, 2.0, 3, 1));
  // No bound is posted at level 2, so the query reads the level-0 bound.
  Bound b = lb_of(bm, false, false, 2);
  ASSERT_TRUE(b.exists);
  EXPECT_EQ(b.value, 1.0);
  EXPECT_EQ(b.key.dl, 0u);
  EXPECT_EQ(b.key.ts, 1u);
  // A query above level 3 reads the latest bound of level 3, the strict one at timestamp 1.
  b = lb_of(bm, false, false, 7);
  EXPECT_EQ(b.value, 2.0);
  EXPECT_TRUE(b.strict);
  EXPECT_EQ(b.key.dl, 3u);
  EXPECT_EQ(b.key.ts, 1u);
  b = lb_of(bm, true, false, 0);
  EXPECT_TRUE(b.strict);

  // Drops levels 3 and up, leaving only level 0, whose bound becomes current again.
  bm.remove_bounds_from_dl(3);
  EXPECT_EQ(bm._lower_bounds.size(), 1u);
  b = lb_of(bm, true, false, 0);
  EXPECT_EQ(b.value, 1.0);
  // A new bound may again be added at level 1.
  EXPECT_TRUE(bm.try_to_set_real(true, false, 1.5, 1, 0));

  // Dropping from level 0 leaves no bound at all, yet each side still keeps one level slot.
  bm.remove_bounds_from_dl(0);
  EXPECT_EQ(bm._lower_bounds.size(), 1u);
  EXPECT_EQ(bm._upper_bounds.size(), 1u);
  EXPECT_FALSE(lb_of(bm, true, false, 0).exists);
}

// Levels far apart: the store keeps only the levels that hold bounds, and a
// query at a level between them reads the latest bound below it.
TEST(BmReal, SparseLevelsReadTheLatestBelow) {
  bm_real bm;
  ASSERT_TRUE(bm.try_to_set_real(true, false, 1.0, 0, 1));
  // Postings go in rising level order, and level 5 gets two bounds.
  ASSERT_TRUE(bm.try_to_set_real(true, false, 2.0, 5, 0));
  ASSERT_TRUE(bm.try_to_set_real(true, false, 3.0, 5, 1));
  ASSERT_TRUE(bm.try_to_set_real(true, false, 4.0, 1000000, 0));
  // The lower-bound store is indexed by level, so its size is the highest level plus one, and the
  // levels in between are empty slots.
  EXPECT_EQ(bm._lower_bounds.size(), 1000001u);
  const struct { aux::card dl; double value; aux::card level; } cases[] = {
      {0, 1.0, 0}, {4, 1.0, 0}, {5, 3.0, 5}, {999999, 3.0, 5}, {1000000, 4.0, 1000000}, {2000000, 4.0, 1000000}};
  for (const auto& c : cases) {
    Bound b = lb_of(bm, false, false, c.dl);
    ASSERT_TRUE(b.exists) << c.dl;
    EXPECT_EQ(b.value, c.value) << c.dl;
    EXPECT_EQ(b.key.dl, c.level) << c.dl;
  }
  EXPECT_TRUE(bm._lower_bounds[77].empty());
  // Dropping the top level shrinks the span to the highest level left.
  bm.remove_bounds_from_dl(6);
  // Levels 0 to 5 remain, so the size is 6.
  EXPECT_EQ(bm._lower_bounds.size(), 6u);
  EXPECT_EQ(lb_of(bm, true, false, 0).value, 3.0);
  // The iterator starts at the latest bound of level 5, 3.0, steps back to 2.0, and then stops at
  // the first bound of that level instead of moving to level 0.
  ASSERT_TRUE(bm.init_iterator_lb(5));
  EXPECT_EQ(lb_of(bm, false, true, 0).value, 3.0);
  ASSERT_TRUE(bm.decrement_iterator_lb());
  EXPECT_EQ(lb_of(bm, false, true, 0).value, 2.0);
  EXPECT_FALSE(bm.decrement_iterator_lb());
  // Levels are reused after a drop.
  ASSERT_TRUE(bm.try_to_set_real(true, false, 5.0, 9, 0));
  EXPECT_EQ(lb_of(bm, false, false, 8).value, 3.0);
  EXPECT_EQ(lb_of(bm, true, false, 0).value, 5.0);
}

TEST(BmRealDeathTest, BoundBelowHighestLevelAsserts) {
  bm_real bm;
  ASSERT_TRUE(bm.try_to_set_real(true, false, 1.0, 2, 0));
  // Posting at a level below the highest one already used must assert with text mentioning idx_lb.
  EXPECT_DEATH(bm.try_to_set_real(true, false, 2.0, 1, 0), "idx_lb");
}

TEST(BmReal, IteratorWalksCurrentLevelBackwards) {
  bm_real bm;
  ASSERT_TRUE(bm.try_to_set_real(true, false, 1.0, 0, 1));
  ASSERT_TRUE(bm.try_to_set_real(true, false, 2.0, 2, 0));
  ASSERT_TRUE(bm.try_to_set_real(true, false, 3.0, 2, 4));
  // Level 1 holds no bound, so the iterator cannot start there.
  EXPECT_FALSE(bm.init_iterator_lb(1));
  ASSERT_TRUE(bm.init_iterator_lb(2));
  Bound b = lb_of(bm, false, true, 0);
  EXPECT_EQ(b.value, 3.0);
  EXPECT_EQ(b.key.ts, 4u);
  EXPECT_TRUE(bm.decrement_iterator_lb());
  EXPECT_EQ(lb_of(bm, false, true, 0).value, 2.0);
  // Once past the first bound of the level, the iterator reads nothing, and further steps keep
  // returning false.
  EXPECT_FALSE(bm.decrement_iterator_lb());
  EXPECT_FALSE(lb_of(bm, false, true, 0).exists);
  EXPECT_FALSE(bm.decrement_iterator_lb());
}

TEST(BmInt, StrictBoundsAreNormalised) {
  bm_int bm;
  // x > 3 is stored as the non-strict x >= 4.
  ASSERT_TRUE(bm.try_to_set_int(true, true, 3, 0, 1));  // x > 3
  Bound b = lb_of(bm, true, false, 0);
  EXPECT_EQ(b.value, 4.0);
  EXPECT_FALSE(b.strict);
  // x >= 4 and x > 3 are both the stored bound, so they make no progress and are refused.
  EXPECT_FALSE(bm.try_to_set_int(true, false, 4, 0, 2));
  EXPECT_FALSE(bm.try_to_set_int(true, true, 3, 0, 3));
  ASSERT_TRUE(bm.try_to_set_int(false, true, 6, 0, 4));  // x < 6 -> x <= 5
  EXPECT_EQ(ub_of(bm, true, false, 0).value, 5.0);
  // x >= 6 would exceed the upper bound 5.
  EXPECT_FALSE(bm.try_to_set_int(true, false, 6, 0, 5));   // crosses
  // x >= 5 meets x <= 5 and fixes a single point, which is accepted.
  EXPECT_TRUE(bm.try_to_set_int(true, false, 5, 0, 6));    // point
  EXPECT_FALSE(bm.try_to_set_int(false, false, 5, 0, 7));  // no progress
}

TEST(BmBool, SlotsAndValue) {
  // strict and value describe the posted bound, for example lower, strict and false is b > false.
  struct Step { bool lower; bool strict; bool value; bool accepted; };
  struct Case { const char* name; std::vector<Step> steps; double lb; double ub; };
  // Worked cases: after the slots b >= false and b <= true, b >= true fixes the value to 1. The
  // unsatisfiable b > true and b < false are refused. b > false fixes true. Once fixed, any
  // further value posting is refused, and each slot takes only one posting.
  const Case cases[] = {
      {"range then true", {{true, false, false, true}, {false, false, true, true}, {true, false, true, true}}, 1.0, 1.0},
      {"b > true refused", {{true, false, false, true}, {false, false, true, true}, {true, true, true, false}}, 0.0, 1.0},
      {"b < false refused", {{true, false, false, true}, {false, false, true, true}, {false, true, false, false}}, 0.0, 1.0},
      {"b > false fixes true", {{true, false, false, true}, {false, false, true, true}, {true, true, false, true}}, 1.0, 1.0},
      {"value fixed once", {{true, false, false, true}, {false, false, true, true}, {true, false, true, true},
                             {false, false, false, false}, {true, false, true, false}}, 1.0, 1.0},
      {"slot set once", {{true, false, false, true}, {true, false, false, false}, {false, false, true, true}}, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bm_bool bm;
    aux::card ts = 1;
    for (const Step& s : c.steps)
      EXPECT_EQ(bm.try_to_set_bool(s.lower, s.strict, s.value, solver_stack_key(0, ts++)), s.accepted);
    EXPECT_EQ(lb_of(bm, true, false, 0).value, c.lb);
    EXPECT_EQ(ub_of(bm, true, false, 0).value, c.ub);
  }
}

TEST(BmBool, KeysLevelsAndIterator) {
  bm_bool bm;
  // The lower slot gets key (0,1), the upper slot (0,2), and the value true comes at level 2.
  ASSERT_TRUE(bm.try_to_set_bool(true, false, false, solver_stack_key(0, 1)));
  ASSERT_TRUE(bm.try_to_set_bool(false, false, true, solver_stack_key(0, 2)));
  ASSERT_TRUE(bm.try_to_set_bool(true, false, true, solver_stack_key(2, 0)));
  // The lower slot keeps its own key; the current bound is the value's.
  Bound b = lb_of(bm, true, false, 0);
  EXPECT_EQ(b.value, 1.0);
  EXPECT_EQ(b.key.dl, 2u);
  // At level 1 the value is not yet in force, so the slot's own bound 0 with timestamp 1 is read.
  b = lb_of(bm, false, false, 1);
  EXPECT_EQ(b.value, 0.0);
  EXPECT_EQ(b.key.ts, 1u);
  // The test expects no iterator start at level 0, although the lower slot was posted there.
  EXPECT_FALSE(bm.init_iterator_lb(0));
  ASSERT_TRUE(bm.init_iterator_lb(2));
  EXPECT_EQ(lb_of(bm, false, true, 0).value, 1.0);
  EXPECT_FALSE(bm.decrement_iterator_lb());  // slot is on another level
  // Dropping from level 1 removes the value, so the current lower bound falls back to the slot's
  // 0.
  bm.remove_bounds_from_dl(1);
  EXPECT_EQ(lb_of(bm, true, false, 0).value, 0.0);
}

TEST(BmBool, ValueFirstFillsLowerSlotWithSameKey) {
  bm_bool bm;
  // Posting the value first also fills the empty lower slot, with the same key (1,3).
  ASSERT_TRUE(bm.try_to_set_bool(true, false, true, solver_stack_key(1, 3)));
  Bound b = lb_of(bm, false, false, 1);
  EXPECT_EQ(b.value, 1.0);
  EXPECT_EQ(b.key.ts, 3u);
  // Nothing was posted at level 0, so nothing is in force there.
  EXPECT_FALSE(lb_of(bm, false, false, 0).exists);
  ASSERT_TRUE(bm.init_iterator_lb(1));
  EXPECT_FALSE(bm.decrement_iterator_lb());  // same stamp: one bound only
}

TEST(BmBool, IteratorVisitsValueThenSlotOnOneLevel) {
  bm_bool bm;
  // The slot is posted at (1,1) and the value at (1,4), both on level 1, so the iterator sees two
  // bounds.
  ASSERT_TRUE(bm.try_to_set_bool(true, false, false, solver_stack_key(1, 1)));
  ASSERT_TRUE(bm.try_to_set_bool(true, false, true, solver_stack_key(1, 4)));
  ASSERT_TRUE(bm.init_iterator_lb(1));
  EXPECT_EQ(lb_of(bm, false, true, 0).value, 1.0);
  EXPECT_TRUE(bm.decrement_iterator_lb());
  Bound b = lb_of(bm, false, true, 0);
  EXPECT_EQ(b.value, 0.0);
  EXPECT_EQ(b.key.ts, 1u);
  EXPECT_FALSE(bm.decrement_iterator_lb());
  EXPECT_FALSE(lb_of(bm, false, true, 0).exists);
}

}  // namespace
