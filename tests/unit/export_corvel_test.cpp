// The solver's model written in the input language: the exact text of a
// small model, numbers that read back to the same doubles, and a round trip
// through the model reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include <mpfr.h>

#include "corvel_test_support.h"
#include "tovi_print.h"
#include "tovi_solver.h"

namespace {

// Writes v with print_round_trip_number into a string, so a test can compare the text or read it
// back in the same direction d.
std::string roundTrip(double v, aux::dir d) {
  std::ostringstream s;
  print_round_trip_number(v, d, s);
  return s.str();
}

// The exact decimal text read back to a double in direction d, as the model
// reader does (it keeps the decimal exact and rounds once).
double readBack(const std::string& text, aux::dir d) {
  // Fifty-three bits is a double's precision, so mpfr_strtofr does the only rounding. For values
  // in a double's range, the mpfr_get_d below is exact whatever its mode.
  mpfr_t x;
  mpfr_init2(x, 53);
  // Down and up map to MPFR's directed modes. Any other direction reads to nearest.
  mpfr_rnd_t r = d == aux::dir::down ? MPFR_RNDD : d == aux::dir::up ? MPFR_RNDU : MPFR_RNDN;
  mpfr_strtofr(x, text.c_str(), nullptr, 10, r);
  double v = mpfr_get_d(x, MPFR_RNDN);
  mpfr_clear(x);
  return v;
}

// Each case pairs a double and a read direction with the shortest text that reads back to that
// exact double in that direction.
TEST(RoundTripNumber, ShortestTexts) {
  // One row: the double, the direction the reader will round in, and the exact text expected.
  struct Case {
    double v;
    aux::dir d;
    const char* text;
  } cases[] = {
      {0.0, aux::dir::nearest, "0"},
      {3.0, aux::dir::nearest, "3"},
      {-2.5, aux::dir::nearest, "-2.5"},
      {0.1, aux::dir::nearest, "0.1"},
      {1e9, aux::dir::nearest, "1000000000"},
      {1e9, aux::dir::down, "1000000000"},
      {1e-5, aux::dir::nearest, "0.00001"},
      {0.3333333333333333, aux::dir::nearest, "0.3333333333333333"},
      // Read rounded down, the text must lie at or above the double (the
      // double 0.1 is a little above 1/10); read rounded up, at or below it.
      {0.1, aux::dir::down, "0.10000000000000001"},
      {0.1, aux::dir::up, "0.1"},
      {-0.1, aux::dir::down, "-0.1"},
      {-0.1, aux::dir::up, "-0.10000000000000001"},
      {1e30, aux::dir::nearest, "1e30"},
      {-1.5e-30, aux::dir::nearest, "-1.5e-30"},
      {INFINITY, aux::dir::up, "inf"},
      {-INFINITY, aux::dir::down, "-inf"},
  };
  // Texts must match character for character; on failure the double is streamed to show which row
  // broke.
  for (const Case& c : cases) EXPECT_EQ(roundTrip(c.v, c.d), c.text) << c.v;
}

// The fixed seed 7 makes the 3000 values the same on every run, so a failure can be reproduced.
TEST(RoundTripNumber, EveryTextReadsBackToItsDouble) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> ex(-40, 40);
  for (int i = 0; i < 3000; ++i) {
    // ldexp scales by a power of two without rounding, e.g. mantissa 0.75 with exponent 3 gives
    // 6.0. The values therefore lie roughly between 2^-41 and 2^40 in magnitude, never near
    // overflow or subnormals.
    double v = std::ldexp(mant(gen), ex(gen));
    for (aux::dir d : {aux::dir::nearest, aux::dir::down, aux::dir::up}) {
      std::string t = roundTrip(v, d);
      ASSERT_EQ(readBack(t, d), v) << t;
    }
  }
}

