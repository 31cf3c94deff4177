// The solver engine on small hand-built models: propagation to a fixpoint,
// conflict analysis on a known implication graph, the clause database,
// restarts, the decision order and the life cycle between unwinding depths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "solver_test_util.h"
#include "tovi_solver.h"

namespace {

// Infinite end for ranges that are unbounded on one or both sides; several tests use it to check
// that narrowing and purification treat such ends specially.
const double kInf = std::numeric_limits<double>::infinity();

// Opens a new decision level and posts the decision there.
void decide(tovi_solver& s, bound_info* p_bi) {
  // The level is raised before the stacks are resized because update_stacks takes a count of
  // levels, 0 through _dl, hence _dl + 1. ASSERT_TRUE inside this void helper only returns from
  // the helper, so a failed post lets the calling test run on.
  ++s._dl;
  s.update_stacks(s._dl + 1);
  ASSERT_TRUE(s.try_to_set_bound(p_bi, true, false));
}

// Snapshot of a variable's current interval; lbs and ubs carry the strictness of each end.
struct box {
  double lb, ub;
  bool lbs, ubs;
};
// Reads both ends through a stack key that is then discarded. EXPECT_TRUE reports a failed read
// without ending the test.
box current(variable* v) {
  box b;
  solver_stack_key k;
  EXPECT_TRUE(v->get_current_lb(b.lb, b.lbs, k));
  EXPECT_TRUE(v->get_current_ub(b.ub, b.ubs, k));
  return b;
}
// Maps the stack key of the current upper bound to its trail record, so a test can compare the
// very bound_info object that was posted; nullptr when the read fails.
bound_info* current_ub_record(tovi_solver& s, variable* v) {
  double val;
  bool st;
  solver_stack_key k;
  if (!v->get_current_ub(val, st, k)) return nullptr;
  return s.bound_at(k);
}

// No analysis leaves a mark, a strongest record or an evaluated flag behind.
void expect_clean(tovi_solver& s) {
  // Trail slots may hold null entries, so each one is checked before its two marks are read.
  for (auto& level : s._levels)
    for (bound_info* p_bi : level._trail)
      if (p_bi) {
        EXPECT_FALSE(p_bi->_is_marked);
        EXPECT_FALSE(p_bi->_second_mark);
      }
  // Strongest-bound pointers are kept per variable and must be nullptr again once an analysis
  // ends.
  for (variable* v : s._vars) {
    EXPECT_EQ(v->get_strongest_lb(), nullptr);
    EXPECT_EQ(v->get_strongest_ub(), nullptr);
  }
  // Both clause databases are split into lists, and every list of both is scanned; the database
  // test shows that index 1 holds clauses with the specification flag.
  for (auto* lists : {&s._base_clauses, &s._conflict_clauses})
    for (auto& list : *lists)
      for (clause* p_cl : list) EXPECT_FALSE(p_cl->was_evaluated_CA());
  for (constraint* c : s._all_constraints) EXPECT_FALSE(c->already_evaluated_CA());
}

// Linear search of the constraint's clause watch list for one clause.
bool watches(constraint* c, clause* p_cl) {
  for (clause* w : c->_clause_WL)
    if (w == p_cl) return true;
  return false;
}

TEST(Propagation, ReachesTheFixpointOfAChain) {
  tovi_solver s;
  // x1 = x0 * x0, x2 = x1 + x0, x3 = exp(x2), with x0 in [1, 2].
  real_var* x0 = s.add_real_var_range(1, 2, false, false);
  // x1 is unbounded, so its interval comes only from x0 * x0; x2 and x3 start from wide finite
  // ranges.
  real_var* x1 = s.add_real_var_range(-kInf, kInf, false, false);
  real_var* x2 = s.add_real_var_range(-1e9, 1e9, false, false);
  real_var* x3 = s.add_real_var_range(-1e9, 1e9, false, false);
  s.add_clause({s.add_cb_mult(x1, TOVI_EQU, x0, x0)}, true, bmc_info(), false, false);
  s.add_clause({s.add_cb_add(x2, TOVI_EQU, x1, x0)}, true, bmc_info(), false, false);
  s.add_clause({s.add_cb_exp(x3, TOVI_EQU, x2)}, true, bmc_info(), false, false);
  s.init_solver();
  // Worked through: x0 in [1, 2] gives x1 = x0 * x0 in [1, 4], x2 = x1 + x0 in [2, 6] and x3 =
  // exp(x2) in [e^2, e^6], about [7.389, 403.429]. The exp ends are checked only to enclose the
  // exact values within a small margin.
  ASSERT_TRUE(s.deduce());
  box b1 = current(x1), b2 = current(x2), b3 = current(x3);
  EXPECT_EQ(b1.lb, 1.0);
  EXPECT_EQ(b1.ub, 4.0);
  EXPECT_EQ(b2.lb, 2.0);
  EXPECT_EQ(b2.ub, 6.0);
  EXPECT_LE(b3.lb, std::exp(2.0));
  EXPECT_GT(b3.lb, 7.38);
  EXPECT_GE(b3.ub, std::exp(6.0));
  EXPECT_LT(b3.ub, 403.43);
  // An empty interval queue means no variable end is left to propagate, and no conflict was met on
  // the way.
  EXPECT_TRUE(s._iq.empty());
  EXPECT_EQ(s._stats._num_conflicts, 0u);
}

TEST(Propagation, ConflictOnLevelZeroEndsTheAnalysis) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(-10, 10, false, false);
  real_var* y = s.add_real_var_range(1, 2, false, false);
  real_var* z = s.add_real_var_range(3, 4, false, false);
  // y in [1, 2] and z in [3, 4] force x = y + z into [4, 6], so the unit x < 3.5 is false on level
  // 0.
  s.add_clause({s.add_cb_add(x, TOVI_EQU, y, z)}, true, bmc_info(), false, false);
  s.add_clause({s.add_real_sb(x, TOVI_LES, 3.5)}, true, bmc_info(), false, false);
  s.init_solver();
  EXPECT_FALSE(s.deduce());
  EXPECT_NE(s._conflicting_clause, nullptr);
  EXPECT_EQ(s._stats._num_conflicts, 1u);
  // On level 0 there is no level to backjump to, so analyze_conflict returns false; it still
  // clears the conflict fields and the restart counter, as the checks below show.
  EXPECT_FALSE(s.analyze_conflict(false));
  EXPECT_EQ(s._conflicting_clause, nullptr);
  EXPECT_EQ(s._conflicting_atom, nullptr);
  EXPECT_EQ(s._conflicts_since_restart, 0u);
  expect_clean(s);
}

