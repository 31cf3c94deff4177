// The command line: each row runs the start of the program's road (read,
// check, banner, conditional-expectation defaults, copy into the solver) in
// a child process and compares standard output, standard error and the exit
// status; accepted rows end with a dump of what reached the solver.  The
// exact decimal reading is checked against exact rationals.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "corvel_test_support.h"
#include "tovi_bmc_options.h"
#include "tovi_solver.h"

namespace {

using corvel_test::RunResult;
using corvel_test::runInChild;

// Builds the expected stdout of a usage row. It reads the usage template from the test data
// directory and puts max_depth in place of the first "@MAX_DEPTH@" mark. The template must contain
// that mark: if find returns npos, replace throws std::out_of_range. The default "2147483647" is
// the max value in the defaults dump. A row that parses "--max-depth=7" before a bad option passes
// "7" instead, so the screen shows the parsed depth.
std::string usageScreen(const std::string& max_depth = "2147483647") {
  std::string s = corvel_test::readFile(std::string(OSPREL_TEST_DATA) + "/usage_screen.txt");
  const std::string mark = "@MAX_DEPTH@";
  s.replace(s.find(mark), mark.size(), max_depth);
  // Usage rows compare the whole of stdout, and that output starts with the banner, so the banner
  // is put before the screen.
  return "This is Osprel 1.0.\n\n" + s;
}

// Accepted rows start with this banner. The splitting-width rows (msw against 2*prabs) fail only
// after printBanner has run, so they expect the banner alone on stdout. Rows that fail while
// arguments are read or checked expect an empty stdout.
const std::string banner = "This is Osprel 1.0.\n\n";

// What the solver holds after the transfer, one line.
void dumpSolver() {
  // Sets round-to-nearest before any formatting, so the printed digits do not depend on a rounding
  // mode an earlier start-up step may have changed.
  fesetround(FE_TONEAREST);
  // tovi is the global solver that runCommandLine creates before the start-up steps copy settings
  // into it.
  tovi_solver& t = *tovi;
  // The dump prints entries 0 to 3, matching the limit of four consecutive variable orderings in
  // the "fifth order" row.
  const var_order_type* o = t._decision_heuristics._orders;
  // The flags are tested in the order most, less, random, and the first one set wins; "natural"
  // means none is set. For example, "--heu-quant=exceed-ut" dumps exactly the defaults, so
  // quant=most.
  const char* quant = t._decide_quant_val_most_impact  ? "most"
                      : t._decide_quant_val_less_impact ? "less"
                      : t._decide_quant_val_random      ? "random"
                                                        : "natural";
  // Thresholds and accuracy are long double and printed with %.6Lg. The expectation bounds use %g,
  // so a bound of 1e9 prints as "1e+09", as in the defaults string.
  std::printf("msw=%g prabs=%g prrel=%g heu=%d,%d,%d,%d quant=%s pur=%d sdb=%d prc=%d solc=%d all=%d appr=%d ss=%d "
              "pdpos=%u lt=%.6Lg ut=%.6Lg acc=%.6Lg exp=[%g,%g] impl=%d\n",
              t._min_split_width, t._delta_absolute, t._delta_relative, o[0], o[1], o[2], o[3], quant,
              t._purification_quant, t._solution_directed_backjumping, t._probability_learning, t._solution_learning,
              t._print_all_solutions, t._approx_solutions_true, t._strongsat, t._post_decimal_positions,
              t._prob_stack[0]._thresholds._prob_low, t._prob_stack[0]._thresholds._prob_up, t._probability_resolution,
              t._prob_stack[0]._thresholds_exp._exp_val_low, t._prob_stack[0]._thresholds_exp._exp_val_up,
              t._delete_implied_clauses);
  // The depth values are cast to long long so %lld matches whatever integer type settings uses. An
  // empty cond_exp_var prints as "cond=0:".
  std::printf("dont_stop=%d start=%lld max=%lld cond=%d:%s\n", settings.dont_stop,
              static_cast<long long>(settings.start_depth), static_cast<long long>(settings.max_depth),
              settings.cond_exp, settings.cond_exp_var.c_str());
}

// Runs the program's start-up steps in a child process and returns its stdout, stderr and exit
// status. The steps run in the program's order: read, check, banner, conditional-expectation
// defaults, transfer into the solver. A step that ends the process cuts off everything after it,
// so rejected rows have no dump.
RunResult runCommandLine(std::vector<std::string> args) {
  return runInChild([&] {
    // Puts "osprel" in front as argv[0]; the getopt-style messages in the rows, such as "osprel:
    // unrecognized option", use that name.
    args.insert(args.begin(), "osprel");
    std::vector<char*> argv;
    // &a[0] gives the writable char* that main-style argv needs. The strings live in args for the
    // whole lambda, so the pointers stay valid. The trailing nullptr ends argv as main would
    // receive it.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    tovi = new tovi_solver();
    readArguments(static_cast<int>(args.size()), argv.data());
    checkArguments();
    printBanner();
    applyCondExpDefaults();
    applyToviStartUpSetting();
    dumpSolver();
    // Flushes the buffered dump before the child finishes, so it is part of the captured stdout
    // the row compares.
    std::fflush(stdout);
    delete tovi;
  });
}

// Dump of an accepted run where only the input file is given. Rows that change one field are
// copies of this text with that field edited.
const std::string defaults =
    "msw=0.01 prabs=0.001 prrel=0 heu=0,0,0,0 quant=most pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=0 pdpos=8 lt=0 "
    "ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
    "dont_stop=0 start=0 max=2147483647 cond=0:\n";

std::string accepted(const std::string& dump) { return banner + dump; }

// One table case. out, err and status are the expected stdout, stderr and exit status of the
// child, all compared exactly.
struct Row {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// Input argument shared by most rows; the name must end in ".crv" or the run stops before the
// banner.
const std::string I = "--i=m.crv";

std::vector<Row> rows() {
  // Computed once with the default max depth, because every usage row except the max-depth one
  // expects this same text.
  const std::string usage = usageScreen();
  // Some rows pin rules that are easy to break. Orders print as numbers: bmc-bwd 2, dominant 6,
  // int-lst 8, b-fst 3, disc-fst 9, vsids 5. disc-fst may repeat while the other families may not.
  // A fifth order is reported on stdout, not stderr. Thresholds accept only plain decimals. ".crv"
  // alone is a valid name but "crv" is not. --cond-exp resets lt, ut, accur and the caches, and
  // announces each change.
  return {
      // Defaults, and every switch.
      {"defaults", {I}, accepted(defaults), "", 0},
      {"input as next argument", {"--i", "m.crv"}, accepted(defaults), "", 0},
      {"switches",
       {I, "--no-appr-sol", "--no-pur-quant", "--no-sdb", "--pr-cach", "--sol-cach", "--print-all-sol", "--strongsat",
        "--dont-stop"},
       accepted("msw=0.01 prabs=0.001 prrel=0 heu=0,0,0,0 quant=most pur=0 sdb=0 prc=1 solc=1 all=1 appr=0 ss=1 "
                "pdpos=8 lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
                "dont_stop=1 start=0 max=2147483647 cond=0:\n"),
       "", 0},
      {"unambiguous prefixes", {"--i", "m.crv", "--dont", "--strong"},
       accepted("msw=0.01 prabs=0.001 prrel=0 heu=0,0,0,0 quant=most pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=1 "
                "pdpos=8 lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
                "dont_stop=1 start=0 max=2147483647 cond=0:\n"),
       "", 0},
      {"numbers",
       {I, "--msw=0.5", "--prabs", "0.1", "--prrel=0.25", "--pdpos=3", "--start-depth=2", "--max-depth=9", "--lt=0.25",
        "--ut", ".5", "--accur=0.125", "--lt-exp=-3", "--ut-exp=7.5"},
       accepted("msw=0.5 prabs=0.1 prrel=0.25 heu=0,0,0,0 quant=most pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=0 "
                "pdpos=3 lt=0.25 ut=0.5 acc=0.125 exp=[-3,7.5] impl=1\n"
                "dont_stop=0 start=2 max=9 cond=0:\n"),
       "", 0},
      {"later value replaces earlier", {I, "--pdpos=3", "--pdpos=0", "--ut=0.5", "--ut=1"},
       accepted("msw=0.01 prabs=0.001 prrel=0 heu=0,0,0,0 quant=most pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=0 "
                "pdpos=0 lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
                "dont_stop=0 start=0 max=2147483647 cond=0:\n"),
       "", 0},
      {"start depth equal to max depth", {I, "--start-depth=3", "--max-depth=3"},
       accepted("msw=0.01 prabs=0.001 prrel=0 heu=0,0,0,0 quant=most pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=0 "
                "pdpos=8 lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
                "dont_stop=0 start=3 max=3 cond=0:\n"),
       "", 0},

      // Decision orders.
      {"four orders", {I, "--heu=bmc-bwd", "--heu=dominant", "--heu=int-lst", "--heu=b-fst"},
       accepted("msw=0.01 prabs=0.001 prrel=0 heu=2,6,8,3 quant=most pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=0 "
                "pdpos=8 lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
                "dont_stop=0 start=0 max=2147483647 cond=0:\n"),
       "", 0},
      {"disc-fst twice", {I, "--heu=disc-fst", "--heu=vsids", "--heu=disc-fst"},
       accepted("msw=0.01 prabs=0.001 prrel=0 heu=9,5,9,0 quant=most pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=0 "
                "pdpos=8 lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
                "dont_stop=0 start=0 max=2147483647 cond=0:\n"),
       "", 0},
      {"vsids twice", {I, "--heu=vsids", "--heu=vsids"}, "", "[ERROR] You can not set vsids heuristics twice\n", 255},
      {"bmc family twice", {I, "--heu=bmc-fwd", "--heu=bmc-bwd"}, "",
       "[ERROR] You can not set bmc fwd/bwd heuristics twice\n", 255},
      {"bool family twice", {I, "--heu=vsids", "--heu=b-lst", "--heu=b-fst"}, "",
       "[ERROR] You can not set bool first/last heuristics twice\n", 255},
      {"int family twice", {I, "--heu=int-fst", "--heu=int-fst"}, "",
       "[ERROR] You can not set int first/last heuristics twice\n", 255},
      {"dominant twice", {I, "--heu=dominant", "--heu=dominant"}, "",
       "[ERROR] You can not set dominant heuristics twice\n", 255},
      {"fifth order", {I, "--heu=bmc-fwd", "--heu=b-fst", "--heu=int-fst", "--heu=vsids", "--heu=vsids"},
       "You may define at most 4 consecutive variable orderings!\n", "", 255},
      {"unknown order name", {I, "--heu=fastest"}, usage, "[ERROR] Invalid heuristic type\n", 1},

      // Value order of quantified variables.
      {"heu-quant random twice", {I, "--heu-quant=random", "--heu-quant=random"},
       accepted("msw=0.01 prabs=0.001 prrel=0 heu=0,0,0,0 quant=random pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=0 "
                "pdpos=8 lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
                "dont_stop=0 start=0 max=2147483647 cond=0:\n"),
       "", 0},
      {"heu-quant natural", {I, "--heu-quant=natural"},
       accepted("msw=0.01 prabs=0.001 prrel=0 heu=0,0,0,0 quant=natural pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=0 "
                "pdpos=8 lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
                "dont_stop=0 start=0 max=2147483647 cond=0:\n"),
       "", 0},
      {"heu-quant miss-lt", {I, "--heu-quant=miss-lt"},
       accepted("msw=0.01 prabs=0.001 prrel=0 heu=0,0,0,0 quant=less pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=0 "
                "pdpos=8 lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
                "dont_stop=0 start=0 max=2147483647 cond=0:\n"),
       "", 0},
      {"heu-quant exceed-ut", {I, "--heu-quant=exceed-ut"}, accepted(defaults), "", 0},
      {"two value orders", {I, "--heu-quant=random", "--heu-quant=natural"}, "",
       "[ERROR] You cannot select more than one value heuristics for quantified variables.\n", 1},
      {"unknown value order", {I, "--heu-quant=best"}, usage, "[ERROR] Invalid heuristic type\n", 1},

      // Thresholds: range, exact reading, order dependence.
      {"lt above ut", {I, "--lt=0.3", "--ut=0.2"}, "", "[ERROR] upper threshold smaller than lower threshold.\n", 255},
      {"ut below lt", {I, "--ut=0.2", "--lt=0.3"}, "", "[ERROR] lower threshold greater than upper threshold.\n", 255},
      {"lt equal ut", {I, "--lt=0.3", "--ut=0.3"},
       accepted("msw=0.01 prabs=0.001 prrel=0 heu=0,0,0,0 quant=most pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=0 "
                "pdpos=8 lt=0.3 ut=0.3 acc=0 exp=[-1e+09,1e+09] impl=1\n"
                "dont_stop=0 start=0 max=2147483647 cond=0:\n"),
       "", 0},
      {"negative lt", {I, "--lt=-0.5"}, "", "[ERROR] 0 <= lt <= 1\n", 255},
      {"lt above one", {I, "--lt=1.0000000000000000000001"}, "", "[ERROR] 0 <= lt <= 1\n", 255},
      {"ut above one", {I, "--ut=2"}, "", "[ERROR] 0 <= ut <= 1\n", 255},
      {"accur above one", {I, "--accur=1.5"}, "", "[ERROR] 0 <= accur <= 1\n", 255},
      {"lt exponent form", {I, "--lt=1e-3"}, "", "[ERROR] 0 <= lt <= 1\n", 255},
      {"lt trailing text", {I, "--lt=0.5x"}, "", "[ERROR] 0 <= lt <= 1\n", 255},
      {"ut empty", {I, "--ut="}, "", "[ERROR] 0 <= ut <= 1\n", 255},
      {"ut point only", {I, "--ut=."}, "", "[ERROR] 0 <= ut <= 1\n", 255},
      {"accur hexadecimal", {I, "--accur=0x1"}, "", "[ERROR] 0 <= accur <= 1\n", 255},
      {"accur nan", {I, "--accur=nan"}, "", "[ERROR] 0 <= accur <= 1\n", 255},

      // Expectation thresholds.
      {"lt-exp out of range", {I, "--lt-exp=-1000000001"}, "", "[ERROR] lower threshold out of range.\n", 255},
      {"ut-exp out of range", {I, "--ut-exp=1e10"}, "", "[ERROR] upper threshold out of range.\n", 255},
      {"lt-exp nan", {I, "--lt-exp=nan"}, "", "[ERROR] lower threshold out of range.\n", 255},
      {"ut-exp inf", {I, "--ut-exp=inf"}, "", "[ERROR] upper threshold out of range.\n", 255},
      {"lt-exp above ut-exp", {I, "--ut-exp=1", "--lt-exp=2"}, "",
       "[ERROR] lower threshold greater than upper threshold.\n", 255},
      {"ut-exp below lt-exp", {I, "--lt-exp=2", "--ut-exp=1"}, "", "[ERROR] upper threshold less than lower threshold.\n",
       255},

      // Splitting width and progress.
      {"msw alone below 2*prabs", {I, "--msw=0.001"}, banner, "[ERROR] msw > 2*prabs >= 0\n", 255},
      {"msw with smaller prabs", {I, "--msw=0.001", "--prabs=0.0001"},
       accepted("msw=0.001 prabs=0.0001 prrel=0 heu=0,0,0,0 quant=most pur=1 sdb=1 prc=0 solc=0 all=0 appr=1 ss=0 "
                "pdpos=8 lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
                "dont_stop=0 start=0 max=2147483647 cond=0:\n"),
       "", 0},
      {"prabs alone too large", {I, "--prabs=0.005"}, banner, "[ERROR] msw > 2*prabs >= 0\n", 255},
      {"negative prabs", {I, "--msw=1", "--prabs=-0.1"}, banner, "[ERROR] msw > 2*prabs >= 0\n", 255},
      {"msw nan", {I, "--msw=nan"}, banner, "[ERROR] msw > 2*prabs >= 0\n", 255},
      {"msw inf", {I, "--msw=inf"}, banner, "[ERROR] msw > 2*prabs >= 0\n", 255},
      {"prabs nan", {I, "--prabs=nan"}, banner, "[ERROR] msw > 2*prabs >= 0\n", 255},
      {"prrel at one half", {I, "--prrel=0.5"}, "", "[ERROR] 0 <= prrel < 0.5\n", 255},
      {"prrel negative", {I, "--prrel=-0.1"}, "", "[ERROR] 0 <= prrel < 0.5\n", 255},
      {"prrel nan", {I, "--prrel=nan"}, "", "[ERROR] 0 <= prrel < 0.5\n", 255},
      {"prrel inf", {I, "--prrel=inf"}, "", "[ERROR] 0 <= prrel < 0.5\n", 255},

      // Post-decimal positions and depths.
      {"pdpos negative", {I, "--pdpos=-1"}, "", "[ERROR] 0 <= pdpos <= 30\n", 255},
      {"pdpos too large", {I, "--pdpos=31"}, "", "[ERROR] 0 <= pdpos <= 30\n", 255},
      {"pdpos not a number", {I, "--pdpos=8x"}, "", "[ERROR] 0 <= pdpos <= 30\n", 255},
      {"pdpos at its limits", {I, "--pdpos=30", "--pdpos=0"}, accepted(std::string(defaults).replace(
                                                                defaults.find("pdpos=8"), 7, "pdpos=0")),
       "", 0},
      {"start depth above max depth", {I, "--start-depth=4", "--max-depth=3"}, "",
       "The maximum BMC unwinding depth must be greater or equal the BMC start depth.\n", 1},
      {"negative max depth", {I, "--max-depth=-1"}, "",
       "The maximum BMC unwinding depth must be greater or equal the BMC start depth.\n", 1},
      {"negative start depth", {I, "--start-depth=-1"}, "",
       "[ERROR] The BMC start depth must be a non-negative integer.\n", 1},
      {"start depth not a number", {I, "--start-depth=two"}, "",
       "[ERROR] The BMC start depth must be a non-negative integer.\n", 1},
      {"max depth not a number", {I, "--max-depth=9z"}, "",
       "[ERROR] The maximum BMC unwinding depth must be an integer.\n", 1},

      // Input file.
      {"no input file", {"--lt=0.5"}, usage, "", 0},
      {"no arguments", {}, usage, "", 0},
      {"wrong suffix", {"--i=model.txt"}, "Inputfile must end with \".crv\"\n", "", 1},
      {"three-character name", {"--i=crv"}, "Inputfile must end with \".crv\"\n", "", 1},
      {"bare suffix is a name", {"--i=.crv"}, accepted(defaults), "", 0},

      // Unrecognised options and missing values.
      {"unrecognised option", {I, "--frobnicate"}, usage, "osprel: unrecognized option '--frobnicate'\n", 1},
      {"short option", {I, "-i", "m.crv"}, usage, "osprel: invalid option -- 'i'\n", 1},
      {"missing value", {I, "--lt"}, usage, "osprel: option '--lt' requires an argument\n", 1},
      {"value of a switch", {I, "--no-sdb=1"}, usage, "osprel: option '--no-sdb' doesn't allow an argument\n", 1},
      {"max depth shown in the usage screen", {"--max-depth=7", "--nope"}, usageScreen("7"),
       "osprel: unrecognized option '--nope'\n", 1},

      // Conditional expectation.
      {"cond-exp announces and forces its settings", {I, "--cond-exp=x", "--lt=0.2", "--ut=0.8", "--accur=0.1",
                                                      "--pr-cach", "--sol-cach"},
       banner +
           "Computation of conditional expectation of variable x is enabled.\n"
           "Setting lower threshold to 0.\n"
           "Setting upper threshold to 1.\n"
           "Setting accuracy to 0.\n"
           "Disabling solution-directed backjumping.\n"
           "Disabling caching probabilities.\n"
           "Disabling caching solutions (PBMC).\n"
           "\n"
           "msw=0.01 prabs=0.001 prrel=0 heu=0,0,0,0 quant=most pur=1 sdb=0 prc=0 solc=0 all=0 appr=1 ss=0 pdpos=8 "
           "lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
           "dont_stop=0 start=0 max=2147483647 cond=1:x\n",
       "", 0},
      {"cond-exp alone", {I, "--cond-exp", "y", "--no-sdb"},
       banner +
           "Computation of conditional expectation of variable y is enabled.\n"
           "\n"
           "msw=0.01 prabs=0.001 prrel=0 heu=0,0,0,0 quant=most pur=1 sdb=0 prc=0 solc=0 all=0 appr=1 ss=0 pdpos=8 "
           "lt=0 ut=1 acc=0 exp=[-1e+09,1e+09] impl=1\n"
           "dont_stop=0 start=0 max=2147483647 cond=1:y\n",
       "", 0},
  };
}

// SCOPED_TRACE labels failures with the row name. EXPECT rather than ASSERT keeps later rows
// running after one fails.
TEST(DriverOptions, CommandLineTable) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    const RunResult r = runCommandLine(row.args);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.status);
  }
}