// A model that uses every kind of variable and atom.  The clause that
// depends on the target is added first and still comes last.
void buildModel(tovi_solver& s) {
  // The values are given as 3, 1, 2, but the declaration in kExpected is the range [1, 3]. The
  // variable is declared first, so it becomes VAR0.
  quant_var* q = s.add_exist_var({quant_value(3), quant_value(1), quant_value(2)});
  q->_name = "q";
  bool_var* b = s.add_bool_var(false);
  b->_name = "b";
  int_var* i = s.add_int_var_range(-4, 7, false, false);
  i->_name = "i";
  // The lower bound 0.1 is declared as 0.10000000000000001: a lower end read rounding down needs
  // text at or above the double, as in the ShortestTexts rows.
  real_var* x = s.add_real_var_range(0.1, 1e9, false, false);
  x->_name = "x";
  // The index shows up as the last part of the exported name, VAR3_x_2. Every other variable keeps
  // suffix _0.
  x->_index = 2;
  real_var* y = s.add_real_var_range(-0.3333333333333333, 2.5, false, false);
  y->_name = "y";
  // Infinite ends are written as -inf and inf.
  real_var* z = s.add_real_var_range(-INFINITY, INFINITY, false, false);
  z->_name = "z";
  // Built with this info, the clause is written after all the others (last line of kExpected),
  // although it is added first.
  bmc_info target(false, false, true, false, 0, 0);
  // Inside a clause the constant 0.1 is written to nearest ("0.1"), unlike the declared bound of
  // x.
  s.add_clause({s.add_real_sb(x, TOVI_GEQ, 0.1), s.add_neg_lit(b)}, true, target, false, false);
  s.add_clause({s.add_pos_lit(b)}, true, bmc_info(), false, false);
  s.add_clause({s.add_int_sb(i, TOVI_LEQ, -2), s.add_real_sb(y, TOVI_LES, 0.3333333333333333)}, true, bmc_info(), false,
               false);
  s.add_clause({s.add_cb_abs(z, TOVI_EQU, y)}, true, bmc_info(), false, false);
  s.add_clause({s.add_cb_exp(z, TOVI_LEQ, x)}, true, bmc_info(), false, false);
  s.add_clause({s.add_cb_sin(z, TOVI_GRE, y), s.add_cb_cos(z, TOVI_GEQ, y)}, true, bmc_info(), false, false);
  // A power is written infix as VAR4_y_0^3; the root is written as nrt(x, n).
  s.add_clause({s.add_cb_pow(z, TOVI_EQU, y, 3), s.add_cb_nrt(z, TOVI_EQU, x, 2)}, true, bmc_info(), false,
               false);
  // The constant factor is written first: "-0.1 * VAR4_y_0".
  s.add_clause({s.add_cb_cmul(z, TOVI_EQU, y, -0.1), s.add_cb_mult(z, TOVI_EQU, x, y)}, true, bmc_info(), false,
               false);
  s.add_clause({s.add_cb_add(z, TOVI_EQU, x, y), s.add_cb_sub(z, TOVI_EQU, x, y)}, true, bmc_info(), false, false);
  s.add_clause({s.add_cb_min(z, TOVI_EQU, x, y), s.add_cb_max(z, TOVI_EQU, x, y)}, true, bmc_info(), false, false);
}

// Variables are numbered in creation order across all kinds as VAR<n>_<name>_<index>. The
// quantified one gets its own section, and each clause is one line whose literals are joined by
// "or".
const char* const kExpected =
    "DECL\n"
    "    -- Quantified variables.\n"
    "    int [1, 3] VAR0_q_0;\n"
    "\n"
    "    -- Problem variables.\n"
    "    boole VAR1_b_0;\n"
    "    int [-4, 7] VAR2_i_0;\n"
    "    float [0.10000000000000001, 1000000000] VAR3_x_2;\n"
    "    float [-0.3333333333333333, 2.5] VAR4_y_0;\n"
    "    float [-inf, inf] VAR5_z_0;\n"
    "\n"
    "EXPR\n"
    "    -- Problem clauses.\n"
    "    VAR1_b_0;\n"
    "    VAR2_i_0 <= -2 or VAR4_y_0 < 0.3333333333333333;\n"
    "    VAR5_z_0 = abs(VAR4_y_0);\n"
    "    VAR5_z_0 <= exp(VAR3_x_2);\n"
    "    VAR5_z_0 > sin(VAR4_y_0) or VAR5_z_0 >= cos(VAR4_y_0);\n"
    "    VAR5_z_0 = VAR4_y_0^3 or VAR5_z_0 = nrt(VAR3_x_2, 2);\n"
    "    VAR5_z_0 = -0.1 * VAR4_y_0 or VAR5_z_0 = VAR3_x_2 * VAR4_y_0;\n"
    "    VAR5_z_0 = VAR3_x_2 + VAR4_y_0 or VAR5_z_0 = VAR3_x_2 - VAR4_y_0;\n"
    "    VAR5_z_0 = min(VAR3_x_2, VAR4_y_0) or VAR5_z_0 = max(VAR3_x_2, VAR4_y_0);\n"
    "    VAR3_x_2 >= 0.1 or !VAR1_b_0;\n";

TEST(ExportToCorvel, WritesDeclarationsAndClauses) {
  tovi_solver s;
  buildModel(s);
  std::ostringstream os;
  s.export_to_Corvel(os);
  EXPECT_EQ(os.str(), kExpected);
}

// With no argument the export goes to standard output. An empty quantified section still prints
// its header and blank line, and an empty clause section prints only its header.
TEST(ExportToCorvel, WithoutQuantifiersAndToStandardOutput) {
  tovi_solver s;
  s.add_bool_var(false)->_name = "a";
  testing::internal::CaptureStdout();
  s.export_to_Corvel();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "DECL\n    -- Quantified variables.\n\n    -- Problem variables.\n    boole VAR0_a_0;\n\nEXPR\n"
            "    -- Problem clauses.\n");
}

