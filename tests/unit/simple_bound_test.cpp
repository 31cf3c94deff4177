/*
 * Checks simple bounds: a real, int or bool variable compared with a constant. Direct calls cover
 * the truth value on a given interval, together with which side is the reason when it is false.
 * They also cover the rewrite of strict relations on int and bool variables, and implication
 * between bounds. Through tovi_solver it checks watch lists and reference counts after clauses are
 * added, and which posted bound is reported as the reason a bound is false at a given level.
 * Fixture tests add x and call init_solver before adding bounds and posting values.
 */
#include <gtest/gtest.h>

#include "solver_test_util.h"
#include "tovi_constraint.h"

namespace {

using test_util::key_of;
using test_util::open_levels_to;
using test_util::post;

// 'T' true, 'F' false, 'U' undetermined.
char verdict(truth_value t) { return t.is_true() ? 'T' : t.is_false() ? 'F' : 'U'; }

TEST(SimpleBound, TruthValueUnderIntervals) {
  real_var x(false, -100, false, 100);
  struct Case { rel_op rel; double k; double lb; bool ls; double ub; bool us; char expected; bool reason_upper; };
  const Case cases[] = {
      {TOVI_GEQ, 3, 1, false, 3, true, 'F', true},   // x >= 3 on [1,3)
      {TOVI_GEQ, 3, 1, false, 3, false, 'U', false},  // on [1,3]
      {TOVI_GEQ, 3, 3, false, 5, false, 'T', false},  // on [3,5]
      {TOVI_GEQ, 3, 0, false, 2, false, 'F', true},
      {TOVI_GRE, 3, 3, true, 5, false, 'T', false},   // x > 3 on (3,5]
      {TOVI_GRE, 3, 3, false, 5, false, 'U', false},  // on [3,5]
      {TOVI_GRE, 3, 1, false, 3, false, 'F', true},   // on [1,3]
      {TOVI_LEQ, 3, 3, true, 5, false, 'F', false},   // x <= 3 on (3,5]
      {TOVI_LEQ, 3, 3, false, 5, false, 'U', false},  // on [3,5]
      {TOVI_LEQ, 3, 1, false, 3, false, 'T', false},
      {TOVI_LES, 3, 3, false, 5, false, 'F', false},  // x < 3 on [3,5]
      {TOVI_LES, 3, 1, false, 3, true, 'T', false},
      {TOVI_LES, 3, 1, false, 3, false, 'U', false},
      {TOVI_GEQ, 2, 2, false, 2, false, 'T', false},  // point interval
  };
  for (const Case& c : cases) {
    real_sb sb(&x, c.rel, c.k);
    // reason starts opposite to the expected side, so the check below fails unless the call wrote
    // it. True means the upper end is the reason, as when x >= 3 on [1,3) is falsified by its
    // upper end.
    bool reason = !c.reason_upper;
    // The arguments are the lower end, whether it is strict, the upper end, and whether it is
    // strict.
    const truth_value t = sb.truth_val_under_assignment(c.lb, c.ls, c.ub, c.us, reason);
    EXPECT_EQ(verdict(t), c.expected) << "rel " << c.rel << " k " << c.k << " [" << c.lb << "," << c.ub << "]";
    if (c.expected == 'F') {
      EXPECT_EQ(reason, c.reason_upper) << "rel " << c.rel;
    }
  }
}

TEST(SimpleBoundDeathTest, EmptyIntervalViolatesPrecondition) {
  real_var x(false, -100, false, 100);
  real_sb sb(&x, TOVI_GEQ, 1.0);
  bool r = false;
  // (2,2] is empty because the strict lower end equals the upper end; [3,2] has its lower end
  // above its upper end.
  EXPECT_DEATH(sb.truth_val_under_assignment(2, true, 2, false, r), "lhs_lb");
  EXPECT_DEATH(sb.truth_val_under_assignment(3, false, 2, false, r), "lhs_lb");
}

TEST(SimpleBound, ConstructionNormalises) {
  int_var x(false, 0, false, 10);
  bool_var b(false, false);
  int_sb gre(&x, TOVI_GRE, 5), les(&x, TOVI_LES, 5);
  // On integers, x > 5 becomes x >= 6 and x < 5 becomes x <= 4.
  EXPECT_EQ(gre._rel, TOVI_GEQ);
  EXPECT_EQ(gre._value, 6);
  EXPECT_EQ(les._rel, TOVI_LEQ);
  EXPECT_EQ(les._value, 4);
  // On booleans, b > false becomes b >= true and b < true becomes b <= false. b > true has no such
  // form and stays strict.
  bool_sb gf(&b, TOVI_GRE, false), lt(&b, TOVI_LES, true), gt(&b, TOVI_GRE, true);
  EXPECT_EQ(gf._rel, TOVI_GEQ);
  EXPECT_TRUE(gf._value);
  EXPECT_EQ(lt._rel, TOVI_LEQ);
  EXPECT_FALSE(lt._value);
  EXPECT_EQ(gt._rel, TOVI_GRE);
  bool r;
  // b > true is false on every interval within [0,1].
  for (auto iv : {std::make_pair(0.0, 0.0), std::make_pair(0.0, 1.0), std::make_pair(1.0, 1.0)})
    EXPECT_TRUE(gt.truth_val_under_assignment(iv.first, false, iv.second, false, r).is_false());
}

TEST(SimpleBound, IsImpliedBy) {
  real_var x(false, 0, false, 10), y(false, 0, false, 10);
  real_sb geq5(&x, TOVI_GEQ, 5), gre5(&x, TOVI_GRE, 5);
  real_sb o1(&x, TOVI_GEQ, 5), o2(&x, TOVI_GRE, 5), o3(&x, TOVI_GEQ, 6), o4(&x, TOVI_GRE, 4), o5(&y, TOVI_GEQ, 6),
      o6(&x, TOVI_LEQ, 6);
  EXPECT_TRUE(geq5.is_implied_by(&o1));
  EXPECT_TRUE(geq5.is_implied_by(&o2));
  EXPECT_TRUE(geq5.is_implied_by(&o3));
  // x > 4 allows 4.5, so it does not imply x >= 5; neither does a bound on y nor an upper bound.
  EXPECT_FALSE(geq5.is_implied_by(&o4));
  EXPECT_FALSE(geq5.is_implied_by(&o5));
  EXPECT_FALSE(geq5.is_implied_by(&o6));
  EXPECT_TRUE(gre5.is_implied_by(&o2));
  EXPECT_TRUE(gre5.is_implied_by(&o3));
  // x = 5 satisfies x >= 5 but not x > 5.
  EXPECT_FALSE(gre5.is_implied_by(&o1));
  real_sb leq3(&x, TOVI_LEQ, 3), les3(&x, TOVI_LES, 3), leq2(&x, TOVI_LEQ, 2);
  EXPECT_TRUE(leq3.is_implied_by(&les3));
  EXPECT_TRUE(leq3.is_implied_by(&leq2));
  // x = 3 satisfies x <= 3 but not x < 3.
  EXPECT_FALSE(les3.is_implied_by(&leq3));
}

TEST(SimpleBound, WatchListRegistration) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  constraint* c = s.add_real_sb(x, TOVI_GEQ, 5);
  constraint* d = s.add_real_sb(x, TOVI_LEQ, 2);
  d->hard_removing_entry_from_WL();  // unwatched: nothing happens
  clause* c1 = s.add_clause({c, d}, true, bmc_info(), false, false);
  clause* c2 = s.add_clause({c, d}, true, bmc_info(), false, false);
  (void)c1;
  (void)c2;
  // Each side list of x holds its one bound. c's clause list and reference count grow with each of
  // the two clauses. The four occurrences match two clauses of two bounds on x.
  EXPECT_EQ(x->_WL_lb_sb.size(), 1u);
  EXPECT_EQ(x->_WL_ub_sb.size(), 1u);
  EXPECT_EQ(c->_clause_WL.size(), 2u);
  EXPECT_EQ(c->_ref_count, 2u);
  EXPECT_EQ(x->_occurrence_in_formula, 4u);
}