TEST(Propagation, UnboundedVariablesAreNarrowed) {
  // With an infinite end the relative progress would be 0: such a variable
  // must still be narrowed.
  tovi_solver s;
  real_var* x = s.add_real_var_range(-kInf, kInf, false, false);
  real_var* y = s.add_real_var_range(1, 2, false, false);
  // x = 3 * y with y in [1, 2] gives x in [3, 6], although x started as (-inf, inf).
  s.add_clause({s.add_cb_cmul(x, TOVI_EQU, y, 3.0)}, true, bmc_info(), false, false);
  s.init_solver();
  ASSERT_TRUE(s.deduce());
  box b = current(x);
  EXPECT_EQ(b.lb, 3.0);
  EXPECT_EQ(b.ub, 6.0);
}

TEST(Propagation, ProgressThresholds) {
  tovi_solver s;
  // x has width 10, and each row's gain is measured against that width.
  real_var* x = s.add_real_var_range(0, 10, false, false);
  real_var* u = s.add_real_var_range(-kInf, kInf, false, false);
  s.init_solver();
  struct row {
    rel_op rel;
    double v;
    bool progress;
  };
  // A gain of 0.0005 or 0.001 on width 10 is no progress, while 0.0011 is. A strict end at the
  // same value counts: x > 0.001 is progress where x >= 0.001 is not, and x < 10 is progress with
  // a gain of 0 because the old end 10 is non-strict.
  const row rows[] = {
      {TOVI_GEQ, 0.0005, false}, {TOVI_GEQ, 0.001, false}, {TOVI_GRE, 0.001, true},
      {TOVI_GEQ, 0.0011, true},  {TOVI_LEQ, 9.9995, false}, {TOVI_LES, 10.0, true},
  };
  for (const row& r : rows) {
    bound_info* p_bi = s.generate_bound_info(x, r.rel, r.v);
    EXPECT_EQ(s.has_bound_progress(p_bi), r.progress) << r.v;
    // generate_bound_info only builds the record. It is never posted, so the test frees it.
    delete p_bi;
  }
  // u has infinite ends, so any finite bound on it counts as progress.
  bound_info* p_bi = s.generate_bound_info(u, TOVI_GEQ, 5.0);
  EXPECT_TRUE(s.has_bound_progress(p_bi));
  delete p_bi;
}

TEST(Propagation, BoundsBeyondTheIntegerRangeAreConflicts) {
  tovi_solver s;
  // 2147483647 is the largest 32-bit int, so x > 2147483647 can be met only by a value outside the
  // integer range and is a level 0 conflict.
  int_var* x = s.add_int_var_range(0, 2147483647, false, false);
  s.add_clause({s.add_int_sb(x, TOVI_GRE, 2147483647)}, true, bmc_info(), false, false);
  s.init_solver();
  EXPECT_FALSE(s.deduce());
  EXPECT_NE(s._conflicting_clause, nullptr);
  EXPECT_FALSE(s.analyze_conflict(false));
}

