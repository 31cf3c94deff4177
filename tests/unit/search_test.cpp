// The stochastic search against brute-force enumeration: small quantified
// models over Boolean and integer variables (so every answer is exact) are
// solved under every combination of the search settings, and the probability
// interval of the root must equal the value computed here by enumerating all
// quantifier values and all problem-variable points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "search_test_util.h"
#include "tovi_solver.h"

using namespace search_util;

namespace {

// ---------------------------------------------------------------------------
// Solves under the given settings.

prob_interval solve_model(const model_spec& m, const settings& c, truth_value* result = nullptr) {
  tovi_solver s;
  build(s, m);
  apply(s, c);
  const truth_value r = s.solve();
  if (result != nullptr) *result = r;
  EXPECT_EQ(s._prob_stack.size(), 1u);
  EXPECT_EQ(s._solution_tree.get_depth(), 0u);
  return s.get_probability_of_satisfaction();
}

// Hand-picked models: each alternation, interval probabilities, values that
// propagation prunes, sums over quantified and problem variables.
std::vector<model_spec> table() {
  const int V0 = 0, V1 = 1, V2 = 2, V3 = 3;
  std::vector<model_spec> t;
  t.push_back({"exists", {{'E', {val(0), val(1)}}}, {}, {{sb(V0, TOVI_GEQ, 1)}}});
  t.push_back({"forall", {{'A', {val(0), val(1)}}}, {}, {{sb(V0, TOVI_GEQ, 1)}}});
  t.push_back({"random", {{'R', {pv(0, 0.25L), pv(1, 0.75L)}}}, {}, {{sb(V0, TOVI_GEQ, 1)}}});
  t.push_back({"random three values",
               {{'R', {pv(0, 0.25L), pv(1, 0.25L), pv(2, 0.5L)}}},
               {{false, 0, 3}},
               {{sum(V1, TOVI_GEQ, V0, V0)}, {sb(V1, TOVI_LEQ, 2)}}});
  t.push_back({"exists random",
               {{'E', {val(0), val(1)}}, {'R', {pv(0, 0.5L), pv(1, 0.5L)}}},
               {},
               {{sb(V0, TOVI_GEQ, 1), sb(V1, TOVI_GEQ, 1)}}});
  t.push_back({"random exists",
               {{'R', {pv(0, 0.375L), pv(1, 0.625L)}}, {'E', {val(0), val(1), val(2)}}},
               {{false, 0, 2}},
               {{sum(V2, TOVI_EQU, V0, V1)}, {sb(V2, TOVI_GEQ, 2), sb(V0, TOVI_LEQ, 0)}}});
  t.push_back({"forall exists",
               {{'A', {val(0), val(1)}}, {'E', {val(0), val(1)}}},
               {},
               {{sb(V0, TOVI_LEQ, 0), sb(V1, TOVI_GEQ, 1)}, {sb(V0, TOVI_GEQ, 1), sb(V1, TOVI_LEQ, 0)}}});
  t.push_back({"exists forall",
               {{'E', {val(0), val(1)}}, {'A', {val(0), val(1)}}},
               {},
               {{sb(V0, TOVI_LEQ, 0), sb(V1, TOVI_GEQ, 1)}, {sb(V0, TOVI_GEQ, 1), sb(V1, TOVI_LEQ, 0)}}});
  t.push_back({"random forall random",
               {{'R', {pv(0, 0.5L), pv(1, 0.5L)}},
                {'A', {val(0), val(1)}},
                {'R', {pv(0, 0.25L), pv(1, 0.75L)}}},
               {{true, 0, 1}},
               {{sb(V0, TOVI_GEQ, 1), sb(V2, TOVI_GEQ, 1), sb(V3, TOVI_GEQ, 1)},
                {sb(V1, TOVI_LEQ, 0), sb(V2, TOVI_GEQ, 1)},
                {sb(V3, TOVI_LEQ, 0)}}});
  t.push_back({"interval probabilities",
               {{'R', {iv(0, 0.25L, 0.5L), iv(1, 0.25L, 0.75L)}}, {'E', {val(0), val(1)}}},
               {},
               {{sb(V0, TOVI_GEQ, 1), sb(V1, TOVI_GEQ, 1)}, {sb(V1, TOVI_LEQ, 0), sb(V0, TOVI_LEQ, 0)}}});
  t.push_back({"exists over interval random",
               {{'E', {val(0), val(1)}}, {'R', {iv(0, 0.125L, 0.25L), iv(1, 0.5L, 0.875L)}}},
               {{false, 0, 2}},
               {{sum(V2, TOVI_LEQ, V0, V1)}, {sb(V2, TOVI_GEQ, 1)}}});
  t.push_back({"unsatisfiable core",
               {{'R', {pv(0, 0.5L), pv(1, 0.5L)}}},
               {{false, 0, 3}, {false, 0, 3}},
               {{sum(V1, TOVI_GEQ, V2, V0)}, {sum(V2, TOVI_GEQ, V1, V0)}, {sb(V0, TOVI_GEQ, 1)}}});
  t.push_back({"four levels",
               {{'R', {pv(0, 0.5L), pv(1, 0.25L), pv(2, 0.25L)}},
                {'E', {val(0), val(1)}},
                {'R', {pv(0, 0.5L), pv(1, 0.5L)}},
                {'A', {val(0), val(2)}}},
               {},
               {{sb(V0, TOVI_GEQ, 1), sb(V1, TOVI_GEQ, 1)},
                {sb(V1, TOVI_LEQ, 0), sb(V2, TOVI_GEQ, 1), sb(V3, TOVI_LEQ, 1)},
                {sb(V0, TOVI_LEQ, 1), sb(V2, TOVI_LEQ, 0)}}});
  // The conflict under x1 = 1 teaches the bound x1 <= 0 on level 0; the
  // learnt bound must close the level instead of hiding the value.
  t.push_back({"learnt bound on a universal variable",
               {{'E', {val(0), val(1)}}, {'A', {val(0), val(1)}}},
               {{false, 0, 3}},
               {{sb(V2, TOVI_LEQ, 1)}, {sum(V2, TOVI_GEQ, V1, V2)}}});
  t.push_back({"unused quantifier",
               {{'R', {pv(0, 0.5L), pv(1, 0.5L)}}, {'A', {val(3), val(4)}}},
               {{false, 1, 2}},
               {{sb(V0, TOVI_GEQ, 1), sb(V2, TOVI_GEQ, 2)}}});
  return t;
}

// Random small models: up to five quantified variables of random kinds,
// up to three Boolean or integer problem variables, clauses of simple bounds
// and sums.
model_spec random_model(std::mt19937& g, int index) {
  auto pick = [&g](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
  model_spec m;
  m.name = "random model " + std::to_string(index);
  const int nq = 1 + pick(5);
  const long double fractions[] = {0.0L, 0.125L, 0.25L, 0.375L, 0.5L, 0.625L, 0.75L};
  for (int i = 0; i < nq; ++i) {
    qvar_spec q;
    q.kind = "EAR"[pick(3)];
    const int n = 1 + pick(4);
    for (int v = 0; v < n; ++v) {
      qval_spec qv = val(v);
      if (q.kind == 'R') {
        qv.p_low = fractions[pick(7)];
        qv.p_up = pick(3) == 0 ? std::min(1.0L, qv.p_low + 0.125L) : qv.p_low;
      }
      q.dom.push_back(qv);
    }
    m.q.push_back(q);
  }
  const int np = pick(4);
  std::vector<int> numeric;  // variables that may appear in sums
  for (int i = 0; i < nq; ++i) numeric.push_back(i);
  for (int i = 0; i < np; ++i) {
    const bool is_bool = pick(3) == 0;
    m.p.push_back({is_bool, 0, is_bool ? 1 : 3});
    if (!is_bool) numeric.push_back(nq + i);
  }
  const int nv = nq + np;
  const int nc = 1 + pick(4);
  for (int c = 0; c < nc; ++c) {
    std::vector<atom_spec> cl;
    const int na = 1 + pick(3);
    for (int a = 0; a < na; ++a) {
      const rel_op rels[] = {TOVI_GEQ, TOVI_LEQ};
      const int first_numeric_p = static_cast<int>(std::count_if(numeric.begin(), numeric.end(), [nq](int v) { return v >= nq; }));
      if (first_numeric_p > 0 && pick(4) == 0) {
        const int lhs = numeric[nq + pick(first_numeric_p)];
        cl.push_back(sum(lhs, rels[pick(2)], numeric[pick(static_cast<int>(numeric.size()))],
                         numeric[pick(static_cast<int>(numeric.size()))]));
      } else {
        const int v = pick(nv);
        const bool is_bool = v >= nq && m.p[v - nq].is_bool;
        const rel_op rel = rels[pick(2)];
        // A Boolean atom is a literal: b >= 1 or b <= 0.
        cl.push_back(sb(v, rel, is_bool ? (rel == TOVI_GEQ ? 1 : 0) : pick(3)));
      }
    }
    m.clauses.push_back(cl);
  }
  return m;
}

void expect_exact(const model_spec& m, const settings& c) {
  const auto expected = brute_force(m);
  const prob_interval got = solve_model(m, c);
  EXPECT_EQ(got._prob_low, expected.first) << m.name << " " << c.text();
  EXPECT_EQ(got._prob_up, expected.second) << m.name << " " << c.text();
}

TEST(SearchBruteForce, TableUnderEverySetting) {
  for (const model_spec& m : table())
    for (const settings& c : all_settings()) expect_exact(m, c);
}

TEST(SearchBruteForce, RandomModelsUnderEverySetting) {
  std::mt19937 g(20261214);
#if defined(__SANITIZE_ADDRESS__)
  const int n = 40;
#else
  const int n = 150;
#endif
  const std::vector<settings> configs = all_settings();
  for (int i = 0; i < n; ++i) {
    const model_spec m = random_model(g, i);
    const var_order_type split_orders[] = {VO_NATURAL, VO_VSIDS, VO_DISCRETE_FIRST, VO_BOOL_LAST};
    for (size_t k = 0; k < configs.size(); k += (i % 4) + 1) {
      settings c = configs[k];
      c.split_order = split_orders[(i + k) % 4];
      expect_exact(m, c);
    }
  }
}

// Solving the same model again after the reset between depths gives the same
// answer, also when the solution tree of the earlier solves is reused.
TEST(SearchBruteForce, RepeatedSolvesKeepTheAnswer) {
  std::mt19937 g(31);
  for (int i = 0; i < 60; ++i) {
    const model_spec m = random_model(g, i);
    const auto expected = brute_force(m);
    settings c = all_settings()[(i * 11) % 64];
    c.sol_cache = true;
    tovi_solver s;
    build(s, m);
    apply(s, c);
    for (int depth = 0; depth < 3; ++depth) {
      s.solve();
      const prob_interval got = s.get_probability_of_satisfaction();
      EXPECT_EQ(got._prob_low, expected.first) << m.name << " depth " << depth << " " << c.text();
      EXPECT_EQ(got._prob_up, expected.second) << m.name << " depth " << depth << " " << c.text();
      s.reset_BMC();
      s.delete_conflict_clauses(0);
    }
  }
}

// With a required accuracy the answer encloses the exact value and the
// root's inaccuracy stays within the budget (checked by `solve` itself).
TEST(SearchBruteForce, AccuracyBudgetKeepsAnEnclosure) {
  std::mt19937 g(7);
  for (int i = 0; i < 80; ++i) {
    const model_spec m = random_model(g, i);
    const auto expected = brute_force(m);
    for (long double accur : {0.125L, 0.5L, 1.0L}) {
      const settings c = all_settings()[(i * 5) % 64];
      tovi_solver s;
      build(s, m);
      apply(s, c);
      s.set_probability_accuracy(accur);
      s.solve();
      const prob_interval got = s.get_probability_of_satisfaction();
      EXPECT_LE(got._prob_low, expected.first) << m.name << " accuracy " << static_cast<double>(accur);
      EXPECT_GE(got._prob_up, expected.second) << m.name << " accuracy " << static_cast<double>(accur);
      EXPECT_LE(s._prob_stack[0]._current_inaccuracy, accur);
    }
  }
}

// Against thresholds the answer only has to be right about where the exact
// value lies: above the upper threshold, below the lower one, or between.
TEST(SearchBruteForce, ThresholdsDecideTheSide) {
  std::mt19937 g(99);
  const long double ths[][2] = {{0.0L, 0.25L}, {0.5L, 1.0L}, {0.25L, 0.75L}, {0.375L, 0.375L}};
  for (int i = 0; i < 80; ++i) {
    const model_spec m = random_model(g, i);
    const auto expected = brute_force(m);
    const std::vector<settings> configs = all_settings();
    for (const auto& th : ths) {
      tovi_solver s;
      build(s, m);
      apply(s, configs[(i * 7) % configs.size()]);
      s.set_thresholds(th[0], th[1]);
      s.solve();
      const prob_interval got = s.get_probability_of_satisfaction();
      EXPECT_EQ(expected.first > th[1], got._prob_low > th[1]) << m.name;
      EXPECT_EQ(expected.second < th[0], got._prob_up < th[0]) << m.name;
    }
  }
}

// A level closed against a threshold with values still untried keeps an
// interval that encloses the exact value: random thresholds, each cache and
// solution-directed backjumping on and off, accuracy 0 (and, for the
// enclosure and the budget alone, a positive accuracy).  At accuracy 0 the
// side of the thresholds must still be decided as the exact value lies.
TEST(SearchBruteForce, ThresholdsKeepAnEnclosure) {
  std::mt19937 g(4242);
#if defined(__SANITIZE_ADDRESS__)
  const int n = 60;
#else
  const int n = 200;
#endif
  for (int i = 0; i < n; ++i) {
    const model_spec m = random_model(g, i);
    const auto expected = brute_force(m);
    for (int bits = 0; bits < 16; ++bits) {
      // Thresholds on the eighths, lower <= upper.
      long double lt = static_cast<long double>(g() % 9) / 8, ut = static_cast<long double>(g() % 9) / 8;
      if (lt > ut) std::swap(lt, ut);
      settings c;
      c.sdb = bits & 1;
      c.prob_cache = bits & 2;
      c.sol_cache = bits & 4;
      c.order = static_cast<int>(g() % 4);
      tovi_solver s;
      build(s, m);
      apply(s, c);
      s.set_thresholds(lt, ut);
      const long double accur = bits & 8 ? 0.125L * static_cast<long double>(1 + g() % 4) : 0.0L;
      s.set_probability_accuracy(accur);
      // Twice, as between two depths, so that both caches are also reused.
      for (int depth = 0; depth < 2; ++depth) {
        s.solve();
        const prob_interval got = s.get_probability_of_satisfaction();
        const std::string where = m.name + " " + c.text() + " thresholds " + std::to_string(static_cast<double>(lt)) +
                                  " " + std::to_string(static_cast<double>(ut)) + " accuracy " +
                                  std::to_string(static_cast<double>(accur)) + " depth " + std::to_string(depth);
        EXPECT_LE(got._prob_low, expected.first) << where;
        EXPECT_GE(got._prob_up, expected.second) << where;
        EXPECT_LE(s._prob_stack[0]._current_inaccuracy, accur) << where;
        if (accur == 0.0L) {
          EXPECT_EQ(expected.first > ut, got._prob_low > ut) << where;
          EXPECT_EQ(expected.second < lt, got._prob_up < lt) << where;
        }
        s.reset_BMC();
        s.delete_conflict_clauses(0);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Faults of the search that must not come back.

// A further value of a universal variable that propagation refutes makes the
// level's minimum 0, also on level 0.
TEST(SearchFaults, RefutedUniversalValueGivesZero) {
  for (bool nested : {false, true}) {
    tovi_solver s;
    s._purification_quant = false;
    s._decide_quant_val_most_impact = false;  // natural order: x = 0 first
    if (nested) s.add_exist_var({quant_value(5)});
    forall_var* x = s.add_forall_var({quant_value(0), quant_value(1)});
    real_var* y = s.add_real_var_range(0.0, 1.0, false, false);
    s.add_clause({s.add_int_sb(x, TOVI_LEQ, 0), s.add_real_sb(y, TOVI_GEQ, 1.0)}, true, bmc_info(), false, false);
    s.add_clause({s.add_int_sb(x, TOVI_LEQ, 0), s.add_real_sb(y, TOVI_LEQ, 0.0)}, true, bmc_info(), false, false);
    EXPECT_TRUE(s.solve().is_true());
    const prob_interval p = s.get_probability_of_satisfaction();
    EXPECT_EQ(p._prob_low, 0.0L) << "nested " << nested;
    EXPECT_EQ(p._prob_up, 0.0L) << "nested " << nested;
  }
}

// A randomized value of probability 0 adds nothing; its branch is closed at
// once, whatever the value order.
TEST(SearchFaults, ZeroProbabilityValue) {
  model_spec m{"zero", {{'R', {pv(0, 0.0L), pv(1, 0.5L), pv(2, 0.0L)}}}, {}, {{sb(0, TOVI_GEQ, 0)}}};
  for (int order = 0; order < 4; ++order) {
    settings c;
    c.order = order;
    const prob_interval p = solve_model(m, c);
    EXPECT_EQ(p._prob_low, 0.5L);
    EXPECT_EQ(p._prob_up, 0.5L);
  }
}

// An upper threshold reached exactly, then a value whose lower probability
// is 0: the derived threshold must not become 0/0.
TEST(SearchFaults, DerivedThresholdWithZeroLowerProbability) {
  tovi_solver s;
  s._decide_quant_val_most_impact = false;
  random_var* x = s.add_random_var({quant_value(1, prob_interval(0.5L, 0.5L)), quant_value(0, prob_interval(0.0L, 0.5L))});
  s.add_clause({s.add_int_sb(x, TOVI_GEQ, 0)}, true, bmc_info(), false, false);
  s.set_thresholds(0.0L, 0.5L);
  EXPECT_TRUE(s.solve().is_true());
  const prob_interval p = s.get_probability_of_satisfaction();
  EXPECT_EQ(p._prob_low, 0.5L);
  EXPECT_EQ(p._prob_up, 1.0L);
}

// Splits of variables with infinite ends stay finite.
TEST(SearchFaults, SplitOfUnboundedVariables) {
  for (int which = 0; which < 3; ++which) {
    tovi_solver s;
    const double inf = std::numeric_limits<double>::infinity();
    real_var* y = which == 0   ? s.add_real_var_range(-inf, inf, false, false)
                  : which == 1 ? s.add_real_var_range(-3.0, inf, false, false)
                               : s.add_real_var_range(-inf, -1e308, false, false);
    // Only a split can decide this clause: neither atom holds on the whole
    // range and none is unit.
    const double lo = which == 2 ? -1.5e308 : -1.0, hi = which == 2 ? -1.2e308 : 1.0;
    s.add_clause({s.add_real_sb(y, TOVI_LEQ, lo), s.add_real_sb(y, TOVI_GEQ, hi)}, true, bmc_info(), false, false);
    EXPECT_TRUE(s.solve().is_true());
    EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, 1.0L) << which;
    EXPECT_GE(s._stats._num_decisions, 1u) << which;
  }
}

// The point-splitting pass fixes variables that can no longer be bisected;
// y = x * x with y = 1/4 is then decided at the point x = 1/2.
TEST(SearchSplit, PointSplittingPass) {
  tovi_solver s;
  real_var* x = s.add_real_var_range(0.0, 1.0, false, false);
  real_var* y = s.add_real_var_range(0.0, 1.0, false, false);
  s.add_clause({s.add_cb_mult(y, TOVI_EQU, x, x)}, true, bmc_info(), false, false);
  s.add_clause({s.add_real_sb(y, TOVI_GEQ, 0.25)}, true, bmc_info(), false, false);
  s.add_clause({s.add_real_sb(y, TOVI_LEQ, 0.25)}, true, bmc_info(), false, false);
  s._point_split_enabled = true;
  EXPECT_TRUE(s.solve().is_true());
  EXPECT_GT(s._stats._num_point_splits, 0u);
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_up, 1.0L);
}

// The solution tree holds the paths solved within one solve; it goes with
// the target between depths, since a path that reached one target may miss
// the next.
TEST(SearchFaults, SolutionCacheAcrossDepths) {
  const model_spec m{"cache",
                     {{'R', {pv(0, 0.5L), pv(1, 0.5L)}}, {'E', {val(0), val(1)}}},
                     {},
                     {{sb(0, TOVI_GEQ, 1), sb(1, TOVI_GEQ, 1)}}};
  tovi_solver s;
  build(s, m);
  s._solution_learning = true;
  for (int depth = 0; depth < 3; ++depth) {
    EXPECT_TRUE(s.solve().is_true());
    EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, 1.0L);
    EXPECT_EQ(s._solution_tree.get_depth(), 0u);
    EXPECT_TRUE(s._solution_tree.get_root()->is_sat() || s._solution_tree.get_root()->has_children());
    // The tree keeps only paths that end in solved nodes.
    std::function<void(const tovi_prob_tree::tovi_probsat_node*)> check = [&](const tovi_prob_tree::tovi_probsat_node* nd) {
      if (!nd->has_children()) {
        EXPECT_TRUE(nd->is_sat());
      }
      for (const auto& kv : nd->get_children()) check(kv.second);
    };
    check(s._solution_tree.get_root());
    s.reset_BMC();
    EXPECT_FALSE(s._solution_tree.get_root()->is_sat());
    EXPECT_FALSE(s._solution_tree.get_root()->has_children());
  }
}

// Between depths the target clauses are replaced; the search starts afresh
// each time and answers for the new target, whether that target is weaker
// or stronger than the last (a cached solution of the old one must not
// answer for the new one).
TEST(SearchLoop, DeepeningWithChangingTarget) {
  // x = 2r is 0 or 2, each with probability 1/2: the target x >= b holds
  // with probability 1 for b = 0 and 1/2 for b = 1 or 2.
  const int sequences[][3] = {{2, 1, 0}, {0, 1, 0}, {0, 2, 2}};
  const long double probability[] = {1.0L, 0.5L, 0.5L};
  for (const auto& bounds : sequences) {
    for (int cache = 0; cache < 3; ++cache) {
      tovi_solver s;
      random_var* r = s.add_random_var({quant_value(0, prob_interval(0.5L, 0.5L)),
                                        quant_value(1, prob_interval(0.5L, 0.5L)),
                                        quant_value(2, prob_interval(0.0L, 0.0L))});
      int_var* x = s.add_int_var_range(0, 4, false, false);
      s.add_clause({s.add_cb_add(x, TOVI_EQU, r, r)}, true, bmc_info(), false, false);
      s._probability_learning = cache == 1;
      s._solution_learning = cache == 2;
      const bmc_info target(false, false, true, true, 0, 0);
      for (int depth = 0; depth < 3; ++depth) {
        s.add_clause({s.add_int_sb(x, TOVI_GEQ, bounds[depth])}, true, target, false, false);
        EXPECT_TRUE(s.solve().is_true());
        const long double expected = probability[bounds[depth]];
        EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, expected) << cache << " " << depth;
        EXPECT_EQ(s.get_probability_of_satisfaction()._prob_up, expected) << cache << " " << depth;
        s.reset_BMC();
        s.delete_conflict_clauses(0);
      }
    }
  }
}

// x = 0 is the only value of E x; under it R y closes as soon as y = 0 has
// given 1/2 > 1/4 (y = 1 is refuted only by search), so its interval is
// widened over y = 1 to [1/2, 1].  That
// upper end 1 is no solution: the solution tree must not keep it, or the
// next depth without thresholds would reuse [1/2, 1] instead of finding 1/2.
TEST(SearchFaults, WidenedLevelIsNoSolution) {
  const model_spec m{"widened",
                     {{'E', {val(0)}}, {'R', {pv(0, 0.5L), pv(1, 0.5L)}}},
                     {{false, 0, 3}},
                     {{sb(1, TOVI_LEQ, 0), sb(2, TOVI_GEQ, 2)}, {sb(1, TOVI_LEQ, 0), sb(2, TOVI_LEQ, 1)}}};
  for (bool prob_cache : {false, true}) {
    tovi_solver s;
    build(s, m);
    settings c;
    c.order = 2;  // natural order: y = 0 first
    c.purification = false;
    c.sdb = false;  // else y = 0 satisfying every clause would settle y = 1 too
    c.sol_cache = true;
    c.prob_cache = prob_cache;
    apply(s, c);
    s.set_thresholds(0.0L, 0.25L);
    EXPECT_TRUE(s.solve().is_true());
    prob_interval p = s.get_probability_of_satisfaction();
    EXPECT_EQ(p._prob_low, 0.5L) << prob_cache;
    EXPECT_EQ(p._prob_up, 1.0L) << prob_cache;
    EXPECT_FALSE(s._solution_tree.get_root()->is_sat()) << prob_cache;
    s.reset_BMC();
    s.delete_conflict_clauses(0);
    s.set_thresholds(0.0L, 1.0L);
    EXPECT_TRUE(s.solve().is_true());
    p = s.get_probability_of_satisfaction();
    EXPECT_EQ(p._prob_low, 0.5L) << prob_cache;
    EXPECT_EQ(p._prob_up, 0.5L) << prob_cache;
  }
}

// A solve stopped by the time limit answers undetermined and leaves the
// solver ready for the next depth.
TEST(SearchFaults, TimeLimitLeavesTheSolverReusable) {
  const model_spec m = table()[8];
  tovi_solver s;
  build(s, m);
  s._cpu_time_limit = 0.0;
  EXPECT_TRUE(s.solve().is_undetermined());
  EXPECT_EQ(s._prob_stack.size(), 1u);
  EXPECT_EQ(s._solution_tree.get_depth(), 0u);
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, 0.0L);
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_up, 1.0L);
  s.reset_BMC();
  s._cpu_time_limit = -1.0;
  EXPECT_TRUE(s.solve().is_true());
  const auto expected = brute_force(m);
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, expected.first);
}

