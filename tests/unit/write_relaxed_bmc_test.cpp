// The relaxed unwinding writer: exact benchmarks of small transition systems,
// the sample points and envelopes of the relaxation, and z3's verdict on the
// written benchmarks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "corvel_test_support.h"
#include "smt_check_support.h"
#include "writer_test_trees.h"
#include "writerelaxedbmc.h"

namespace {

using namespace tovi_frontend;
using writer_test::Q;
using writer_test::Trees;

std::string tempName(const char* tag) {
  return std::string("/tmp/osprel_relaxed_") + tag + "_" + std::to_string(getpid()) + ".smt";
}

// Writes the parts at the depth and returns the benchmark text, with the
// file name on its first line replaced by NAME.
std::string writeBenchmark(const std::vector<Node*>& parts, int64_t depth, int64_t next_id) {
  const std::string file = tempName("bench");
  WriteRelaxedBmc writer;
  EXPECT_TRUE(writer.do_it(parts, file.c_str(), depth, next_id));
  std::string text = corvel_test::readFile(file);
  std::remove(file.c_str());
  const std::string head = "(benchmark " + file + "\n";
  EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
  if (text.compare(0, head.size(), head) == 0) text = "(benchmark NAME\n" + text.substr(head.size());
  return text;
}

// Compares with a file under data/writers; with OSPREL_UPDATE_GOLDEN set in
// the environment the file is rewritten instead.
void expectGolden(const std::string& actual, const std::string& name) {
  const std::string path = std::string(OSPREL_TEST_DATA) + "/writers/" + name;
  if (std::getenv("OSPREL_UPDATE_GOLDEN")) std::ofstream(path) << actual;
  EXPECT_EQ(actual, corvel_test::readFile(path)) << name;
}

// A counter: x starts at 0, grows by 1 a step, and the target is x >= 2.
struct Counter {
  Trees t;
  std::vector<Node*> parts;
  Counter() {
    t.declare("x", 1, {0, 1}, {10, 1});
    parts.push_back(t.own(t.cmp<EQexp>(t.real("x"), new Integerconst(0), true)));
    parts.push_back(t.own(t.cmp<EQexp>(t.sub(t.real("x", true), t.real("x")), new Integerconst(1), true)));
    parts.push_back(t.own(t.cmp<GTEexp>(t.real("x"), new Integerconst(2), true)));
  }
};

// Products, a square, sums in nonlinear comparisons, a primed Boolean and a
// reverse implication.
struct Nonlinear {
  Trees t;
  std::vector<Node*> parts;
  Nonlinear() {
    t.declare("x", 1, {0, 1}, {4, 1});
    t.declare("y", 2, {-1, 2}, {2, 1});
    t.declareBool("b", 3);
    // x*y >= 1 and not b
    parts.push_back(t.own(new Andexp(t.cmp<GTEexp>(t.mult(t.real("x"), t.real("y")), new Integerconst(1), false),
                                     new Notexp(t.boolean("b")))));
    // b' <- (x' - y^2 <= -1/2), and x' + y <= 4 (linear)
    parts.push_back(t.own(new Andexp(
        new L_Implexp(t.boolean("b", true),
                      t.cmp<LTEexp>(t.sub(t.real("x", true), t.square(t.real("y"))), new Realconst(-1, 2), false)),
        t.cmp<LTEexp>(t.add(t.real("x", true), t.real("y")), new Integerconst(4), true))));
    // b and 3*x > 3/2
    parts.push_back(t.own(new Andexp(
        t.boolean("b"), t.cmp<GTexp>(t.mult(new Integerconst(3), t.real("x")), new Realconst(3, 2), false))));
  }
};

TEST(WriteRelaxedBmc, CounterAtDepthsZeroAndTwo) {
  Counter c;
  expectGolden(writeBenchmark(c.parts, 0, 2), "relaxed_counter_depth0.smt");
  Counter c2;
  expectGolden(writeBenchmark(c2.parts, 2, 2), "relaxed_counter_depth2.smt");
}

TEST(WriteRelaxedBmc, NonlinearAtDepthsZeroAndTwo) {
  Nonlinear n;
  expectGolden(writeBenchmark(n.parts, 0, 4), "relaxed_nonlinear_depth0.smt");
  Nonlinear n2;
  expectGolden(writeBenchmark(n2.parts, 2, 4), "relaxed_nonlinear_depth2.smt");
}

TEST(WriteRelaxedBmc, SubtermsWithoutIdAreNumberedAboveTheCounter) {
  Nonlinear n;
  writeBenchmark(n.parts, 0, 4);
  // The product x*y is the first subterm that needed an id.
  Node* product = n.parts[0]->getChild(0)->getChild(0);
  EXPECT_EQ(product->getNodeId(), 5u);
}

TEST(WriteRelaxedBmc, SampleLists) {
  struct Case {
    int64_t start, end;
    std::vector<Q> want;
  } cases[] = {
      {0, 10, {{0, 1}, {1, 2}, {1, 1}, {4, 1}, {7, 1}, {10, 1}}},
      {-10, 0, {{-10, 1}, {-7, 1}, {-4, 1}, {-1, 1}, {-1, 2}, {0, 1}}},
      {-2, 2, {{-2, 1}, {-1, 1}, {-1, 2}, {0, 1}, {1, 2}, {1, 1}, {2, 1}}},
      {5, 6, {{5, 1}, {11, 2}, {6, 1}}},
      {0, 1, {{0, 1}, {1, 2}, {1, 1}}},
      {-1, 1, {{-1, 1}, {-1, 2}, {0, 1}, {1, 2}, {1, 1}}},
      {-20, -3, {{-20, 1}, {-19, 1}, {-16, 1}, {-13, 1}, {-10, 1}, {-7, 1}, {-4, 1}, {-7, 2}, {-3, 1}}},
      {3, 8, {{3, 1}, {7, 2}, {4, 1}, {7, 1}, {8, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<aux::Rational> got = WriteRelaxedBmc::computeValues(c.start, c.end);
    ASSERT_EQ(got.size(), c.want.size()) << c.start << " " << c.end;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], aux::Rational(c.want[i].n, c.want[i].d)) << c.start << " " << c.end << " at " << i;
    }
  }
}

TEST(WriteRelaxedBmc, EnvelopeOfOneCell) {
  EXPECT_EQ(WriteRelaxedBmc::addMultToAdditionals("x", "y", "z", aux::Rational(-1, 2), aux::Rational(0, 1),
                                                  aux::Rational(1, 1), aux::Rational(4, 1)),
            "(and (<= (- (+ (* (/ 1 1) x) (* (/ (~ 1) 2) y))(* (/ (~ 1) 2) (/ 1 1))) z)\n"
            "(<= z (- (+ (* (/ 1 1) x) (* (/ 0 1) y))(* (/ 0 1) (/ 1 1))) )\n"
            "(<= (- (+ (* (/ 4 1) x) (* (/ 0 1) y))(* (/ 0 1) (/ 4 1))) z)\n"
            "(<= z (- (+ (* (/ 4 1) x) (* (/ (~ 1) 2) y))(* (/ (~ 1) 2) (/ 4 1))) )\n"
            "(<= (/ (~ 1) 2) x)(<= x (/ 0 1))(<= (/ 1 1) y)(<= y (/ 4 1)))");
  EXPECT_EQ(WriteRelaxedBmc::getRationalString(aux::Rational(-3, 4)), "(/ (~ 3 ) 4)");
  EXPECT_EQ(WriteRelaxedBmc::getRationalString(aux::Rational(0, 1)), "(/ 0 1)");
}

// The last assumption of a benchmark (the relaxation of the last product).
std::string lastAssumption(const std::string& bench) {
  std::size_t p = bench.rfind(":assumption\n");
  return bench.substr(p, bench.size() - p);
}

// One formula over declared variables at depth 0; the transition and target
// parts are trivially true.
std::string single(Trees& t, Node* init) {
  std::vector<Node*> parts = {t.own(init), t.own(new Boolconst(true)), t.own(new Boolconst(true))};
  return writeBenchmark(parts, 0, 10);
}

TEST(WriteRelaxedBmc, ProductsAndSquaresByFactorRange) {
  {
    Trees t;
    t.declare("x", 1, {0, 1}, {1, 1});
    t.declare("y", 2, {0, 1}, {1, 1});
    std::string b = single(t, t.cmp<GTEexp>(t.mult(t.real("x"), t.real("y")), new Integerconst(0), false));
    // [0, 1] x [0, 1]: four cells.
    std::string last = lastAssumption(b);
    EXPECT_EQ(last.compare(0, 16, ":assumption\n(or "), 0) << last;
    std::size_t cells = 0;
    for (std::size_t p = last.find("(and "); p != std::string::npos; p = last.find("(and ", p + 1)) ++cells;
    EXPECT_EQ(cells, 4u) << last;
  }
  {
    // x*x is a square: z >= 0 first, cells of x with itself.
    Trees t;
    t.declare("x", 1, {-3, 10}, {7, 10});
    std::string b = single(t, t.cmp<GTEexp>(t.mult(t.real("x"), t.real("x")), new Integerconst(0), false));
    std::string last = lastAssumption(b);
    const std::string head = ":assumption\n(and (<= 0 real_id1 ) (or ";
    EXPECT_EQ(last.compare(0, head.size(), head), 0) << last;
    // [-0.3, 0.7] has the integer range [-1, 1]: four cells a side.
    std::size_t cells = 0;
    for (std::size_t p = last.find("(and (<= (- "); p != std::string::npos; p = last.find("(and (<= (- ", p + 1))
      ++cells;
    EXPECT_EQ(cells, 16u) << last;
  }
  {
    // A constant factor is an exact definition.
    Trees t;
    t.declare("x", 1, {0, 1}, {5, 1});
    std::string b = single(t, t.cmp<GTEexp>(t.mult(t.real("x"), new Integerconst(3)), new Integerconst(0), false));
    EXPECT_EQ(lastAssumption(b), ":assumption\n(= real_id1(* real_id0 3 ))\n)\n");
  }
  {
    // x^2 over [-2, 2]: six cells; in [-1/2, 0] the tangent at -1/2 has
    // slope -1 and the secant slope -1/2.
    Trees t;
    t.declare("x", 1, {-2, 1}, {2, 1});
    std::string b = single(t, t.cmp<GTEexp>(t.square(t.real("x")), new Integerconst(0), false));
    std::string last = lastAssumption(b);
    std::size_t cells = 0;
    for (std::size_t p = last.find("(and (<= "); p != std::string::npos; p = last.find("(and (<= ", p + 1)) ++cells;
    EXPECT_EQ(cells, 6u);
    EXPECT_NE(last.find("(and (<= (/ (~ 1 ) 2) real_id0) (<= real_id0(/ 0 1)) "
                        "(<= real_id1(+ (* (/ (~ 1 ) 2)(- real_id0 (/ (~ 1 ) 2))) (/ 1 4))) "
                        "(>= real_id1(+ (* (/ (~ 1 ) 1)(- real_id0 (/ (~ 1 ) 2))) (/ 1 4))) "
                        "(>= real_id1(+ (* (/ 0 1)(- real_id0 (/ 0 1))) (/ 0 1))))"),
              std::string::npos)
        << last;
  }
  {
    // A factor fixed to one integer makes the product linear.
    Trees t;
    t.declare("x", 1, {2, 1}, {2, 1});
    t.declare("y", 2, {0, 1}, {5, 1});
    std::string b = single(t, t.cmp<GTEexp>(t.mult(t.real("x"), t.real("y")), new Integerconst(0), false));
    EXPECT_EQ(lastAssumption(b), ":assumption\n(= real_id2(* 2  real_id1))\n)\n");
  }
}

// Cell ends far above 10^8 square exactly; a square beyond 64 bits ends the
// run instead of wrapping.
TEST(WriteRelaxedBmc, LargeSquaresAreExact) {
  Trees t;
  t.declare("x", 1, {1000000000, 1}, {1000000001, 1});
  std::string b = single(t, t.cmp<GTEexp>(t.square(t.real("x")), new Integerconst(0), false));
  // Cells [1e9, 1e9 + 1/2] and [1e9 + 1/2, 1e9 + 1]; (1e9 + 1)^2 needs 60
  // bits, more than a double holds.
  EXPECT_NE(b.find("(/ 1000000000000000000 1)"), std::string::npos);
  EXPECT_NE(b.find("(/ 4000000004000000001 4)"), std::string::npos);
  EXPECT_NE(b.find("(/ 1000000002000000001 1)"), std::string::npos) << lastAssumption(b);
  corvel_test::RunResult r = corvel_test::runInChild([] {
    Trees big;
    big.declare("x", 1, {4000000000, 1}, {4000000001, 1});
    single(big, big.cmp<GTEexp>(big.square(big.real("x")), new Integerconst(0), false));
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("does not fit in 64 bits"), std::string::npos) << r.out;
}

TEST(WriteRelaxedBmc, RangeAssumptions) {
  Trees t;
  t.declare("i", 1, {-1, 1}, {1, 1});
  t.declare("r", 2, {-5, 2}, {16, 5});
  t.declare("u", 3, {0, 1}, {1, 0});  // unbounded above
  std::string b = single(t, new Andexp(t.cmp<GTEexp>(t.integer("i"), new Integerconst(0), true),
                                       new Andexp(t.cmp<GTEexp>(t.real("r"), new Integerconst(0), true),
                                                  t.cmp<GTEexp>(t.real("u"), new Integerconst(0), true))));
  EXPECT_NE(b.find(":extrafuns ((real_id0 Real))\n"), std::string::npos);
  EXPECT_NE(b.find(":assumption\n(or (= real_id0 (~ 1)) (= real_id0 0 ) (= real_id0 1 ) )\n"), std::string::npos)
      << b;
  EXPECT_NE(b.find(":assumption\n(and (>= real_id1 (~ 3)) (<= real_id1 4 ) )\n"), std::string::npos) << b;
  EXPECT_NE(b.find(":assumption\n(>= real_id2 0 )\n"), std::string::npos) << b;
}

TEST(WriteRelaxedBmc, LinearAndNonlinearSums) {
  Trees t;
  t.declare("x", 1, {0, 1}, {1, 1});
  t.declare("y", 2, {0, 1}, {1, 1});
  Node* lin = t.cmp<LTEexp>(t.add(t.real("x"), t.mult(new Integerconst(3), t.real("y"))), new Integerconst(2), true);
  Node* nonlin =
      t.cmp<LTEexp>(t.add(t.real("x"), t.mult(new Integerconst(3), t.real("y"))), new Integerconst(2), false);
  std::string b = single(t, new Andexp(lin, nonlin));
  EXPECT_NE(b.find("(<= (+ real_id0 (* 3  real_id1)) 2 )"), std::string::npos) << b;
  EXPECT_NE(b.find(":assumption\n(= real_id2(* 3  real_id1))\n"), std::string::npos) << b;
  EXPECT_NE(b.find(":assumption\n(= real_id3 (+ real_id0 real_id2))\n"), std::string::npos) << b;
  EXPECT_NE(b.find("(<= real_id3 2 )"), std::string::npos) << b;
}

TEST(WriteRelaxedBmc, CallerErrorsAreReported) {
  Counter c;
  WriteRelaxedBmc w1;
  const std::string file = tempName("refused");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(w1.do_it(c.parts, file.c_str(), -1, 2));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "The unwinding depth must not be negative.\n");
  WriteRelaxedBmc w2;
  std::vector<Node*> two(c.parts.begin(), c.parts.begin() + 2);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(w2.do_it(two, file.c_str(), 1, 2));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("initial states"), std::string::npos);
  EXPECT_FALSE(std::ifstream(file).good());
  WriteRelaxedBmc w3;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(w3.do_it(c.parts, "/nonexistent-dir/out.smt", 1, 2));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not write the output file /nonexistent-dir/out.smt.\n");
}