// x real in [0, 10]; bounds posted on several levels.
class SimpleBoundReasons : public ::testing::Test {
 protected:
  void SetUp() override {
    x = s.add_real_var_range(0, 10, false, false);
    s.init_solver();
  }
  tovi_solver s;
  real_var* x = nullptr;
};

TEST_F(SimpleBoundReasons, OldestBoundOfConflictLevelIsTheReason) {
  constraint* leq3 = s.add_real_sb(x, TOVI_LEQ, 3);
  open_levels_to(s, 5);
  bound_info* older = post(s, x, TOVI_GEQ, 3.5);
  bound_info* newer = post(s, x, TOVI_GEQ, 4.0);
  ASSERT_NE(older, nullptr);
  ASSERT_NE(newer, nullptr);
  std::vector<solver_stack_key> reasons;
  // Both posted bounds falsify x <= 3 at level 5; the one posted first is the reason.
  ASSERT_TRUE(leq3->compute_reasons_for_falseness(5, reasons));
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], key_of(older));
  // Computing the reasons leaves no bound iterator of x active.
  EXPECT_FALSE(x->is_lb_iterator_active());
  EXPECT_FALSE(x->is_ub_iterator_active());
}

TEST_F(SimpleBoundReasons, EarliestFalsifyingLevelWins) {
  constraint* leq3 = s.add_real_sb(x, TOVI_LEQ, 3);
  open_levels_to(s, 2);
  bound_info* at2 = post(s, x, TOVI_GEQ, 3.5);
  open_levels_to(s, 4);
  post(s, x, TOVI_GEQ, 5.0);
  open_levels_to(s, 6);
  post(s, x, TOVI_GEQ, 6.0);
  std::vector<solver_stack_key> reasons;
  // x >= 3.5 at level 2 already falsifies x <= 3, so the tighter bounds of levels 4 and 6 are not
  // chosen.
  ASSERT_TRUE(leq3->compute_reasons_for_falseness(6, reasons));
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], key_of(at2));
}