// A solve stopped by the decision limit answers undetermined, enclosing the
// exact probability, and leaves the solver ready for the next solve; a
// limit that the search stays under changes nothing.
TEST(SearchFaults, DecisionLimitLeavesTheSolverReusable) {
  const model_spec m = table()[8];
  const auto expected = brute_force(m);
  tovi_solver s;
  build(s, m);
  s._decision_limit = 1;
  EXPECT_TRUE(s.solve().is_undetermined());
  EXPECT_EQ(s._stats._num_decisions, 1u);
  EXPECT_EQ(s._prob_stack.size(), 1u);
  EXPECT_EQ(s._solution_tree.get_depth(), 0u);
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, 0.0L);
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_up, 1.0L);
  s.reset_BMC();
  s._decision_limit = 1000000;
  EXPECT_TRUE(s.solve().is_true());
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, expected.first);
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_up, expected.second);
}

// ---------------------------------------------------------------------------
// Other behaviour of the solve loop.

TEST(SearchLoop, EmptyClauseAndEmptyModel) {
  {
    tovi_solver s;
    s.add_bool_var(false);
    s.add_clause({}, true, bmc_info(), false, false);
    EXPECT_TRUE(s.solve().is_false());
    EXPECT_EQ(s.get_probability_of_satisfaction()._prob_up, 0.0L);
  }
  {
    tovi_solver s;
    EXPECT_TRUE(s.solve().is_true());
    EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, 1.0L);
  }
}

