// Normalization of parsed models: every part of a model through the
// fourteen passes with one sharing table, as the preprocessing runs it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvel_parser.h"
#include "corvel_test_support.h"
#include "norm_test_util.h"
#include "normalization.h"
#include "sharing.h"

using namespace normtest;

namespace {

// The normalized parts of a model, in compact form, one per line.
std::string normalizeModel(const char* model) {
  CORVELParseTree tree(model, false, false);
  Sharing sharer(0);
  Normalization norm(&sharer);
  std::string out;
  for (Node*& part : *tree.getTree()) {
    part = norm.normalize(part);
    const std::string problems = treeProblems(part);
    if (!problems.empty()) out += "BROKEN: " + problems;
    out += str(part) + "\n";
  }
  return out;
}

}  // namespace

TEST(NormalizationParsed, SingleFormulaModels) {
  struct Case {
    const char* model;
    const char* expected;
  };
  const Case cases[] = {
      // The surviving constraint becomes the root of the part.
      {"DECL float [0, 4] x; EXPR x < 5; true;", "(< x 5)\n"},
      {"DECL float [0, 4] x; EXPR x < 5; false;", "false\n"},
      // Differences are left as they are; like terms meet only within a sum.
      {"DECL float [-10, 10] x, y; EXPR 2*x + 3*y - x >= 4 - y;",
       "(>= (- (- (+ (* 2 x) (* 3 y)) x) (- 4 y)) 0)\n"},
      {"DECL float [-10, 10] x; EXPR x + x <= 3;", "(<= x 3/2)\n"},
      {"DECL float [-10, 10] x; EXPR -x > 2;", "(< x -2)\n"},
      {"DECL float [-10, 10] x; EXPR 3 = x;", "(and (>= x 3) (<= x 3))\n"},
      {"DECL int [0, 5] i; EXPR -(-i) = 3;", "(and (>= i 3) (<= i 3))\n"},
      {"DECL float [-10, 10] x; EXPR 2 * (x + 1) < 6;", "(< (+ x 1) 3)\n"},
      {"DECL float [-10, 10] x; EXPR max(2, 3) * x < 6;", "(< x 2)\n"},
      {"DECL float [-10, 10] x; EXPR 0.0000000001 < 0.1000000001;", "true\n"},
      {"DECL boole a, b; EXPR !!a; a or !a;", "a\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, normalizeModel(c.model)) << c.model;
}

TEST(NormalizationParsed, TransitionSystemSharesOneTable) {
  const std::string model =
      "DECL int [0, 10] pos; boole arrived;\n"
      "INIT pos = 0; !arrived;\n"
      "TRANS pos' = pos + 1; arrived' <-> pos' >= 3;\n"
      "TARGET arrived;\n";
  const std::string out = normalizeModel(model.c_str());
  EXPECT_EQ(
      "(and (>= pos 0) (<= pos 0) (not arrived))\n"
      "(and (= (- pos' (+ pos 1)) 0) (<-> arrived' (>= pos' 3)))\n"
      "arrived\n",
      out);
}

// A formula whose constant folding overflows 64 bits ends the run with a
// message and status 1 instead of wrapping.
TEST(NormalizationParsed, OverflowInAModelEndsTheRun) {
  const char* models[] = {
      "DECL float [-1, 1] x; EXPR (-5000000000) * 5000000000 * x < 1;",
      "DECL float [-1, 1] x; EXPR x < (-3)^41;",
  };
  for (const char* model : models) {
    corvel_test::RunResult r = corvel_test::runInChild([&] { normalizeModel(model); });
    EXPECT_EQ(1, r.status) << model;
    EXPECT_NE(std::string::npos, r.out.find("does not fit in 64-bit integers.")) << r.out;
  }
}
