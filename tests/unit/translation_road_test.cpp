// Parsed models taken down the whole road without the driver: parse,
// preprocess, translate step by step as the driver deepens, solve; the
// probabilities against hand computation, and deepening against a run that
// starts at the same depth.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "add_tree_to_tovi.h"
#include "corvel_parser.h"
#include "corvel_test_support.h"

using namespace tovi_frontend;

namespace {

struct Road {
  CORVELParseTree tree;
  tovi_solver solver;
  AddTreeToTovi tr;
  explicit Road(const std::string& text) : tree(text.c_str(), false, false), tr(preprocessed(), false, false) {}
  // The visitor reads the container at construction, after preprocessing.
  CORVELParseTree* preprocessed() {
    tree.preprocess(true);
    solver._approx_solutions_true = true;  // as the driver sets it
    return &tree;
  }
};

// The driver's unwinding: start depth S, then one depth at a time up to
// `max_depth`; the probability interval of each depth.
std::vector<prob_interval> deepen(const std::string& text, int64_t start, int64_t max_depth) {
  Road r(text);
  r.tr.setSolver(&r.solver);
  r.tr.addProblemVariables(0, static_cast<uint64_t>(start));
  r.tr.addInitial(0);
  r.tr.addTrans(0, static_cast<uint64_t>(start));
  r.tr.addTarget(start, 1);
  std::vector<prob_interval> out;
  for (int64_t k = start;; ++k) {
    r.tr.setVariableNames();
    r.solver.solve();
    out.push_back(r.solver.get_probability_of_satisfaction());
    if (k == max_depth) break;
    r.solver.reset_BMC();
    r.solver.delete_conflict_clauses(0);
    r.tr.addProblemVariables(k, 1);
    r.tr.addTrans(k, 1);
    r.tr.addTarget(k + 1, 1);
  }
  return out;
}

prob_interval solveOnce(const std::string& text) {
  Road r(text);
  r.tr.setSolver(&r.solver);
  r.tr.addProblemVariables(0, 1);
  r.tr.addInitial(0);
  r.tr.setVariableNames();
  r.solver.solve();
  return r.solver.get_probability_of_satisfaction();
}

void expectExact(const prob_interval& got, long double want, const std::string& what) {
  EXPECT_LE(got._prob_low, want) << what;
  EXPECT_GE(got._prob_up, want) << what;
  EXPECT_NEAR(static_cast<double>(got._prob_low), static_cast<double>(want), 1e-12) << what;
  EXPECT_NEAR(static_cast<double>(got._prob_up), static_cast<double>(want), 1e-12) << what;
}

// A walker tossing a fair coin per step; arrived once it stands at 3.
const char* kCoin =
    "DECL int [0, 10] pos; boole arrived;\n"
    "INIT pos = 0; !arrived;\n"
    "DISTR R. coin p = [0 -> 0.5, 1 -> 0.5]:\n"
    "TRANS pos' = pos + coin; arrived' <-> pos' >= 3;\n"
    "TARGET arrived;\n";

// An existential push, read in the target and primed in the relation: its
// instance at the deepest step is made by those visits, and gains its
// quantifier once its transition is unwound.  No two pushes in a row.
const char* kNoTwoPushes =
    "DECL int [0, 10] pos;\n"
    "INIT pos = 0;\n"
    "DISTR R. coin p = [0 -> 0.5, 1 -> 0.5]: E. push {0, 1}:\n"
    "TRANS pos' = pos + coin + push; push + push' <= 1;\n"
    "TARGET pos + push >= 3;\n";

// An existential and a universal choice around a random one, and a real
// state with a product.
const char* kGame =
    "DECL int [0, 6] pos; float [0, 40] energy;\n"
    "INIT pos = 0; energy = 1;\n"
    "DISTR E. e {0, 1}: R. r p = [0 -> 0.25, 1 -> 0.75]: A. a {0, 1}:\n"
    "TRANS pos' = pos + e * r + a; energy' = 2 * energy; e' + a <= 1;\n"
    "TARGET pos = 2 and energy >= 3;\n";

}  // namespace

TEST(TranslationRoad, HandComputedProbabilities) {
  // P(at least 3 heads in k tosses).
  const std::vector<prob_interval> coin = deepen(kCoin, 0, 5);
  const long double want[] = {0.0L, 0.0L, 0.0L, 0.125L, 0.3125L, 0.5L};
  for (int k = 0; k <= 5; ++k) expectExact(coin[k], want[k], "coin depth " + std::to_string(k));
  expectExact(solveOnce("DECL int [0, 3] x; PREFIX R. r p = [0 -> 0.25, 1 -> 0.75]: EXPR x + r = 4;"), 0.75L,
              "one part");
  // 100000 * 100000 reaches 1e10, beyond the 32-bit integers.
  expectExact(solveOnce("DECL int [0, 100000] x, y; EXPR x * y >= 10000000000;"), 1.0L, "wide product");
  expectExact(solveOnce("DECL float [0, 10] y; EXPR y * y >= 4; y <= 1.5;"), 0.0L, "unsat product");
  // A factor that is a constant term (the square root of 2) takes part as
  // a variable ranging over its enclosure: 9.9 * 1.4142 >= 14 > 9.8 * 1.4143.
  expectExact(solveOnce("DECL float [0, 10] x; EXPR x * nrt(2, 2) >= 14; x <= 9.9;"), 1.0L, "root factor sat");
  expectExact(solveOnce("DECL float [0, 10] x; EXPR x * nrt(2, 2) >= 14; x <= 9.8;"), 0.0L, "root factor unsat");
  // Integer rounding of bounds: no integer lies in (2.5, 3).
  expectExact(solveOnce("DECL int [0, 9] k; EXPR k > 2.5; k < 3;"), 0.0L, "no integer between");
  expectExact(solveOnce("DECL int [0, 9] k; EXPR k > 2.5; k <= 3;"), 1.0L, "integer 3");
}

