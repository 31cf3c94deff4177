/*
 * Unit tests for text output: print_rounded_number under directed rounding modes, and the solver's
 * printers for names, types, relations, constraints, clauses, declarations, intervals, settings
 * and statistics. Output is caught either in an ostringstream or with gtest's stdout and stderr
 * capture, and compared in full or searched for a block. The floating-point rounding mode is
 * global state that print_rounded_number leaves changed, so tests set it before each call. Several
 * tests repeat their checks under FE_UPWARD and FE_DOWNWARD (and nearest) to show the text does
 * not depend on the mode in force.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "aux_rounding.h"
#include "solver_test_util.h"
#include "tovi_print.h"

namespace {

// Turns the printed number into a string, so cases can be compared as text.
std::string rounded(long double x, aux::card decimals, bool down) {
  std::ostringstream os;
  print_rounded_number(x, decimals, down, os);
  return os.str();
}

// Number printing is the same under every rounding mode in force when it is
// called, and rounds in the requested direction.
TEST(PrintRoundedNumber, GoldenTextUnderUpwardAndDownwardModes) {
  struct Case { long double x; aux::card decimals; bool down; const char* text; };
  // Rounding is directed: down goes toward minus infinity, so -2.25 at one decimal gives -2.3 down
  // and -2.2 up. A negative value that rounds up to zero prints as 0, a tiny value rounded up to 8
  // decimals prints as 1e-08, and huge decimal counts are accepted and still end the digits of 1/3
  // after 17 places.
  const Case cases[] = {
      {0.123456789L, 8, true, "0.12345678"},
      {0.123456789L, 8, false, "0.12345679"},
      {1.0L, 8, true, "1"},
      {1.0L, 8, false, "1"},
      {0.0L, 8, true, "0"},
      {0.0L, 8, false, "0"},
      {33.333L, 1, false, "33.4"},
      {33.333L, 1, true, "33.3"},
      {2.5L, 0, true, "2"},
      {2.5L, 0, false, "3"},
      {-0.5L, 8, true, "-0.5"},
      {-2.25L, 1, true, "-2.3"},
      {-2.25L, 1, false, "-2.2"},
      {-0.0001L, 2, false, "0"},
      {1e-10L, 8, true, "0"},
      {1e-10L, 8, false, "1e-08"},
      {0.1L, 8, true, "0.1"},
      {0.1L, 8, false, "0.10000001"},  // 0.1L lies above one tenth
      {0.7L, 2, false, "0.7"},
      {123456.789L, 2, true, "123456.78"},
      {100.0L, 2, false, "100"},
      {INFINITY, 8, false, "inf"},
      {-INFINITY, 8, true, "-inf"},
      {0.5L, 1000000000, true, "0.5"},
      {1.0L / 3.0L, 4000000000u, true, "0.33333333333333333"},
      {1.0L / 3.0L, 4000000000u, false, "0.33333333333333334"},
  };
  for (int mode : {FE_UPWARD, FE_DOWNWARD}) {
    for (const Case& c : cases) {
      // The mode is set inside the inner loop because each call leaves the mode of its own
      // direction in force.
      std::fesetround(mode);
      EXPECT_EQ(rounded(c.x, c.decimals, c.down), c.text)
          << "mode " << mode << " value " << aux::to_string_nearest(c.x) << " decimals " << c.decimals;
    }
  }
}

TEST(PrintRoundedNumber, NeverCrossesTheValueAndKeepsTheMode) {
  // A fixed seed makes the 2000 values the same on every run.
  std::srand(7);
  for (int i = 0; i < 2000; ++i) {
    // The value is signed, around plus or minus RAND_MAX/2, divided by 1 to 1000 so it gets a
    // fraction.
    const long double x = (std::rand() - RAND_MAX / 2) / static_cast<long double>(std::rand() % 1000 + 1);
    const aux::card d = static_cast<aux::card>(std::rand() % 12);
    const long double lo = std::strtold(rounded(x, d, true).c_str(), nullptr);
    aux::round_nearest();
    // The slack of |x|·1e-18 allows for parsing the printed text back into a long double.
    EXPECT_LE(lo, x + std::fabs(x) * 1e-18L) << aux::to_string_nearest(x) << " " << d;
    const std::string up_text = rounded(x, d, false);
    // A call that rounds up leaves FE_UPWARD in force.
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    aux::round_nearest();
    const long double hi = std::strtold(up_text.c_str(), nullptr);
    EXPECT_GE(hi, x - std::fabs(x) * 1e-18L) << aux::to_string_nearest(x) << " " << d;
  }
  std::ostringstream os;
  print_rounded_number(0.5L, 8, true, os);
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  EXPECT_EQ(os.precision(), 9);  // one digit of ceil(0.5) plus the decimals
  os.str("");
  print_rounded_number(12.5L, 3, false, os);
  // 12.5 rounds up to 13, two digits, plus 3 decimals gives precision 5.
  EXPECT_EQ(os.precision(), 5);
}

TEST(SolverPrint, NamesTypesAndRelations) {
  tovi_solver s;
  s.add_bool_var(false);
  s.add_int_var();
  real_var* x = s.add_real_var_range(0, 1, false, false);
  s.add_bool_var(false);
  x->_name = "x";
  x->_index = 2;
  std::ostringstream os;
  x->print_name(os);
  // Names print as VAR, the id, the name and the index joined by underscores; x is the third
  // variable made, so its id is 2.
  EXPECT_EQ(os.str(), "VAR2_x_2");
  struct Case { variable* v; const char* type; };
  real_var* c = s.add_real_var_constant_range(1, 1, false, false, false);
  const Case cases[] = {
      {s._vars[0], "bool      "}, {s._vars[1], "int       "}, {x, "real      "}, {c, "real const"},
      {s.add_exist_var({quant_value(1)}), "exists    "}, {s.add_forall_var({quant_value(1)}), "forall    "},
      {s.add_random_var({quant_value(1, prob_interval(1, 1))}), "random    "},
  };
  for (const Case& k : cases) {
    std::ostringstream t;
    k.v->print_type(t);
    EXPECT_EQ(t.str(), k.type);
    // Every type text is padded to ten characters so declarations line up.
    EXPECT_EQ(t.str().size(), 10u);
  }
  testing::internal::CaptureStdout();
  for (rel_op r : {TOVI_GRE, TOVI_GEQ, TOVI_LES, TOVI_LEQ, TOVI_EQU}) {
    print_relation(r);
    std::cout << "|";
  }
  constraint::print_op(TOVI_GEQ);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ">|>=|<|<=|=|>=");
}

TEST(SolverPrint, ConstraintsAndClauses) {
  tovi_solver s;
  bool_var* b = s.add_bool_var(false);
  int_var* i = s.add_int_var();
  real_var* x = s.add_real_var();
  real_var* y = s.add_real_var();
  b->_name = "b";
  i->_name = "i";
  x->_name = "x";
  y->_name = "y";
  struct Case { constraint* c; const char* text; };
  const Case cases[] = {
      {s.add_pos_lit(b), "VAR0_b_0"},
      {s.add_neg_lit(b), "!VAR0_b_0"},
      {s.add_int_sb(i, TOVI_GRE, 4), "VAR1_i_0 >= 5"},
      {s.add_real_sb(x, TOVI_LES, 2.5), "VAR2_x_0 < 2.5"},
      {s.add_cb_sin(x, TOVI_EQU, y), "VAR2_x_0 = sin( VAR3_y_0 ) "},
      {s.add_cb_cos(x, TOVI_EQU, y), "VAR2_x_0 = cos( VAR3_y_0 ) "},
      {s.add_cb_abs(x, TOVI_EQU, y), "VAR2_x_0 = | VAR3_y_0 | "},
      {s.add_cb_exp(x, TOVI_GEQ, y), "VAR2_x_0 >= e^ VAR3_y_0"},
      {s.add_cb_nrt(x, TOVI_EQU, y, 3), "VAR2_x_0 = nrt(VAR3_y_0,3) "},
      {s.add_cb_pow(x, TOVI_EQU, y, 2), "VAR2_x_0 = VAR3_y_0^2"},
      {s.add_cb_cmul(x, TOVI_EQU, y, -1.5), "VAR2_x_0 = -1.5 * VAR3_y_0"},
      {s.add_cb_mult(x, TOVI_EQU, y, y), "VAR2_x_0 = VAR3_y_0 * VAR3_y_0"},
      {s.add_cb_add(x, TOVI_EQU, y, x), "VAR2_x_0 = VAR3_y_0 + VAR2_x_0"},
      {s.add_cb_sub(x, TOVI_LEQ, y, x), "VAR2_x_0 <= VAR3_y_0 - VAR2_x_0"},
      {s.add_cb_min(x, TOVI_EQU, y, x), "VAR2_x_0 = min( VAR3_y_0 , VAR2_x_0 )"},
      {s.add_cb_max(x, TOVI_EQU, y, x), "VAR2_x_0 = max( VAR3_y_0 , VAR2_x_0 )"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    c.c->print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
  }
  bmc_info trans(false, true, false, false, 0, 0);
  // The second flag marks a transition clause; the first clause made is numbered CL0.
  clause* cl = s.add_clause({cases[0].c, cases[3].c}, true, trans, false, false);
  testing::internal::CaptureStdout();
  cl->print();
  std::cout << " ";
  cl->print_bmc_info();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "CL0 = (VAR0_b_0, VAR2_x_0 < 2.5) (Trans)");
  clause* plain = s.add_clause({cases[1].c}, true, bmc_info(), false, false);
  clause* full = s.add_clause({cases[1].c}, true, bmc_info(true, false, true, true, 2, 5), false, false);
  testing::internal::CaptureStdout();
  plain->print_bmc_info();
  full->print_bmc_info();
  // A default bmc_info prints nothing, so only the full clause contributes text: initial, target,
  // and the unwinding range 2 to 5.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "(Init, Target, Unwinding: 2-5)");
}

TEST(SolverPrint, DeclarationAndIntervals) {
  tovi_solver s;
  s.add_bool_var_with_value(true)->_name = "t";
  s.add_int_var_range(-2, 3, true, false)->_name = "i";
  s.add_real_var_range(0.125, 0.375, false, true)->_name = "r";
  s.add_exist_var({quant_value(1), quant_value(3)})->_name = "e";
  s.add_random_var({quant_value(0, prob_interval(0.25L, 0.25L)), quant_value(1, prob_interval(0.5L, 0.75L))})
      ->_name = "q";
  testing::internal::CaptureStdout();
  s.print_declaration();
  // Quantified variables are listed first, then the others in creation order; the width is upper
  // minus lower, e.g. 3 - (-2) = 5.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Variable declaration.\n"
            "exists      VAR3_e_0 in {1,3}\n"
            "random      VAR4_q_0 in {(0,[0.25,0.25]),(1,[0.5,0.75])}\n"
            "bool        VAR0_t_0 = true\n"
            "int         VAR1_i_0 in (-2,3] (width: 5)\n"
            "real        VAR2_r_0 in [0.125,0.375) (width: 0.25)\n"
            "\n");
  std::ostringstream none;
  s._vars[2]->print_interval(false, 8, none);
  // Before init_solver there is no state to read current bounds from.
  EXPECT_EQ(none.str(), "(no current bounds, no valid solver state!)");
  s.init_solver();
  testing::internal::CaptureStdout();
  s.print_interval_assignment();
  // After init_solver the integer range (-2,3] shows as [-1,3] with width 4, since its strict
  // lower end moves to the next integer.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Variable interval assignment.\n"
            "exists      VAR3_e_0 [1,3] (width: 2)\n"
            "random      VAR4_q_0 [0,1] (width: 1)\n"
            "bool        VAR0_t_0 [1,1] (point interval)\n"
            "int         VAR1_i_0 [-1,3] (width: 4)\n"
            "real        VAR2_r_0 [0.125,0.375) (width: 0.25)\n"
            "\n");
  testing::internal::CaptureStdout();
  static_cast<quant_var*>(s._quant_vars[1])->print_current_domain();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "{(0,[0.25,0.25]),(1,[0.5,0.75])}");
}

TEST(SolverPrint, DefaultSettingsBlock) {
  tovi_solver s;
  // The same default block must appear whatever rounding mode is in force.
  for (int mode : {FE_UPWARD, FE_DOWNWARD}) {
    std::fesetround(mode);
    testing::internal::CaptureStdout();
    s.print_settings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Settings.\n"
              "Minimum splitting width    : 0.01\n"
              "Absolute bound progress    : 0.001\n"
              "Relative bound progress    : 0\n"
              "Variable decision order    : natural\n"
              "Strong satisfaction check  : disabled\n"
              "Target thresholds          : 0 / 1\n"
              "Quant value decision order : exceeding upper threshold\n"
              "Purification (quant vars)  : enabled\n"
              "Solution-dir. backjumping  : enabled\n"
              "Caching probabilities      : disabled\n"
              "Caching solutions (PBMC)   : disabled\n"
              "Required accuracy          : 0\n"
              "\n\n") << "mode " << mode;
  }
}

TEST(SolverPrint, SettingsBlockWithOptions) {
  tovi_solver s;
  // Orders set on levels 0 and 1 print together, as "BMC forward VSIDS".
  s._decision_heuristics.set_var_order(0, VO_BMC_FORWARD);
  s._decision_heuristics.set_var_order(1, VO_VSIDS);
  s._strongsat = true;
  s._decide_quant_val_most_impact = false;
  s._decide_quant_val_random = true;
  s._approx_solutions_true = true;
  s._probability_learning = true;
  s.set_thresholds(0.25L, 0.75L);
  s.set_probability_accuracy(0.01L);
  s._post_decimal_positions = 3;
  testing::internal::CaptureStdout();
  s.print_settings();
  // Caching probabilities follows _probability_learning, and enabling approximate solutions adds
  // an extra line at the end.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Settings.\n"
            "Minimum splitting width    : 0.01\n"
            "Absolute bound progress    : 0.001\n"
            "Relative bound progress    : 0\n"
            "Variable decision order    : BMC forward VSIDS\n"
            "Strong satisfaction check  : enabled\n"
            "Target thresholds          : 0.25 / 0.75\n"
            "Quant value decision order : random\n"
            "Purification (quant vars)  : enabled\n"
            "Solution-dir. backjumping  : enabled\n"
            "Caching probabilities      : enabled\n"
            "Caching solutions (PBMC)   : disabled\n"
            "Required accuracy          : 0.01\n"
            "Probability 1 for approximate solutions is enabled.\n"
            "\n\n");
}

TEST(SolverPrint, DefaultStatisticsBlock) {
  tovi_solver s;
  for (int mode : {FE_UPWARD, FE_DOWNWARD}) {
    std::fesetround(mode);
    testing::internal::CaptureStdout();
    s.print_stats(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Statistics.\n"
              "Number of variables                    : 0\n"
              "    Boolean variables                  : 0\n"
              "    Integer variables                  : 0\n"
              "    Real variables                     : 0\n"
              "Number of complex bounds               : 0\n"
              "Number of problem clauses              : 0\n"
              "Number of decisions (current / total)  : 0 / 0\n"
              "(of these:) Number of decisions on \n"
              "            quantified variables       : 0 / 0\n"
              "(of these:) Number of decisions on \n"
              "            non-singleton domains      : 0 / 0\n"
              "Number of assignments                  : 0 / 0\n"
              "    Number of IQ additions             : 0 / 0\n"
              "Maximum decision level                 : 0 / 0\n"
              "Maximum number of deductions per DL    : 0 / 0\n"
              "Number of conflicts                    : 0 / 0\n"
              "Average size of learnt clauses         : 0 / 0\n"
              "Maximum backjump distance              : 0 / 0\n"
              "SAT / UNKNOWN                          : n/a (0 / 0)\n"
              "Probability of satisfaction in         : [0,0]\n"
              "Accuracy of result                     : 0\n"
              "\n") << "mode " << mode;
  }
}

TEST(SolverPrint, StatisticsBlockWithCounts) {
  tovi_solver s;
  real_var* x = s.add_real_var();
  s.add_exist_var({quant_value(0), quant_value(1)});
  s.add_clause({s.add_cb_exp(x, TOVI_EQU, x)}, true, bmc_info(), false, false);
  s._stats._num_decisions = 4;
  s._stats._num_conflicts = 2;
  s._stats._mean_learnt_clause_size = 2.25;
  // The decisions move into the totals, so with 1 current decision the line reads "1 / 4".
  s.reset_stats(false);
  s._stats._num_decisions = 1;
  s._stats._num_solutions = 1;
  s._stats._num_candidate_solutions = 2;
  s._probability_learning = true;
  s._stats._num_completed_situations = 3;
  s._prob_stack[0]._prob = prob_interval(0.25L, 1.0L / 3.0L);
  testing::internal::CaptureStdout();
  s.print_stats(true);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Number of variables                    : 2\n"
                     "    Existential variables              : 1\n"
                     "    Universal variables                : 0\n"
                     "    Random variables                   : 0\n"
                     "    Boolean variables                  : 0\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Number of complex bounds               : 1\n"
                     "Number of problem clauses              : 1\n"
                     "Number of decisions (current / total)  : 1 / 4\n"),
            std::string::npos);
  // 2.25 printed with one decimal comes out as 2.3.
  EXPECT_NE(out.find("Average size of learnt clauses         : 2.3 / 2.3\n"), std::string::npos);
  // The percentage is 100 · solutions / (solutions + candidates), here 1 / 3 = 33.33%; the upper
  // end of the probability, 1/3, is rounded up to 0.33333334.
  EXPECT_NE(out.find("SAT / UNKNOWN                          : 33.33% (1 / 2)\n"
                     "Number of cached probabilities         : 3\n"
                     "Number deductions using cached probs   : 0\n"
                     "Probability of satisfaction in         : [0.25,0.33333334]\n"),
            std::string::npos)
      << out;
  testing::internal::CaptureStdout();
  s.print_stats(false);
  // With false the probability lines are replaced by the notice.
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Output of probabilities currently suppressed.\n\n"),
            std::string::npos);
}

// An exact percentage must not be printed one step below itself: the
// quotient 300/125 is 2.4 exactly, but its nearest double lies below 2.4.
TEST(SolverPrint, ExactSolutionPercentageIsNotCutBelowItself) {
  struct Case { unsigned sol, cand; const char* text; };
  // With 3 solutions the divisors are 3 + 122 = 125, 3 + 247 = 250 and 3 + 997 = 1000, giving
  // 2.4%, 1.2% and 0.3% exactly.
  const Case cases[] = {
      {3, 122, "SAT / UNKNOWN                          : 2.4% (3 / 122)\n"},
      {3, 247, "SAT / UNKNOWN                          : 1.2% (3 / 247)\n"},
      {3, 997, "SAT / UNKNOWN                          : 0.3% (3 / 997)\n"},
      {1, 2, "SAT / UNKNOWN                          : 33.33% (1 / 2)\n"},
  };
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TONEAREST}) {
    for (const Case& c : cases) {
      tovi_solver s;
      s._stats._num_solutions = c.sol;
      s._stats._num_candidate_solutions = c.cand;
      std::fesetround(mode);
      testing::internal::CaptureStdout();
      s.print_stats(false);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_NE(out.find(c.text), std::string::npos) << "mode " << mode << "\n" << out;
    }
  }
}

TEST(SolverPrint, SolutionFallback) {
  tovi_solver s;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // With no solution printer registered, the candidate header and an empty interval assignment go
  // to stdout and a notice to stderr.
  s.print_solution(false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "CANDIDATE SOLUTION:\nVariable interval assignment.\n\n\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No solution printer registered.\n");
  s._print_solutions = false;
  testing::internal::CaptureStdout();
  // With _print_solutions off nothing is printed, not even for true.
  s.print_solution(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(SolverPrintDeathTest, UnknownDecisionOrderAndNan) {
  tovi_solver s;
  // 12 is not a known decision order, so the settings printer stops on an assertion of false.
  s._decision_heuristics.set_var_order(0, 12);
  EXPECT_DEATH(s.print_settings(), "false");
  // A NaN makes print_double_checked exit with code 1.
  EXPECT_EXIT(print_double_checked(NAN), ::testing::ExitedWithCode(1), "");
}

}  // namespace
