// The SMT-LIB writer of the parse tree: exact benchmarks of parsed models,
// the refusals, and z3's verdict on the written benchmarks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "corvel_test_support.h"
#include "parsetree2smt.h"
#include "setvariableids.h"
#include "smt_check_support.h"

namespace {

using namespace tovi_frontend;

// Gives every variable node the id of its name, as the container's road
// does before it writes.
void setIds(CORVELParseTree& tree) {
  // SetVariableIds walks the parts and takes each variable's id from the Boolean, integer and real
  // maps.
  SetVariableIds ids;
  ids.do_it(tree.getTree(), tree.getBooleVarmap(), tree.getIntVarmap(), tree.getFloatVarmap());
}

// The process id keeps concurrent test processes apart; within one process every call returns the
// same name.
std::string tempName() { return "/tmp/osprel_p2smt_" + std::to_string(getpid()) + ".smt"; }

// The benchmark of a model text, its first line's file name replaced by
// NAME.
std::string benchmarkOf(const std::string& model) {
  CORVELParseTree tree(model.c_str(), false, false);
  setIds(tree);
  // The file is written, read back and removed, so no benchmark stays on disk after the call.
  const std::string file = tempName();
  Parsetree2smt writer;
  EXPECT_TRUE(writer.do_it(&tree, file.c_str()));
  std::string text = corvel_test::readFile(file);
  std::remove(file.c_str());
  // The header names the per-process file. It must match character for character, because the
  // substr below cuts exactly that many characters; on a mismatch the whole text is printed.
  const std::string head = "(benchmark " + file + "\n";
  EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
  return "(benchmark NAME\n" + text.substr(head.size());
}

// The expected text shows -5 written as (~ 5) and 0.75 as (/ 3 4), the parts nested into binary
// ands, and each real's bounds written as a fraction assumption. The Boolean b is named by its
// variable id, which counts every declaration: b is the third one here.
TEST(Parsetree2smt, OnePartWithBounds) {
  EXPECT_EQ(benchmarkOf("DECL float [-2, 1.5] x; float [0, 10] y; boole b;\n"
                        "EXPR x + 2 * y >= -5 and (b or !b); x - y < -0.75; -x = y; x * y <= 0; x / 2 > y;\n"),
            "(benchmark NAME\n"
            ":logic QF_LRA\n"
            ":extrafuns ((x Real))\n"
            ":extrafuns ((y Real))\n"
            ":extrapreds (( bool_id3))\n"
            ":formula\n"
            "(not false)\n"
            ":assumption\n"
            "(and (and (>= (+ x (* 2 y ))(~ 5 ))(or bool_id3 (not bool_id3 )))(and (< (- x y )(~ (/ 3 4 )))"
            "(and (= (~ x )y )(and (<= (* x y )0 )(> (/ x 2 )y )))))\n"
            ":assumption\n"
            "( and ( <= ( / (~ 2 ) 1 ) x ) ( <= x ( / 3 2  ) ) )\n"
            ":assumption\n"
            "( and ( <= ( / 0 1 ) y ) ( <= y ( / 10 1  ) ) )\n"
            ")\n");
}

// x' and bool_id4' get declarations of their own right after x, and b is bool_id4 as the fourth
// declaration. b' <- !b is written as an implies with its operands swapped. INIT, TRANS and TARGET
// each become one assumption in that order, followed by the bound assumptions.
TEST(Parsetree2smt, MendedForms) {
  // "!=" and "<-" in the forms of version 1; the primed instances are
  // symbols of their own; a variable only bounded is declared; an unbounded
  // side has no bound.
  EXPECT_EQ(benchmarkOf("DECL float [0, 10] x; float [-inf, 4] u; float [1, inf] w; boole b;\n"
                        "INIT x = 0; b;\nTRANS x' != x; b' <- !b;\nTARGET x >= 1;\n"),
            "(benchmark NAME\n"
            ":logic QF_LRA\n"
            ":extrafuns ((x Real))\n"
            ":extrapreds (( bool_id4))\n"
            ":extrafuns ((x' Real))\n"
            ":extrapreds (( bool_id4'))\n"
            ":extrafuns ((u Real))\n"
            ":extrafuns ((w Real))\n"
            ":formula\n"
            "(not false)\n"
            ":assumption\n"
            "(and (= x 0 )bool_id4 )\n"
            ":assumption\n"
            "(and (not (= x' x ))(implies (not bool_id4 )bool_id4' ))\n"
            ":assumption\n"
            "(>= x 1 )\n"
            ":assumption\n"
            "( and ( <= ( / 0 1 ) x ) ( <= x ( / 10 1  ) ) )\n"
            ":assumption\n"
            "( <= u ( / 4 1  ) )\n"
            ":assumption\n"
            "( <= ( / 1 1 ) w )\n"
            ")\n");
}

// writeFormulas takes a plain vector of hand-built nodes instead of a parse tree. Here x forms a
// polynomial whose coefficient is written as (/ 1 1).
TEST(Parsetree2smt, ConstantsAndPolynomials) {
  Parsetree2smt writer;
  auto* poly = new Polynomexp(new Realvar("x", false));
  // getConstPart gives the polynomial's own constant node, so setting it changes what is written:
  // here the constant becomes -3/4.
  Realconst* c = poly->getConstPart();
  c->setNumerator(-3);
  c->setDenominator(4);
  // The formulas own the nodes; the Deleter frees each tree at the end.
  std::vector<Node*> formulas = {new LTEexp(poly, new Integerconst(0)),
                                 new GTexp(new Polynomexp(new Realconst(0, 1)), new Integerconst(-5)),
                                 new Andexp(new Andexp(new Boolconst(true), new Boolconst(false)),
                                            new Andexp(new Boolconst(true), new Boolconst(true)))};
  const std::string file = tempName();
  // Stopping here avoids reading a file that was never written.
  ASSERT_TRUE(writer.writeFormulas(formulas, file.c_str()));
  std::string text = corvel_test::readFile(file);
  std::remove(file.c_str());
  // find is used instead of equality, so only these assumptions are checked and the header is not.
  EXPECT_NE(text.find(":assumption\n(<= (+ (* x (/ 1 1 ) )(/ (~ 3 ) 4 ) )0 )\n"), std::string::npos) << text;
  EXPECT_NE(text.find(":assumption\n(> (/ 0 1 )(~ 5 ))\n"), std::string::npos) << text;
  // The last assumption is directly followed by the benchmark's closing parenthesis.
  EXPECT_NE(text.find(":assumption\n(and (and true false )(and true true ))\n)\n"), std::string::npos) << text;
  Deleter del;
  for (Node* f : formulas) del.deleteTree(f);
}

// When the file cannot be opened, do_it returns false and prints exactly this line to stderr.
TEST(Parsetree2smt, UnwritableFileIsReported) {
  CORVELParseTree tree("DECL float [0, 1] x; EXPR x >= 0;", false, false);
  setIds(tree);
  Parsetree2smt writer;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writer.do_it(&tree, "/nonexistent-dir/x.smt"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not write the output file /nonexistent-dir/x.smt.\n");
}

// For an unsupported construct the writer prints to stdout and ends the process with status 1, so
// each case runs in a child. Integer variables are refused even when only declared, as the last
// row shows.
TEST(Parsetree2smt, RefusalsEndWithStatusOneAndWriteNoFile) {
  struct Case {
    const char* model;
    const char* message;
  } cases[] = {
      {"DECL float [0, 1] x; EXPR cos(x) >= 0;", "cos() expressions"},
      {"DECL float [0, 1] x; EXPR sin(x) >= 0;", "sin() expressions"},
      {"DECL float [0, 1] x; EXPR x^3 >= 0;", "power() expressions"},
      {"DECL float [0, 1] x; EXPR exp(x) >= 0;", "exp() expressions"},
      {"DECL float [0, 1] x; EXPR abs(x) >= 0;", "abs() expressions"},
      {"DECL float [0, 1] x; EXPR min(x, 1) >= 0;", "min() expressions"},
      {"DECL int [0, 3] i; EXPR i >= 1;", "integer variables"},
      {"DECL float [0, 1] x; int [0, 3] i; EXPR x >= 0;", "integer variables"},
  };
  const std::string file = tempName();
  for (const Case& c : cases) {
    // Removing the file first lets the check at the end see only what this case left.
    std::remove(file.c_str());
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      CORVELParseTree tree(c.model, false, false);
      setIds(tree);
      Parsetree2smt writer;
      writer.do_it(&tree, file.c_str());
    });
    EXPECT_EQ(r.status, 1) << c.model;
    // The refusal text is read from the child's stdout, not stderr.
    EXPECT_EQ(r.out, std::string("Visitor Parsetree2smt is not supporting ") + c.message + "!!\n=>Terminating\n");
    // No file may exist afterwards, so the refusal comes before the file is created.
    EXPECT_FALSE(std::ifstream(file).good()) << c.model;
  }
}