TEST(Propagation, ImpossibleBooleanBoundsAreConflicts) {
  tovi_solver s;
  bool_var* b = s.add_bool_var(false);
  s.init_solver();
  // Neither bound fits 0 or 1, so both are conflicting even though b is unassigned.
  bound_info* gt_true = s.generate_bound_info(b, TOVI_GRE, 1.0);
  bound_info* lt_false = s.generate_bound_info(b, TOVI_LES, 0.0);
  EXPECT_TRUE(s.conflicting_bound_info(gt_true));
  EXPECT_TRUE(s.conflicting_bound_info(lt_false));
  delete gt_true;
  delete lt_false;
}

TEST(Propagation, ShrinkingAUniversalDomainIsReported) {
  tovi_solver s;
  // The universal variable q ranges over 0, 1 and 2; the unit q <= 1 would drop 2 from its domain.
  std::vector<quant_value> dom = {quant_value(0), quant_value(1), quant_value(2)};
  forall_var* q = s.add_forall_var(dom);
  s.add_clause({s.add_int_sb(q, TOVI_LEQ, 1)}, true, bmc_info(), false, false);
  s._purification_quant = false;
  s.init_solver();
  // The failure comes from the pruned universal domain, not from a clause. No conflicting clause
  // or atom is set, yet it counts as one conflict.
  EXPECT_FALSE(s.deduce());
  EXPECT_TRUE(s._pruned_forall_var);
  EXPECT_EQ(s._conflicting_clause, nullptr);
  EXPECT_EQ(s._conflicting_atom, nullptr);
  EXPECT_EQ(s._stats._num_conflicts, 1u);
}

TEST(Propagation, ConstantRangesTakeNoDeducedBound) {
  tovi_solver s;
  // k = 2 * y with y in [0, 1] would give k in [0, 2], but k's constant range [1, 2] takes no
  // deduced bound. The constraint still raises y's lower end to 1/2.
  real_var* k = s.add_real_var_constant_range(1, 2, false, false, false);
  real_var* y = s.add_real_var_range(0, 1, false, false);
  s.add_clause({s.add_cb_cmul(k, TOVI_EQU, y, 2.0)}, true, bmc_info(), false, false);
  s.init_solver();
  ASSERT_TRUE(s.deduce());
  box b = current(k);
  EXPECT_EQ(b.lb, 1.0);
  EXPECT_EQ(b.ub, 2.0);
  EXPECT_EQ(current(y).lb, 0.5);
}

TEST(Purification, UnusedQuantifiedVariablesGoToAnEnd) {
  tovi_solver s;
  std::vector<quant_value> dom = {quant_value(3), quant_value(5), quant_value(9)};
  // The domain is {3, 5, 9}; with no clause on e, purification fixes both ends to 9.
  exist_var* e = s.add_exist_var(dom);
  real_var* x = s.add_real_var_range(0, 4, false, false);
  s.add_clause({s.add_real_sb(x, TOVI_GEQ, 1)}, true, bmc_info(), false, false);
  s.init_solver();
  ASSERT_TRUE(s.deduce());
  box b = current(e);
  EXPECT_EQ(b.lb, 9.0);  // no clause mentions e: it goes to its upper end
  EXPECT_EQ(b.ub, 9.0);
  bound_info* fixed = s._levels[0]._trail.back();
  (void)fixed;
  EXPECT_EQ(current(x).lb, 1.0);
}

TEST(Purification, NeverFixesAVariableToAnInfiniteEnd) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(-kInf, 3, false, false);
  s.init_solver();
  ASSERT_TRUE(s.deduce());
  // With false the end to fix to would be -inf, so nothing is posted and the call returns false.
  // With true, x is fixed to its upper end 3, which raises lb to 3.
  EXPECT_FALSE(s.deduce_strongest_bound(x, false));
  EXPECT_TRUE(s.deduce_strongest_bound(x, true));
  EXPECT_EQ(current(x).lb, 3.0);
  EXPECT_TRUE(current_ub_record(s, x) != nullptr);
  // Width 0: nothing is posted.
  const aux::card before = s._stats._num_assignments;
  EXPECT_FALSE(s.deduce_strongest_bound(x, false));
  // The unchanged count shows that no record was pushed, not only that false was returned.
  EXPECT_EQ(s._stats._num_assignments, before);
}