// An integer declared without a range has the solver's 32-bit range: a
// comparison with a constant beyond it is decided by that range, whether the
// constant is the next integer, a fraction between, or no double at all, and
// both strict and non-strict forms agree.
TEST(TranslationRoad, UnboundedIntegerHasTheThirtyTwoBitRange) {
  struct Case {
    const char* formula;
    long double p;
  };
  const Case cases[] = {
      {"x > 2147483647", 0.0L},          {"x >= 2147483648", 0.0L},
      {"x >= 2147483647.5", 0.0L},       {"x >= 9007199254740993", 0.0L},
      {"x = 2147483648", 0.0L},          {"x <= 2147483648", 1.0L},
      {"x < 9007199254740993", 1.0L},    {"x != 2147483648", 1.0L},
      {"x < -2147483648", 0.0L},         {"x <= -2147483649", 0.0L},
      {"x <= -9007199254740993", 0.0L},  {"x >= -2147483649", 1.0L},
      {"x = 2147483647", 1.0L},          {"x = -2147483648", 1.0L},
      {"2 * x >= 5000000000", 0.0L},     {"x + y >= 5000000000", 0.0L},
      {"!(x >= 2147483648)", 1.0L},      {"x >= 2147483648 or b", 1.0L},
      {"x >= 2147483648 or x <= -2147483649", 0.0L},
  };
  for (const Case& c : cases) {
    expectExact(solveOnce(std::string("DECL int x, y; boole b; EXPR ") + c.formula + ";"), c.p, c.formula);
  }
  // The same in a transition system, where every step has its instance.
  const std::vector<prob_interval> walk =
      deepen("DECL int x; INIT x = 2147483646; TRANS x' = x + 1; TARGET x >= 2147483648;\n", 0, 3);
  for (int k = 0; k <= 3; ++k) expectExact(walk[k], 0.0L, "walk depth " + std::to_string(k));
}

TEST(TranslationRoad, DeepeningEqualsStartDepth) {
  const int kMax = 4;
  for (const char* model : {kCoin, kNoTwoPushes, kGame}) {
    const std::vector<prob_interval> deep = deepen(model, 0, kMax);
    for (int k = 0; k <= kMax; ++k) {
      const std::vector<prob_interval> direct = deepen(model, k, k);
      EXPECT_EQ(deep[k]._prob_low, direct[0]._prob_low) << model << "depth " << k;
      EXPECT_EQ(deep[k]._prob_up, direct[0]._prob_up) << model << "depth " << k;
    }
  }
}

// Instance queries and listings over a translated model.
TEST(TranslationRoad, InstanceQueriesAndListings) {
  Road r("DECL int [0, 9] x; boole b;\n"
         "INIT x = 0;\n"
         "TRANS x' = x + 1;\n"
         "TARGET x >= 2 and b;\n");
  r.tr.setSolver(&r.solver);
  r.tr.addProblemVariables(0, 3);
  r.tr.addInitial(0);
  r.tr.addTrans(0, 3);
  r.tr.addTarget(3, 1);
  r.tr.setVariableNames();
  const uint64_t x = r.tree.getIntVarmap()->getId("x");
  // x occurs primed and unprimed in the relation: its instances at 2 and 3.
  const std::vector<variable*> conflict = r.tr.computeConflictVars(2, 1);
  ASSERT_EQ(conflict.size(), 2u);
  EXPECT_EQ(conflict[0], r.tr.ptv_->findVariable(ptv_key(x, 2)));
  EXPECT_EQ(conflict[1], r.tr.ptv_->findVariable(ptv_key(x, 3)));

  testing::internal::CaptureStdout();
  r.tr.printVariableMapping();
  const std::string mapping = testing::internal::GetCapturedStdout();
  std::ostringstream x2;
  r.tr.ptv_->findVariable(ptv_key(x, 2))->print_name(x2);
  EXPECT_EQ(mapping.rfind("MAPPING:\n", 0), 0u);
  EXPECT_NE(mapping.find("    x (int):\n"), std::string::npos);
  EXPECT_NE(mapping.find("        @2: " + x2.str() + "\n"), std::string::npos) << mapping;
  EXPECT_NE(mapping.find("    b (boolean):\n        @0: "), std::string::npos) << mapping;

  r.solver.solve();
  r.tr.computeCandidateSolution();
  // b is still free at every step but the last: it counts as true.
  const uint64_t b = r.tree.getBooleVarmap()->getId("b");
  ASSERT_EQ(r.tr.candidate_solution_.count(ptv_key(b, 0)), 1u);
  MpfrBoundValue* bv = r.tr.candidate_solution_[ptv_key(b, 0)];
  EXPECT_EQ(bv->getLowerDouble(), 1.0);
  EXPECT_EQ(bv->getUpperDouble(), 1.0);
  ASSERT_EQ(r.tr.candidate_solution_.count(ptv_key(x, 3)), 1u);
  EXPECT_EQ(r.tr.candidate_solution_[ptv_key(x, 3)]->getLowerDouble(), 3.0);
}

TEST(TranslationRoadDeathTest, ConflictVarsBeforeAnyTarget) {
  EXPECT_DEATH(
      {
        Road r("DECL int [0, 9] x; INIT x = 0; TRANS x' = x + 1; TARGET x >= 2;");
        r.tr.setSolver(&r.solver);
        r.tr.computeConflictVars(0, 1);
      },
      "current_depth_");
}