// With only --cond-exp, lt, ut, accur and both caches already have their default values, so only
// the enabling line and the backjumping line are printed. The prefix before "msw=" isolates those
// messages. If the dump is missing, find gives npos and substr keeps the whole output, so the
// comparison fails instead of crashing.
TEST(DriverOptions, CondExpWithoutOtherOptionsPrintsStepsOneAndFive) {
  const RunResult r = runCommandLine({I, "--cond-exp=v"});
  EXPECT_EQ(r.out.substr(0, r.out.find("msw=")),
            banner +
                "Computation of conditional expectation of variable v is enabled.\n"
                "Disabling solution-directed backjumping.\n"
                "\n");
  EXPECT_EQ(r.status, 0);
}

// The exact value of a long double, as a rational.
void toRational(long double v, mpq_t q) {
  // Precision LDBL_MANT_DIG holds every long double exactly, so mpfr_set_ld does not round
  // whatever the rounding mode. mpfr_get_q then gives the exact rational value of v.
  mpfr_t x;
  mpfr_init2(x, LDBL_MANT_DIG);
  mpfr_set_ld(x, v, MPFR_RNDN);
  mpfr_get_q(q, x);
  mpfr_clear(x);
}

// v rounded down (or up) is the nearest long double on that side of num/den.
void expectDirectedNeighbour(long double v, const char* num, const char* den, bool down) {
  // Checks that v is the directed rounding of num/den. When rounding down, v must be at most the
  // exact value and the next long double above it must exceed it. For example, "0.1" read down
  // gives the largest long double below 1/10.
  mpq_t exact, got, next;
  mpq_inits(exact, got, next, nullptr);
  mpz_set_str(mpq_numref(exact), num, 10);
  mpz_set_str(mpq_denref(exact), den, 10);
  // The mpq comparisons need canonical form: a positive denominator and no common factor. This
  // lets the cases give "-1"/"2" or "0"/"1" directly.
  mpq_canonicalize(exact);
  toRational(v, got);
  // Steps toward +infinity when rounding down and toward -infinity when rounding up, giving the
  // neighbour on the far side of the exact value.
  toRational(std::nextafterl(v, down ? HUGE_VALL : -HUGE_VALL), next);
  if (down) {
    EXPECT_LE(mpq_cmp(got, exact), 0);
    EXPECT_GT(mpq_cmp(next, exact), 0);
  } else {
    EXPECT_GE(mpq_cmp(got, exact), 0);
    EXPECT_LT(mpq_cmp(next, exact), 0);
  }
  mpq_clears(exact, got, next, nullptr);
}

