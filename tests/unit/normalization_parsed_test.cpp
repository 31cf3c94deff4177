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

namespace {

// The text of `operand` n times joined by `op`, nested to the left as the
// parser reads it, or to the right through parentheses.
std::string chain(const std::string& operand, const std::string& op, std::size_t n, bool right) {
  std::string text = operand;
  for (std::size_t k = 1; k < n; ++k) text += right ? op + "(" + operand : op + operand;
  if (right) text += std::string(n - 1, ')');
  return text;
}

// The sum over k < n of (k % 7 + 1) * j * kj with j = k % 5 + 1, a weighted
// sum over the five variables k1..k5: for n a multiple of 35 the weights of
// kj add up to j * 4n/5.
std::string weightedSum(std::size_t n) {
  std::string text;
  for (std::size_t k = 0; k < n; ++k) {
    const std::string j = std::to_string(k % 5 + 1);
    if (k > 0) text += " + ";
    text += std::to_string((k % 7 + 1) * (k % 5 + 1)) + " * k" + j;
  }
  return text;
}

// What weightedSum(n) collects to: k1 * w + k2 * 2w + ... with w = 4n/5.
std::string collectedWeights(std::size_t n) {
  std::string text;
  for (std::size_t j = 1; j <= 5; ++j) {
    if (j > 1) text += " + ";
    text += "k" + std::to_string(j) + " * " + std::to_string(j * 4 * n / 5);
  }
  return text;
}

}  // namespace

// Sums and products far longer than any the parser's reading could nest
// before (chains of two-operand nodes, to the left or to the right), each
// against the short form it folds to.
TEST(NormalizationParsed, LongSumsAndProductsAsTheirShortForms) {
  const std::size_t n = 21000;
  const std::string reals = "DECL float [-10, 10] x, y; EXPR ";
  const std::string ints = "DECL int [0, 9] k1, k2, k3, k4, k5; EXPR ";
  const std::string count = std::to_string(n);
  struct Case {
    std::string long_form;
    std::string short_form;
  };
  const Case cases[] = {
      {reals + chain("x", " + ", n, false) + " <= 7;", reals + "x * " + count + " <= 7;"},
      {reals + chain("x", " + ", n, true) + " <= 7;", reals + "x * " + count + " <= 7;"},
      {reals + "x + " + chain("1", " + ", n, false) + " + y <= 1;",
       reals + "x + y + " + count + " <= 1;"},
      {reals + chain("x * 2", " + ", n, false) + " - (" + chain("y", " + ", n, true) + ") >= 1;",
       reals + "x * " + std::to_string(2 * n) + " - y * " + count + " >= 1;"},
      {reals + "x * " + chain("1", " * ", n, false) + " * y < 1/2;", reals + "x * y < 1/2;"},
      {reals + "y * " + chain("(-1)", " * ", n, true) + " * x > 1;", reals + "y * x > 1;"},
      {ints + weightedSum(n) + " <= 10;", ints + collectedWeights(n) + " <= 10;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(normalizeModel(c.short_form.c_str()), normalizeModel(c.long_form.c_str()))
        << c.short_form;
}

// The operands of a chain are identified level by level, the innermost
// first, and every inner level counts as the sum that level would build:
// the order of operands, which follows their ids, is the same as when the
// chain is flattened one level at a time.
TEST(NormalizationParsed, ChainsKeepTheIdsOfLevelByLevelFlattening) {
  CORVELParseTree tree(
      "DECL float [-10, 10] x, y, z; EXPR max(-(-x), 2) + (max(-(-y), 2) + z) >= 0;", false, false);
  Sharing sharer(0);
  Normalization norm(&sharer);
  Node*& part = tree.getTree()->at(0);
  part = norm.normalize(part);
  // max(y, 2) gets its id when the inner sum is flattened, before max(x, 2).
  EXPECT_EQ("(>= (+ z (+ (max y 2) (max x 2))) 0)", str(part));
  // The table has handed out the ids of the level-by-level flattening, the
  // one of the inner sum it builds included.
  Realvar probe("w", false);
  probe.accept(&sharer);
  EXPECT_EQ(24, probe.getSharingId());
}
