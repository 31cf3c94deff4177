// The store of learnt clauses under load: models unwound depth by depth, as
// the deepening loop does, are solved with restarts, with the deletion of
// implied clauses and with a store kept small between depths, so that
// learnt clauses and their atoms are deleted while the search goes on.  The
// answer at every depth must equal brute-force enumeration, and the store
// must stay consistent: every clause watched by its first two atoms, no
// watch on a deleted or implied clause, no learnt atom left without a
// clause.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search_test_util.h"
#include "solver_test_util.h"
#include "tovi_solver.h"

using namespace search_util;

namespace {

// ---------------------------------------------------------------------------
// Models unwound depth by depth.  Variables and clauses carry the depth
// that adds them; a target clause holds at its own depth only.

struct step_var {
  bool quant;
  qvar_spec q;
  pvar_spec p;
  int depth;
};

struct step_clause {
  std::vector<atom_spec> atoms;  // variables numbered in creation order
  int depth;
  bool target;
};

struct unwound_model {
  std::string name;
  std::vector<step_var> vars;
  std::vector<step_clause> clauses;
  int depths;
};

// The formula solved at `depth` as a flat description for the enumeration:
// quantified variables first, each group in creation order.  With
// `index_out`, also where each variable of the model went (-1: not added).
model_spec formula_at(const unwound_model& u, int depth, std::vector<int>* index_out = nullptr) {
  model_spec m;
  m.name = u.name + " depth " + std::to_string(depth);
  std::vector<int> index(u.vars.size(), -1);
  int next = 0;
  for (size_t i = 0; i < u.vars.size(); ++i)
    if (u.vars[i].depth <= depth && u.vars[i].quant) {
      index[i] = next++;
      m.q.push_back(u.vars[i].q);
    }
  for (size_t i = 0; i < u.vars.size(); ++i)
    if (u.vars[i].depth <= depth && !u.vars[i].quant) {
      index[i] = next++;
      m.p.push_back(u.vars[i].p);
    }
  for (const step_clause& c : u.clauses) {
    if (c.depth > depth || (c.target && c.depth != depth)) continue;
    std::vector<atom_spec> atoms = c.atoms;
    for (atom_spec& a : atoms) {
      a.v0 = index[a.v0];
      if (a.sum) {
        a.v1 = index[a.v1];
        a.v2 = index[a.v2];
      }
    }
    m.clauses.push_back(atoms);
  }
  if (index_out != nullptr) *index_out = index;
  return m;
}

// Adds what `depth` adds to the solver, in creation order; `vars` maps the
// model's variables to the solver's.
void unwind(tovi_solver& s, const unwound_model& u, int depth, std::vector<variable*>& vars) {
  vars.resize(u.vars.size(), nullptr);
  for (size_t i = 0; i < u.vars.size(); ++i) {
    const step_var& v = u.vars[i];
    if (v.depth == depth) vars[i] = v.quant ? add_model_qvar(s, v.q) : add_model_pvar(s, v.p);
  }
  for (const step_clause& c : u.clauses)
    if (c.depth == depth)
      add_model_clause(s, vars, c.atoms, c.target ? bmc_info(false, false, true, true, depth, depth) : bmc_info());
}

// Each step adds one quantified variable of a random kind, three Boolean
// and sometimes one integer variable, transition clauses over this step and
// the last, and target clauses over this step.  Clauses of three atoms at
// about two clauses per variable leave most steps satisfiable but force
// conflicts on the way.
unwound_model random_unwound(std::mt19937& g, int index) {
  auto pick = [&g](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
  unwound_model u;
  u.name = "unwound model " + std::to_string(index);
  u.depths = 3 + pick(2);
  std::vector<std::vector<int>> step_vars;
  std::vector<int> ints;  // integer variables, for sums
  for (int d = 0; d < u.depths; ++d) {
    std::vector<int> here;
    step_var q{true, {"EAR"[pick(3)], {}}, {}, d};
    const int n = 2 + (pick(3) == 0);
    const long double halves[][2] = {{0.5L, 0.5L}, {0.25L, 0.75L}, {0.75L, 0.25L}};
    for (int v = 0; v < n; ++v) {
      qval_spec qv = val(v);
      if (q.q.kind == 'R') {
        qv.p_low = qv.p_up = n == 2 ? halves[index % 3][v] : 0.25L + (v == 0) * 0.25L;
        if (pick(4) == 0) qv.p_low /= 2;  // an interval probability
      }
      q.q.dom.push_back(qv);
    }
    here.push_back(static_cast<int>(u.vars.size()));
    u.vars.push_back(q);
    for (int b = 0; b < 3; ++b) {
      here.push_back(static_cast<int>(u.vars.size()));
      u.vars.push_back({false, {}, {true, 0, 1}, d});
    }
    if (pick(3) == 0) {
      here.push_back(static_cast<int>(u.vars.size()));
      ints.push_back(static_cast<int>(u.vars.size()));
      u.vars.push_back({false, {}, {false, 0, 2}, d});
    }
    step_vars.push_back(here);
    auto atom_on = [&](int v) {
      const step_var& sv = u.vars[v];
      const bool lower = pick(2) == 0;
      if (!sv.quant && sv.p.is_bool) return sb(v, lower ? TOVI_GEQ : TOVI_LEQ, lower ? 1 : 0);
      const int top = sv.quant ? static_cast<int>(sv.q.dom.size()) - 1 : sv.p.hi;
      return sb(v, lower ? TOVI_GEQ : TOVI_LEQ, lower ? 1 + pick(top) : pick(top));
    };
    std::vector<int> scope = here;
    if (d > 0) scope.insert(scope.end(), step_vars[d - 1].begin(), step_vars[d - 1].end());
    const int transitions = 2 * static_cast<int>(here.size());
    for (int c = 0; c < transitions; ++c) {
      step_clause cl{{}, d, false};
      for (int a = 0; a < 3; ++a) cl.atoms.push_back(atom_on(scope[pick(static_cast<int>(scope.size()))]));
      if (ints.size() >= 2 && pick(4) == 0)
        cl.atoms.push_back(sum(ints.back(), TOVI_LEQ, ints[pick(static_cast<int>(ints.size()))], here[0]));
      u.clauses.push_back(cl);
    }
    for (int c = 0, n_target = 1 + pick(2); c < n_target; ++c) {
      step_clause cl{{}, d, true};
      for (int a = 0; a < 2; ++a) cl.atoms.push_back(atom_on(here[pick(static_cast<int>(here.size()))]));
      u.clauses.push_back(cl);
    }
  }
  return u;
}

// Consistency of the store: the shared check of watches and learnt atoms,
// and the counts of the variables and complex bounds.
void expect_consistent_store(tovi_solver& s, const std::string& where, bool reduced) {
  test_util::expect_watched_clauses(s, where, reduced);
  test_util::expect_consistent_variables(s);
}

// ---------------------------------------------------------------------------
// Settings of one run of the store.

struct store_settings {
  settings search;
  aux::card keep;             // learnt clauses kept between depths
  aux::card restart_every;    // first restart interval (0: the solver's own)
  bool delete_all;            // drop every learnt clause between depths, as the driver does
  bool reset_activities;      // activities start again at each depth
  std::string text() const {
    return search.text() + " keep=" + std::to_string(keep) + " restart=" + std::to_string(restart_every) +
           " delete all=" + std::to_string(delete_all) + " reset act=" + std::to_string(reset_activities);
  }
};

// One solve, with the restart schedule made short when asked; the checks
// that `solve` makes on its result are made here too.  Restarts print a
// line each: the caller captures the output.
truth_value solve_with_schedule(tovi_solver& s, aux::card restart_every) {
  if (restart_every == 0) return s.solve();
  // The schedule starts afresh with every solve, so it is shortened after
  // the start of the solve and before its search.
  s.init_solver();
  s._restart_interval = restart_every;
  s._restart_limit = 4 * restart_every;
  const truth_value r = s.start_solving(true);
  EXPECT_EQ(s._prob_stack.size(), 1u);
  EXPECT_LE(s._prob_stack[0]._current_inaccuracy, s._probability_resolution);
  s.reset_stats(false);
  return r;
}

// A restart that undoes levels says so in one line.
size_t count_restart_lines(const std::string& out) {
  size_t n = 0;
  for (size_t pos = out.find(", restart nr. "); pos != std::string::npos; pos = out.find(", restart nr. ", pos + 1)) ++n;
  return n;
}

// What the runs reached, summed over all of them.
struct reached {
  aux::card restarts = 0, implied = 0, learnt_deleted = 0;
  aux::card solves_with_kept_clauses = 0;
};

// Solves the model at each depth and compares with enumeration; between
// depths the store is reduced as the settings say and checked.
void run_deepening(const unwound_model& u, const store_settings& c, reached& r) {
  tovi_solver s;
  apply(s, c.search);
  s._restarts_enabled = true;
  s._delete_implied_clauses = true;
  s._keep_conflict_clauses = c.keep;
  s._reset_activities_on_unwind = c.reset_activities;
  std::vector<variable*> vars;
  for (int depth = 0; depth < u.depths; ++depth) {
    unwind(s, u, depth, vars);
    const model_spec m = formula_at(u, depth);
    const std::string where = m.name + " " + c.text();
    const auto expected = brute_force(m);
    const size_t learnt_before = s._conflict_clauses[0].size();  // kept from the depth before
    testing::internal::CaptureStdout();
    EXPECT_TRUE(solve_with_schedule(s, c.restart_every).is_true()) << where;
    testing::internal::GetCapturedStdout();
    const prob_interval got = s.get_probability_of_satisfaction();
    EXPECT_EQ(got._prob_low, expected.first) << where;
    EXPECT_EQ(got._prob_up, expected.second) << where;
    expect_consistent_store(s, where + " after the solve", false);

    r.restarts += s._stats_total._num_restarts;
    r.implied += s._stats_total._num_implied_conflict_clauses;
    s.reset_stats(true);
    const size_t learnt = s._conflict_clauses[0].size() + s._conflict_clauses[1].size();
    s.reset_BMC();
    if (c.delete_all) s.delete_conflict_clauses(0);
    const size_t left = s._conflict_clauses[0].size();
    EXPECT_TRUE(s._conflict_clauses[1].empty()) << where;
    EXPECT_LE(left, c.delete_all ? 0u : c.keep) << where;
    EXPECT_TRUE(s.stacks_reset()) << where;
    r.learnt_deleted += learnt - left;
    if (learnt_before > 0) ++r.solves_with_kept_clauses;
    expect_consistent_store(s, where + " after the reduction", true);
  }
}

// A restart that finds nothing to undo (the search stands on a level of the
// quantifier prefix, where a learnt clause may assert its bound) must keep
// the bound's pending propagation: dropping it leaves a clause false
// without anyone noticing.
TEST(ClauseStore, RestartOnThePrefixKeepsPendingPropagation) {
  for (int prefix = 0; prefix < 2; ++prefix) {
    tovi_solver s;
    if (prefix == 1) s.add_exist_var({quant_value(0), quant_value(1)});
    bool_var* b = s.add_bool_var(false);
    bool_var* c = s.add_bool_var(false);
    s.add_clause({s.add_neg_lit(b), s.add_pos_lit(c)}, true, bmc_info(), false, false);
    s.init_solver();
    ASSERT_TRUE(s.deduce());
    test_util::open_levels_to(s, static_cast<aux::card>(prefix));
    // As a learnt unit clause asserts b on the level it jumped back to.
    ASSERT_NE(test_util::post(s, b, TOVI_GEQ, 1.0), nullptr);
    s.restart();
    EXPECT_EQ(s._dl, static_cast<aux::card>(prefix));
    ASSERT_TRUE(s.deduce());
    double lb;
    bool strict;
    solver_stack_key k;
    ASSERT_TRUE(c->get_current_lb(lb, strict, k));
    EXPECT_EQ(lb, 1.0) << "prefix " << prefix << ": b >= 1 was not propagated into c";
  }
}

TEST(ClauseStore, DeepeningThroughRestartsAndReductions) {
  std::mt19937 g(20261214);
#if defined(__SANITIZE_ADDRESS__)
  const int n = 40;
#else
  const int n = 120;
#endif
  reached r;
  const var_order_type split_orders[] = {VO_NATURAL, VO_VSIDS, VO_DISCRETE_FIRST, VO_BOOL_LAST};
  for (int i = 0; i < n; ++i) {
    const unwound_model u = random_unwound(g, i);
    for (int k = 0; k < 4; ++k) {
      store_settings c;
      c.search = all_settings()[(i * 13 + k * 17) % 64];
      c.search.split_order = split_orders[(i + k) % 4];
      c.keep = static_cast<aux::card>(g() % 6);
      c.restart_every = k == 3 ? 0 : static_cast<aux::card>(1 + g() % 3);
      c.delete_all = k == 2;
      c.reset_activities = (i + k) % 2 == 0;
      run_deepening(u, c, r);
    }
  }
  // The runs reached what they are meant to test.
  EXPECT_GT(r.restarts, 0u);
  EXPECT_GT(r.implied, 0u);
  EXPECT_GT(r.learnt_deleted, 0u);
  EXPECT_GT(r.solves_with_kept_clauses, 0u);
}

// Under the conditional expectation of a problem variable e the level after
// the prefix is e's own, and a restart goes back to it.  Models without
// universal variables, with proper distributions, and e tied to the first
// step; the expectation at each depth must equal enumeration.
TEST(ClauseStore, ExpectationThroughRestarts) {
  std::mt19937 g(4711);
  const int n = 30;
  aux::card restarts = 0;
  size_t restart_lines = 0;
  int checked = 0;
  for (int i = 0; checked < n && i < 1000; ++i) {
    unwound_model u = random_unwound(g, i);
    bool has_universal = false;
    for (const step_var& v : u.vars) has_universal |= v.quant && v.q.kind == 'A';
    if (has_universal) continue;
    // Point probabilities 1/2, 1/4, ..., the last value taking the rest.
    for (step_var& v : u.vars) {
      if (!v.quant) continue;
      long double rest = 1.0L;
      for (size_t k = 0; k < v.q.dom.size(); ++k) {
        const long double p = k + 1 == v.q.dom.size() ? rest : rest / 2;
        v.q.dom[k].p_low = v.q.dom[k].p_up = p;
        rest -= p;
      }
    }
    u.depths = 3;
    // e <= q0 + q0 or e <= 1, and e <= 3 unless the first Boolean is false.
    const int e = static_cast<int>(u.vars.size());
    u.vars.push_back({false, {}, {false, 0, 5}, 0});
    u.clauses.push_back({{sum(e, TOVI_LEQ, 0, 0), sb(e, TOVI_LEQ, 1)}, 0, false});
    u.clauses.push_back({{sb(e, TOVI_LEQ, 3), sb(1, TOVI_LEQ, 0)}, 0, false});
    tovi_solver s;
    s._print_solutions = false;
    s._restarts_enabled = true;
    s._delete_implied_clauses = true;
    s._keep_conflict_clauses = static_cast<aux::card>(g() % 4);
    s._decide_quant_val_most_impact = i % 2 == 0;
    std::vector<variable*> vars;
    for (int depth = 0; depth < u.depths; ++depth) {
      unwind(s, u, depth, vars);
      s._expected_value = true;
      s._p_expect_variable = vars[e];
      std::vector<int> index;
      const model_spec m = formula_at(u, depth, &index);
      std::vector<int> point(m.q.size() + m.p.size(), 0);
      const double expected = enumerate_expectation(m, point, 0, index[e]);
      testing::internal::CaptureStdout();
      EXPECT_TRUE(solve_with_schedule(s, 1 + static_cast<aux::card>(g() % 2)).is_true()) << m.name;
      restart_lines += count_restart_lines(testing::internal::GetCapturedStdout());
      const exp_val_interval got = s.get_expectation();
      EXPECT_EQ(got._exp_val_low, expected) << m.name;
      EXPECT_EQ(got._exp_val_up, expected) << m.name;
      restarts += s._stats._num_restarts;
      s.reset_BMC();
      expect_consistent_store(s, m.name + " after the reduction", true);
    }
    ++checked;
  }
  EXPECT_EQ(checked, n);
  EXPECT_GT(restarts, 0u);
  EXPECT_GT(restart_lines, 0u);
}

// n + 1 pigeons in n holes, one pigeon in each hole at most: the last pigeon
// needs a hole only when R p takes the value 1 (probability 3/4), so the
// exact answer is 1/4, and refuting the case p = 1 takes many conflicts.
// The clause of the last pigeon is the target, added again at each depth.
unwound_model pigeons(int holes, int depths) {
  unwound_model u;
  u.name = std::to_string(holes + 1) + " pigeons";
  u.depths = depths;
  u.vars.push_back({true, {'R', {pv(0, 0.25L), pv(1, 0.75L)}}, {}, 0});
  auto x = [holes](int pigeon, int hole) { return 1 + pigeon * holes + hole; };
  for (int i = 0; i <= holes; ++i)
    for (int h = 0; h < holes; ++h) u.vars.push_back({false, {}, {true, 0, 1}, 0});
  for (int i = 0; i < holes; ++i) {
    step_clause cl{{}, 0, false};
    for (int h = 0; h < holes; ++h) cl.atoms.push_back(sb(x(i, h), TOVI_GEQ, 1));
    u.clauses.push_back(cl);
  }
  for (int h = 0; h < holes; ++h)
    for (int i = 0; i <= holes; ++i)
      for (int j = i + 1; j <= holes; ++j)
        u.clauses.push_back({{sb(x(i, h), TOVI_LEQ, 0), sb(x(j, h), TOVI_LEQ, 0)}, 0, false});
  for (int d = 0; d < depths; ++d) {
    step_clause last{{sb(0, TOVI_LEQ, 0)}, d, true};
    for (int h = 0; h < holes; ++h) last.atoms.push_back(sb(x(holes, h), TOVI_GEQ, 1));
    u.clauses.push_back(last);
  }
  return u;
}

// The solver's own restart schedule (the first restart after 100
// conflicts) is reached by six holes; the store, kept to ten clauses between
// depths, still answers exactly at the next depth.
TEST(ClauseStore, PigeonsUnderTheSolversOwnSchedule) {
  // The model is what it says: enumeration agrees while it is small.
  for (int holes = 1; holes <= 3; ++holes) {
    const auto expected = brute_force(formula_at(pigeons(holes, 1), 0));
    EXPECT_EQ(expected.first, 0.25L) << holes;
    EXPECT_EQ(expected.second, 0.25L) << holes;
  }
  const aux::card keep = 10;
  const unwound_model u = pigeons(6, 3);
  aux::card restarts = 0, implied = 0;
  size_t restart_lines = 0;
  for (int vsids = 0; vsids < 2; ++vsids) {
    tovi_solver s;
    s._restarts_enabled = true;
    s._delete_implied_clauses = true;
    s._keep_conflict_clauses = keep;
    if (vsids) s._decision_heuristics.set_var_order(0, VO_VSIDS);
    std::vector<variable*> vars;
    for (int depth = 0; depth < u.depths; ++depth) {
      const std::string where = "vsids " + std::to_string(vsids) + " depth " + std::to_string(depth);
      unwind(s, u, depth, vars);
      testing::internal::CaptureStdout();
      EXPECT_TRUE(s.solve().is_true()) << where;
      const std::string out = testing::internal::GetCapturedStdout();
      const prob_interval got = s.get_probability_of_satisfaction();
      EXPECT_EQ(got._prob_low, 0.25L) << where;
      EXPECT_EQ(got._prob_up, 0.25L) << where;
      expect_consistent_store(s, where + " after the solve", false);
      restarts += s._stats._num_restarts;
      implied += s._stats._num_implied_conflict_clauses;
      restart_lines += count_restart_lines(out);
      EXPECT_GT(s._conflict_clauses[0].size() + s._conflict_clauses[1].size(), keep) << where;
      s.reset_BMC();
      EXPECT_LE(s._conflict_clauses[0].size(), keep) << where;
      EXPECT_TRUE(s._conflict_clauses[1].empty()) << where;
      expect_consistent_store(s, where + " after the reduction", true);
    }
  }
  EXPECT_GT(restarts, 0u);
  EXPECT_GT(restart_lines, 0u);
  EXPECT_GT(implied, 0u);
}

}  // namespace
