// The probability cache on discrete models against exact values: a
// controlled random walk (and independent copies of it) solved by the
// program with --pr-cach, checked against an exact rational dynamic program
// over the walk's state; models in which equal-looking situations must not
// share a result; and the rules by which a stored result is reused.
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "program_run_util.h"
#include "search_test_util.h"
#include "tovi_solver.h"

using namespace search_util;

namespace {

// ---------------------------------------------------------------------------
// The walk: x in 0..10 starts at 5; per step an action a, then an outcome r
// with probabilities 0.3, 0.2, 0.5.  Action 0 moves up one when r <= 1 and
// down one otherwise; action 1 moves up three when r = 0 and down one
// otherwise; x stays within 0..10.  A flag latches x = 10.  With n copies
// the target is that every copy has reached 10.

std::string walk_model(int copies) {
  const char* xs[] = {"x", "y", "z"};
  const char* gs[] = {"gx", "gy", "gz"};
  const char* as[] = {"a", "b", "c"};
  const char* rs[] = {"r", "s", "t"};
  std::ostringstream m;
  m << "DECL\n";
  for (int i = 0; i < copies; ++i) m << "  int [0, 10] " << xs[i] << ";\n  boole " << gs[i] << ";\n";
  m << "INIT\n";
  for (int i = 0; i < copies; ++i) m << "  " << xs[i] << " = 5;\n  !" << gs[i] << ";\n";
  m << "DISTR\n";
  for (int i = 0; i < copies; ++i)
    m << "  E. " << as[i] << " {0, 1}:\n  R. " << rs[i] << " p = [0 -> 0.3, 1 -> 0.2, 2 -> 0.5]:\n";
  m << "TRANS\n";
  for (int i = 0; i < copies; ++i) {
    const std::string x = xs[i], a = as[i], r = rs[i], g = gs[i];
    m << "  " << a << " = 0 and " << r << " <= 1 -> " << x << "' = min(10, " << x << " + 1);\n"
      << "  " << a << " = 0 and " << r << " = 2 -> " << x << "' = max(0, " << x << " - 1);\n"
      << "  " << a << " = 1 and " << r << " = 0 -> " << x << "' = min(10, " << x << " + 3);\n"
      << "  " << a << " = 1 and " << r << " >= 1 -> " << x << "' = max(0, " << x << " - 1);\n"
      << "  " << g << "' <-> (" << g << " or " << x << "' = 10);\n";
  }
  m << "TARGET\n  ";
  for (int i = 0; i < copies; ++i) m << (i > 0 ? " and " : "") << gs[i];
  m << ";\n";
  return m.str();
}

// The greatest probability of reaching 10 from 5 within k steps, exactly:
// v(x) over the states without the flag, 1 once the flag is set.
mpq_class walk_value(int k) {
  const mpq_class p[3] = {mpq_class(3, 10), mpq_class(2, 10), mpq_class(5, 10)};
  auto step = [](int x, int a, int r) {
    if (a == 0) return r <= 1 ? std::min(10, x + 1) : std::max(0, x - 1);
    return r == 0 ? std::min(10, x + 3) : std::max(0, x - 1);
  };
  std::vector<mpq_class> v(11, mpq_class(0));
  for (int i = 0; i < k; ++i) {
    std::vector<mpq_class> next(11);
    for (int x = 0; x <= 10; ++x) {
      mpq_class best = 0;
      for (int a = 0; a <= 1; ++a) {
        mpq_class sum = 0;
        for (int r = 0; r <= 2; ++r) {
          const int y = step(x, a, r);
          sum += p[r] * (y == 10 ? mpq_class(1) : v[y]);
        }
        if (sum > best) best = sum;
      }
      next[x] = best;
    }
    v = next;
  }
  return v[5];
}

struct solve_report {
  mpq_class low, up;
  long cached = -1;  // completed cache situations
  mpq_class accuracy = -1;  // the printed accuracy of the result
};

// Runs the program on the model; the report of every depth solved.
std::map<int, solve_report> run(const std::string& model, const std::string& args) {
  int status = 0;
  const std::string out = program_run::runOnModel(model, args, "prob_cache", status);
  EXPECT_EQ(status, 0) << out;
  std::map<int, solve_report> result;
  std::istringstream lines(out);
  std::string line;
  int k = -1;
  while (std::getline(lines, line)) {
    if (line.rfind("    k = ", 0) == 0) k = std::stoi(line.substr(8));
    if (line.rfind("Number of cached probabilities", 0) == 0) result[k].cached = std::stol(line.substr(line.find(':') + 1));
    if (line.rfind("Accuracy of result", 0) == 0) {
      const size_t start = line.find(':') + 2;
      result[k].accuracy = program_run::decimalToRational(line.substr(start));
    }
    if (line.rfind("Probability of satisfaction in", 0) == 0)
      program_run::bracketedInterval(line, result[k].low, result[k].up);
  }
  EXPECT_FALSE(result.empty()) << out;
  return result;
}

void expect_encloses(const solve_report& r, const mpq_class& exact, const std::string& where) {
  EXPECT_TRUE(r.low <= exact) << where << ": " << r.low.get_d() << " > " << exact.get_d();
  EXPECT_TRUE(r.up >= exact) << where << ": " << r.up.get_d() << " < " << exact.get_d();
  // Exact up to the rounding of long double sums, not merely enclosing.
  EXPECT_TRUE(r.up - r.low <= mpq_class("1/1000000000000")) << where << ": width " << mpq_class(r.up - r.low).get_d();
}

// ---------------------------------------------------------------------------

TEST(ProbabilityCacheWalk, DynamicProgramValues) {
  EXPECT_TRUE(walk_value(10) == mpq_class("4854822669/10000000000"));
  EXPECT_TRUE(abs(walk_value(20) - mpq_class("69968629995/100000000000")) < mpq_class("1/100000000000"));
  EXPECT_TRUE(abs(walk_value(100) - mpq_class("99529170974/100000000000")) < mpq_class("1/100000000000"));
}

// One depth solved alone.  The walk has 22 states per step (x and the flag)
// and two prefix levels per step: the cache must tell situations apart by
// state, not by the path that led there.
TEST(ProbabilityCacheWalk, EnclosesExactValueAtEachDepth) {
  for (int k : {10, 20, 50}) {
    const auto res = run(walk_model(1), "--pr-cach --pdpos=15 --start-depth=" + std::to_string(k) +
                                            " --max-depth=" + std::to_string(k));
    ASSERT_EQ(res.count(k), 1u);
    expect_encloses(res.at(k), walk_value(k), "k = " + std::to_string(k));
    EXPECT_GT(res.at(k).cached, 0);
    EXPECT_LE(res.at(k).cached, 22L * 2 * k * 2) << "k = " << k;
  }
}

// Deepening: every depth of one run, with the cache emptied between depths.
TEST(ProbabilityCacheWalk, DeepeningEnclosesEveryDepth) {
  const auto res = run(walk_model(1), "--pr-cach --pdpos=15 --dont-stop --max-depth=14");
  for (int k = 0; k <= 14; ++k) {
    ASSERT_EQ(res.count(k), 1u) << k;
    expect_encloses(res.at(k), walk_value(k), "deepening, k = " + std::to_string(k));
  }
}

// Two independent copies: the best strategy plays each copy on its own, so
// the value is the square of the one-copy value.
TEST(ProbabilityCacheWalk, TwoCopiesGiveTheSquare) {
  for (int k : {6, 10}) {
    const auto res = run(walk_model(2), "--pr-cach --pdpos=15 --start-depth=" + std::to_string(k) +
                                            " --max-depth=" + std::to_string(k));
    ASSERT_EQ(res.count(k), 1u);
    const mpq_class v = walk_value(k);
    expect_encloses(res.at(k), v * v, "two copies, k = " + std::to_string(k));
  }
}

// With thresholds the levels below are closed early; results closed so must
// not be reused as exact ones where they matter.
TEST(ProbabilityCacheWalk, ThresholdsKeepAnEnclosure) {
  const mpq_class v = walk_value(12);
  for (const char* th : {"--lt=0.3", "--ut=0.6", "--lt=0.5 --ut=0.55", "--lt=0.7", "--ut=0.2"}) {
    const auto res = run(walk_model(1), std::string("--pr-cach --pdpos=15 --start-depth=12 --max-depth=12 ") + th);
    ASSERT_EQ(res.count(12), 1u);
    EXPECT_TRUE(res.at(12).low <= v) << th << ": " << res.at(12).low.get_d();
    EXPECT_TRUE(res.at(12).up >= v) << th << ": " << res.at(12).up.get_d();
  }
}

// ---------------------------------------------------------------------------
// Situations that look alike but must not share a result.

// r0 = 1 leaves an obligation, r1 = 1 or else z >= 2 and r2 = 1, through a
// clause that mentions the decided r0 and does not propagate: after r0 = 0
// and after r0 = 1 every undecided variable and every problem variable has
// the same box, only the open clauses differ.  A key without the clauses
// made true, or without the decided variables of open clauses, would answer
// the second branch with the first one's result.
TEST(ProbabilityCacheKey, ObligationOfADecidedVariable) {
  const int R0 = 0, R1 = 1, R2 = 2, Z = 3;
  const model_spec m{"obligation",
                     {{'R', {pv(0, 0.5L), pv(1, 0.5L)}}, {'R', {pv(0, 0.5L), pv(1, 0.5L)}}, {'R', {pv(0, 0.5L), pv(1, 0.5L)}}},
                     {{false, 0, 3}},
                     {{sb(R0, TOVI_LEQ, 0), sb(R1, TOVI_GEQ, 1), sb(Z, TOVI_GEQ, 2)}, {sb(Z, TOVI_LEQ, 1), sb(R2, TOVI_GEQ, 1)}}};
  const auto expected = brute_force(m);
  ASSERT_EQ(expected.first, 0.875L);
  for (const settings& c : all_settings()) {
    if (!c.prob_cache) continue;
    tovi_solver s;
    build(s, m);
    apply(s, c);
    EXPECT_TRUE(s.solve().is_true());
    EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, expected.first) << c.text();
    EXPECT_EQ(s.get_probability_of_satisfaction()._prob_up, expected.second) << c.text();
  }
}