TEST_F(SimpleBoundReasons, UpperSideFalsifiesLowerRelation) {
  constraint* geq8 = s.add_real_sb(x, TOVI_GEQ, 8);
  open_levels_to(s, 1);
  bound_info* first = post(s, x, TOVI_LES, 8.0);
  // x < 8 alone falsifies x >= 8; the tighter x <= 7 posted after it is not the reason.
  post(s, x, TOVI_LEQ, 7.0);
  std::vector<solver_stack_key> reasons;
  ASSERT_TRUE(geq8->compute_reasons_for_falseness(1, reasons));
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], key_of(first));
}

}  // namespace

namespace {

TEST(SimpleBoundBoolReasons, FixedValueIsTheReason) {
  tovi_solver s;
  bool_var* b = s.add_bool_var(false);
  constraint* pos = s.add_pos_lit(b);
  s.init_solver();
  test_util::open_levels_to(s, 2);
  bound_info* fix = test_util::post(s, b, TOVI_LEQ, 0.0);
  ASSERT_NE(fix, nullptr);
  // b <= 0 at level 2 fixes b to false, so the positive literal is false.
  EXPECT_TRUE(pos->compute_truth_value().is_false());
  std::vector<solver_stack_key> reasons;
  ASSERT_TRUE(pos->compute_reasons_for_falseness(2, reasons));
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], test_util::key_of(fix));
  reasons.clear();
  test_util::open_levels_to(s, 4);
  // Asked at a later level, the reason is still the fixing bound of level 2.
  ASSERT_TRUE(pos->compute_reasons_for_falseness(4, reasons));
  EXPECT_EQ(reasons[0], test_util::key_of(fix));
}

}  // namespace
