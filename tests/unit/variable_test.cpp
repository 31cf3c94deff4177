/*
 * Unit tests for the solver's variables. Quantified variables narrow their declared value list
 * level by level through a stack of domains. Boolean, integer and real variables track interval
 * width and strongest bounds. The helpers build domains from integers and post bounds stamped with
 * a decision level and a trail stamp, and death tests pin the guarding assertions.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tovi_bound_info.h"
#include "tovi_variable.h"

namespace {

// Wraps each integer in a quant_value, keeping order and duplicates.
std::vector<quant_value> dom(std::initializer_list<int> values) {
  std::vector<quant_value> d;
  for (int v : values) d.push_back(quant_value(v));
  return d;
}

std::vector<int> values_of(const std::vector<quant_value>& d) {
  std::vector<int> out;
  for (const quant_value& q : d) out.push_back(q._val);
  return out;
}

// Posts x rel v on level dl into the variable's bound manager.
bool add(variable& x, rel_op rel, int v, aux::card dl, aux::card ts) {
  // Stamp 0 on level 0 is refused by an assertion (see the death test), so callers pass a nonzero
  // stamp on that level.
  bi_int r(&x, rel, v);
  r._dl = dl;
  r._ts = ts;
  return x.try_to_add_new_bound_to_bm(&r);
}

TEST(QuantVar, ConstructionFromDomain) {
  exist_var one(dom({4}));
  EXPECT_EQ(one._init_lb, 4);
  EXPECT_EQ(one._init_ub, 4);
  EXPECT_EQ(one._stack_possible_vals.size(), 1u);
  EXPECT_EQ(one.get_top_domain_size(), 1u);

  random_var rep(dom({2, 5, 2}));
  EXPECT_EQ(rep._activities.size(), 3u);
  // The duplicated 2 keeps its own activity slot: three listed values give three slots, and the
  // third sits at index 2.
  EXPECT_EQ(rep._domain[2]._address_activity, 2);
  EXPECT_EQ(rep._init_lb, 2);
  EXPECT_EQ(rep._init_ub, 5);
  // Removing 2 on level 0 drops both copies, leaving {5}.
  EXPECT_TRUE(rep.remove_value_from_domains(2, 0));
  EXPECT_EQ(values_of(rep.get_top_domain()), std::vector<int>{5});
  EXPECT_FALSE(rep.remove_value_from_domains(5, 3));  // level beyond the stack
  EXPECT_EQ(rep.get_init_interval_exp()._exp_val_up, 5.0);
}

TEST(QuantVar, BoundsShrinkLevelDomains) {
  forall_var x(dom({1, 3, 5, 7}));
  ASSERT_TRUE(add(x, TOVI_GEQ, 1, 0, 1));
  ASSERT_TRUE(add(x, TOVI_LEQ, 7, 0, 2));
  // A level-2 bound grows the stack to levels 0..2 and leaves {3, 5, 7} on level 2, while level 1
  // keeps all four values.
  ASSERT_TRUE(add(x, TOVI_GEQ, 2, 2, 0));
  EXPECT_EQ(x._stack_possible_vals.size(), 3u);
  EXPECT_EQ(values_of(x.get_domain(1)), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_EQ(x.get_domain(2).size(), 3u);
  // A bound on level 5 copies level 2 into levels 3 to 5 and filters level 5.
  ASSERT_TRUE(add(x, TOVI_LEQ, 5, 5, 0));
  EXPECT_EQ(x._stack_possible_vals.size(), 6u);
  EXPECT_EQ(x.get_domain(4).size(), 3u);
  EXPECT_EQ(x.get_domain(5).size(), 2u);
  EXPECT_EQ(x.get_domain(9).size(), 2u);  // beyond the stack: the top
  std::unique_ptr<bi_int> lo(x.get_lower_bi()), hi(x.get_upper_bi());
  // Lowest and highest values left on the top domain {3, 5}.
  EXPECT_EQ(lo->get_value(), 3.0);
  EXPECT_EQ(hi->get_value(), 5.0);

  // Undoing levels 3 and above keeps levels 0 to 2 and the activities.
  x.update_activity(1, 2.0L);
  x.remove_bounds_from_dl(3);
  EXPECT_EQ(x._stack_possible_vals.size(), 3u);
  EXPECT_EQ(x.get_activity(1, 0.0L, 10.0L), 2.0L);
  x.clean_up_domain(7);  // nothing to undo
  EXPECT_EQ(x._stack_possible_vals.size(), 3u);
  // A reset restores the declared domain and forgets activities.
  x.remove_bounds_from_dl(0);
  EXPECT_EQ(x._stack_possible_vals.size(), 1u);
  EXPECT_EQ(values_of(x.get_top_domain()), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_EQ(x.get_activity(1, 0.0L, 10.0L), 0.0L);
}

TEST(QuantVar, DomainMayBecomeEmptyWithoutError) {
  exist_var x(dom({1, 2}));
  bi_int above(&x, TOVI_GEQ, 9);
  above._dl = 1;
  x.update_quant_domain(&above);
  EXPECT_TRUE(x.is_domain_empty(1));
  // With no value left there is no bound to report, so both getters return null.
  EXPECT_EQ(x.get_lower_bi(), nullptr);
  EXPECT_EQ(x.get_upper_bi(), nullptr);
}

TEST(QuantVar, Activities) {
  exist_var x(dom({1, 2}));
  EXPECT_EQ(x.get_activity(0, 0.0L, 5.0L), 0.0L);
  x.update_activity(0, 4.0L);
  x.update_activity(0, 8.0L);
  // Two updates of 4 and 8 average to 6; with the upper limit 5 the result is clamped to 5.
  EXPECT_EQ(x.get_activity(0, 0.0L, 10.0L), 6.0L);
  EXPECT_EQ(x.get_activity(0, 0.0L, 5.0L), 5.0L);
  x.reset_activity(0);
  EXPECT_EQ(x._num_added_acts[0], 0u);
}

TEST(QuantVarDeathTest, Preconditions) {
  exist_var x(dom({1, 2}));
  // A zero activity lies below the lower limit 1.0, which trips the assertion.
  EXPECT_DEATH(x.get_activity(0, 1.0L, 5.0L), "normalized_activity >= min_val");
  EXPECT_DEATH(exist_var(std::vector<quant_value>()), "domain.empty");
  real_var r(false, 0, false, 1);
  bi_real b(&r, TOVI_GEQ, 0.5);
  // A real variable is not quantified, so its domain update is refused.
  EXPECT_DEATH(r.update_quant_domain(&b), "is_quant_var");
}

TEST(Variable, IntervalWidthAndStrongestBounds) {
  real_var x(false, 0, false, 10);
  // Width is -1 until both a lower and an upper bound are posted; after [1, 4] it is 4 - 1 = 3.
  EXPECT_EQ(x.get_interval_width(), -1.0);
  bi_real lb(&x, TOVI_GEQ, 1.0), ub(&x, TOVI_LEQ, 4.0), stronger(&x, TOVI_GRE, 1.0), weaker(&x, TOVI_GEQ, 0.5);
  lb._ts = 1;
  ASSERT_TRUE(x.try_to_add_new_bound_to_bm(&lb));
  EXPECT_EQ(x.get_interval_width(), -1.0);
  ub._ts = 2;
  ASSERT_TRUE(x.try_to_add_new_bound_to_bm(&ub));
  EXPECT_EQ(x.get_interval_width(), 3.0);

  EXPECT_TRUE(x.try_to_set_strongest_lb(&lb));
  // A strict bound at the same value beats a non-strict one; the weaker 0.5 is rejected and the
  // strict bound stays strongest.
  EXPECT_TRUE(x.try_to_set_strongest_lb(&stronger));
  EXPECT_FALSE(x.try_to_set_strongest_lb(&weaker));
  EXPECT_EQ(x.get_strongest_lb(), &stronger);
  EXPECT_TRUE(x.try_to_set_strongest_ub(&ub));
}

TEST(VariableDeathTest, ReservedTrailSlotAndOccurrences) {
  real_var x(false, 0, false, 10);
  bi_real r(&x, TOVI_GEQ, 1.0);  // stamp 0 of level 0
  EXPECT_DEATH(x.try_to_add_new_bound_to_bm(&r), "_ts == 0");
  // A fresh variable has no occurrences, so taking one away trips the assertion.
  EXPECT_DEATH(x.decrease_occurrence(1), "_occurrence_in_formula >= increment");
}

TEST(Variable, KindsAndInitialIntervals) {
  bool_var t(true, false), f(false, true), b(false, false);
  int_var i(true, -2, false, 3);
  real_var r(false, -0.5, true, 0.5);
  // Fixed Booleans give point intervals at 1 or 0, the free one spans up to 1, and numeric kinds
  // take their declared ends.
  EXPECT_EQ(t.get_init_interval_exp()._exp_val_low, 1.0);
  EXPECT_EQ(f.get_init_interval_exp()._exp_val_up, 0.0);
  EXPECT_EQ(b.get_init_interval_exp()._exp_val_up, 1.0);
  EXPECT_EQ(i.get_init_interval_exp()._exp_val_low, -2.0);
  EXPECT_EQ(r.get_init_interval_exp()._exp_val_up, 0.5);
  EXPECT_TRUE(b.is_bool() && !b.is_int() && !b.is_real());
  EXPECT_TRUE(i.is_int() && !i.is_quant_var());
  EXPECT_TRUE(r.is_real() && !r.is_int());
}

}  // namespace
