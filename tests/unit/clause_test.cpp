/*
 * Tests single clauses of the solver: how evaluation moves watches, reports unit clauses and
 * conflicts and fills bounds, how the solver marks true clauses, and what deleting a clause
 * undoes. The ClauseEval fixture adds six real variables and calls init_solver in SetUp; each test
 * then makes atoms and a clause and calls evaluate through eval, which fills the fixture's unit,
 * truth, new_atoms and deduced. Later tests use their own solver to check implication between
 * clauses, atoms over quantifier domains, reference counts and watch lists on deletion, and the
 * purification lists.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "solver_test_util.h"
#include "tovi_clause.h"

namespace {

// Linear search of the atom's clause watch list.
bool watches(constraint* c, clause* cl) {
  return std::find(c->_clause_WL.begin(), c->_clause_WL.end(), cl) != c->_clause_WL.end();
}

// Six real variables in [0, 10]; atoms that are false (v >= 20),
// undetermined (v >= 5) or true (v <= 20) under the initial box.
class ClauseEval : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i) v[i] = s.add_real_var_range(0, 10, false, false);
    s.init_solver();
  }
  constraint* F(int i) { return s.add_real_sb(v[i], TOVI_GEQ, 20); }
  constraint* U(int i) { return s.add_real_sb(v[i], TOVI_GEQ, 5); }
  constraint* T(int i) { return s.add_real_sb(v[i], TOVI_LEQ, 20); }
  // Every clause here goes through add_clause with the same flags, so it is registered and watched
  // as usual.
  clause* make(const std::vector<constraint*>& atoms) { return s.add_clause(atoms, true, bmc_info(), false, false); }
  // The bound_infos from the previous evaluation are freed first; TearDown frees those of the last
  // call.
  bool eval(clause* cl, bool find_sat = false) {
    for (bound_info* p : deduced) delete p;
    return cl->evaluate(unit, truth, new_atoms, deduced, find_sat);
  }
  void TearDown() override {
    for (bound_info* p : deduced) delete p;
  }

  tovi_solver s;
  real_var* v[6] = {};
  // Outputs of evaluate: whether the clause became unit and whether it is already true.
  bool unit = false, truth = false;
  std::vector<constraint*> new_atoms;
  std::vector<bound_info*> deduced;
};

// A lone undetermined atom makes the clause unit and deduces its own bound, v0 >= 5; a lone false
// atom gives a conflict, deduces nothing and reports the atom in new_atoms.
TEST_F(ClauseEval, OneAtomClauseIsUnitOrConflict) {
  clause* cl = make({U(0)});
  EXPECT_TRUE(eval(cl));
  EXPECT_TRUE(unit);
  EXPECT_FALSE(truth);
  ASSERT_EQ(deduced.size(), 1u);
  EXPECT_EQ(deduced[0]->get_var(), v[0]);
  EXPECT_EQ(deduced[0]->get_rel(), TOVI_GEQ);
  EXPECT_EQ(deduced[0]->get_value(), 5.0);
  clause* conflict = make({F(1)});
  EXPECT_FALSE(eval(conflict));
  EXPECT_FALSE(unit);
  EXPECT_TRUE(deduced.empty());
  ASSERT_EQ(new_atoms.size(), 1u);
  EXPECT_TRUE(new_atoms[0]->is_false());
}

// A true atom in second place is swapped to the front, and both atoms stay watched.
TEST_F(ClauseEval, TrueSecondAtomMovesToFront) {
  constraint* u = U(0);
  constraint* t = T(1);
  clause* cl = make({u, t});
  EXPECT_TRUE(eval(cl));
  EXPECT_TRUE(truth);
  EXPECT_FALSE(unit);
  EXPECT_EQ(cl->_constraints[0], t);
  EXPECT_EQ(cl->_constraints[1], u);
  EXPECT_TRUE(watches(t, cl));
  EXPECT_TRUE(watches(u, cl));
}

// The watches leave the false atoms at positions 0 and 1 and move to the two undetermined ones,
// which take those positions.
TEST_F(ClauseEval, WatchesMoveToUndeterminedAtoms) {
  constraint *p = F(0), *q = F(1), *r = U(2), *w = U(3);
  clause* cl = make({p, q, r, w});
  EXPECT_TRUE(eval(cl));
  EXPECT_FALSE(truth);
  EXPECT_FALSE(unit);
  EXPECT_EQ(cl->_constraints[0], r);
  EXPECT_EQ(cl->_constraints[1], w);
  EXPECT_FALSE(watches(p, cl));
  EXPECT_FALSE(watches(q, cl));
  EXPECT_TRUE(watches(r, cl));
  EXPECT_TRUE(watches(w, cl));
  EXPECT_EQ(new_atoms.size(), 2u);  // only atoms whose value became known
}

// Once the clause is marked unit, evaluating it again still deduces v2's bound but no longer
// reports it as unit.
TEST_F(ClauseEval, UnitClauseDeducesAgainAfterBeingMarked) {
  constraint *p = F(0), *q = F(1), *r = U(2), *w = F(3);
  clause* cl = make({p, q, r, w});
  EXPECT_TRUE(eval(cl));
  EXPECT_TRUE(unit);
  EXPECT_EQ(cl->_constraints[0], r);
  ASSERT_EQ(deduced.size(), 1u);
  EXPECT_EQ(deduced[0]->get_var(), v[2]);
  cl->set_unit();
  EXPECT_TRUE(eval(cl));
  EXPECT_FALSE(unit);
  ASSERT_EQ(deduced.size(), 1u);
  EXPECT_EQ(deduced[0]->get_var(), v[2]);
  cl->unset_unit();
}

TEST_F(ClauseEval, AllAtomsFalseIsAConflict) {
  clause* cl = make({F(0), F(1), F(2)});
  EXPECT_FALSE(eval(cl));
  EXPECT_FALSE(unit);
  EXPECT_FALSE(truth);
}

// With find_sat, the true atom at the end is moved to the front and nothing is deduced. A clause
// with two open atoms is neither true nor unit. One open atom among false ones sets unit, yet
// deduces nothing.
TEST_F(ClauseEval, FinalCheckLooksForASatisfiedAtom) {
  constraint* t = T(5);
  clause* cl = make({U(0), U(1), F(2), U(3), F(4), t});
  EXPECT_TRUE(eval(cl, true));
  EXPECT_TRUE(truth);
  EXPECT_EQ(cl->_constraints[0], t);
  EXPECT_TRUE(deduced.empty());

  clause* open = make({U(0), U(1), F(2)});
  EXPECT_FALSE(eval(open, true));
  EXPECT_FALSE(truth);
  EXPECT_FALSE(unit);

  clause* single = make({F(3), U(4), F(4)});
  EXPECT_FALSE(eval(single, true));
  EXPECT_TRUE(unit);
  EXPECT_TRUE(deduced.empty());
}

// The first clause holds through T(1), so one problem clause is counted. The open clause U(2)
// makes the check fail.
TEST_F(ClauseEval, CheckSatisfiabilityMarksTrueClauses) {
  make({F(0), T(1)});
  EXPECT_FALSE(s.all_problem_clauses_true());
  EXPECT_TRUE(s.check_satisfiability());
  EXPECT_EQ(s._sat_problem_clauses, 1u);
  make({U(2)});
  EXPECT_FALSE(s.check_satisfiability());
  // Leaving the level undoes the marks.
  s.update_stacks(0);
  EXPECT_EQ(s._sat_problem_clauses, 0u);
  EXPECT_FALSE(s._base_clauses[0][0]->is_true());
  // Goes back to level 1 and empties the queue, so the fixture ends in a settled state.
  s.update_stacks(1);
  s.clear_iq();
}

// The base clause is x >= 3 or y <= 1. x >= 4, and x >= 3 or y <= 0, each imply it. x >= 2 is
// weaker, and y <= 2 is weaker than y <= 1, so those two clauses do not.
TEST(Clause, IsImpliedBy) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  real_var* y = s.add_real_var_range(0, 10, false, false);
  auto cl = [&](std::vector<constraint*> atoms) { return s.add_clause(atoms, true, bmc_info(), false, false); };
  clause* base = cl({s.add_real_sb(x, TOVI_GEQ, 3), s.add_real_sb(y, TOVI_LEQ, 1)});
  EXPECT_TRUE(base->is_implied_by(cl({s.add_real_sb(x, TOVI_GEQ, 4)})));
  EXPECT_TRUE(base->is_implied_by(cl({s.add_real_sb(x, TOVI_GEQ, 3), s.add_real_sb(y, TOVI_LEQ, 0)})));
  EXPECT_FALSE(base->is_implied_by(cl({s.add_real_sb(x, TOVI_GEQ, 2)})));
  EXPECT_FALSE(base->is_implied_by(cl({s.add_real_sb(x, TOVI_GEQ, 4), s.add_real_sb(y, TOVI_LEQ, 2)})));
}

// q23 >= 2 holds for both domain values, while q13 >= 2 fails for 1 and q13 < 4 holds for 1 and 3.
// The shown calls return true for the plain bound x >= 9 and false for the compound bound.
TEST(Clause, AtomSatisfiedByQuantifierDomain) {
  tovi_solver s;
  exist_var* q23 = s.add_exist_var({quant_value(2), quant_value(3)});
  exist_var* q13 = s.add_exist_var({quant_value(1), quant_value(3)});
  int_var* x = s.add_int_var_range(0, 5, false, false);
  EXPECT_TRUE(clause::atom_satisfied_quant(s.add_int_sb(q23, TOVI_GEQ, 2), 0));
  EXPECT_FALSE(clause::atom_satisfied_quant(s.add_int_sb(q13, TOVI_GEQ, 2), 0));
  EXPECT_TRUE(clause::atom_satisfied_quant(s.add_int_sb(q13, TOVI_LES, 4), 0));
  EXPECT_TRUE(clause::atom_satisfied_quant(s.add_int_sb(x, TOVI_GEQ, 9), 0));
  EXPECT_FALSE(clause::atom_satisfied_quant(s.add_cb_add(x, TOVI_EQU, q13, q23), 0));
}

TEST(Clause, DestroyingLastClauseUnregistersItsAtoms) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  real_var* y = s.add_real_var_range(0, 10, false, false);
  constraint* a = s.add_real_sb(x, TOVI_GEQ, 3);
  constraint* b = s.add_cb_exp(x, TOVI_EQU, y);
  clause* first = new clause({a, b}, 100, false, bmc_info());
  clause* second = new clause({a}, 101, false, bmc_info());
  // x occurs three times: in a in both clauses, and in b in the first.
  EXPECT_EQ(a->_ref_count, 2u);
  EXPECT_EQ(x->_occurrence_in_formula, 3u);
  delete first;
  EXPECT_EQ(x->_WL_lb_sb.size(), 1u);  // a is still in `second`
  EXPECT_TRUE(x->_WL_cb.empty());
  EXPECT_TRUE(y->_WL_cb.empty());
  delete second;
  EXPECT_TRUE(x->_WL_lb_sb.empty());
  EXPECT_EQ(a->_ref_count, 0u);
  EXPECT_EQ(x->_occurrence_in_formula, 0u);
  // The deleted clauses leave both constraints in the solver's list.
  EXPECT_EQ(s._all_constraints.size(), 2u);
}

TEST(Clause, PurificationListsAndLazyWatchListCleaning) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  real_var* y = s.add_real_var_range(0, 10, false, false);
  constraint* lo = s.add_real_sb(x, TOVI_GEQ, 3);
  constraint* up = s.add_real_sb(x, TOVI_LES, 1);
  constraint* cb = s.add_cb_abs(y, TOVI_EQU, x);
  clause* cl = s.add_clause({lo, up, cb}, true, bmc_info(), false, false);
  // A second call must not list the clause again.
  cl->set_purification_infos();
  cl->set_purification_infos();  // listed once
  EXPECT_EQ(x->_clauses_lb.size(), 1u);
  EXPECT_EQ(x->_clauses_ub.size(), 1u);
  EXPECT_EQ(x->_clauses_cb.size(), 1u);
  EXPECT_EQ(y->_clauses_cb.size(), 1u);
  // The upper-bound atom stops being watched; the next collection drops it.
  up->delete_clause_from_WL(cl);
  // Collecting drops the stale entry of the unwatched atom from x's upper-bound watch list.
  // Nothing is returned, because the remaining x atom with an upper side is cb, and it is not
  // watched.
  std::vector<clause*> got = x->collect_watching_clauses(true);
  EXPECT_TRUE(x->_WL_ub_sb.empty());
  EXPECT_FALSE(up->is_variable_watched(x));
  EXPECT_TRUE(got.empty());  // cb is at position 2, not watched
  got = x->collect_watching_clauses(false);
  EXPECT_EQ(got, std::vector<clause*>{cl});
  // Restores the watch so the clause's destructor finds the state it expects.
  up->add_clause_to_WL(cl);  // back for the destructor
}

}  // namespace

// A clause leaves the purification lists of its variables whatever the order
// of deletion, also when many of its atoms bound one variable on one side,
// and the other clauses stay listed once each.
TEST(Clause, DeletionLeavesEachPurificationListOnce) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0, 10, false, false);
  real_var* y = s.add_real_var_range(0, 10, false, false);
  std::vector<clause*> clauses;
  for (int k = 0; k < 6; ++k) {
    std::vector<constraint*> atoms;
    // Clause k bounds x from above k + 1 times, with values distinct across clauses; for k = 2
    // these are 21, 22 and 23.
    for (int j = 0; j <= k; ++j) atoms.push_back(s.add_real_sb(x, TOVI_LEQ, 1 + j + 10 * k));
    atoms.push_back(s.add_cb_abs(y, TOVI_EQU, x));
    atoms.push_back(s.add_real_sb(y, TOVI_GEQ, 1 + k));
    clause* cl = s.add_clause(atoms, true, bmc_info(), false, false);
    cl->set_purification_infos();
    clauses.push_back(cl);
  }
  auto count = [](const std::vector<clause*>& l, clause* cl) { return std::count(l.begin(), l.end(), cl); };
  for (clause* cl : clauses) {
    EXPECT_EQ(count(x->_clauses_ub, cl), 1);
    EXPECT_EQ(count(x->_clauses_cb, cl), 1);
    EXPECT_EQ(count(y->_clauses_cb, cl), 1);
    EXPECT_EQ(count(y->_clauses_lb, cl), 1);
  }
  // Oldest, latest, then one from the middle.
  const size_t order[] = {0, 5, 2};
  std::vector<clause*> kept = clauses;
  for (size_t k : order) {
    kept.erase(std::find(kept.begin(), kept.end(), clauses[k]));
    // The clause leaves the solver's base list before it is deleted, so the list never holds a
    // deleted clause.
    s._base_clauses[0].erase(std::find(s._base_clauses[0].begin(), s._base_clauses[0].end(), clauses[k]));
    delete clauses[k];
    // After each deletion, each of the four lists holds exactly the remaining clauses, once each.
    for (const std::vector<clause*>* l : {&x->_clauses_ub, &x->_clauses_cb, &y->_clauses_cb, &y->_clauses_lb}) {
      EXPECT_EQ(l->size(), kept.size());
      for (clause* cl : kept) EXPECT_EQ(count(*l, cl), 1);
    }
  }
}