// A box that stays undetermined counts 1 with approximate solutions and
// [0, 1] without.
TEST(SearchLoop, CandidateSolutions) {
  for (bool approx : {false, true}) {
    tovi_solver s;
    real_var* x = s.add_real_var_range(0.0, 1.0, false, false);
    real_var* y = s.add_real_var_range(0.0, 1.0, false, false);
    real_var* z = s.add_real_var_range(0.0, 1.0, false, false);
    // x * y = z with z = 0.3 exactly has no decidable box at width 0.01.
    s.add_clause({s.add_cb_mult(z, TOVI_EQU, x, y)}, true, bmc_info(), false, false);
    s.add_clause({s.add_real_sb(z, TOVI_GEQ, 0.3)}, true, bmc_info(), false, false);
    s.add_clause({s.add_real_sb(z, TOVI_LEQ, 0.3)}, true, bmc_info(), false, false);
    s._approx_solutions_true = approx;
    EXPECT_TRUE(s.solve().is_true());
    const prob_interval p = s.get_probability_of_satisfaction();
    EXPECT_EQ(p._prob_low, approx ? 1.0L : 0.0L);
    EXPECT_EQ(p._prob_up, 1.0L);
    EXPECT_EQ(s._stats._num_candidate_solutions, 1u);
  }
}