TEST(DriverOptions, ExactDecimalReading) {
  struct Case {
    const char* text;
    const char* num;
    const char* den;
    bool in_range;
  };
  // in_range means the exact decimal lies in [0, 1], so "-0" counts as in range.
  // "1.0000000000000000000000000001" is out of range even though rounding it down gives 1.0L. The
  // range is judged on the text, not on the rounded value, which is also what the "lt above one"
  // row relies on.
  const Case cases[] = {
      {"0.1", "1", "10", true},
      {"0.3", "3", "10", true},
      {".5", "1", "2", true},
      {"1", "1", "1", true},
      {"+0.7", "7", "10", true},
      {"-0", "0", "1", true},
      {"0.123456789012", "123456789012", "1000000000000", true},
      {"0.99999999999999999999999999999", "99999999999999999999999999999", "100000000000000000000000000000", true},
      {"1.0000000000000000000000000001", "10000000000000000000000000001", "10000000000000000000000000000", false},
      {"-0.5", "-1", "2", false},
      {"7", "7", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (bool down : {true, false}) {
      // v and in_range start at values the reader must overwrite: -42 and the opposite of the
      // expected flag. A call that leaves either untouched therefore fails the checks below.
      long double v = -42.0L;
      bool in_range = !c.in_range;
      // ASSERT ends the whole test at the first string the reader refuses, since the neighbour
      // check would be meaningless on an unread v.
      ASSERT_TRUE(readExactDecimal(c.text, down, v, in_range));
      EXPECT_EQ(in_range, c.in_range);
      expectDirectedNeighbour(v, c.num, c.den, down);
    }
  }
  // 1 is representable, so it reads back as exactly 1.0L in both directions, whatever zeros follow
  // the point.
  long double one_down = 0, one_up = 0;
  bool r = false;
  ASSERT_TRUE(readExactDecimal("1", true, one_down, r));
  ASSERT_TRUE(readExactDecimal("1.000", false, one_up, r));
  EXPECT_EQ(one_down, 1.0L);
  EXPECT_EQ(one_up, 1.0L);

  // Twelve fraction digits read exactly like two.
  long double a = 0, b = 0;
  // Trailing zeros do not change the value: 0.25 is dyadic and reads exactly, so both strings give
  // 0.25L.
  ASSERT_TRUE(readExactDecimal("0.25", true, a, r));
  ASSERT_TRUE(readExactDecimal("0.250000000000", true, b, r));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, 0.25L);

  // Forms the reader refuses: empty text, a point with no digits on one side ("." and "1."; ".5"
  // is accepted), lone signs, exponents, hexadecimal, nan and inf, surrounding spaces, repeated
  // points or signs, and a comma as the decimal mark.
  for (const char* bad : {"", ".", "1.", "+", "-", "1e-3", "0.5x", " 1", "1 ", "0x1", "nan", "inf", "1..2", "--1",
                          "0.1.2", "1,5"}) {
    SCOPED_TRACE(bad);
    long double v = 0;
    bool in_range = false;
    // Only the false return is checked; the values left in v and in_range are not checked.
    EXPECT_FALSE(readExactDecimal(bad, true, v, in_range));
  }
}

}  // namespace