TEST(Backjump, ToTheCurrentLevelKeepsBoundsButDecays) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  s.init_solver();
  ASSERT_TRUE(s.deduce());
  // The decision x <= 5 is made on level 1.
  decide(s, s.generate_bound_info(x, TOVI_LEQ, 5));
  ASSERT_TRUE(s.deduce());
  const double inc = s._activity_increment;
  // Backjumping to the current level undoes nothing, yet it still grows the activity increment by
  // dividing it by 0.95.
  s.backjump(1);
  EXPECT_EQ(s._dl, 1u);
  EXPECT_EQ(current(x).ub, 5.0);
  EXPECT_DOUBLE_EQ(s._activity_increment, inc / 0.95);
  // The jump to level 0 removes the decision and restores ub 10. This one-level jump is the
  // largest so far, since the jump to level 1 had distance 0.
  s.backjump(0);
  EXPECT_EQ(current(x).ub, 10.0);
  EXPECT_EQ(s._stats._max_backjump_distance, 1u);
}

// a (level 1) and c (level 2) are decided; c -> d; d -> y >= 2; d and a ->
// y <= 1.  The first unique implication point is d, so the learnt clause is
// (not d or not a), asserting not d on level 1.
TEST(ConflictAnalysis, LearnsTheFirstUniqueImplicationPoint) {
  tovi_solver s;
  bool_var* a = s.add_bool_var(false);
  bool_var* c = s.add_bool_var(false);
  bool_var* d = s.add_bool_var(false);
  real_var* y = s.add_real_var_range(-10, 10, false, false);
  // The clauses are c implies d, d implies y >= 2, and (not d or not a or y <= 1). The last one
  // carries transition origin on depths 3 to 4.
  s.add_clause({s.add_neg_lit(c), s.add_pos_lit(d)}, true, bmc_info(), false, false);
  s.add_clause({s.add_neg_lit(d), s.add_real_sb(y, TOVI_GEQ, 2)}, true, bmc_info(), false, false);
  clause* c5 = s.add_clause({s.add_neg_lit(d), s.add_neg_lit(a), s.add_real_sb(y, TOVI_LEQ, 1)}, true,
                            bmc_info(false, true, false, true, 3, 4), false, false);
  s.init_solver();
  ASSERT_TRUE(s.deduce());
  decide(s, s.generate_bound_info(a, TOVI_GEQ, 1));
  ASSERT_TRUE(s.deduce());
  decide(s, s.generate_bound_info(c, TOVI_GEQ, 1));
  ASSERT_FALSE(s.deduce());
  // y >= 2 is posted first, so c5 is found false as a whole.
  EXPECT_EQ(s._conflicting_clause, c5);

  // The learnt clause's other literal, not a, belongs to level 1, so the analysis backjumps there
  // and returns true so the search can go on.
  ASSERT_TRUE(s.analyze_conflict(false));
  EXPECT_EQ(s._dl, 1u);
  EXPECT_EQ(s._conflicting_clause, nullptr);
  EXPECT_EQ(s._conflicting_atom, nullptr);
  // A learnt clause without the specification flag goes to list 0.
  ASSERT_EQ(s._conflict_clauses[0].size(), 1u);
  clause* learnt = s._conflict_clauses[0][0];
  ASSERT_EQ(learnt->get_size(), 2u);
  auto* atom0 = static_cast<simple_bound*>(learnt->get_constraints()[0]);
  auto* atom1 = static_cast<simple_bound*>(learnt->get_constraints()[1]);
  EXPECT_EQ(atom0->_lhs_var, d);
  EXPECT_EQ(atom0->_rel, TOVI_LEQ);
  // The negation of a boolean decision v >= 1 is stored as v <= 0.
  EXPECT_EQ(atom0->get_value(), 0.0);
  EXPECT_EQ(atom1->_lhs_var, a);
  EXPECT_EQ(atom1->_rel, TOVI_LEQ);
  EXPECT_EQ(atom1->get_value(), 0.0);
  // Both atoms are new learnt atoms; the database test shows such atoms are deleted together with
  // their clause.
  EXPECT_TRUE(atom0->_is_learnt_atom && atom1->_is_learnt_atom);
  EXPECT_TRUE(watches(atom0, learnt));
  EXPECT_TRUE(watches(atom1, learnt));
  // After the backjump a is still true, so only not d remains open and the clause is unit.
  EXPECT_TRUE(learnt->is_unit());
  EXPECT_FALSE(learnt->_bmc_info.is_spec);
  EXPECT_TRUE(learnt->_bmc_info.is_trans);  // merged from the reason clause
  // The asserting bound not d is posted on level 1 with the learnt clause.
  bound_info* asserted = current_ub_record(s, d);
  ASSERT_NE(asserted, nullptr);
  EXPECT_EQ(asserted->get_value(), 0.0);
  EXPECT_EQ(asserted->_dl, 1u);
  EXPECT_EQ(asserted->_unit_cl, learnt);
  expect_clean(s);
  // The mean learnt clause size enters the clause activity step; see ClauseActivity.
  EXPECT_GT(s._stats._mean_learnt_clause_size, 0.0);

  // Propagating the asserted bound refutes c through c -> d.
  ASSERT_TRUE(s.deduce());
  box bc = current(c);
  EXPECT_EQ(bc.ub, 0.0);
}