// The same through a problem variable: y is fixed by r0 and then constrains
// r1, while x, the "state", is the same in both branches.
TEST(ProbabilityCacheKey, ObligationThroughAProblemVariable) {
  const int R0 = 0, R1 = 1, X = 2, Y = 3;
  const model_spec m{"obligation through y",
                     {{'R', {pv(0, 0.5L), pv(1, 0.5L)}}, {'E', {val(0), val(1)}}, {'R', {pv(0, 0.25L), pv(1, 0.75L)}}},
                     {{false, 0, 2}, {true, 0, 1}},
                     {{sb(X, TOVI_GEQ, 1)},
                      {sb(R0, TOVI_LEQ, 0), sb(Y, TOVI_GEQ, 1)},
                      {sb(R0, TOVI_GEQ, 1), sb(Y, TOVI_LEQ, 0)},
                      {sb(Y, TOVI_LEQ, 0), sb(R1, TOVI_GEQ, 1), sb(2, TOVI_GEQ, 1)}}};
  const auto expected = brute_force(m);
  for (const settings& c : all_settings()) {
    if (!c.prob_cache) continue;
    tovi_solver s;
    build(s, m);
    apply(s, c);
    s.solve();
    EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, expected.first) << c.text();
    EXPECT_EQ(s.get_probability_of_satisfaction()._prob_up, expected.second) << c.text();
  }
}

