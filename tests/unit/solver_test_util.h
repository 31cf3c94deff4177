// Helpers for tests that need a solver holding a state, and checks of the
// invariants that the solver's lists, counters and stacks keep.
#ifndef OSPREL_TESTS_SOLVER_TEST_UTIL_H
#define OSPREL_TESTS_SOLVER_TEST_UTIL_H

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tovi_solver.h"

namespace test_util {

// Opens the next decision level the way a decision does.
inline void open_level(tovi_solver& s) {
  s._dl += 1;
  s.update_stacks(s._dl + 1);
}

// Opens levels up to `dl`.
inline void open_levels_to(tovi_solver& s, aux::card dl) {
  while (s._dl < dl) open_level(s);
}

// Posts x rel v on the current level without the progress test; returns the
// record (null when refused).
inline bound_info* post(tovi_solver& s, variable* x, rel_op rel, double v) {
  bound_info* p = s.generate_bound_info(x, rel, v);
  s.try_to_set_bound(p, true, false);
  return p;
}

inline solver_stack_key key_of(const bound_info* p) { return solver_stack_key(p->_dl, p->_ts); }

// Every variable is reachable by its id (distinct, below the next id) and
// printed under it; problem variables are in `_vars` and, in some order, in
// `_sorted_vars`; quantified ones are in `_quant_vars` at their prefix
// position; the counters printed with the statistics agree with the lists.
inline void expect_consistent_variables(const tovi_solver& s) {
  std::map<aux::card, variable*> by_id;
  aux::card kinds[6] = {0, 0, 0, 0, 0, 0};  // Boolean, integer, real, E, A, R
  auto reach = [&](variable* v) {
    EXPECT_TRUE(by_id.emplace(v->_id, v).second) << "two variables with id " << v->_id;
    EXPECT_LT(v->_id, s._next_var_id);
    std::ostringstream os;
    v->print_name(os);
    EXPECT_EQ(os.str(), "VAR" + std::to_string(v->_id) + "_" + v->_name + "_" + std::to_string(v->_index));
  };
  for (variable* v : s._vars) {
    reach(v);
    EXPECT_FALSE(v->is_quant_var()) << v->_id;
    ++kinds[v->is_bool() ? 0 : v->is_int() ? 1 : 2];
    if (!v->is_bool() && !v->is_int()) {
      EXPECT_TRUE(v->is_real()) << v->_id;
    }
  }
  for (size_t i = 0; i < s._quant_vars.size(); ++i) {
    variable* v = s._quant_vars[i];
    reach(v);
    ASSERT_TRUE(v->is_quant_var()) << v->_id;
    EXPECT_EQ(static_cast<size_t>(static_cast<quant_var*>(v)->_quant_idx), i) << v->_id;
    ++kinds[v->is_exist_var() ? 3 : v->is_forall_var() ? 4 : 5];
    if (!v->is_exist_var() && !v->is_forall_var()) {
      EXPECT_TRUE(v->is_random_var()) << v->_id;
    }
  }
  EXPECT_EQ(std::multiset<variable*>(s._sorted_vars.begin(), s._sorted_vars.end()),
            std::multiset<variable*>(s._vars.begin(), s._vars.end()));
  EXPECT_EQ(s._num_vars, by_id.size());
  EXPECT_EQ(s._num_bool_vars, kinds[0]);
  EXPECT_EQ(s._num_int_vars, kinds[1]);
  EXPECT_EQ(s._num_real_vars, kinds[2]);
  EXPECT_EQ(s._num_exist_vars, kinds[3]);
  EXPECT_EQ(s._num_forall_vars, kinds[4]);
  EXPECT_EQ(s._num_random_vars, kinds[5]);
  aux::card complex = 0;
  for (constraint* c : s._all_constraints)
    if (c->is_complex_bound()) ++complex;
  EXPECT_EQ(s._num_cb, complex);
}

inline bool watched_by(const constraint* c, const clause* p_cl) {
  for (const clause* w : c->_clause_WL)
    if (w == p_cl) return true;
  return false;
}

// Every clause in the store (problem, learnt that is not implied, pseudo)
// is watched by its first two atoms and by no other, has an id of its own
// below the next one and sits in the list of its origin (target clauses and
// learnt clauses that depend on the target in the second list) and holds
// atoms that the solver owns; every watch names such a clause.  With `no_idle_learnt_atoms` (after a reduction of
// the store) every learnt atom also belongs to a clause: a solve may leave
// atoms of its pseudo clauses behind until then.
inline void expect_watched_clauses(const tovi_solver& s, const std::string& where, bool no_idle_learnt_atoms) {
  std::set<const clause*> live, implied;
  std::set<aux::card> ids;
  auto enter = [&](const clause* p_cl) {
    EXPECT_FALSE(p_cl->_marked_for_deletion) << where;
    EXPECT_TRUE(ids.insert(p_cl->get_id()).second) << where << ": two clauses with id " << p_cl->get_id();
    EXPECT_LT(p_cl->get_id(), s._next_clause_id) << where;
    (p_cl->is_implied() ? implied : live).insert(p_cl);
  };
  for (int list = 0; list < 2; ++list) {
    for (const clause* p_cl : s._base_clauses[list]) {
      enter(p_cl);
      EXPECT_TRUE(p_cl->is_problem_clause()) << where;
      EXPECT_FALSE(p_cl->is_implied()) << where;
      EXPECT_EQ(p_cl->get_bmc_info().is_spec, list == 1) << where << " clause " << p_cl->get_id();
    }
    for (const clause* p_cl : s._conflict_clauses[list]) {
      enter(p_cl);
      EXPECT_FALSE(p_cl->is_problem_clause()) << where;
      EXPECT_EQ(p_cl->get_bmc_info().is_spec, list == 1) << where << " clause " << p_cl->get_id();
    }
  }
  for (const clause* p_cl : s._pseudo_clauses) enter(p_cl);
  const std::set<const constraint*> owned(s._all_constraints.begin(), s._all_constraints.end());
  for (const std::set<const clause*>* group : {&live, &implied})
    for (const clause* p_cl : *group)
      for (const constraint* c : p_cl->get_constraints())
        EXPECT_EQ(owned.count(c), 1u) << where << ": clause " << p_cl->get_id() << " holds an atom the solver does not own";
  for (const clause* p_cl : live) {
    const std::vector<constraint*>& atoms = p_cl->get_constraints();
    for (size_t i = 0; i < atoms.size(); ++i) {
      EXPECT_GE(atoms[i]->_ref_count, 1u) << where;
      EXPECT_EQ(watched_by(atoms[i], p_cl), i < 2) << where << " clause " << p_cl->get_id() << " atom " << i;
    }
  }
  for (const constraint* c : s._all_constraints) {
    if (no_idle_learnt_atoms && c->_is_learnt_atom) {
      EXPECT_GT(c->_ref_count, 0u) << where;
    }
    for (const clause* w : c->_clause_WL) {
      EXPECT_EQ(live.count(w), 1u) << where << ": a watch on a clause that is not in the store";
      EXPECT_EQ(implied.count(w), 0u) << where << ": a watch on an implied clause";
    }
  }
  for (const clause* p_cl : s._conflict_clauses_last_unwind)
    EXPECT_EQ(live.count(p_cl) + implied.count(p_cl), 1u) << where;
}

// While the solver holds a state, there is one level record per open level,
// and the current bounds of every variable are the records that the trail
// holds under their keys, on open levels.
inline void expect_consistent_trail(const tovi_solver& s) {
  ASSERT_TRUE(s.holds_state());
  const size_t levels = s._dl + 1;
  EXPECT_EQ(s._levels.size(), levels);
  EXPECT_EQ(s._levels[0]._trail.empty() ? nullptr : s._levels[0]._trail[0], nullptr) << "stamp 0 of level 0 is empty";
  auto check = [&s](variable* v, bool lower) {
    aux::real value;
    bool strict;
    solver_stack_key k;
    if (!(lower ? v->get_current_lb(value, strict, k) : v->get_current_ub(value, strict, k))) return;
    ASSERT_LT(k.dl, s._levels.size()) << v->_id;
    ASSERT_LT(k.ts, s._levels[k.dl]._trail.size()) << v->_id;
    const bound_info* rec = s._levels[k.dl]._trail[k.ts];
    ASSERT_NE(rec, nullptr) << v->_id;
    EXPECT_EQ(rec->get_var(), v);
    EXPECT_EQ(rec->is_lower(), lower) << v->_id;
    EXPECT_EQ(rec->get_value(), value) << v->_id;
    EXPECT_EQ(rec->is_strict(), strict) << v->_id;
    EXPECT_EQ(rec->_dl, k.dl) << v->_id;
    EXPECT_EQ(rec->_ts, k.ts) << v->_id;
  };
  for (const std::vector<variable*>* list : {&s._vars, &s._quant_vars})
    for (variable* v : *list) {
      check(v, true);
      check(v, false);
    }
}

}  // namespace test_util

#endif