TEST(ConflictAnalysis, ReasonsOnLowerLevelsJumpFirst) {
  // A clause that is false by bounds of level 1 is only met on level 2: the
  // analysis jumps to level 1 first, resolves y >= 2 into a there and learns
  // not a, asserted on level 0.
  tovi_solver s;
  bool_var* a = s.add_bool_var(false);
  bool_var* e = s.add_bool_var(false);
  real_var* y = s.add_real_var_range(-10, 10, false, false);
  s.add_clause({s.add_neg_lit(a), s.add_real_sb(y, TOVI_GEQ, 2)}, true, bmc_info(), false, false);
  s.init_solver();
  ASSERT_TRUE(s.deduce());
  decide(s, s.generate_bound_info(a, TOVI_GEQ, 1));
  ASSERT_TRUE(s.deduce());
  decide(s, s.generate_bound_info(e, TOVI_GEQ, 1));
  ASSERT_TRUE(s.deduce());
  // The clause is added after y >= 2 was posted on level 1, so nothing has yet tested it against
  // that bound.
  s.add_clause({s.add_neg_lit(a), s.add_real_sb(y, TOVI_LEQ, 1)}, true, bmc_info(), false, false);
  // The flag is set together with the queue entry so that the two stay in step. The next deduce
  // revisits y's lower end and finds the new clause false.
  y->_lb_in_iq = true;
  s._iq.push_back(tovi_solver::iq_entry(y, true));
  ASSERT_FALSE(s.deduce());
  ASSERT_TRUE(s.analyze_conflict(false));
  // The learnt unit not a has no other literal, so the jump goes to level 0.
  EXPECT_EQ(s._dl, 0u);
  ASSERT_EQ(s._conflict_clauses[0].size(), 1u);
  clause* learnt = s._conflict_clauses[0][0];
  ASSERT_EQ(learnt->get_size(), 1u);
  EXPECT_EQ(static_cast<bound*>(learnt->get_first_atom())->_lhs_var, a);
  EXPECT_EQ(current(a).ub, 0.0);
  expect_clean(s);
  ASSERT_TRUE(s.deduce());
}

TEST(ConflictAnalysis, PurificationBoundsStayInTheLearntClause) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  bool_var* b = s.add_bool_var(false);
  // The atoms are created without a clause so their falseness reasons can be queried directly.
  constraint* x_ge9 = s.add_real_sb(x, TOVI_GEQ, 9);
  constraint* x_ge7 = s.add_real_sb(x, TOVI_GEQ, 7);
  s.init_solver();
  decide(s, s.generate_bound_info(x, TOVI_LEQ, 8));
  bound_info* decision = current_ub_record(s, x);
  // x <= 5 is posted on level 1 above the decision x <= 8 and is flagged as a purification bound.
  bound_info* pur = s.generate_bound_info(x, TOVI_LEQ, 5);
  pur->_deduced_as_strongest = true;
  ASSERT_TRUE(s.try_to_set_bound(pur, true, false));
  decide(s, s.generate_bound_info(b, TOVI_GEQ, 1));
  // x >= 9 is false already through the older bound x <= 8: that record
  // replaces the purification bound as the reason.
  std::vector<solver_stack_key> r;
  // The first reason given is the current upper bound record, pur.
  ASSERT_TRUE(x_ge9->compute_reasons_for_falseness(2, r));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(s.bound_at(r[0]), pur);
  s.replace_purification_reason(static_cast<simple_bound*>(x_ge9), r[0]);
  EXPECT_EQ(s.bound_at(r[0]), decision);
  // x >= 7 is false only through the purification bound: it stays the
  // reason, and marking does not skip it.
  r.clear();
  ASSERT_TRUE(x_ge7->compute_reasons_for_falseness(2, r));
  s.replace_purification_reason(static_cast<simple_bound*>(x_ge7), r[0]);
  EXPECT_EQ(s.bound_at(r[0]), pur);
  aux::card n = 0;
  std::vector<bound_info*> marked;
  s.mark_reasons(r, n, marked);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0], pur);
  // Nothing later clears the mark that mark_reasons set, so it is reset by hand.
  pur->_is_marked = false;
}