// Two branches of E x leave the same box to every variable but x and differ
// in which clause is still open: the situations must differ.
TEST(ProbabilityCacheKey, SituationsDifferByOpenClause) {
  tovi_solver s;
  exist_var* x = s.add_exist_var({quant_value(0), quant_value(1)});
  random_var* r1 = s.add_random_var({quant_value(0, prob_interval(0.5L, 0.5L)), quant_value(1, prob_interval(0.5L, 0.5L))});
  random_var* r2 = s.add_random_var({quant_value(0, prob_interval(0.5L, 0.5L)), quant_value(1, prob_interval(0.5L, 0.5L))});
  int_var* z = s.add_int_var_range(0, 3, false, false);
  s.add_clause({s.add_int_sb(x, TOVI_LEQ, 0), s.add_int_sb(r1, TOVI_GEQ, 1), s.add_int_sb(z, TOVI_GEQ, 2)}, true,
               bmc_info(), false, false);
  s.add_clause({s.add_int_sb(z, TOVI_LEQ, 1), s.add_int_sb(r2, TOVI_GEQ, 1)}, true, bmc_info(), false, false);
  s._probability_learning = true;
  s.init_solver();
  // Fixes x to value on a new level (x has the range 0..1).
  auto fix_x = [&](int value) {
    s.increase_decision_level();
    bound_info* b = s.generate_bound_info(x, value == 0 ? TOVI_LEQ : TOVI_GEQ, value);
    ASSERT_TRUE(s.try_to_set_bound(b, true, false));
    ASSERT_TRUE(s.deduce());
  };
  learnt_prob situation[2];
  for (int value = 0; value < 2; ++value) {
    fix_x(value);
    ASSERT_TRUE(s.get_current_situation(situation[value]));
    s.backjump(0);
  }
  EXPECT_FALSE(s.situations_are_equal(situation[0], situation[1]));
  // The same state built again is equal.
  learnt_prob again;
  fix_x(1);
  ASSERT_TRUE(s.get_current_situation(again));
  EXPECT_TRUE(s.situations_are_equal(situation[1], again));
  EXPECT_EQ(situation[1]._hash, again._hash);
  s.backjump(0);
}

