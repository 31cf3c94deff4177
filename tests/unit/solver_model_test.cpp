/*
 * Unit tests that build small models through the solver's adding methods and check the lists,
 * bounds, trail, propagation queue and statistics the solver keeps. Most tests create a fresh
 * tovi_solver, add variables and atoms, call init_solver to get a state on decision level 0, and
 * then open levels, post bounds or add clauses to watch the effect. Methods that read current
 * bounds report false until init_solver has built a state, so most tests call it first. The death
 * tests match the text of the assertions that reject bad ranges, relations and probabilities.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "solver_test_util.h"

namespace {

using test_util::key_of;
using test_util::open_levels_to;
using test_util::post;

// Variables of every kind, created in a mixed order: each is reachable by
// its id and printed under it, and the counters of the statistics agree with
// the lists.  Ids follow the order of creation (printed names and the
// front end's tables rely on it), and so does the quantifier prefix.
// Clauses go to the list of their origin, watched by their first two atoms;
// an empty target clause makes no clause but marks the target empty.
TEST(SolverModel, VariablesAndClausesKeepTheirLists) {
  tovi_solver s;
  bool_var* b = s.add_bool_var(false);
  exist_var* e = s.add_exist_var({quant_value(1), quant_value(2)});
  real_var* r = s.add_real_var_range(0, 1, false, false);
  int_var* i = s.add_int_var_range(0, 3, false, false);
  forall_var* f = s.add_forall_var({quant_value(0)});
  random_var* q = s.add_random_var({quant_value(0, prob_interval(0.5L, 0.5L)), quant_value(1, prob_interval(0.5L, 0.5L))});
  const std::vector<variable*> created = {b, e, r, i, f, q};
  // Ids count across all kinds in one sequence: b=0, e=1, r=2, i=3, f=4, q=5.
  for (size_t k = 0; k < created.size(); ++k) EXPECT_EQ(created[k]->_id, k);
  // Quantified variables go to _quant_vars and all others to _vars, so the two lists split the
  // creation order into {b,r,i} and {e,f,q}.
  EXPECT_EQ(s._vars, (std::vector<variable*>{b, r, i}));
  EXPECT_EQ(s._quant_vars, (std::vector<variable*>{e, f, q}));
  test_util::expect_consistent_variables(s);
  EXPECT_TRUE(e->is_int() && e->is_quant_var() && e->is_exist_var() && !e->is_forall_var());
  // The initial range spans the declared values, here 1 to 2.
  EXPECT_EQ(e->_init_lb, 1);
  EXPECT_EQ(e->_init_ub, 2);

  // The third flag marks a target clause, as the "(Target)" text in the print tests shows.
  bmc_info spec(false, false, true, false, 0, 0);
  EXPECT_EQ(s.add_clause({}, true, spec, false, false), nullptr);
  EXPECT_TRUE(s._empty_clause_target);
  EXPECT_FALSE(s._empty_clause);
  clause* c0 = s.add_clause({s.add_pos_lit(b), s.add_int_sb(i, TOVI_GEQ, 2)}, true, bmc_info(), false, false);
  clause* c1 = s.add_clause({s.add_neg_lit(b)}, true, spec, false, false);
  // add_clause_intern with false as second argument makes a learnt clause, even though it holds
  // both !b and b.
  clause* c2 = s.add_clause_intern({s.add_neg_lit(b), s.add_real_sb(r, TOVI_LEQ, 0.5), s.add_pos_lit(b)}, false,
                                   bmc_info(), false, false, false);
  // Clauses are filed by origin: plain ones in slot 0 and target ones in slot 1.
  EXPECT_EQ(s._base_clauses[0], std::vector<clause*>{c0});
  EXPECT_EQ(s._base_clauses[1], std::vector<clause*>{c1});
  EXPECT_EQ(s._conflict_clauses[0], std::vector<clause*>{c2});
  EXPECT_FALSE(c2->is_problem_clause());
  test_util::expect_watched_clauses(s, "built", true);
  // So does the count of complex bounds.
  s.add_clause({s.add_cb_add(r, TOVI_GEQ, i, i)}, true, bmc_info(), false, false);
  test_util::expect_consistent_variables(s);
}

TEST(SolverModelDeathTest, RangeAssertions) {
  tovi_solver s;
  EXPECT_NE(s.add_real_var_range(1.0, 1.0, false, false), nullptr);
  // Equal ends are accepted only when neither end is strict; a strict lower end or lb above ub
  // aborts.
  EXPECT_DEATH(s.add_real_var_range(1.0, 1.0, true, false), "lb < ub");
  EXPECT_DEATH(s.add_real_var_range(2.0, 1.0, false, false), "lb < ub");
  // Integer simple bounds reject equality outright.
  EXPECT_DEATH(s.add_int_sb(s.add_int_var(), TOVI_EQU, 1), "rel != TOVI_EQU");
}

TEST(SolverModel, IntegerRangeWithoutIntegerMakesTheModelUnsatisfiable) {
  tovi_solver s;
  // An integer range open at both ends, (0,1), holds no integer, so the model is marked empty at
  // creation.
  int_var* x = s.add_int_var_range(0, 1, true, true);
  EXPECT_TRUE(s._empty_clause);
  s.init_solver();  // posts the range without failing
  double lb, ub;
  bool ls, us;
  solver_stack_key k;
  ASSERT_TRUE(x->get_current_lb(lb, ls, k));
  ASSERT_TRUE(x->get_current_ub(ub, us, k));
  EXPECT_EQ(lb, 1.0);
  EXPECT_EQ(ub, 1.0);
  tovi_solver t;
  // (0,2) still holds 1, so nothing is marked empty.
  t.add_int_var_range(0, 2, true, true);
  EXPECT_FALSE(t._empty_clause);
}

TEST(SolverModel, InitSolverPostsDeclaredRangesOnLevelZero) {
  tovi_solver s;
  bool_var* t = s.add_bool_var_with_value(true);
  bool_var* b = s.add_bool_var(false);
  real_var* r = s.add_real_var_range(-1.5, 2.5, true, false);
  real_var* c = s.add_real_var_constant_range(3.0, 3.0, false, false, false);
  exist_var* e = s.add_exist_var({quant_value(4), quant_value(7)});
  // Before init_solver there is no state and the stacks hold nothing.
  EXPECT_TRUE(s.stacks_reset());
  s.init_solver();
  EXPECT_EQ(s._dl, 0u);
  test_util::expect_consistent_trail(s);
  // Slot 0 of the level-0 trail exists before any range is posted, so the first posted range sits
  // at index 1 with time stamp 1.
  ASSERT_GE(s._levels[0]._trail.size(), 2u);
  EXPECT_EQ(s._levels[0]._trail[1]->_ts, 1u);
  double v, w;
  bool sv, sw;
  solver_stack_key k;
  // A boolean created with value true starts with lower bound 1; a plain boolean spans [0,1].
  ASSERT_TRUE(t->get_current_lb(v, sv, k));
  EXPECT_EQ(v, 1.0);
  ASSERT_TRUE(b->get_current_lb(v, sv, k) && b->get_current_ub(w, sw, k));
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(w, 1.0);
  ASSERT_TRUE(r->get_current_lb(v, sv, k));
  EXPECT_EQ(v, -1.5);
  // The third argument of add_real_var_range makes the lower end strict.
  EXPECT_TRUE(sv);
  // A variable from add_real_var_constant_range is never offered for branching.
  EXPECT_FALSE(c->is_branchable());
  ASSERT_TRUE(e->get_current_lb(v, sv, k) && e->get_current_ub(w, sw, k));
  EXPECT_EQ(v, 4.0);
  EXPECT_EQ(w, 7.0);
  // Each side of each variable is queued for propagation, once.
  size_t sides = 0;
  for (const std::vector<variable*>* list : {&s._vars, &s._quant_vars})
    for (variable* v : *list) {
      EXPECT_TRUE(v->has_lb_in_iq() && v->has_ub_in_iq()) << v->_id;
      sides += v->has_lb_in_iq() + v->has_ub_in_iq();
    }
  // With five variables, both sides of each are queued, giving ten entries.
  EXPECT_EQ(s._iq.size(), sides);
}

TEST(SolverModel, BoundProgressThresholds) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  real_var* y = s.add_real_var_range(0, 10, false, false);
  s.init_solver();
  struct Case { double v; rel_op rel; bool accepted; };
  const Case cases[] = {
      {0.0005, TOVI_GEQ, false},  // half the absolute threshold
      {0.001, TOVI_GEQ, false},   // exactly the threshold
      {0.0, TOVI_GRE, true},      // same value, strict over non-strict
      {0.5, TOVI_GEQ, true},
      {9.9995, TOVI_LEQ, false},
      {9.0, TOVI_LES, true},
  };
  // The cases run in order on the same x, so each is compared with the bounds left by the cases
  // before it: after lower bound 0, a step of 0.0005 or exactly 0.001 is rejected, while 0 strict
  // replaces 0 non-strict; upper bound 10 makes 9.9995 a step of only 0.0005.
  for (const Case& c : cases) {
    bound_info* p = s.generate_bound_info(x, c.rel, c.v);
    EXPECT_EQ(s.try_to_set_bound(p, false, false), c.accepted) << c.v;
    // try_to_set_bound sets the pointer to nullptr when it refuses the bound, so a rejected case
    // leaves nothing for the test to delete.
    EXPECT_EQ(p == nullptr, !c.accepted);
  }
  // A side without a bound always makes progress.
  bm_real* bm = static_cast<bm_real*>(y->get_bound_manager());
  // Dropping y's level-0 bounds leaves its lower side without any bound.
  bm->remove_bounds_from_dl(0);
  bound_info* p = s.generate_bound_info(y, TOVI_GEQ, 0.0);
  EXPECT_TRUE(s.has_bound_progress(p));
  // has_bound_progress only inspects the bound, so the test still owns it.
  delete p;
}

TEST(SolverModel, QueueHoldsOneEntryPerSide) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  s.init_solver();
  // Dropping the entries init_solver queued makes the size below count only these posts.
  s.clear_iq();
  post(s, x, TOVI_GEQ, 1.0);
  post(s, x, TOVI_GEQ, 2.0);
  post(s, x, TOVI_LEQ, 8.0);
  // Both lower bounds share the single lower-side entry, and the upper bound adds the second.
  EXPECT_EQ(s._iq.size(), 2u);
  tovi_solver::iq_entry e;
  // Taking the first entry, the lower side, clears only x's lower flag.
  ASSERT_TRUE(s.get_first_entry_from_iq(e));
  EXPECT_TRUE(e.lower);
  EXPECT_FALSE(x->has_lb_in_iq());
  EXPECT_TRUE(x->has_ub_in_iq());
}

TEST(SolverModel, GenerateBoundInfoNormalises) {
  tovi_solver s;
  int_var* x = s.add_int_var();
  bool_var* b = s.add_bool_var(false);
  struct Case { variable* v; rel_op rel; double value; rel_op out_rel; double out_value; };
  const Case cases[] = {
      {x, TOVI_LES, 3.0, TOVI_LEQ, 2.0}, {x, TOVI_LES, 3.5, TOVI_LEQ, 3.0}, {x, TOVI_GRE, 3.0, TOVI_GEQ, 4.0},
      {x, TOVI_GEQ, 2.5, TOVI_GEQ, 3.0}, {x, TOVI_GEQ, -2.5, TOVI_GEQ, -2.0},
      {b, TOVI_GRE, 1.0, TOVI_GRE, 1.0}, {b, TOVI_GEQ, 0.5, TOVI_GEQ, 1.0}, {b, TOVI_LES, 1.0, TOVI_LEQ, 0.0},
      {b, TOVI_LES, 0.0, TOVI_LES, 0.0}, {b, TOVI_LEQ, 7.0, TOVI_LEQ, 1.0},
  };
  // Integer strict bounds become non-strict, rounded inward: x < 3 gives x <= 2, x > 3 gives x >=
  // 4 and x >= -2.5 gives x >= -2. Boolean bounds snap to 0 or 1 and are clipped to the domain, as
  // in b <= 7 giving b <= 1; b > 1 and b < 0, which no value of b meets, keep their strict form.
  for (const Case& c : cases) {
    bound_info* p = s.generate_bound_info(c.v, c.rel, c.value);
    EXPECT_EQ(p->get_rel(), c.out_rel) << c.rel << " " << c.value;
    EXPECT_EQ(p->get_value(), c.out_value) << c.rel << " " << c.value;
    delete p;
  }
}

TEST(SolverModel, AddSbNormalisesByKind) {
  tovi_solver s;
  int_var* x = s.add_int_var();
  bool_var* b = s.add_bool_var(false);
  real_var* r = s.add_real_var();
  std::vector<constraint*> made;
  // Each atom made is recorded so the last check can compare it with the solver's list.
  auto sb = [&](variable* v, rel_op rel, double k) {
    made.push_back(s.add_sb(v, rel, k));
    return static_cast<simple_bound*>(made.back());
  };
  EXPECT_EQ(sb(x, TOVI_LES, 2.5)->get_value(), 2.0);
  EXPECT_EQ(sb(x, TOVI_LES, 3.0)->get_value(), 2.0);
  EXPECT_EQ(sb(x, TOVI_GRE, 2.5)->get_value(), 3.0);
  // Each call makes its own atom, so the same bound requested twice appears twice in made and must
  // appear twice in the solver's list.
  EXPECT_EQ(sb(b, TOVI_GEQ, 0.3)->_rel, TOVI_GEQ);
  EXPECT_EQ(sb(b, TOVI_GEQ, 0.3)->get_value(), 1.0);
  EXPECT_EQ(sb(b, TOVI_LES, 1.0)->get_value(), 0.0);
  EXPECT_EQ(sb(r, TOVI_LES, 1.25)->get_value(), 1.25);
  // Every atom made is owned by the solver, once, and no other.
  EXPECT_EQ(std::multiset<constraint*>(s._all_constraints.begin(), s._all_constraints.end()),
            std::multiset<constraint*>(made.begin(), made.end()));
}

TEST(SolverModel, QuantifiedBoundAlsoPostsDomainBound) {
  tovi_solver s;
  exist_var* q = s.add_exist_var({quant_value(1), quant_value(3), quant_value(5)});
  s.init_solver();
  test_util::open_level(s);
  // A lower bound of 2 on the domain {1,3,5} is raised to the next value, 3, and the domain
  // shrinks to {3,5}.
  ASSERT_NE(post(s, q, TOVI_GEQ, 2.0), nullptr);
  double v;
  bool st;
  solver_stack_key k;
  ASSERT_TRUE(q->get_current_lb(v, st, k));
  EXPECT_EQ(v, 3.0);
  EXPECT_EQ(q->get_top_domain_size(), 2u);
  // Level 1 records both the bound and the domain change.
  EXPECT_EQ(s._levels[1]._trail.size(), 2u);
  s.clear_iq();
  s.backjump(0);
  ASSERT_TRUE(q->get_current_lb(v, st, k));
  // Jumping back to level 0 undoes both: the lower bound is 1 again and all three values return.
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(q->get_top_domain_size(), 3u);
}

TEST(SolverModel, ChooseWatchesPicksHighestReasonLevels) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  real_var* y = s.add_real_var_range(0, 10, false, false);
  real_var* z = s.add_real_var_range(0, 10, false, false);
  s.init_solver();
  open_levels_to(s, 1);
  post(s, x, TOVI_GEQ, 6.0);
  open_levels_to(s, 2);
  post(s, y, TOVI_GEQ, 6.0);
  open_levels_to(s, 3);
  post(s, z, TOVI_GEQ, 6.0);
  s.clear_iq();
  // Each upper bound of 5 is false because its variable's lower bound of 6 was posted on the level
  // shown.
  constraint* cx = s.add_real_sb(x, TOVI_LEQ, 5);  // false since level 1
  constraint* cy = s.add_real_sb(y, TOVI_LEQ, 5);  // level 2
  constraint* cz = s.add_real_sb(z, TOVI_LEQ, 5);  // level 3
  clause* cl = s.add_clause({cx, cz, cy}, true, bmc_info(), true, false);
  // The watched first two positions take the atoms that became false on the highest levels: cz
  // (level 3), then cy (level 2).
  EXPECT_EQ(cl->_constraints[0], cz);
  EXPECT_EQ(cl->_constraints[1], cy);
  // Adding the clause queues both sides of z, whose atom is watched first.
  EXPECT_TRUE(z->has_lb_in_iq() && z->has_ub_in_iq());
  // Without a state the atoms keep their order.
  tovi_solver fresh;
  real_var* a = fresh.add_real_var_range(0, 1, false, false);
  constraint* p = fresh.add_real_sb(a, TOVI_GEQ, 2);
  constraint* q = fresh.add_real_sb(a, TOVI_LEQ, 0.5);
  clause* kept = fresh.add_clause({p, q}, true, bmc_info(), true, false);
  EXPECT_EQ(kept->_constraints[0], p);
}

TEST(SolverModel, ChooseWatchesOnOneAtomClauseAndBackjump) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  s.init_solver();
  open_levels_to(s, 1);
  post(s, x, TOVI_GEQ, 6.0);
  open_levels_to(s, 3);
  s.clear_iq();
  // An undetermined single atom.
  clause* one = s.add_clause_intern({s.add_real_sb(x, TOVI_GEQ, 7)}, true, bmc_info(), false, true, false);
  EXPECT_EQ(one->get_size(), 1u);
  EXPECT_EQ(s._dl, 3u);
  s.clear_iq();
  // A false single atom whose reason lies on level 1: the solver jumps back.
  clause* back = s.add_clause_intern({s.add_real_sb(x, TOVI_LEQ, 5)}, true, bmc_info(), false, true, true);
  EXPECT_EQ(back->get_size(), 1u);
  // x <= 5 has been false since level 1, so the solver drops levels 2 and 3 and records a distance
  // of 3 - 1 = 2.
  EXPECT_EQ(s._dl, 1u);
  EXPECT_EQ(s._levels.size(), 2u);
  EXPECT_EQ(s._stats._max_backjump_distance, 2u);
}

TEST(SolverModel, DetachUnusedObjects) {
  tovi_solver s;
  real_var* used = s.add_real_var_range(0, 1, false, false);
  real_var* unused = s.add_real_var_range(0, 1, false, false);
  int_var* theory = s.add_int_var();
  // The flag keeps this variable attached even though no clause uses it.
  theory->_is_theory_var = true;
  constraint* in_clause = s.add_real_sb(used, TOVI_GEQ, 0.5);
  s.add_real_sb(unused, TOVI_GEQ, 0.5);
  s.add_cb_exp(unused, TOVI_EQU, used);
  s.add_clause({in_clause}, true, bmc_info(), false, false);
  std::vector<constraint*> dc;
  std::vector<variable*> dv;
  s.detach_unused_objects(dc, dv);
  // The two atoms on unused appear in no clause and are detached; the caller receives them and
  // deletes them at the end.
  EXPECT_EQ(dc.size(), 2u);
  EXPECT_EQ(dv, std::vector<variable*>{unused});
  EXPECT_EQ(s._vars, (std::vector<variable*>{used, theory}));
  test_util::expect_consistent_variables(s);
  test_util::expect_watched_clauses(s, "detached", true);
  for (constraint* c : dc) delete c;
  for (variable* v : dv) delete v;
}

TEST(SolverModel, ProbabilityLayerDefaultsAndSetters) {
  tovi_solver s;
  // A new solver has one probability layer, whose upper threshold is 1.
  ASSERT_EQ(s._prob_stack.size(), 1u);
  EXPECT_EQ(s._prob_stack[0]._thresholds._prob_up, 1.0L);
  EXPECT_EQ(s._solution_tree.get_depth(), 0u);
  // set_thresholds writes both the first layer's thresholds and the target thresholds.
  s.set_thresholds(0.25L, 0.75L);
  EXPECT_EQ(s._prob_stack[0]._thresholds._prob_low, 0.25L);
  EXPECT_EQ(s._target_thresholds._prob_up, 0.75L);
  // These are the widest accepted settings: thresholds 1/1, expectation limits of plus and minus
  // 1e9, and accuracy 1.
  s.set_thresholds(1.0L, 1.0L);
  s.set_thresholds_exp(-1e9, 1e9);
  s.set_probability_accuracy(1.0L);
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_up, 0.0L);
  EXPECT_EQ(s.get_expectation()._exp_val_low, 0.0);
}

TEST(SolverModelDeathTest, ProbabilityChecks) {
  tovi_solver s;
  EXPECT_DEATH(prob_interval(0.5L, 0.4L), "prob_up >= prob_low");
  EXPECT_DEATH(prob_interval(-0.1L, 0.2L), "prob_low >= 0.0");
  EXPECT_DEATH(s.set_thresholds(0.3L, 0.2L), "lt <= ut");
  EXPECT_DEATH(s.set_thresholds(0.0L, 1.5L), "ut <= 1.0");
  EXPECT_DEATH(s.set_probability_accuracy(1.01L), "accur <= 1.0");
  EXPECT_DEATH(s.set_thresholds_exp(-1.5e9, 0.0), "lt_exp >= -10e8");
  // An upper end above 1 passes the constructor and is stored as given.
  prob_interval over(0.7L, 1.3L);
  EXPECT_EQ(over._prob_up, 1.3L);
}

TEST(SolverModel, ExpectationModeNarrowsThresholds) {
  tovi_solver s;
  int_var* x = s.add_int_var_range(2, 5, false, false);
  // In expectation mode init_solver takes x's range [2,5] as the expectation thresholds and the
  // first layer's values.
  s._expected_value = true;
  s._p_expect_variable = x;
  // With this option already off and default thresholds, init_solver has nothing to reset and
  // prints nothing, unlike the last test of this file.
  s._solution_directed_backjumping = false;
  testing::internal::CaptureStdout();
  s.init_solver();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(s._target_thresholds_exp._exp_val_low, 2.0);
  EXPECT_EQ(s._target_thresholds_exp._exp_val_up, 5.0);
  EXPECT_EQ(s._prob_stack[0]._exp_val._exp_val_low, 2.0);
  EXPECT_EQ(s._prob_stack[0]._domain_exp_val._exp_val_up, 5.0);
}

TEST(SolverModel, DecisionOrders) {
  tovi_solver s;
  real_var* r = s.add_real_var();
  int_var* i = s.add_int_var();
  bool_var* b = s.add_bool_var(false);
  r->_unwinding_depth = 0;
  i->_unwinding_depth = 2;
  b->_unwinding_depth = 1;
  // The default order keeps creation order.
  s.sort_variables_by_order();
  EXPECT_EQ(s._sorted_vars, (std::vector<variable*>{r, i, b}));
  // Discrete variables come before real ones: boolean, then integer, then real.
  s._decision_heuristics.set_var_order(0, VO_DISCRETE_FIRST);
  s.sort_variables_by_order();
  EXPECT_EQ(s._sorted_vars, (std::vector<variable*>{b, i, r}));
  // BMC forward sorts by ascending _unwinding_depth: r (0), b (1), i (2).
  s._decision_heuristics.set_var_order(0, VO_BMC_FORWARD);
  s.sort_variables_by_order();
  EXPECT_EQ(s._sorted_vars, (std::vector<variable*>{r, b, i}));
}

}  // namespace

namespace {

TEST(SolverModel, RangesPostedAtOnceWhileHoldingAState) {
  tovi_solver s;
  // Created before init_solver, this variable has no current bounds.
  bool_var* before = s.add_bool_var(true);  // no state yet: nothing posted
  double v;
  bool st;
  solver_stack_key k;
  EXPECT_FALSE(before->get_current_lb(v, st, k));
  s.init_solver();
  test_util::open_levels_to(s, 2);
  bool_var* b = s.add_bool_var(true);
  // Variables added while on level 2 have their ranges posted at once, and on level 0, as k.dl
  // shows.
  real_var* c = s.add_real_var_constant_range(1.5, 2.5, true, false, true);
  ASSERT_TRUE(b->get_current_ub(v, st, k));
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(k.dl, 0u);
  ASSERT_TRUE(c->get_current_lb(v, st, k));
  EXPECT_EQ(v, 1.5);
  EXPECT_TRUE(st);
  EXPECT_EQ(k.dl, 0u);
  // On level 0 the deduction count equals the trail length minus slot 0.
  EXPECT_EQ(s._levels[0]._num_deductions, s._levels[0]._trail.size() - 1);
}

TEST(SolverModel, StatisticsTotals) {
  tovi_solver s;
  s._stats._num_conflicts = 0;
  s._stats._mean_learnt_clause_size = 7.0;
  // With no conflicts the 7.0 carries zero weight in the total mean.
  s.reset_stats(false);  // no weight: the total mean stays
  EXPECT_EQ(s._stats_total._mean_learnt_clause_size, 0.0);
  s._stats._num_conflicts = 1;
  s._stats._mean_learnt_clause_size = 4.0;
  s._stats._max_dl = 3;
  s.reset_stats(false);
  s._stats._num_conflicts = 3;
  s._stats._mean_learnt_clause_size = 8.0;
  s._stats._max_dl = 2;
  s.reset_stats(false);
  EXPECT_EQ(s._stats_total._num_conflicts, 4u);
  // The total mean is weighted by conflicts: (1·4 + 3·8) / 4 = 7, while the conflicts add up to 4
  // and the maximum level keeps the larger 3.
  EXPECT_EQ(s._stats_total._mean_learnt_clause_size, 7.0);
  EXPECT_EQ(s._stats_total._max_dl, 3u);
  // true clears the totals as well.
  s.reset_stats(true);
  EXPECT_EQ(s._stats_total._num_conflicts, 0u);
  EXPECT_EQ(s._stats_total._max_dl, 0u);
}

}  // namespace

namespace {

TEST(SolverModel, IntegerBoundsAtTheEndsOfTheRange) {
  // imin is written as a difference because 2147483648 does not fit an int literal.
  const aux::integer imax = 2147483647, imin = -2147483647 - 1;
  tovi_solver s;
  int_var* x = s.add_int_var_range(0, imax, false, false);
  simple_bound* gt = static_cast<simple_bound*>(s.add_int_sb(x, TOVI_GRE, imax));
  simple_bound* lt = static_cast<simple_bound*>(s.add_int_sb(x, TOVI_LES, imin));
  // x > imax cannot become x >= imax + 1 without leaving the integer range, so the strict form is
  // kept.
  EXPECT_EQ(gt->_rel, TOVI_GRE);  // no wrap-around to x >= -2147483648
  EXPECT_EQ(lt->_rel, TOVI_LES);
  s.init_solver();
  // Once x holds [0, imax], both atoms are false.
  EXPECT_TRUE(gt->compute_truth_value().is_false());
  EXPECT_TRUE(lt->compute_truth_value().is_false());
  bound_info* p = gt->gen_bound_info();
  // The bound from gt can make no progress, so it is refused and its pointer is set to nullptr.
  EXPECT_FALSE(s.try_to_set_bound(p, true, false));
  EXPECT_EQ(p, nullptr);

  struct Case { rel_op rel; double v; rel_op out_rel; aux::integer out; };
  const Case cases[] = {
      {TOVI_GEQ, 3e9, TOVI_GRE, imax}, {TOVI_LEQ, 3e9, TOVI_LEQ, imax}, {TOVI_GEQ, -3e9, TOVI_GEQ, imin},
      {TOVI_LES, -3e9, TOVI_LES, imin}, {TOVI_GRE, 2147483646.5, TOVI_GEQ, imax},
      {TOVI_LES, -2147483648.0, TOVI_LES, imin},
  };
  // Values beyond the integer range are clamped to imax or imin; a bound that clamping makes
  // unsatisfiable keeps a strict relation, as 3e9 shows, while x > 2147483646.5 rounds up to x >=
  // imax.
  for (const Case& c : cases) {
    bound_info* b = s.generate_bound_info(x, c.rel, c.v);
    EXPECT_EQ(b->get_rel(), c.out_rel) << c.rel << " " << c.v;
    EXPECT_EQ(static_cast<bi_int*>(b)->_int_value, c.out) << c.rel << " " << c.v;
    delete b;
  }
  // The integer bound manager also refuses this setting at imax.
  EXPECT_FALSE(static_cast<bm_int*>(x->get_bound_manager())->try_to_set_int(true, true, imax, 0, 9));
}

}  // namespace

namespace {

TEST(SolverModel, ExpectationModeSwitchesOffExcludedSettings) {
  tovi_solver s;
  int_var* x = s.add_int_var_range(2, 5, false, false);
  s._expected_value = true;
  s._p_expect_variable = x;
  s._target_thresholds = prob_interval(0.2L, 1.0L);
  s._solution_learning = true;
  s._target_thresholds_exp = exp_val_interval(7.0, 1e9);
  testing::internal::CaptureStdout();
  s.init_solver();
  // Each disallowed setting yields one notice: the lower probability threshold is reset, and
  // solution-directed backjumping and solution learning are switched off.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Mode: Conditional expectation computation!\nNo thresholding allowed. Resetting thresholds!"
            "Mode: Conditional expectation computation!\nSolution-directed backjumping not allowed."
            "Mode: Conditional expectation computation!\nSolution learning not allowed.");
  EXPECT_EQ(s._target_thresholds._prob_low, 0.0L);
  EXPECT_FALSE(s._solution_directed_backjumping);
  EXPECT_FALSE(s._solution_learning);
  // A lower threshold above the range: both thresholds become it.
  EXPECT_EQ(s._target_thresholds_exp._exp_val_low, 7.0);
  EXPECT_EQ(s._target_thresholds_exp._exp_val_up, 7.0);
  // The maximum stays x's upper end of 5, even though the thresholds now lie above it.
  EXPECT_EQ(s._max_exp_ub, 5.0);
}

}  // namespace