// An empty clause has no literal to write, so the export writes "false;".
TEST(ExportToCorvel, EmptyClauseIsWrittenAsFalse) {
  tovi_solver s;
  s.add_bool_var(false)->_name = "a";
  s.add_clause({}, true, bmc_info(), false, false);
  std::ostringstream os;
  s.export_to_Corvel(os);
  EXPECT_NE(os.str().find("EXPR\n    -- Problem clauses.\n    false;\n"), std::string::npos) << os.str();
}

// The clause is pushed straight into group 1, which prints under the "depending from target
// states" heading. Group 0 is empty and prints only its heading.
TEST(ExportToCorvel, LearntClauses) {
  tovi_solver s;
  bool_var* a = s.add_bool_var(false);
  a->_name = "a";
  s._conflict_clauses[1].push_back(new clause({s.add_neg_lit(a)}, 99, true, bmc_info()));
  std::ostringstream os;
  s.print_conflict_clauses(os);
  EXPECT_EQ(os.str(),
            "    -- Conflict clauses\n    -- not depending from target states.\n"
            "    -- depending from target states.\n    !VAR0_a_0;\n");
}

// The exact value of a bound-list constant, rounded to a double.
double boundValue(tovi_frontend::Node* c, mpfr_rnd_t r) {
  // Integer constants convert directly. A real constant with denominator 0 becomes an infinity of
  // its numerator's sign.
  if (auto* ic = dynamic_cast<tovi_frontend::Integerconst*>(c)) return static_cast<double>(ic->getValue());
  auto* rc = dynamic_cast<tovi_frontend::Realconst*>(c);
  EXPECT_NE(rc, nullptr);
  if (rc->getDenominator() == 0) return rc->getNumerator() < 0 ? -INFINITY : INFINITY;
  mpq_t q;
  mpq_init(q);
  mpq_set_si(q, rc->getNumerator(), static_cast<unsigned long>(rc->getDenominator()));
  mpfr_t x;
  mpfr_init2(x, 53);
  // mpfr_set_q rounds the exact fraction once, in direction r. The 53-bit result then converts to
  // a double without further change.
  mpfr_set_q(x, q, r);
  double v = mpfr_get_d(x, r);
  mpfr_clear(x);
  mpq_clear(q);
  return v;
}

// The reader runs in a child process. Each variable's bound list holds a pair of nodes: the lower
// one has the constant at child 0 and the variable at child 1, and the upper one has the constant
// at child 1.
TEST(ExportToCorvel, ReadsBackThroughTheModelReader) {
  tovi_solver s;
  buildModel(s);
  std::ostringstream os;
  s.export_to_Corvel(os);
  const std::string text = os.str();
  corvel_test::RunResult r = corvel_test::parseInChild(text, [](tovi_frontend::CORVELParseTree& tree) {
    // Every declared real range reads back to the solver's doubles, each end
    // rounded the way the translation rounds it.
    std::cout.precision(17);
    std::vector<tovi_frontend::Node*>& b = *tree.getBounds();
    // Stepping two at a time and stopping at i + 1 < size reads only complete lower/upper pairs.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
      auto* v = dynamic_cast<tovi_frontend::Variable*>(b[i]->getChild(1));
      std::cout << v->getName() << " ";
      aux::write_nearest(std::cout, boundValue(b[i]->getChild(0), MPFR_RNDD));
      std::cout << " ";
      aux::write_nearest(std::cout, boundValue(b[i + 1]->getChild(1), MPFR_RNDU));
      std::cout << "\n";
    }
    // The first formula part is dumped after the bounds, so the function names can be searched for
    // below.
    std::cout << corvel_test::show((*tree.getTree())[0]) << "\n";
  });
  // Status 0 means the child parsed and finished; its output and errors are shown otherwise.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::ostringstream want;
  want.precision(17);
  // VAR1_b_0 is absent because a boolean has no range in the bound list. Each real end reads back
  // to the solver's double, e.g. 0.1 rather than 0.10000000000000001.
  want << "VAR0_q_0 1 3\nVAR2_i_0 -4 7\nVAR3_x_2 ";
  aux::write_nearest(want, 0.1);
  want << " 1000000000\nVAR4_y_0 ";
  aux::write_nearest(want, -0.3333333333333333);
  want << " 2.5\nVAR5_z_0 -inf inf\n";
  // Only the prefix is compared, because the dumped tree follows the bounds.
  EXPECT_EQ(r.out.substr(0, want.str().size()), want.str()) << r.out;
  // The functions come back as the functions they were.
  for (const char* f : {"abs(", "exp(", "sin(", "cos(", "nrt(", "min(", "max("}) {
    EXPECT_NE(r.out.find(f), std::string::npos) << f << "\n" << r.out;
  }
}

}  // namespace