TEST(WriteRelaxedBmc, RefusedConstructsEndWithStatusOne) {
  struct Case {
    const char* message;
    std::function<Node*(Trees&)> build;
  } cases[] = {
      {"Visitor WriteRelaxedBmc is not supporting div() expressions!!\n=>Terminating\n",
       [](Trees& t) { return t.cmp<GTEexp>(new Divexp(t.real("x"), t.real("x")), new Integerconst(0), false); }},
      {"Visitor WriteRelaxedBmc is not supporting powers other than squares!!\n=>Terminating\n",
       [](Trees& t) {
         return t.cmp<GTEexp>(new Powerexp(t.real("x"), new Integerconst(3)), new Integerconst(0), false);
       }},
      {"Visitor WriteRelaxedBmc is not supporting products of unbounded factors!!\n=>Terminating\n",
       [](Trees& t) { return t.cmp<GTEexp>(t.mult(t.real("u"), t.real("x")), new Integerconst(0), false); }},
      {"Visitor WriteRelaxedBmc is not supporting unbounded integer variables!!\n=>Terminating\n",
       [](Trees& t) { return t.cmp<GTEexp>(t.integer("u"), new Integerconst(0), true); }},
  };
  for (const Case& c : cases) {
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      Trees t;
      t.declare("x", 1, {1, 1}, {2, 1});
      t.declare("u", 2, {0, 1}, {1, 0});
      single(t, c.build(t));
    });
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, c.message);
  }
}

