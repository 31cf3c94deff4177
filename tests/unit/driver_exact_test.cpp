// Whole runs of the program on small discrete models: the interval printed at
// every depth must enclose the probability that an independent brute-force
// enumeration of the model's semantics gives (exact rationals), and for
// models whose probabilities are exact binary fractions or decimals the
// interval must be a point up to the printed decimals.
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "program_run_util.h"

namespace {

mpq_class q(const char* text) { return mpq_class(text, 10); }

// One value of a randomized variable.
struct Outcome {
  int value;
  mpq_class p;
};

// The interval printed after "    k = N", per depth.
struct Printed {
  mpq_class low, up;
};

// `raw` receives the whole output when given.
std::map<int, Printed> runOsprel(const std::string& model, const std::string& args, int& status,
                                 std::string* raw = nullptr) {
  const std::string out = program_run::runOnModel(model, args, "driver_exact", status);
  if (raw != nullptr) *raw = out;

  std::map<int, Printed> result;
  int k = -1;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("    k = ", 0) == 0) k = std::stoi(line.substr(8));
    const bool verdict = line.find("Probability") != std::string::npos || line.find("Witness") != std::string::npos;
    mpq_class low, up;
    if (k < 0 || !verdict || !program_run::bracketedInterval(line, low, up)) continue;
    result[k] = {low, up};
  }
  EXPECT_FALSE(result.empty()) << out;
  return result;
}

struct ExactModel {
  const char* name;
  std::string text;
  std::string args;
  int max_depth;
  bool point;  // every probability is exact in binary or decimal arithmetic
  std::function<mpq_class(int)> probability;  // the exact answer at depth k
};

// --- the models and their semantics --------------------------------------

const char* coin_walk = R"(
DECL
  int [0, 10] pos;
  boole arrived;
INIT
  pos = 0;
  !arrived;
DISTR
  R. coin p = [0 -> 0.5, 1 -> 0.5]:
TRANS
  pos' = pos + coin;
  arrived' <-> pos' >= 3;
TARGET
  arrived;
)";

mpq_class coinWalk(int k) {
  // P(at least 3 heads in k fair tosses).
  std::function<mpq_class(int, int)> v = [&](int pos, int left) -> mpq_class {
    if (left == 0) return pos >= 3 ? 1 : 0;
    return mpq_class(1, 2) * v(pos, left - 1) + mpq_class(1, 2) * v(pos + 1, left - 1);
  };
  return v(0, k);
}

const char* repair = R"(
DECL
  int [0, 3] health;
  int [0, 2] repairs;
INIT
  health = 2;
  repairs = 2;
DISTR
  R. fault p = [0 -> 0.8, 1 -> 0.2]:
  E. repair {0, 1}:
TRANS
  health >= 1;
  repair = 1 -> repairs >= 1;
  repairs' = repairs - repair;
  health' = min(3, health - fault + repair);
TARGET
  health >= 1;
)";

mpq_class repairController(int k) {
  const std::vector<Outcome> fault = {{0, q("4/5")}, {1, q("1/5")}};
  std::function<mpq_class(int, int, int)> v = [&](int health, int repairs, int left) -> mpq_class {
    if (left == 0) return health >= 1 ? 1 : 0;
    mpq_class sum = 0;
    for (const Outcome& f : fault) {
      mpq_class best = 0;
      for (int r = 0; r <= 1; ++r) {
        if (health < 1 || (r == 1 && repairs < 1)) continue;
        const int h = std::min(3, health - f.value + r);
        if (h < 0 || h > 3) continue;
        best = std::max(best, v(h, repairs - r, left - 1));
      }
      sum += f.p * best;
    }
    return sum;
  };
  return v(2, 2, k);
}

const char* adversary = R"(
DECL
  int [-3, 3] x;
  int [0, 1] b;
INIT
  x = 0;
  b = 1;
DISTR
  A. push {0, 1}:
  R. coin p = [0 -> 0.25, 1 -> 0.75]:
TRANS
  x' = x + coin - push * b;
  b' = b - push * b;
TARGET
  x >= 2;
)";

// The adversary may take one step back once; a step beyond 3 ends the run.
mpq_class adversaryWalk(int k) {
  const std::vector<Outcome> coin = {{0, q("1/4")}, {1, q("3/4")}};
  std::function<mpq_class(int, int, int)> v = [&](int x, int b, int left) -> mpq_class {
    if (left == 0) return x >= 2 ? 1 : 0;
    mpq_class worst = 1;
    for (int push : {0, 1}) {
      mpq_class sum = 0;
      for (const Outcome& c : coin) {
        const int next = x + c.value - push * b;
        if (next >= -3 && next <= 3) sum += c.p * v(next, b - push * b, left - 1);
      }
      worst = std::min(worst, sum);
    }
    return worst;
  };
  return v(0, 1, k);
}