TEST(ConflictAnalysis, MergedOrigins) {
  tovi_solver s;
  bool_var* a = s.add_bool_var(false);
  clause* plain = s.add_clause({s.add_pos_lit(a)}, true, bmc_info(false, true, false, false, 7, 9), false, false);
  clause* on_target = s.add_clause({s.add_pos_lit(a)}, true, bmc_info(false, false, true, true, 2, 5), false, false);
  bmc_info into(true, false, false, true, 3, 4);
  // The arguments are the init, transition and specification flags, whether the depth range is
  // defined, and its two ends. plain's range is undefined, so its 7 and 9 are ignored.
  s.merge_bmc_info(into, plain);  // no depth range: only the flags
  EXPECT_TRUE(into.is_init && into.is_trans && !into.is_spec);
  EXPECT_EQ(into.min_unwind, 3);
  EXPECT_EQ(into.max_unwind, 4);
  // A defined range widens into's range: the minimum of 3 and 2 and the maximum of 4 and 5.
  s.merge_bmc_info(into, on_target);
  EXPECT_TRUE(into.is_spec);
  EXPECT_EQ(into.min_unwind, 2);
  EXPECT_EQ(into.max_unwind, 5);
  bmc_info undefined;  // a pseudo conflict's origin keeps unwind_defined clear
  s.merge_bmc_info(undefined, on_target);
  EXPECT_FALSE(undefined.unwind_defined);
}

TEST(Activities, RescaleKeepsEveryActivityFinite) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  std::vector<quant_value> dom = {quant_value(0), quant_value(1)};
  exist_var* q = s.add_exist_var(dom);
  s.init_solver();
  ASSERT_TRUE(s.deduce());
  // x's lower activity plus the increment gives 1.1e100, above the 1e100 limit the checks use, so
  // increase_lb_activity rescales.
  x->_activity_lb = 5e99;
  q->_activity_ub = 5e99;
  s._activity_increment = 6e99;
  s.increase_lb_activity(x);
  EXPECT_LT(x->_activity_lb, 1e100);
  EXPECT_LT(q->_activity_ub, 1e100);
  EXPECT_GT(q->_activity_ub, 0.0);
  // Rescaling shrinks every activity, including q's upper one and the increment itself, while
  // keeping them positive.
  EXPECT_LT(s._activity_increment, 1.0);
  // _max_var_activity tracks the largest activity after scaling, here x's lower one.
  EXPECT_EQ(s._max_var_activity, x->_activity_lb);
  // The increment alone grows at every backjump; it is rescaled too.
  s._activity_increment = 0.99e100;
  // 0.99e100 / 0.95 is about 1.042e100, so the first backjump already passes the limit and must
  // rescale the increment.
  for (int i = 0; i < 3; ++i) s.backjump(0);
  EXPECT_LT(s._activity_increment, 1e100);
  EXPECT_TRUE(std::isfinite(s._activity_increment));
}

TEST(Activities, ClauseActivity) {
  tovi_solver s;
  bool_var* a = s.add_bool_var(false);
  clause* p_cl = s.add_clause({s.add_pos_lit(a)}, true, bmc_info(), false, false);
  s._stats._mean_learnt_clause_size = 4;
  s._stats._num_conflicts = 0;
  // The step is ceil(mean size * log10(conflicts + 1)) + 1, added to the clause's activity.
  s.increase_clause_activity(p_cl);
  EXPECT_EQ(p_cl->_activity, 1u);  // log10(1) is 0
  s._stats._num_conflicts = 49;
  // 4 * log10(50) is about 6.796, which rounds up to 7. With the extra 1 the step is 8, added to
  // the 1 already there.
  s.increase_clause_activity(p_cl);
  EXPECT_EQ(p_cl->_activity, 1u + 8u);  // ceil(4 * log10(50)) + 1
}