struct fixed_printer : solution_printer {
  void print(aux::card, std::ostream& os) override { os << "BOX" << std::endl; }
};

// With --print-all-sol every solution prints its heading (solutions and
// candidates counted together), the box and the statistics; a solution whose
// clauses all held before the final evaluation gets one more empty line.
TEST(SearchLoop, PrintAllSolutionsLines) {
  for (bool unit_clause : {false, true}) {
    tovi_solver s;
    fixed_printer printer;
    s.register_solution_printer(&printer);
    random_var* r =
        s.add_random_var({quant_value(0, prob_interval(0.5L, 0.5L)), quant_value(1, prob_interval(0.5L, 0.5L))});
    bool_var* b = s.add_bool_var(false);
    // Propagation marks this clause true as soon as r is fixed.
    s.add_clause({s.add_int_sb(r, TOVI_GEQ, 1), s.add_int_sb(r, TOVI_LEQ, 0)}, true, bmc_info(), false, false);
    // A unit clause is only found true by the final evaluation of the box.
    if (unit_clause) s.add_clause({s.add_pos_lit(b)}, true, bmc_info(), false, false);
    s._print_all_solutions = true;
    s._solution_directed_backjumping = false;
    testing::internal::CaptureStdout();
    s.solve();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string gap = unit_clause ? "\n\n" : "\n\n\n";
    EXPECT_EQ(out.rfind("solution number 1\nSOLUTION:\nBOX\nStatistics.\n", 0), 0u) << out;
    EXPECT_NE(out.find("suppressed." + gap + "solution number 2\nSOLUTION:\nBOX\nStatistics.\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.substr(out.size() - 11 - gap.size()), "suppressed." + gap) << out;
    EXPECT_EQ(s._stats._num_solutions, 2u);
  }
}

// The generator of split directions follows the minimal standard sequence
// from seed 13 (here computed by plain modular multiplication).
TEST(SearchSplit, DirectionGeneratorSequence) {
  int64_t seed = 13, ref = 13;
  for (int i = 0; i < 1000; ++i) {
    const double got = minimal_standard_step(seed);
    int64_t t = ref ^ 123459876;
    t = (t * 16807) % 2147483647;
    const double want = static_cast<double>(t) / 2147483647.0;
    ref = t ^ 123459876;
    ASSERT_EQ(seed, ref) << i;
    ASSERT_NEAR(got, want, 1e-15) << i;
    ASSERT_GT(got, 0.0);
    ASSERT_LT(got, 1.0);
  }
  int64_t a = 13;
  EXPECT_NEAR(minimal_standard_step(a), static_cast<double>((13 ^ 123459876) * 16807LL % 2147483647) / 2147483647.0,
              1e-15);
}

// Expectation of e under R x: x = 0 allows e up to 8, x = 1 up to 4; each
// with probability 1/2, so the conditional expectation of the maximum is 6.
TEST(SearchExpectation, KnownExpectation) {
  tovi_solver s;
  random_var* x = s.add_random_var({quant_value(0, prob_interval(0.5L, 0.5L)), quant_value(1, prob_interval(0.5L, 0.5L))});
  int_var* e = s.add_int_var_range(0, 10, false, false);
  s.add_clause({s.add_int_sb(x, TOVI_LEQ, 0), s.add_int_sb(e, TOVI_LEQ, 4)}, true, bmc_info(), false, false);
  s.add_clause({s.add_int_sb(x, TOVI_GEQ, 1), s.add_int_sb(e, TOVI_LEQ, 8)}, true, bmc_info(), false, false);
  s._expected_value = true;
  s._p_expect_variable = e;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(s.solve().is_true());
  testing::internal::GetCapturedStdout();
  const exp_val_interval r = s.get_expectation();
  EXPECT_EQ(r._exp_val_low, 6.0);
  EXPECT_EQ(r._exp_val_up, 6.0);
}

TEST(SearchExpectation, RandomModelsAgainstEnumeration) {
  std::mt19937 g(5);
  int checked = 0;
  for (int i = 0; checked < 60 && i < 1000; ++i) {
    model_spec m = random_model(g, i);
    bool has_universal = false;
    for (const qvar_spec& q : m.q) has_universal |= q.kind == 'A';
    if (has_universal) continue;
    // Proper distributions with point probabilities 1/2, 1/4, ... (the last
    // value takes the rest), so that an expectation stays within the range.
    for (qvar_spec& q : m.q) {
      long double rest = 1.0L;
      for (size_t k = 0; k < q.dom.size(); ++k) {
        const long double p = k + 1 == q.dom.size() ? rest : rest / 2;
        q.dom[k].p_low = q.dom[k].p_up = p;
        rest -= p;
      }
    }
    m.p.push_back({false, 0, 5});
    const int e_index = static_cast<int>(m.q.size() + m.p.size() - 1);
    // Tie e to the model: e <= some variable + some variable.
    m.clauses.push_back({sum(e_index, TOVI_LEQ, static_cast<int>(g() % m.q.size()), static_cast<int>(g() % m.q.size())),
                         sb(e_index, TOVI_LEQ, 1)});
    std::vector<int> point(m.q.size() + m.p.size(), 0);
    const double expected = enumerate_expectation(m, point, 0, e_index);
    for (bool purification : {false, true}) {
      tovi_solver s;
      std::vector<variable*> vars = build(s, m);
      s._expected_value = true;
      s._p_expect_variable = vars[e_index];
      s._purification_quant = purification;
      s._decide_quant_val_most_impact = i % 2 == 0;
      testing::internal::CaptureStdout();
      s.solve();
      testing::internal::GetCapturedStdout();
      const exp_val_interval r = s.get_expectation();
      EXPECT_EQ(r._exp_val_low, expected) << m.name << " purification " << purification;
      EXPECT_EQ(r._exp_val_up, expected) << m.name << " purification " << purification;
    }
    // Against random thresholds on the halves of [0, 5] the answer encloses
    // the exact expectation and decides the side as the exact value does.
    for (int k = 0; k < 4; ++k) {
      double lt = static_cast<double>(g() % 11) / 2, ut = static_cast<double>(g() % 11) / 2;
      if (lt > ut) std::swap(lt, ut);
      tovi_solver s;
      std::vector<variable*> vars = build(s, m);
      s._expected_value = true;
      s._p_expect_variable = vars[e_index];
      s._decide_quant_val_most_impact = k % 2 == 0;
      s.set_thresholds_exp(lt, ut);
      testing::internal::CaptureStdout();
      s.solve();
      testing::internal::GetCapturedStdout();
      const exp_val_interval r = s.get_expectation();
      const std::string where = m.name + " thresholds " + std::to_string(lt) + " " + std::to_string(ut);
      EXPECT_LE(r._exp_val_low, expected) << where;
      EXPECT_GE(r._exp_val_up, expected) << where;
      EXPECT_EQ(expected > ut, r._exp_val_low > ut) << where;
      EXPECT_EQ(expected < lt, r._exp_val_up < lt) << where;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 60);
}

// ---------------------------------------------------------------------------
// Range estimation.

TEST(RangeEstimation, IntegerMidpoints) {
  aux::integer r = 0;
  EXPECT_FALSE(tovi_solver::try_to_calc_int_midpoint(2.0, true, 3.0, true, false, r));
  ASSERT_TRUE(tovi_solver::try_to_calc_int_midpoint(2.5, false, 7.0, false, false, r));
  EXPECT_EQ(r, 5);
  ASSERT_TRUE(tovi_solver::try_to_calc_int_midpoint(3.0, false, 6.0, false, false, r));
  EXPECT_EQ(r, 5);
  ASSERT_TRUE(tovi_solver::try_to_calc_int_midpoint(3.0, false, 6.0, false, true, r));
  EXPECT_EQ(r, 4);
  ASSERT_TRUE(tovi_solver::try_to_calc_int_midpoint(3.0, false, 3.5, false, true, r));
  EXPECT_EQ(r, 3);
}

// The solutions of x are 3, 4 and 7 (a gap at 5 and 6): the estimate must
// contain all of them although probes of the gap find nothing there.
TEST(RangeEstimation, EstimateContainsEverySolution) {
  tovi_solver s;
  int_var* x = s.add_int_var_range(0, 20, false, false);
  x->_name = "x";
  int_var* y = s.add_int_var_range(0, 20, false, false);
  s.add_clause({s.add_int_sb(x, TOVI_GEQ, 3)}, true, bmc_info(), false, false);
  s.add_clause({s.add_int_sb(x, TOVI_LEQ, 7)}, true, bmc_info(), false, false);
  s.add_clause({s.add_int_sb(x, TOVI_LEQ, 4), s.add_int_sb(x, TOVI_GEQ, 7)}, true, bmc_info(), false, false);
  // y = x + x ties a second variable to x.
  s.add_clause({s.add_cb_add(y, TOVI_EQU, x, x)}, true, bmc_info(), false, false);
  s._range_estimation_vars.insert(x);
  s._range_estimation_vars.insert(y);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(s.perform_range_estimation());
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t final_pos = out.find("Obtained the following range estimate");
  ASSERT_NE(final_pos, std::string::npos) << out;
  const std::string tail = out.substr(final_pos);
  EXPECT_NE(tail.find("VAR0_x_0: [3, 7]"), std::string::npos) << tail;
  EXPECT_NE(tail.find("VAR1__0: [6, 14]"), std::string::npos) << tail;
}

TEST(RangeEstimation, UnsatisfiableModel) {
  tovi_solver s;
  int_var* x = s.add_int_var_range(0, 20, false, false);
  int_var* y = s.add_int_var_range(0, 20, false, false);
  s.add_clause({s.add_cb_add(y, TOVI_EQU, x, x)}, true, bmc_info(), false, false);
  s.add_clause({s.add_int_sb(y, TOVI_GEQ, 5)}, true, bmc_info(), false, false);
  s.add_clause({s.add_int_sb(y, TOVI_LEQ, 5)}, true, bmc_info(), false, false);
  s._range_estimation_vars.insert(x);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(s.perform_range_estimation());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("System is UNSATISFIABLE."), std::string::npos) << out;
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Probability cache: which stored results a level may reuse under its
// thresholds.

struct cache_case {
  long double pl, pu, tl, tu;  // stored result and the thresholds it had
  long double ltl, ltu;        // thresholds of the level now
  bool used;
  long double rl, ru;  // result handed out when used
};

// A reused result is never sharpened to [0, 0] or [1, 1]: it stays an
// enclosure, on the same side of the thresholds.
TEST(ProbabilityCache, ThresholdRules) {
  const cache_case cases[] = {
      {0.2L, 0.3L, 0.5L, 1.0L, 0.6L, 1.0L, true, 0.2L, 0.3L},     // below the old lower threshold
      {0.7L, 0.9L, 0.0L, 0.6L, 0.0L, 0.5L, true, 0.7L, 0.9L},     // above the old upper threshold
      {0.4L, 0.5L, 0.0L, 1.0L, 0.45L, 0.48L, true, 0.4L, 0.5L},   // within its thresholds: reused as is
      {0.4L, 0.5L, 0.0L, 1.0L, 0.55L, 1.0L, true, 0.4L, 0.5L},    // below the new lower threshold
      {0.2L, 0.3L, 0.25L, 0.5L, 0.1L, 0.6L, false, 0.0L, 0.0L},   // new thresholds wider on both sides
      {0.2L, 0.3L, 0.25L, 0.5L, 0.3L, 0.4L, true, 0.2L, 0.3L},    // new thresholds inside the old ones
  };
  for (const cache_case& c : cases) {
    tovi_solver s;
    learnt_prob stored;
    stored._prob = prob_interval(c.pl, c.pu);
    stored._thresholds = prob_interval(c.tl, c.tu);
    learnt_prob now;
    random_var* q = store_and_rebuild_situation(s, stored, c.ltl, c.ltu, now);
    prob_interval got;
    long_real inacc = 1.0L;
    bool shaped = true;
    EXPECT_EQ(s.situation_available(now, got, inacc, shaped), c.used) << static_cast<double>(c.pl);
    if (c.used) {
      EXPECT_EQ(got._prob_low, c.rl);
      EXPECT_EQ(got._prob_up, c.ru);
      EXPECT_EQ(inacc, 0.0L);
      EXPECT_FALSE(shaped);
    }
    // A situation in which the variable has lost a value is never equal.
    learnt_prob other = now;
    vd_entry fewer;
    fewer._var = q;
    fewer._domain = {0};
    other._situation_store.push_back(fewer);
    EXPECT_FALSE(s.situations_are_equal(other, now));
    s.clear_iq();
    s.update_stacks(0);
  }
}

// With the whole accuracy as budget the subtree below the first value of an
// existential variable is cut at once: [0, 1] within the budget.
TEST(SearchAccuracy, WholeBudgetCutsAtOnce) {
  tovi_solver s;
  exist_var* x = s.add_exist_var({quant_value(0), quant_value(1)});
  s.add_clause({s.add_int_sb(x, TOVI_GEQ, 1)}, true, bmc_info(), false, false);
  s.set_probability_accuracy(1.0L);
  EXPECT_TRUE(s.solve().is_true());
  const prob_interval p = s.get_probability_of_satisfaction();
  EXPECT_EQ(p._prob_low, 0.0L);
  EXPECT_EQ(p._prob_up, 1.0L);
  EXPECT_EQ(s._prob_stack[0]._current_inaccuracy, 1.0L);
}

TEST(SearchExpectationDeathTest, UniversalQuantifierIsRefused) {
  EXPECT_EXIT(
      {
        tovi_solver s;
        forall_var* a = s.add_forall_var({quant_value(0), quant_value(1)});
        int_var* e = s.add_int_var_range(0, 3, false, false);
        s.add_clause({s.add_int_sb(a, TOVI_GEQ, 0), s.add_int_sb(e, TOVI_GEQ, 1)}, true, bmc_info(), false, false);
        s._expected_value = true;
        s._p_expect_variable = e;
        s.solve();
      },
      testing::ExitedWithCode(1), "Universal quantification is not yet supported for expected value computation!");
}

}  // namespace