const char* booleans = R"(
DECL
  boole s, t;
INIT
  s;
  !t;
DISTR
  R. r p = [0 -> 0.6, 1 -> 0.4]:
TRANS
  s' <-> (s xor r >= 1);
  t' <-> (t or (s and r >= 1));
TARGET
  t and !s;
)";

mpq_class booleanModel(int k) {
  const std::vector<Outcome> r = {{0, q("3/5")}, {1, q("2/5")}};
  std::function<mpq_class(bool, bool, int)> v = [&](bool s, bool t, int left) -> mpq_class {
    if (left == 0) return (t && !s) ? 1 : 0;
    mpq_class sum = 0;
    for (const Outcome& o : r) sum += o.p * v(s != (o.value >= 1), t || (s && o.value >= 1), left - 1);
    return sum;
  };
  return v(true, false, k);
}

const char* formula = R"(
DECL
  int [0, 5] z;
PREFIX
  E. a {0, 1, 2}:
  R. b p = [0 -> 0.5, 1 -> 0.3, 2 -> 0.2]:
  A. c {0, 1}:
EXPR
  z = a + b + c;
  z >= 2;
  a * b <= 2;
)";

mpq_class formulaModel(int) {
  const std::vector<Outcome> b = {{0, q("1/2")}, {1, q("3/10")}, {2, q("1/5")}};
  mpq_class best = 0;
  for (int a = 0; a <= 2; ++a) {
    mpq_class sum = 0;
    for (const Outcome& o : b) {
      bool all = true;
      for (int c = 0; c <= 1; ++c) {
        const int z = a + o.value + c;
        all = all && z <= 5 && z >= 2 && a * o.value <= 2;
      }
      if (all) sum += o.p;
    }
    best = std::max(best, sum);
  }
  return best;
}

const char* election = R"(
DECL
  boole elected;
INIT
  !elected;
DISTR
  R. a p = [0 -> [0.3333333333, 0.3333333334], 1 -> [0.3333333333, 0.3333333334], 2 -> [0.3333333333, 0.3333333334]]:
  R. b p = [0 -> [0.3333333333, 0.3333333334], 1 -> [0.3333333333, 0.3333333334], 2 -> [0.3333333333, 0.3333333334]]:
TRANS
  elected' <-> (elected or a != b);
TARGET
  elected;
)";

mpq_class electionModel(int k) {
  // Two draws differ with probability 2/3 in each round.
  mpq_class none = 1;
  for (int i = 0; i < k; ++i) none *= mpq_class(1, 3);
  return 1 - none;
}