TEST(ClauseDatabase, DeletesTheLeastActiveAndTheirAtoms) {
  tovi_solver s;
  bool_var* a = s.add_bool_var(false);
  std::vector<clause*> made;
  for (int i = 0; i < 6; ++i) {
    constraint* atom = s.add_pos_lit(a);
    atom->_is_learnt_atom = true;
    bmc_info info;
    info.is_spec = (i % 2 == 1);
    // These clauses land in the conflict clause database. An odd i sets the specification flag,
    // which puts the clause in list 1.
    clause* p_cl = s.add_clause_intern({atom}, false, info, false, false, false);
    // The activities are 0, 10, 20, 30, 40 and 50.
    p_cl->_activity = static_cast<aux::card>(10 * i);
    made.push_back(p_cl);
  }
  const size_t constraints_before = s._all_constraints.size();
  // Sorting leaves each list ordered with its least active clause at the back, where deletion
  // takes from.
  s.sort_conflict_clauses();
  // The argument is the number of clauses to keep. Six are present, so nothing goes.
  s.delete_conflict_clauses(6);
  EXPECT_EQ(s._conflict_clauses[0].size() + s._conflict_clauses[1].size(), 6u);
  s.delete_conflict_clauses(4);
  // Activities 0 (list 0) and 10 (list 1) go.
  EXPECT_EQ(s._conflict_clauses[0].size(), 2u);
  EXPECT_EQ(s._conflict_clauses[1].size(), 2u);
  // Each deleted clause takes its learnt atom with it.
  EXPECT_EQ(s._all_constraints.size(), constraints_before - 2);
  test_util::expect_watched_clauses(s, "after deleting two", true);
  // Equal tail activities: list 1 goes first.
  s._conflict_clauses[0].back()->_activity = 7;
  s._conflict_clauses[1].back()->_activity = 7;
  clause* l0_tail = s._conflict_clauses[0].back();
  // On equal tail activities the list 1 clause is deleted, and list 0's tail stays.
  s.delete_conflict_clauses(3);
  EXPECT_EQ(s._conflict_clauses[0].back(), l0_tail);
  s.delete_conflict_clauses(0);
  EXPECT_TRUE(s._conflict_clauses[0].empty() && s._conflict_clauses[1].empty());
  EXPECT_EQ(s._all_constraints.size(), constraints_before - 6);
  test_util::expect_watched_clauses(s, "after deleting all", true);
}

TEST(Restarts, IntervalGrowsAndOnlyNonPrefixLevelsAreUndone) {
  tovi_solver s;
  s.add_bool_var(false);
  s.init_solver();
  // Each step multiplies by 1.5 and truncates, so 225 * 1.5 = 337.5 gives 337. Then 337 * 1.5
  // gives 505, above 500, so the interval falls back to 100 and grows to 150 again.
  const aux::card expect[] = {150, 225, 337, 505 > 500 ? 100 : 505, 150};
  for (aux::card want : expect) {
    s.restart();
    EXPECT_EQ(s._restart_interval, want);
  }
  // The restart limit stays at 1000 throughout.
  EXPECT_EQ(s._restart_limit, 1000u);
  EXPECT_EQ(s._dl, 0u);
  s._restarts_enabled = true;
  // A restart is due only when the conflict count exceeds the interval, not when it equals it.
  s._conflicts_since_restart = s._restart_interval;
  EXPECT_FALSE(s.restart_if_due());
  s._conflicts_since_restart = s._restart_interval + 1;
  EXPECT_TRUE(s.restart_if_due());

  // Above the prefix, the levels of problem variables are undone and the
  // restart says so.
  tovi_solver t;
  // The existential variable forms the quantifier prefix; x is a problem variable.
  t.add_exist_var({quant_value(0), quant_value(1)});
  real_var* x = t.add_real_var_range(0, 10, false, false);
  t.init_solver();
  ASSERT_TRUE(t.deduce());
  // Opens levels up to 3 so that x <= 5 is posted on the top one.
  test_util::open_levels_to(t, 3);
  ASSERT_NE(test_util::post(t, x, TOVI_LEQ, 5.0), nullptr);
  testing::internal::CaptureStdout();
  t.restart();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Conflict nr. 0, restart nr. 1\n");
  // Only level 1 survives, the queue is emptied and x's upper end returns to 10.
  EXPECT_EQ(t._dl, 1u);
  EXPECT_TRUE(t._iq.empty());
  EXPECT_EQ(current(x).ub, 10.0);
  test_util::expect_consistent_trail(t);
}