// ---------------------------------------------------------------------------
// The benchmarks solved by z3

std::string solve(const std::string& bench, const std::string& extra = "") {
  return smt_check::runZ3(smt_check::toSmt2(bench, extra));
}

TEST(WriteRelaxedBmcSolved, CounterReachesTheTargetAtDepthTwo) {
  OSPREL_REQUIRE_Z3();
  const char* want[] = {"unsat", "unsat", "sat", "sat"};
  for (int depth = 0; depth < 4; ++depth) {
    Counter c;
    EXPECT_EQ(solve(writeBenchmark(c.parts, depth, 2)), want[depth]) << depth;
  }
}

TEST(WriteRelaxedBmcSolved, NonlinearSystem) {
  OSPREL_REQUIRE_Z3();
  // At depth 0 the target needs b, which the initial states forbid; one
  // step later x' <= y^2 - 1/2 can make b' true, with x' > 1/2.
  const char* want[] = {"unsat", "sat", "sat"};
  for (int depth = 0; depth < 3; ++depth) {
    Nonlinear n;
    EXPECT_EQ(solve(writeBenchmark(n.parts, depth, 4)), want[depth]) << depth;
  }
}

std::string fraction(int64_t n, int64_t d) {
  return n < 0 ? "(- (/ " + std::to_string(-n) + " " + std::to_string(d) + "))"
               : "(/ " + std::to_string(n) + " " + std::to_string(d) + ")";
}