TEST(DriverExact, PrintedIntervalsEncloseBruteForce) {
  const std::vector<ExactModel> models = {
      {"coin walk", coin_walk, "--max-depth=6", 6, true, coinWalk},
      {"repair controller", repair, "--max-depth=5", 5, true, repairController},
      {"universal adversary", adversary, "--max-depth=6", 6, true, adversaryWalk},
      {"Boolean state", booleans, "--max-depth=5 ", 5, true, booleanModel},
      {"start depth 2", coin_walk, "--start-depth=2 --max-depth=4", 4, true, coinWalk},
      {"one-part formula", formula, "", 0, true, formulaModel},
      {"probability intervals", election, "--max-depth=3", 3, false, electionModel},
  };
  for (const ExactModel& m : models) {
    SCOPED_TRACE(m.name);
    int status = -1;
    const std::map<int, Printed> printed = runOsprel(m.text, m.args + " --dont-stop --pdpos=12", status);
    EXPECT_EQ(status, 0);
    const int first = printed.empty() ? 0 : printed.begin()->first;
    for (int k = first; k <= m.max_depth; ++k) {
      SCOPED_TRACE("depth " + std::to_string(k));
      const auto it = printed.find(k);
      ASSERT_NE(it, printed.end());
      const mpq_class exact = m.probability(k);
      const std::string shown = "[" + it->second.low.get_str() + ", " + it->second.up.get_str() + "] against " +
                                exact.get_str();
      EXPECT_TRUE(it->second.low <= exact && exact <= it->second.up) << shown;
      if (m.point) {
        EXPECT_TRUE(it->second.up - it->second.low <= mpq_class(2, 1000000000000)) << shown;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Constraints over Boolean and integer variables alone are decided once their
// variables have single values: no box is left as an approximate solution,
// so the result is exact with and without --no-appr-sol.  The models scale
// terms by constants that the normal form divides out (3*q < 1 becomes a
// comparison with 1/3), multiply variables, raise them to powers and take
// abs, min and max, under every kind of quantifier.

// One quantified variable qI of a PREFIX: 'E', 'A' or 'R', its values and,
// for 'R', their probabilities (binary fractions, so the answer prints
// exactly).
struct Quantified {
  char kind;
  std::vector<int> values;
  std::vector<const char*> probs;
};

struct IntegerModel {
  const char* name;
  std::string decl;  // the problem variables (existential), as DECL lines
  std::vector<Quantified> prefix;
  std::vector<std::pair<int, int>> ranges;  // of the problem variables p0, p1, ... in DECL order
  std::string expr;
  // Whether the formula holds for the quantified values q and problem values p.
  std::function<bool(const std::vector<int>& q, const std::vector<int>& p)> holds;
};

std::string integerModelText(const IntegerModel& m) {
  std::string t = "DECL\n" + m.decl + "PREFIX\n";
  for (size_t i = 0; i < m.prefix.size(); ++i) {
    const Quantified& v = m.prefix[i];
    t += std::string("  ") + v.kind + ". q" + std::to_string(i) + (v.kind == 'R' ? " p = [" : " {");
    for (size_t k = 0; k < v.values.size(); ++k) {
      t += (k ? ", " : "") + std::to_string(v.values[k]);
      if (v.kind == 'R') t += std::string(" -> ") + v.probs[k];
    }
    t += v.kind == 'R' ? "]:\n" : "}:\n";
  }
  return t + "EXPR\n" + m.expr;
}

bool someProblemPoint(const IntegerModel& m, const std::vector<int>& q, std::vector<int>& p) {
  if (p.size() == m.ranges.size()) return m.holds(q, p);
  for (int v = m.ranges[p.size()].first; v <= m.ranges[p.size()].second; ++v) {
    p.push_back(v);
    const bool found = someProblemPoint(m, q, p);
    p.pop_back();
    if (found) return true;
  }
  return false;
}

mpq_class integerModelValue(const IntegerModel& m, std::vector<int>& q) {
  return program_run::prefixValue(m.prefix, q, [&m](const std::vector<int>& values) {
    std::vector<int> p;
    return someProblemPoint(m, values, p);
  });
}

using Q = std::vector<int>;

const Quantified fair01 = {'R', {0, 1}, {"0.5", "0.5"}};
const Quantified four = {'R', {-1, 0, 1, 2}, {"0.25", "0.125", "0.5", "0.125"}};

const std::vector<IntegerModel>& integerModels() {
  static const std::vector<IntegerModel> models = {
      {"3*q < 1", "", {fair01}, {}, "  3*q0 < 1;\n", [](const Q& q, const Q&) { return 3 * q[0] < 1; }},
      {"6*q < 2", "", {fair01}, {}, "  6*q0 < 2;\n", [](const Q& q, const Q&) { return 6 * q[0] < 2; }},
      {"q*6 < 1", "", {fair01}, {}, "  q0*6 < 1;\n", [](const Q& q, const Q&) { return q[0] * 6 < 1; }},
      // Fractions of either sign against every relation: each is rounded up
      // or down as the relation needs.
      {"scaled comparisons of every relation", "", {four}, {},
       "  3*q0 < 4 or -3*q0 > 4;\n  3*q0 > -2 or 5*q0 <= -3;\n  7*q0 >= 5 or 2*q0 <= 1;\n",
       [](const Q& q, const Q&) {
         return (3 * q[0] < 4 || -3 * q[0] > 4) && (3 * q[0] > -2 || 5 * q[0] <= -3) &&
                (7 * q[0] >= 5 || 2 * q[0] <= 1);
       }},
      {"scaled sums", "", {four, {'A', {0, 1}, {}}}, {}, "  3*(q0 + q1) < 2;\n  6*q0 - 4*q1 != 2;\n",
       [](const Q& q, const Q&) { return 3 * (q[0] + q[1]) < 2 && 6 * q[0] - 4 * q[1] != 2; }},
      {"product of two quantified variables", "", {four, {'E', {-1, 1, 3}, {}}}, {}, "  q0*q1*3 < 2;\n  q0*q1 != 0;\n",
       [](const Q& q, const Q&) { return q[0] * q[1] * 3 < 2 && q[0] * q[1] != 0; }},
      {"product of two problem variables", "  int [-3, 3] x, y;\n",
       {{'R', {5, 6, 7, 9}, {"0.25", "0.25", "0.25", "0.25"}}}, {{-3, 3}, {-3, 3}}, "  x * y = q0;\n",
       [](const Q& q, const Q& p) { return p[0] * p[1] == q[0]; }},
      {"powers", "  int [-2, 2] x;\n", {four, {'A', {1, 2}, {}}}, {{-2, 2}},
       "  3*q0^2 < 4 + q1;\n  x^3 - 3*q0 > 1;\n",
       [](const Q& q, const Q& p) { return 3 * q[0] * q[0] < 4 + q[1] && p[0] * p[0] * p[0] - 3 * q[0] > 1; }},
      {"abs, min and max", "  int [-2, 2] x;\n", {four, fair01}, {{-2, 2}},
       "  3*abs(q0 - 1) < 4;\n  3*max(q0, 2*q1) < 2 or min(q0, x) * 5 >= 3;\n  abs(3*x + 1) < 2 + q1;\n",
       [](const Q& q, const Q& p) {
         return 3 * std::abs(q[0] - 1) < 4 && (3 * std::max(q[0], 2 * q[1]) < 2 || std::min(q[0], p[0]) * 5 >= 3) &&
                std::abs(3 * p[0] + 1) < 2 + q[1];
       }},
      {"Booleans choosing the constraint", "  boole b;\n  int [0, 3] x;\n", {four}, {{0, 1}, {0, 3}},
       "  b -> 3*q0 < 1;\n  !b -> q0*x >= 2;\n  b or x != 2;\n",
       [](const Q& q, const Q& p) {
         const bool b = p[0] == 1;
         return (!b || 3 * q[0] < 1) && (b || q[0] * p[1] >= 2) && (b || p[1] != 2);
       }},
      // A product bounded just above what it reaches: its last step toward the
      // value is smaller than the progress threshold.
      {"last step below the progress threshold", "  int [-3, 3] x;\n",
       {{'R', {9999, 10001}, {"0.5", "0.5"}}}, {{-3, 3}}, "  x^2 * q0 <= 10000;\n  x^2 >= 1;\n",
       [](const Q& q, const Q& p) { return p[0] * p[0] * q[0] <= 10000 && p[0] * p[0] >= 1; }},
      // A factor no double holds, inside a term: 0.3 * q0 is known only
      // within an interval, so the box is decided through the definitions.
      {"decimal factor inside a term", "", {four, fair01}, {}, "  abs(0.3*q0 - q1) < 1;\n",
       [](const Q& q, const Q&) { return std::abs(3 * q[0] - 10 * q[1]) < 10; }},
      // A cube beyond the whole numbers that doubles hold.
      {"value beyond 2^53", "", {{'R', {300000, 300001}, {"0.5", "0.5"}}}, {}, "  q0^3 > 27000000000000000;\n",
       [](const Q& q, const Q&) { return static_cast<long long>(q[0]) * q[0] * q[0] > 27000000000000000LL; }},
  };
  return models;
}

TEST(DriverExact, IntegerModelValues) {
  std::vector<int> q;
  EXPECT_TRUE(integerModelValue(integerModels()[0], q) == mpq_class(1, 2));
  EXPECT_TRUE(integerModelValue(integerModels()[6], q) == mpq_class(1, 2));  // 6 = 2 * 3, 9 = 3 * 3
}

TEST(DriverExact, IntegerConstraintsAreDecided) {
  for (const IntegerModel& m : integerModels()) {
    std::vector<int> q;
    const mpq_class exact = integerModelValue(m, q);
    for (const char* args : {"", "--no-appr-sol", "--no-appr-sol --pr-cach --no-sdb", "--no-appr-sol --heu=vsids",
                             "--no-appr-sol --prrel=0.4"}) {
      const std::string where = std::string(m.name) + ", " + args;
      int status = -1;
      std::string out;
      const std::map<int, Printed> printed = runOsprel(integerModelText(m), std::string(args) + " --pdpos=15", status, &out);
      EXPECT_EQ(status, 0) << where << out;
      ASSERT_EQ(printed.count(0), 1u) << where << out;
      EXPECT_EQ(out.find("Approximate solutions counted"), std::string::npos) << where << out;
      EXPECT_TRUE(printed.at(0).low == exact && printed.at(0).up == exact)
          << where << ": [" << printed.at(0).low.get_str() << ", " << printed.at(0).up.get_str() << "] against "
          << exact.get_str();
    }
  }
}

}  // namespace