// Each benchmark is turned into SMT-LIB 2 by toSmt2 and solved by z3, and the verdict must match
// the model's meaning. With b asserted, x >= 0.5 <- b forces x >= 0.5 against x < 0.5; without it,
// b = false satisfies the model.
TEST(Parsetree2smtSolved, AgreesWithTheModel) {
  OSPREL_REQUIRE_Z3();
  struct Case {
    const char* model;
    const char* verdict;
  } cases[] = {
      {"DECL float [0, 10] x; EXPR x >= 3; x <= 2;", "unsat"},
      {"DECL float [0, 10] x; float [0, 10] y; EXPR x + y >= 19.5; x - y = 0.25;", "sat"},
      // The bounds count: x may not reach 11.
      {"DECL float [0, 10] x; EXPR x >= 11;", "unsat"},
      // A variable only bounded is declared, and its bound holds.
      {"DECL float [0, 1] x; float [2, 3] y; EXPR x >= 0;", "sat"},
      {"DECL float [0, 1] x; EXPR x != 0.5; x >= 0.5; x <= 0.5;", "unsat"},
      {"DECL float [0, 1] x; boole b; EXPR b; x >= 0.5 <- b; x < 0.5;", "unsat"},
      {"DECL float [0, 1] x; boole b; EXPR x >= 0.5 <- b; x < 0.5;", "sat"},
      // x and x' are different values: x' = x + 1 is satisfiable.
      {"DECL float [0, 10] x; INIT x = 0; TRANS x' = x + 1; x' >= 1; TARGET x >= 0;", "sat"},
      {"DECL boole b; INIT b; TRANS b' <-> !b; !b'; TARGET b;", "sat"},
      {"DECL float [0, 10] x; INIT x = 0; TRANS x' = x + 1; x' >= 2; TARGET x >= 0;", "unsat"},
      {"DECL float [-inf, 0] x; EXPR x >= -1e6; x > 0;", "unsat"},
  };
  for (const Case& c : cases) {
    // The model is streamed so a failing row shows which one it was.
    EXPECT_EQ(smt_check::runZ3(smt_check::toSmt2(benchmarkOf(c.model))), c.verdict) << c.model;
  }
}

}  // namespace