// Every point (x, y, x*y) of the factors' box satisfies the relaxation, and a
// product value well off the true one does not.
TEST(WriteRelaxedBmcSolved, RelaxationHoldsEveryTrueProduct) {
  OSPREL_REQUIRE_Z3();
  Trees t;
  t.declare("x", 1, {-1, 1}, {3, 1});
  t.declare("y", 2, {-2, 1}, {2, 1});
  // real_id0 = x, real_id1 = y, real_id2 = x*y, real_id3 = y^2
  const std::string b = single(t, new Andexp(t.cmp<GTEexp>(t.mult(t.real("x"), t.real("y")), new Integerconst(-9), false),
                                             t.cmp<GTEexp>(t.square(t.real("y")), new Integerconst(0), false)));
  std::mt19937 gen(3);
  std::uniform_int_distribution<int64_t> xs(-100, 300), ys(-200, 200);
  std::string script;
  for (int i = 0; i < 12; ++i) {
    const int64_t xn = xs(gen), yn = ys(gen);
    const std::string fix = "(assert (= real_id0 " + fraction(xn, 100) + "))\n(assert (= real_id1 " +
                            fraction(yn, 100) + "))\n";
    EXPECT_EQ(solve(b, fix + "(assert (= real_id2 " + fraction(xn * yn, 10000) + "))\n(assert (= real_id3 " +
                           fraction(yn * yn, 10000) + "))\n"),
              "sat")
        << xn << " " << yn;
  }
  const std::string fix = "(assert (= real_id0 (/ 7 10)))\n(assert (= real_id1 (/ 13 10)))\n";
  EXPECT_EQ(solve(b, fix + "(assert (= real_id2 (/ 191 100)))\n"), "unsat");
  EXPECT_EQ(solve(b, fix + "(assert (= real_id3 (/ 269 100)))\n"), "unsat");
}

}  // namespace