// ---------------------------------------------------------------------------
// Reuse of a result shaped by thresholds (a level closed against a threshold
// with values untried): only where it lies strictly outside the thresholds
// of the level now, so that it cannot decide an end of the answer.

struct shaped_case {
  long double pl, pu;    // stored (widened) result
  long double ltl, ltu;  // thresholds of the level now
  bool used;
};

TEST(ProbabilityCacheReuse, ShapedResultOnlyOutsideTheThresholds) {
  const shaped_case cases[] = {
      {0.1L, 0.4L, 0.5L, 1.0L, true},    // below the lower threshold
      {0.1L, 0.4L, 0.4L, 1.0L, false},   // reaching it
      {0.1L, 0.4L, 0.0L, 1.0L, false},   // within: it would decide the answer
      {0.1L, 0.4L, 0.45L, 0.5L, true},
      {0.7L, 1.0L, 0.0L, 0.6L, true},    // above the upper threshold
      {0.7L, 1.0L, 0.0L, 0.7L, false},
      {0.7L, 1.0L, 0.2L, 1.0L, false},
  };
  for (const shaped_case& c : cases) {
    tovi_solver s;
    learnt_prob stored;
    stored._shaped = true;
    stored._prob = prob_interval(c.pl, c.pu);
    // Its own thresholds would let an unshaped result be reused anywhere.
    stored._thresholds = prob_interval(0.0L, 1.0L);
    learnt_prob now;
    store_and_rebuild_situation(s, stored, c.ltl, c.ltu, now);
    prob_interval got;
    long_real inacc = 1.0L;
    bool shaped = false;
    EXPECT_EQ(s.situation_available(now, got, inacc, shaped), c.used)
        << static_cast<double>(c.pl) << " " << static_cast<double>(c.ltl) << " " << static_cast<double>(c.ltu);
    if (c.used) {
      EXPECT_TRUE(shaped);
      EXPECT_EQ(got._prob_low, c.pl);
      EXPECT_EQ(got._prob_up, c.pu);
    }
  }
}

// An existential level absorbs a shaped branch that cannot hold its maximum
// (its upper end at or below the level's lower end); a universal level one
// that cannot hold its minimum; a randomized level never.
TEST(ProbabilityCacheReuse, ShapedBranchesAbsorbed) {
  tovi_solver s;
  exist_var* e = s.add_exist_var({quant_value(0), quant_value(1)});
  forall_var* a = s.add_forall_var({quant_value(0), quant_value(1)});
  random_var* r = s.add_random_var({quant_value(0, prob_interval(0.5L, 0.5L))});
  typedef tovi_solver::prob_info info;
  {
    info level(prob_interval(0.5L, 0.5L), prob_interval(0.0L, 1.0L), true);
    tovi_solver::fold_shapedness(level, prob_interval(0.1L, 0.5L), true, e);
    EXPECT_FALSE(tovi_solver::result_shaped(level));
    tovi_solver::fold_shapedness(level, prob_interval(0.1L, 0.6L), true, e);
    EXPECT_TRUE(tovi_solver::result_shaped(level));
    level._prob = prob_interval(0.6L, 0.6L);  // a later branch raised the lower end
    EXPECT_FALSE(tovi_solver::result_shaped(level));
  }
  {
    info level(prob_interval(0.5L, 0.5L), prob_interval(0.0L, 1.0L), true);
    tovi_solver::fold_shapedness(level, prob_interval(0.5L, 0.9L), true, a);
    EXPECT_FALSE(tovi_solver::result_shaped(level));
    tovi_solver::fold_shapedness(level, prob_interval(0.4L, 0.9L), true, a);
    EXPECT_TRUE(tovi_solver::result_shaped(level));
  }
  {
    info level(prob_interval(0.5L, 0.5L), prob_interval(0.0L, 1.0L), true);
    tovi_solver::fold_shapedness(level, prob_interval(0.0L, 0.1L), false, r);
    EXPECT_FALSE(tovi_solver::result_shaped(level));
    tovi_solver::fold_shapedness(level, prob_interval(0.0L, 0.1L), true, r);
    EXPECT_TRUE(tovi_solver::result_shaped(level));
  }
}