TEST(DecisionOrder, SlotsBreakTiesInPriorityOrder) {
  tovi_solver s;
  real_var* r0 = s.add_real_var_range(0, 1, false, false);
  bool_var* b0 = s.add_bool_var(false);
  int_var* i0 = s.add_int_var_range(0, 3, false, false);
  bool_var* b1 = s.add_bool_var(false);
  b1->_unwinding_depth = 0;
  b0->_unwinding_depth = 1;
  // Slot 0 puts discrete variables first. The remaining ties keep creation order, so b0 precedes
  // b1 and i0 precedes r0.
  s._decision_heuristics.set_var_order(0, VO_DISCRETE_FIRST);
  s.sort_variables_by_order();
  std::vector<variable*> want = {b0, b1, i0, r0};
  EXPECT_EQ(s._sorted_vars, want);
  s._decision_heuristics.set_var_order(0, VO_BOOL_FIRST);
  // Booleans come first, and slot 1 orders them forward by unwinding depth: b1 at depth 0 before
  // b0 at depth 1.
  s._decision_heuristics.set_var_order(1, VO_BMC_FORWARD);
  s.sort_variables_by_order();
  want = {b1, b0, i0, r0};
  EXPECT_EQ(s._sorted_vars, want);
  // A fresh heuristics object clears both slots before VSIDS is set.
  s._decision_heuristics = decision_heuristics_type();
  s._decision_heuristics.set_var_order(0, VO_VSIDS);
  r0->_activity_ub = 3.0;
  i0->_activity_lb = 2.0;
  i0->_activity_ub = 2.5;
  // r0's upper activity 3.0 exceeds both of i0's ends, 2.0 and 2.5, so r0 leads.
  s.sort_variables_by_order();
  EXPECT_EQ(s._sorted_vars[0], r0);
  EXPECT_EQ(s._sorted_vars[1], i0);
  s.add_preferred_split_var(b0);
  // A second add of the same variable is ignored.
  s.add_preferred_split_var(b0);
  EXPECT_EQ(s._preferred_split_vars.size(), 1u);
  // Once the preferred variables are marked, only they are branchable; clearing makes the others
  // branchable again.
  s.mark_preferred_split_vars();
  EXPECT_TRUE(b0->is_branchable());
  EXPECT_FALSE(r0->is_branchable());
  s.clear_preferred_split_vars();
  EXPECT_TRUE(r0->is_branchable());
}

// init_solver -> propagation and learning -> reset_BMC ->
// delete_conflict_clauses -> model extension -> init_solver; the sanitizer
// build checks that nothing leaks.
TEST(LifeCycle, TwoDepthsWithoutLeaks) {
  tovi_solver s;
  bool_var* a = s.add_bool_var(false);
  bool_var* c = s.add_bool_var(false);
  bool_var* d = s.add_bool_var(false);
  real_var* y = s.add_real_var_range(-10, 10, false, false);
  real_var* w = s.add_real_var_range(-kInf, kInf, false, false);
  s.add_clause({s.add_neg_lit(c), s.add_pos_lit(d)}, true, bmc_info(), false, false);
  s.add_clause({s.add_neg_lit(d), s.add_real_sb(y, TOVI_GEQ, 2)}, true, bmc_info(), false, false);
  // The target clause has the specification flag and depth range 1 to 1, so it sits in base list
  // 1, which reset_BMC empties.
  bmc_info target(false, false, true, true, 1, 1);
  s.add_clause({s.add_neg_lit(d), s.add_neg_lit(a), s.add_real_sb(y, TOVI_LEQ, 1)}, true, target, false, false);
  // w = y^2 with w unbounded ties w's interval to y.
  s.add_clause({s.add_cb_pow(w, TOVI_EQU, y, 2)}, true, bmc_info(), false, false);
  // Each pass is one unwinding depth, and the variable and clause added at its end join the next
  // pass.
  for (int depth = 0; depth < 2; ++depth) {
    s.init_solver();
    EXPECT_EQ(s._dl, 0u);
    test_util::expect_consistent_trail(s);
    ASSERT_TRUE(s.deduce());
    decide(s, s.generate_bound_info(a, TOVI_GEQ, 1));
    ASSERT_TRUE(s.deduce());
    decide(s, s.generate_bound_info(c, TOVI_GEQ, 1));
    if (depth == 0) {
      ASSERT_FALSE(s.deduce());
      ASSERT_TRUE(s.analyze_conflict(false));
      // The learnt clause depends on the target through its reason clause.
      ASSERT_EQ(s._conflict_clauses[1].size(), 1u);
      ASSERT_TRUE(s.deduce());
    } else {
      // The target clause is gone: no conflict at the second depth.
      ASSERT_TRUE(s.deduce());
    }
    // Stats are reset before reset_BMC, and _stats_total keeps the conflict counts across passes.
    s.reset_stats(false);
    s.reset_BMC();
    EXPECT_TRUE(s.stacks_reset());
    EXPECT_TRUE(s._base_clauses[1].empty());
    EXPECT_TRUE(s._conflict_clauses[1].empty());
    // reset_BMC removes only list 1. Keeping zero deletes list 0's learnt clauses as well.
    s.delete_conflict_clauses(0);
    EXPECT_TRUE(s._conflict_clauses[0].empty());
    test_util::expect_watched_clauses(s, "after the reset", true);
    test_util::expect_consistent_variables(s);
    // Extend the unwinding by one more variable and clause.
    real_var* v = s.add_real_var_range(-100, 100, false, false);
    s.add_clause({s.add_cb_add(v, TOVI_EQU, y, y)}, true, bmc_info(), false, false);
  }
  // Only depth 0 met a conflict, so the total over both passes is 1.
  EXPECT_EQ(s._stats_total._num_conflicts, 1u);
}

}  // namespace