// ---------------------------------------------------------------------------
// Parsed models through the passes that run before the writer: variable ids,
// bound propagation, constraint simplification, linearity classification.

#include "classifyconstraints.h"
#include "propagateboundinformation.h"
#include "setvariableids.h"
#include "simplifyconstraints.h"

namespace {

std::string roadBenchmark(const std::string& model, int64_t depth) {
  CORVELParseTree tree(model.c_str(), false, false);
  std::vector<Node*>* parts = tree.getTree();
  SetVariableIds ids;
  ids.do_it(parts, tree.getBooleVarmap(), tree.getIntVarmap(), tree.getFloatVarmap());
  PropagateBoundInformation propagation;
  propagation.do_it(tree.getBounds(), parts, tree.getBooleVarmap(), tree.getIntVarmap(), tree.getFloatVarmap());
  SimplifyConstraints simplify;
  for (Node*& part : *parts) part = simplify.simplify(part);
  ClassifyConstraints classify;
  classify.do_it(parts);
  return writeBenchmark(*parts, depth, static_cast<int64_t>(tree.getBooleVarmap()->getMaxVarId()));
}

TEST(WriteRelaxedBmcSolved, ParsedModelsThroughTheRoad) {
  OSPREL_REQUIRE_Z3();
  struct Case {
    const char* model;
    int depth;
    const char* verdict;
  } cases[] = {
      {"DECL float [0, 10] x; INIT x = 0; TRANS x' = x + 1; TARGET x >= 2;", 1, "unsat"},
      {"DECL float [0, 10] x; INIT x = 0; TRANS x' = x + 1; TARGET x >= 2;", 2, "sat"},
      {"DECL float [0, 10] x; boole b; INIT x = 0 and !b; TRANS x' = x + 1; b' <-> x' >= 3; TARGET b;", 2, "unsat"},
      {"DECL float [0, 10] x; boole b; INIT x = 0 and !b; TRANS x' = x + 1; b' <-> x' >= 3; TARGET b;", 3, "sat"},
      // Squaring from 2 reaches 16 in two steps; the relaxation cannot be
      // tighter than the square, so it finds that run too.
      {"DECL float [0, 20] x; INIT x = 2; TRANS x' = x * x; TARGET x >= 15;", 2, "sat"},
      // x >= 1 forces x^2 >= 1 through the tangent at 1, even relaxed.
      {"DECL float [0, 4] x; float [0, 4] y; INIT x >= 1; TRANS x' = x; y' = y; TARGET x * x <= 0.25;", 1, "unsat"},
      {"DECL float [0, 4] x; float [0, 4] y; INIT x * y >= 1 and x <= 0.5; TRANS x' = x; y' = y; TARGET y <= 1;", 0,
       "unsat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(solve(roadBenchmark(c.model, c.depth)), c.verdict) << c.model << " at depth " << c.depth;
  }
}

}  // namespace