// Random small models solved twice (as between two depths) and with
// thresholds: the cache never gives an interval that misses the exact value.
TEST(ProbabilityCacheReuse, RandomModelsAcrossSolves) {
  std::mt19937 g(2026);
  const long double ths[][2] = {{0.0L, 1.0L}, {0.25L, 1.0L}, {0.0L, 0.5L}, {0.375L, 0.625L}};
  for (int i = 0; i < 120; ++i) {
    model_spec m;
    m.name = "model " + std::to_string(i);
    const int nq = 2 + static_cast<int>(g() % 4);
    for (int q = 0; q < nq; ++q) {
      qvar_spec v;
      v.kind = "EAR"[g() % 3];
      const int n = 2 + static_cast<int>(g() % 2);
      for (int w = 0; w < n; ++w) v.dom.push_back(v.kind == 'R' ? pv(w, n == 2 ? 0.5L : 0.25L + (w == 0 ? 0.25L : 0.0L)) : val(w));
      m.q.push_back(v);
    }
    m.p.push_back({false, 0, 3});
    m.p.push_back({true, 0, 1});
    const int nv = nq + 2;
    const int nc = 2 + static_cast<int>(g() % 4);
    for (int c = 0; c < nc; ++c) {
      std::vector<atom_spec> cl;
      const int na = 1 + static_cast<int>(g() % 3);
      for (int k = 0; k < na; ++k) {
        const int v = static_cast<int>(g() % nv);
        const rel_op rel = g() % 2 ? TOVI_GEQ : TOVI_LEQ;
        if (v == nv - 1) cl.push_back(sb(v, rel, rel == TOVI_GEQ ? 1 : 0));
        else if (v == nq && g() % 3 == 0) cl.push_back(sum(v, rel, static_cast<int>(g() % nq), static_cast<int>(g() % nq)));
        else cl.push_back(sb(v, rel, static_cast<int>(g() % 3)));
      }
      m.clauses.push_back(cl);
    }
    const auto expected = brute_force(m);
    for (const auto& th : ths) {
      settings c;
      c.prob_cache = true;
      c.sdb = g() % 2;
      c.order = static_cast<int>(g() % 4);
      tovi_solver s;
      build(s, m);
      apply(s, c);
      s.set_thresholds(th[0], th[1]);
      for (int depth = 0; depth < 2; ++depth) {
        s.solve();
        const prob_interval got = s.get_probability_of_satisfaction();
        const std::string where = m.name + " " + c.text() + " thresholds " + std::to_string(static_cast<double>(th[0])) +
                                  " " + std::to_string(static_cast<double>(th[1]));
        EXPECT_LE(got._prob_low, expected.first) << where;
        EXPECT_GE(got._prob_up, expected.second) << where;
        if (th[0] == 0.0L && th[1] == 1.0L) {
          EXPECT_EQ(got._prob_low, expected.first) << where;
          EXPECT_EQ(got._prob_up, expected.second) << where;
        }
        s.reset_BMC();
        s.delete_conflict_clauses(0);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// A required accuracy: budgets handed between the values of a level.  A
// stored result reused on a level whose earlier values already spent part
// of the budget may spend only what they left, and what it leaves is all the
// level hands back; else later siblings spend the same budget again.

// One quantified variable of a PREFIX: its kind ('E', 'A' or 'R'), its
// values and, for 'R', their probabilities as exact decimals.
struct prefix_var {
  char kind;
  std::vector<int> values;
  std::vector<std::string> probs;
};

struct accuracy_model {
  std::string name;
  std::string decl;  // lines of DECL beyond the quantified variables
  std::vector<prefix_var> prefix;
  std::string expr;
  // Whether the matrix holds for the values of q0, q1, ... (with the problem
  // variables chosen existentially).
  bool (*holds)(const std::vector<int>& q);
  std::string options = "";  // given to every run of the model
};

std::string accuracy_model_text(const accuracy_model& m) {
  std::ostringstream t;
  t << "DECL\n" << m.decl << "PREFIX\n";
  for (size_t i = 0; i < m.prefix.size(); ++i) {
    const prefix_var& v = m.prefix[i];
    t << "  " << v.kind << ". q" << i << " ";
    if (v.kind == 'R') {
      t << "p = [";
      for (size_t k = 0; k < v.values.size(); ++k) t << (k ? ", " : "") << v.values[k] << " -> " << v.probs[k];
      t << "]:\n";
    } else {
      t << "{";
      for (size_t k = 0; k < v.values.size(); ++k) t << (k ? ", " : "") << v.values[k];
      t << "}:\n";
    }
  }
  t << "EXPR\n" << m.expr;
  return t.str();
}

mpq_class prefix_value(const accuracy_model& m, std::vector<int>& q) {
  return program_run::prefixValue(m.prefix, q, [&m](const std::vector<int>& values) { return m.holds(values); });
}

const std::vector<accuracy_model>& accuracy_models() {
  static const std::vector<accuracy_model> models = {
      // Exact value 7/8; --accur=0.2 --pr-cach ended on an assertion.
      {"random, existential, four random levels", "",
       {{'R', {0, 1, 2}, {"0.2", "0.3", "0.5"}},
        {'E', {0, 1, 2}, {}},
        {'R', {0, 2}, {"0.25", "0.75"}},
        {'R', {0, 2}, {"0.5", "0.5"}},
        {'R', {0, 1, 2}, {"0.2", "0.3", "0.5"}},
        {'R', {0, 2}, {"0.5", "0.5"}}},
       "  q0 = 2 -> q0 + q2 >= 3;\n  q1 + q2 + q3 + q4 + q5 != 9;\n",
       [](const std::vector<int>& q) { return (q[0] != 2 || q[0] + q[2] >= 3) && q[1] + q[2] + q[3] + q[4] + q[5] != 9; }},
      // Exact value 1; --accur=0.1 --pr-cach ended on an assertion.
      {"two existential, two random levels", "  int [0, 4] x0;\n",
       {{'E', {0, 2}, {}}, {'E', {0, 1, 2}, {}}, {'R', {0, 2}, {"0.3", "0.7"}}, {'R', {0, 2}, {"0.1", "0.9"}}},
       "  q0 + q1 + q2 + q3 = x0;\n", [](const std::vector<int>& q) { return q[0] + q[1] + q[2] + q[3] <= 4; }},
      {"random levels before an existential one", "",
       {{'R', {0, 1}, {"0.3", "0.7"}}, {'R', {0, 1, 2}, {"0.5", "0.25", "0.25"}}, {'E', {0, 1, 2}, {}}},
       "  q0 + q1 != q2 + 1;\n  q2 <= q0 + 1;\n",
       [](const std::vector<int>& q) { return q[0] + q[1] != q[2] + 1 && q[2] <= q[0] + 1; }},
      {"alternating existential and random levels", "",
       {{'E', {0, 1}, {}},
        {'R', {0, 1}, {"0.4", "0.6"}},
        {'E', {0, 1, 2}, {}},
        {'R', {0, 1, 2}, {"0.2", "0.3", "0.5"}},
        {'R', {0, 1}, {"0.5", "0.5"}}},
       "  q0 + q1 + q2 + q3 + q4 != 3;\n  q2 != q3;\n",
       [](const std::vector<int>& q) { return q[0] + q[1] + q[2] + q[3] + q[4] != 3 && q[2] != q[3]; }},
      {"random, universal, random", "",
       {{'R', {0, 1}, {"0.5", "0.5"}}, {'A', {0, 1}, {}}, {'R', {0, 1, 2}, {"0.3", "0.3", "0.4"}},
        {'R', {0, 1}, {"0.25", "0.75"}}},
       "  q0 + q1 + q2 + q3 >= 2;\n",
       [](const std::vector<int>& q) { return q[0] + q[1] + q[2] + q[3] >= 2; }},
      {"random levels only, many equal situations", "",
       {{'R', {0, 1}, {"0.5", "0.5"}},
        {'R', {0, 1}, {"0.3", "0.7"}},
        {'R', {0, 1, 2}, {"0.2", "0.3", "0.5"}},
        {'R', {0, 1}, {"0.6", "0.4"}},
        {'R', {0, 1, 2}, {"0.1", "0.6", "0.3"}}},
       "  q0 + q1 + q2 + q3 + q4 != 4;\n  q2 + q4 != 1;\n",
       [](const std::vector<int>& q) { return q[0] + q[1] + q[2] + q[3] + q[4] != 4 && q[2] + q[4] != 1; }},
      // Exact value 9/16.  The level of q2 recurs with the value 3 alone,
      // once entered so and once after trying 2; a result stored under the
      // threshold of the first visit was taken for the second, where with
      // the tried part it straddles the threshold: [0.375, 0.5625].
      {"universal, existential, random level entered with a value tried", "",
       {{'A', {1, 3}, {}}, {'E', {1, 2}, {}}, {'R', {0, 2, 3}, {"0.4375", "0.375", "0.1875"}}},
       "  q2 >= 2;\n  q0 + q1 + q2 != 6;\n",
       [](const std::vector<int>& q) { return q[2] >= 2 && q[0] + q[1] + q[2] != 6; }},
      // Exact value 1; with --lt=1 the cache gave [0.75, 1].
      {"existential over one random level", "",
       {{'E', {0, 2}, {}}, {'R', {0, 2}, {"0.25", "0.75"}}},
       "  q0 + q1 <= 3;\n", [](const std::vector<int>& q) { return q[0] + q[1] <= 3; }},
      // Exact value 1.  q0 = 1 satisfies the clause, so backjumping skips
      // the value 0 of q1 after q1 = 1, whose branch spent part of its
      // budget on a cut: the skipped mass costs more than its share, and
      // the level handed back the budget that paid for it (--accur=0.1
      // ended on an assertion, with and without the cache).
      {"backjumping over random levels under an accuracy", "",
       {{'R', {0, 1}, {"0.0625", "0.9375"}},
        {'R', {0, 1}, {"0.75", "0.25"}},
        {'R', {1, 2}, {"0.95", "0.05"}},
        {'E', {0, 2}, {}}},
       "  q0 >= 1 or q3 >= 1;\n", [](const std::vector<int>& q) { return q[0] >= 1 || q[3] >= 1; },
       " --no-pur-quant"},
  };
  return models;
}

const accuracy_model& accuracy_model_named(const std::string& name) {
  for (const accuracy_model& m : accuracy_models())
    if (m.name == name) return m;
  ADD_FAILURE() << "no model " << name;
  return accuracy_models()[0];
}

// A rational with a finite decimal form as its exact decimal text.
std::string decimal_text(const mpq_class& v) {
  mpz_class whole = v.get_num() / v.get_den();
  mpq_class rest = v - whole;
  std::string text = whole.get_str() + ".";
  for (int i = 0; i < 40 && rest != 0; ++i) {
    rest *= 10;
    const mpz_class digit = rest.get_num() / rest.get_den();
    text += digit.get_str();
    rest -= digit;
  }
  EXPECT_TRUE(rest == 0) << v.get_str() << " has no short decimal form";
  if (text.back() == '.') text.pop_back();
  return text;
}

// Each end of an interval is printed rounded outward to 8 places.
const mpq_class kPrintedSlack("1/50000000");

// A result that does not lie wholly beyond a threshold is exact up to the
// accuracy asked, and its printed accuracy covers its width.
void expect_narrow(const solve_report& r, const mpq_class& accur, const std::string& where) {
  const mpq_class width = r.up - r.low;
  EXPECT_TRUE(width <= accur + kPrintedSlack) << where << ": width " << width.get_d() << " above the accuracy asked";
  EXPECT_TRUE(width <= r.accuracy + kPrintedSlack)
      << where << ": width " << width.get_d() << " above the printed accuracy " << r.accuracy.get_d();
}

TEST(ProbabilityCacheAccuracy, ExactValuesOfTheModels) {
  std::vector<int> q;
  EXPECT_TRUE(prefix_value(accuracy_models()[0], q) == mpq_class(7, 8));
  EXPECT_TRUE(prefix_value(accuracy_models()[1], q) == 1);
  EXPECT_TRUE(prefix_value(accuracy_model_named("universal, existential, random level entered with a value tried"), q) ==
              mpq_class(9, 16));
  EXPECT_TRUE(prefix_value(accuracy_model_named("existential over one random level"), q) == 1);
  EXPECT_TRUE(prefix_value(accuracy_model_named("backjumping over random levels under an accuracy"), q) == 1);
}

// Every run ends normally, prints an accuracy within the required one and
// an interval that encloses the exact value, with and without the cache.
TEST(ProbabilityCacheAccuracy, WithinTheRequiredAccuracyAndEnclosing) {
  for (const accuracy_model& m : accuracy_models()) {
    std::vector<int> q;
    const mpq_class exact = prefix_value(m, q);
    const std::string text = accuracy_model_text(m);
    for (const char* accur : {"0", "0.05", "0.1", "0.15", "0.2", "0.25", "0.3"}) {
      for (const char* cache : {"", " --pr-cach"}) {
        const std::string args = std::string("--pdpos=15 --accur=") + accur + cache + m.options;
        const std::string where = m.name + ", " + args;
        const auto res = run(text, args);
        ASSERT_EQ(res.size(), 1u) << where;
        const solve_report& r = res.begin()->second;
        ASSERT_TRUE(r.accuracy >= 0) << where << ": no accuracy printed";
        EXPECT_TRUE(r.low <= exact && exact <= r.up) << where << ": [" << r.low.get_d() << ", " << r.up.get_d()
                                                     << "] misses " << exact.get_d();
        const mpq_class asked = program_run::decimalToRational(accur);
        EXPECT_TRUE(r.accuracy <= asked) << where << ": accuracy " << r.accuracy.get_d();
        expect_narrow(r, asked, where);
      }
    }
  }
}

// Thresholds at the exact value and just beside it.  The levels below are
// cut against thresholds that their tried siblings move, so a cached result
// meets thresholds other than those it was found under.  Without an
// accuracy the verdict is that of the exact value: wholly below the lower
// threshold, wholly above the upper one, or exact.  With one, a result
// beyond neither threshold is at most that wide.  The same with and without
// the cache.
TEST(ProbabilityCacheAccuracy, ThresholdsCloseToTheExactValue) {
  const mpq_class near("1/1000"), off("1/64");
  for (const accuracy_model& m : accuracy_models()) {
    std::vector<int> q;
    const mpq_class exact = prefix_value(m, q);
    const std::string text = accuracy_model_text(m);
    const mpq_class zero(0), one(1);
    auto clip = [&](const mpq_class& v) { return v < zero ? zero : (v > one ? one : v); };
    const std::vector<std::pair<mpq_class, mpq_class>> thresholds = {
        {exact, one}, {clip(exact + near), one}, {zero, exact}, {zero, clip(exact - near)},
        {clip(exact - off), clip(exact + off)}};
    for (const auto& th : thresholds) {
      for (const char* accur : {"0", "0.1"}) {
        for (const char* cache : {"", " --pr-cach"}) {
          const std::string args = "--accur=" + std::string(accur) + " --lt=" + decimal_text(th.first) +
                                   " --ut=" + decimal_text(th.second) + cache + m.options;
          const std::string where = m.name + ", " + args;
          const auto res = run(text, args);
          ASSERT_EQ(res.size(), 1u) << where;
          const solve_report& r = res.begin()->second;
          EXPECT_TRUE(r.low <= exact && exact <= r.up) << where << ": [" << r.low.get_d() << ", " << r.up.get_d()
                                                       << "] misses " << exact.get_d();
          const bool below = r.up < th.first, above = r.low > th.second;
          const mpq_class asked = program_run::decimalToRational(accur);
          if (asked == 0) {
            EXPECT_EQ(below, exact < th.first) << where;
            EXPECT_EQ(above, exact > th.second) << where;
          }
          if (!below && !above) expect_narrow(r, asked, where);
        }
      }
    }
  }
}

}  // namespace
