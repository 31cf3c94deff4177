// The option reader, its checks, the banner and usage screen, and the copy of
// the settings into the solver.  The texts written here are matched by users'
// scripts: they stay exactly as they are, trailing blanks included.
#include "tovi_bmc_options.h"

#include <getopt.h>
#include <mpfr.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "aux_rounding.h"
#include "tovi_bmc.h"
#include "tovi_solver.h"

// Holds the DriverSettings defaults from static initialisation, then takes each option in
// command-line order; a later scalar option overwrites an earlier one of the same name, while
// --heu appends.
DriverSettings settings;
// Stays null until the driver creates the solver; readOption writes through it for --prrel and the
// switch options, so readArguments must not run before that.
tovi_solver* tovi = nullptr;

namespace {

// Writes `message` and a line end on standard error and ends the run.
[[noreturn]] void failOption(const char* message, int status) {
  // std::endl flushes, so the message is out before endRun; the caller picks the status (255 for
  // numeric ranges, 1 for depths).
  std::cerr << message << std::endl;
  endRun(status);
}

// Codes start at 1000 so none equals a character getopt_long may return, such as '?' for an
// unrecognised option or a missing value; those reach the default case of readOption.
enum OptionCode {
  OPT_INPUT = 1000,
  OPT_HEU,
  OPT_MSW,
  OPT_PRABS,
  OPT_PRREL,
  OPT_STRONGSAT,
  OPT_PRINT_ALL_SOL,
  OPT_PDPOS,
  OPT_START_DEPTH,
  OPT_MAX_DEPTH,
  OPT_LT,
  OPT_UT,
  OPT_NO_APPR_SOL,
  OPT_HEU_QUANT,
  OPT_NO_PUR_QUANT,
  OPT_NO_SDB,
  OPT_PR_CACH,
  OPT_SOL_CACH,
  OPT_ACCUR,
  OPT_DONT_STOP,
  OPT_COND_EXP,
  OPT_LT_EXP,
  OPT_UT_EXP
};

// Each entry has a null flag, so getopt_long returns the entry's code; the all-zero entry ends the
// table as getopt_long requires.
const struct option long_options[] = {
    {"i", required_argument, nullptr, OPT_INPUT},
    {"heu", required_argument, nullptr, OPT_HEU},
    {"msw", required_argument, nullptr, OPT_MSW},
    {"prabs", required_argument, nullptr, OPT_PRABS},
    {"prrel", required_argument, nullptr, OPT_PRREL},
    {"strongsat", no_argument, nullptr, OPT_STRONGSAT},
    {"print-all-sol", no_argument, nullptr, OPT_PRINT_ALL_SOL},
    {"pdpos", required_argument, nullptr, OPT_PDPOS},
    {"start-depth", required_argument, nullptr, OPT_START_DEPTH},
    {"max-depth", required_argument, nullptr, OPT_MAX_DEPTH},
    {"lt", required_argument, nullptr, OPT_LT},
    {"ut", required_argument, nullptr, OPT_UT},
    {"no-appr-sol", no_argument, nullptr, OPT_NO_APPR_SOL},
    {"heu-quant", required_argument, nullptr, OPT_HEU_QUANT},
    {"no-pur-quant", no_argument, nullptr, OPT_NO_PUR_QUANT},
    {"no-sdb", no_argument, nullptr, OPT_NO_SDB},
    {"pr-cach", no_argument, nullptr, OPT_PR_CACH},
    {"sol-cach", no_argument, nullptr, OPT_SOL_CACH},
    {"accur", required_argument, nullptr, OPT_ACCUR},
    {"dont-stop", no_argument, nullptr, OPT_DONT_STOP},
    {"cond-exp", required_argument, nullptr, OPT_COND_EXP},
    {"lt-exp", required_argument, nullptr, OPT_LT_EXP},
    {"ut-exp", required_argument, nullptr, OPT_UT_EXP},
    {nullptr, 0, nullptr, 0}};

struct HeuristicName {
  const char* name;
  var_order_type code;
};
// Searched in order with strcmp for --heu, so only an exact, case-sensitive name matches.
const HeuristicName heuristic_names[] = {
    {"bmc-fwd", VO_BMC_FORWARD}, {"bmc-bwd", VO_BMC_BACKWARD}, {"b-fst", VO_BOOL_FIRST},
    {"b-lst", VO_BOOL_LAST},     {"vsids", VO_VSIDS},          {"dominant", VO_DOMINANT_FIRST},
    {"int-fst", VO_INT_FIRST},   {"int-lst", VO_INT_LAST},     {"disc-fst", VO_DISCRETE_FIRST}};

// Status 1 after the usage screen; used for an unknown --heu name and an unknown --heu-quant name
// alike.
[[noreturn]] void invalidHeuristic() {
  std::cerr << "[ERROR] Invalid heuristic type" << std::endl;
  printUsage(1);
}

// A whole base-10 integer text (optional sign, at least one digit) within
// the 64-bit range.
bool readInteger(const char* text, int64_t& value) {
  // Cleared first because strtoll sets ERANGE only on overflow and otherwise leaves errno as it
  // was; a stale ERANGE would refuse a good text.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // Refused: no digits read (end == text), trailing text such as "5x", or overflow such as
  // "9223372036854775808", where strtoll clamps and sets ERANGE.
  if (end == text || *end != '\0' || errno == ERANGE) return false;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  // Example: " 5" passes the strtoll checks but stops here, because its first character is a
  // blank, not a sign or digit.
  if (*p < '0' || *p > '9') return false;  // strtoll skips leading blanks
  value = v;
  return true;
}

// strtod's reading of a real option; a text that is not a finite number
// gives NaN, which every later check refuses.
double readReal(const char* text) {
  // Texts such as "inf" and "nan" both come out as NaN here, so one NaN-refusing comparison later
  // covers them.
  const double v = std::strtod(text, nullptr);
  return std::isfinite(v) ? v : std::nan("");
}

// --lt, --ut and --accur: read exactly, rounded once in the given direction,
// refused with `range_message` unless the text is a decimal in [0, 1].
long_real readThreshold(const char* text, bool round_down, const char* range_message) {
  long_real value = 0.0L;
  bool in_range = false;
  // One message covers two refusals: a text that is not a plain decimal ("1e-3", "1.", "") and a
  // decimal outside [0, 1] such as "1.5".
  if (!readExactDecimal(text, round_down, value, in_range) || !in_range) failOption(range_message, 255);
  return value;
}

// --lt-exp and --ut-exp: a real within [-1e9, 1e9], refused with
// `range_message` otherwise (NaN included).
double readExpThreshold(const char* text, const char* range_message) {
  const double v = readReal(text);
  // Written as a negated range test so NaN, for which both comparisons are false, is refused as
  // well.
  if (!(v >= -1e9 && v <= 1e9)) failOption(range_message, 255);
  return v;
}

void readHeuQuant(const char* name) {
  bool* flag = nullptr;
  // invalidHeuristic does not return, so flag is non-null once the chain is passed.
  if (std::strcmp(name, "exceed-ut") == 0) flag = &settings.heu_quant_exceed_ut;
  else if (std::strcmp(name, "miss-lt") == 0) flag = &settings.heu_quant_miss_lt;
  else if (std::strcmp(name, "natural") == 0) flag = &settings.heu_quant_natural;
  else if (std::strcmp(name, "random") == 0) flag = &settings.heu_quant_random;
  else invalidHeuristic();
  bool* const all[] = {&settings.heu_quant_exceed_ut, &settings.heu_quant_miss_lt, &settings.heu_quant_natural,
                       &settings.heu_quant_random};
  // Only a different value already chosen counts: repeating --heu-quant=random is accepted, while
  // --heu-quant=random --heu-quant=natural ends with status 1.
  for (bool* other : all) {
    if (other != flag && *other) {
      std::cerr << "[ERROR] You cannot select more than one "
                << "value heuristics for quantified variables." << std::endl;
      endRun(1);
    }
  }
  *flag = true;
}

void readOption(int code, const char* value) {
  switch (code) {
    case OPT_INPUT: {
      settings.input_file = value;
      const size_t n = settings.input_file.size();
      // Only the last four characters are checked: "m.crv" and ".crv" pass, "m.cr" or any name
      // shorter than four characters fails. This message goes to standard output.
      if (n < 4 || settings.input_file.compare(n - 4, 4, ".crv") != 0) {
        std::cout << "Inputfile must end with " << '"' << ".crv" << '"' << "\n";
        endRun(1);
      }
      // checkArguments reads this flag to tell whether an input file was given at all.
      settings.corvel = true;
      break;
    }
    case OPT_HEU: {
      // A match returns from readOption; otherwise invalidHeuristic ends the run, so control never
      // falls into the next case.
      for (const HeuristicName& h : heuristic_names) {
        if (std::strcmp(value, h.name) == 0) {
          addVarOrdering(settings.var_orderings, h.code);
          return;
        }
      }
      invalidHeuristic();
    }
    case OPT_MSW:
      // No range check here: msw and prabs limit each other, so applyToviStartUpSetting checks
      // them together, using the _given flags to see which were set.
      settings.msw = readReal(value);
      settings.msw_given = true;
      break;
    case OPT_PRABS:
      settings.prabs = readReal(value);
      settings.prabs_given = true;
      break;
    case OPT_PRREL: {
      const double v = readReal(value);
      settings.prrel = v;
      // Stored before the check; a refused value ends the run anyway. Example: 0.5 is refused,
      // 0.4999 accepted.
      if (!(v >= 0.0 && v < 0.5)) failOption("[ERROR] 0 <= prrel < 0.5", 255);
      // Takes effect in the solver at once, and applyToviStartUpSetting writes it again before
      // each solve.
      tovi->_delta_relative = v;
      settings.prrel_given = true;
      break;
    }
    case OPT_MAX_DEPTH:
      // Any 64-bit integer is taken here; negative and too-large depths are refused by
      // checkArguments after all options are read, since that check compares start and maximum
      // depth.
      if (!readInteger(value, settings.max_depth))
        failOption("[ERROR] The maximum BMC unwinding depth must be an integer.", 1);
      break;
    case OPT_START_DEPTH:
      if (!readInteger(value, settings.start_depth))
        failOption("[ERROR] The BMC start depth must be a non-negative integer.", 1);
      break;
    case OPT_PDPOS: {
      // More decimals than a long double carries would print noise.
      int64_t v = 0;
      // readInteger comes first, so "3.5" or "" get the same range message as 31 or -1.
      if (!readInteger(value, v) || v < 0 || v > 30) failOption("[ERROR] 0 <= pdpos <= 30", 255);
      settings.post_decimal_positions = static_cast<int32_t>(v);
      break;
    }
    case OPT_LT:
      // Rounded down so the stored bound never exceeds the decimal given; with --ut rounded up,
      // [lt, ut] always contains the exact decimals.
      settings.lower_threshold = readThreshold(value, true, "[ERROR] 0 <= lt <= 1");
      // Compared with the upper threshold as it stands now, so order matters: "--ut=0.2 --lt=0.5"
      // fails here, while "--lt=0.5 --ut=0.2" fails at the --ut check.
      if (settings.lower_threshold > settings.upper_threshold)
        failOption("[ERROR] lower threshold greater than upper threshold.", 255);
      break;
    case OPT_UT:
      settings.upper_threshold = readThreshold(value, false, "[ERROR] 0 <= ut <= 1");
      if (settings.lower_threshold > settings.upper_threshold)
        failOption("[ERROR] upper threshold smaller than lower threshold.", 255);
      break;
    case OPT_ACCUR:
      settings.prob_accuracy = readThreshold(value, true, "[ERROR] 0 <= accur <= 1");
      break;
    case OPT_LT_EXP:
      settings.lower_threshold_exp = readExpThreshold(value, "[ERROR] lower threshold out of range.");
      // As with --lt, checked against the other bound's current value, which is -1e9 or 1e9 unless
      // already given.
      if (settings.lower_threshold_exp > settings.upper_threshold_exp)
        failOption("[ERROR] lower threshold greater than upper threshold.", 255);
      break;
    case OPT_UT_EXP:
      settings.upper_threshold_exp = readExpThreshold(value, "[ERROR] upper threshold out of range.");
      if (settings.upper_threshold_exp < settings.lower_threshold_exp)
        failOption("[ERROR] upper threshold less than lower threshold.", 255);
      break;
    case OPT_HEU_QUANT:
      readHeuQuant(value);
      break;
    case OPT_NO_APPR_SOL:
      // Written to settings and solver alike: the solver copy is in effect at once, and
      // applyToviStartUpSetting rewrites it from settings later.
      settings.approx_solutions_true = tovi->_approx_solutions_true = false;
      break;
    case OPT_NO_PUR_QUANT:
      settings.purification_quant = tovi->_purification_quant = false;
      break;
    case OPT_NO_SDB:
      settings.solution_directed_backjumping = tovi->_solution_directed_backjumping = false;
      break;
    case OPT_PR_CACH:
      settings.probability_caching = tovi->_probability_learning = true;
      break;
    case OPT_SOL_CACH:
      settings.solution_caching = tovi->_solution_learning = true;
      break;
    case OPT_PRINT_ALL_SOL:
      settings.print_all_solutions = tovi->_print_all_solutions = true;
      break;
    case OPT_STRONGSAT:
      settings.strongsat = tovi->_strongsat = true;
      break;
    case OPT_DONT_STOP:
      settings.dont_stop = true;
      break;
    case OPT_COND_EXP:
      settings.cond_exp = true;
      // Stored unchecked; applyCondExpDefaults announces it and adjusts the other settings once
      // all options are read.
      settings.cond_exp_var = value;
      break;
    default:
      // getopt_long has written its diagnostic (unrecognised option or
      // missing value).
      printUsage(1);
  }
}

// The msw and prabs writes keep the solver's invariant
// _min_split_width > 2 * _delta_absolute after every single write.
void writeMsw() {
  // Example: with the solver's _delta_absolute at 0.001, an msw of 0.0015 is not written (0.0015
  // <= 0.002) and the solver keeps its current width.
  if (settings.msw > 2 * tovi->_delta_absolute) tovi->_min_split_width = settings.msw;
}
void writePrabs() {
  // Skipped when the new absolute progress is negative or not below half the solver's current
  // split width.
  if (tovi->_min_split_width > 2 * settings.prabs && settings.prabs >= 0) tovi->_delta_absolute = settings.prabs;
}

}  // namespace

bool readExactDecimal(const char* text, bool round_down, long_real& value, bool& in_unit_range) {
  const char* p = text;
  bool negative = false;
  // negative records the sign; the pointer moves past it either way.
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  std::string digits;
  while (*p >= '0' && *p <= '9') digits += *p++;
  size_t fraction_digits = 0;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') {
      digits += *p++;
      ++fraction_digits;
    }
    // "1." is refused: a point needs at least one digit after it, though ".5" is read as 5/10.
    if (fraction_digits == 0) return false;
  }
  // Catches trailing text ("0.5x", "1e-3") and texts with no digit at all, such as "" or "+".
  if (*p != '\0' || digits.empty()) return false;

  // numerator / 10^fraction_digits, exact whatever the number of digits.
  mpq_t q;
  mpq_init(q);
  // digits holds integer and fraction digits together: "0.25" gives numerator 025 = 25, below the
  // denominator becomes 10^2 = 100, and canonicalising makes 1/4.
  mpz_set_str(mpq_numref(q), digits.c_str(), 10);
  if (negative) mpz_neg(mpq_numref(q), mpq_numref(q));
  mpz_ui_pow_ui(mpq_denref(q), 10, fraction_digits);
  mpq_canonicalize(q);
  // After canonicalising the denominator is positive, so [0, 1] means a non-negative sign and
  // numerator <= denominator: 1/4 passes, "1.5" as 3/2 fails, "-0" as 0/1 passes.
  in_unit_range = mpq_sgn(q) >= 0 && mpz_cmp(mpq_numref(q), mpq_denref(q)) <= 0;

  // One rounding at the long double's precision, then an exact conversion
  // (or, below the normal range, a second rounding the same way, which
  // stays on the same side).
  const mpfr_rnd_t rnd = round_down ? MPFR_RNDD : MPFR_RNDU;
  aux::set_rounding(round_down ? aux::dir::down : aux::dir::up);
  mpfr_t x;
  mpfr_init2(x, LDBL_MANT_DIG);
  mpfr_set_q(x, q, rnd);
  value = mpfr_get_ld(x, rnd);
  mpfr_clear(x);
  mpq_clear(q);
  return true;
}

void addVarOrdering(var_order_type slots[4], var_order_type code) {
  // Groups codes that exclude each other: two codes of one family, such as bmc-fwd and bmc-bwd,
  // cannot both be set.
  auto family = [](var_order_type c) -> int {
    switch (c) {
      case VO_BMC_FORWARD:
      case VO_BMC_BACKWARD:
        return 1;
      case VO_BOOL_FIRST:
      case VO_BOOL_LAST:
        return 2;
      case VO_INT_FIRST:
      case VO_INT_LAST:
        return 3;
      case VO_VSIDS:
        return 4;
      case VO_DOMINANT_FIRST:
        return 5;
      default:
        return 0;  // "disc-fst" has no family and may fill two slots
    }
  };
  // Indexed by family 1 to 5; entry 0 is never read, since family 0 never conflicts.
  static const char* const twice_messages[] = {
      nullptr, "[ERROR] You can not set bmc fwd/bwd heuristics twice\n",
      "[ERROR] You can not set bool first/last heuristics twice\n",
      "[ERROR] You can not set int first/last heuristics twice\n", "[ERROR] You can not set vsids heuristics twice\n",
      "[ERROR] You can not set dominant heuristics twice\n"};
  // Slots fill as a prefix, so the first zero slot is the next free one and every filled slot
  // before it is compared with the new code's family.
  for (int i = 0; i < 4; ++i) {
    if (slots[i] == 0) {
      slots[i] = code;
      return;
    }
    // Reached only when all four slots are full: a fifth order ends the run with status 255, its
    // message on standard output, before any family check of the last slot.
    if (i == 3) {
      std::cout << "You may define at most 4 consecutive variable " << "orderings!\n";
      endRun(255);
    }
    const int f = family(code);
    // Example: --heu=bmc-fwd --heu=b-fst --heu=bmc-bwd: slot 0 holds bmc-fwd, whose family 1
    // matches bmc-bwd's, so the run ends with the bmc message before slot 2 is reached.
    if (f != 0 && f == family(slots[i])) {
      std::cerr << twice_messages[f];
      endRun(255);
    }
  }
}

void readArguments(int argc, char** argv) {
  // Reset to 1 so that a second call scans argv again from its first argument.
  optind = 1;
  // The empty short-option string accepts long options only; each one found goes to readOption
  // with its argument, which is null for options that take none.
  int code;
  while ((code = getopt_long(argc, argv, "", long_options, nullptr)) != -1) readOption(code, optarg);
}

void checkArguments() {
  // Checked first: without --i the usage screen ends the run with status 0 before any depth check.
  if (!settings.corvel) printUsage(0);
  if (settings.start_depth < 0) failOption("[ERROR] The BMC start depth must be a non-negative integer.", 1);
  // The solver records a depth in 32-bit fields.
  if (settings.max_depth > kLargestDepth || settings.start_depth > kLargestDepth)
    failOption("[ERROR] The BMC unwinding depths must not exceed 2147483647.", 1);
  // Also catches a negative maximum depth, since the start depth is already known to be 0 or more;
  // --max-depth=-1 ends here.
  if (settings.max_depth < settings.start_depth) {
    std::cerr << "The maximum BMC unwinding depth must be greater or equal" << " the BMC start depth." << std::endl;
    endRun(1);
  }
}

void printBanner() {
  std::cout << "This is Osprel " << "1.0" << "." << std::endl << std::endl;
}

void printUsage(int status) {
  printBanner();
  // Shows settings.max_depth as it stands, so options read before an unrecognised one change the
  // default shown: "--max-depth=5 --bogus" prints 5.
  std::cout << "Usage: osprel --i <inputfile.crv> [options]\n"
               "\n"
               "General tOVI options:\n"
               "  --heu=bmc-fwd  : BMC forward \n"
               "        bmc-bwd  : BMC backward\n"
               "        b-fst    : Boolean first\n"
               "        b-lst    : Boolean last\n"
               "        int-fst  : Integer first\n"
               "        int-lst  : Integer last\n"
               "        vsids    : VSIDS\n"
               "        disc-fst : split all discrete variables down to the msw (normally \n"
               "                   thus down to being point-valued) before splitting any \n"
               "                   real-valued variable.\n"
               "  --msw=[real]   : Minimum splitting width of an interval\n"
               "                   (must be > 2*prabs, default: 0.01)\n"
               "  --prabs=[real] : Neglect deductions with absolute progress\n"
               "                   less than prabs (default: 0.001)\n"
               "  --prrel=[real] : Neglect deductions with relative progress\n"
               "                   less than prrel (must be in [0,0.5), default: 0)\n"
               "  --strongsat    : Enables check for strong satisfaction\n"
               "\n"
               "Print options:\n"
               "  --print-all-sol: All solutions are printed (default: disabled)\n"
               "  --pdpos=[nat]  : Number of post-decimal positions (default: 8)\n"
               "\n"
               "BMC-related options:\n"
               "  --start-depth  : BMC starting depth (default: 0)\n"
               "  --max-depth    : BMC maximal number of unwindings \n"
               "                   (default: "
            << settings.max_depth
            << ")\n"
               "\n"
               "Osprel options:\n"
               "  --lt=[real]    : Lower threshold for satisfaction probability\n"
               "                   (values: 0..1; default: 0)\n"
               "  --ut=[real]    : Upper threshold for satisfaction probability\n"
               "                   (values: 0..1; default: 1)\n"
               "  --no-appr-sol  : Enables that approximate solutions yield\n"
               "                   probability interval [0,1] (default: [1,1])\n"
               "  --heu-quant=\n"
               "       exceed-ut : Aims at exceeding upper threshold (default)\n"
               "       miss-lt   : Aims at missing lower threshold\n"
               "       natural   : Natural order\n"
               "       random    : Random choice\n"
               "  --no-pur-quant : Disables purification rule for quantified\n"
               "                   variables (default: enabled)\n"
               "  --no-sdb       : Disables solution-directed backjumping\n"
               "                   (default: enabled)\n"
               "  --pr-cach      : Enables caching of probability results\n"
               "                   of subproblems (default: disabled)\n"
               "  --sol-cach     : Enables caching solutions (PBMC)\n"
               "                   (default: disabled)\n"
               "  --accur=[real] : Accuracy of probability result\n"
               "                   (values: 0..1; default: 0)\n"
               "  --dont-stop    : Search will be continued even if a\n"
               "                   counter-example was found\n"
               "  --cond-exp=var : Specifies the variable for which the conditional\n"
               "                   expectation should be computed. For transition\n"
               "                   systems, the variable instance of the last step\n"
               "                   depth is taken.\n"
               "  --lt-exp=[real]: Lower threshold for conditional expectation\n"
               "                   (default: minimum value of domain of 'var')\n"
               "  --ut-exp=[real]: Upper threshold for conditional expectation\n"
               "                   (default: maximum value of domain of 'var')\n"
               "\n";
  std::cout.flush();
  endRun(status);
}

void applyCondExpDefaults() {
  if (!settings.cond_exp) return;
  std::cout << "Computation of conditional expectation of variable " << settings.cond_exp_var << " is enabled."
            << std::endl;
  // Each forced change is made in settings and, for the switches, in the solver too, and is
  // announced only when it changed a value.
  if (settings.lower_threshold > 0) {
    settings.lower_threshold = 0;
    std::cout << "Setting lower threshold to 0." << std::endl;
  }
  if (settings.upper_threshold < 1) {
    settings.upper_threshold = 1;
    std::cout << "Setting upper threshold to 1." << std::endl;
  }
  if (settings.prob_accuracy > 0) {
    settings.prob_accuracy = 0;
    std::cout << "Setting accuracy to 0." << std::endl;
  }
  if (settings.solution_directed_backjumping) {
    settings.solution_directed_backjumping = tovi->_solution_directed_backjumping = false;
    std::cout << "Disabling solution-directed backjumping." << std::endl;
  }
  if (settings.probability_caching) {
    settings.probability_caching = tovi->_probability_learning = false;
    std::cout << "Disabling caching probabilities." << std::endl;
  }
  if (settings.solution_caching) {
    settings.solution_caching = tovi->_solution_learning = false;
    std::cout << "Disabling caching solutions (PBMC)." << std::endl;
  }
  std::cout << std::endl;
}

void applyToviStartUpSetting() {
  // 1. Splitting width and absolute progress.
  if (settings.msw_given || settings.prabs_given) {
    // Written so that NaN (a refused real text) fails as well.
    if (!(settings.msw > 2 * settings.prabs && settings.prabs >= 0)) failOption("[ERROR] msw > 2*prabs >= 0", 255);
    // With one of the two given only that one is written; with both, the write order lets each
    // write pass the solver's invariant check.
    if (!settings.prabs_given) {
      writeMsw();
    } else if (!settings.msw_given) {
      writePrabs();
    } else if (settings.msw >= 0.01) {
      writeMsw();
      writePrabs();
    } else {
      writePrabs();
      writeMsw();
    }
  }
  // 2. Relative progress.
  if (settings.prrel_given && settings.prrel >= 0 && settings.prrel < 0.5) tovi->_delta_relative = settings.prrel;
  // 3. Decision orders.
  for (var_order_type& slot : tovi->_decision_heuristics._orders) slot = 0;
  // The solver's slots are cleared and refilled from settings, so no order left by a previous
  // solve survives; zero codes mark empty slots and are skipped.
  for (var_order_type code : settings.var_orderings)
    if (code != 0) addVarOrdering(tovi->_decision_heuristics._orders, code);
  // 4.-5.
  tovi->_delete_implied_clauses = true;
  tovi->_post_decimal_positions = static_cast<aux::card>(settings.post_decimal_positions);
  tovi->_strongsat = settings.strongsat;
  tovi->_decision_limit = settings.decision_limit;
  // 6.-7. Thresholds.
  tovi->set_thresholds(settings.lower_threshold, settings.upper_threshold);
  tovi->set_thresholds_exp(settings.lower_threshold_exp, settings.upper_threshold_exp);
  // 8. Approximate solutions.
  tovi->_approx_solutions_true = settings.approx_solutions_true;
  // 9. Value order of quantified variables.
  tovi->_decide_quant_val_most_impact = tovi->_decide_quant_val_less_impact = tovi->_decide_quant_val_random = false;
  // natural leaves all three false; exceed-ut and no --heu-quant at all both select most impact.
  if (settings.heu_quant_natural) {
  } else if (settings.heu_quant_miss_lt) {
    tovi->_decide_quant_val_less_impact = true;
  } else if (settings.heu_quant_random) {
    tovi->_decide_quant_val_random = true;
  } else {
    tovi->_decide_quant_val_most_impact = true;
  }
  // 10. Switches.
  tovi->_purification_quant = settings.purification_quant;
  // Rewritten from settings on every call, undoing any change a solve made to these switches.
  tovi->_solution_directed_backjumping = settings.solution_directed_backjumping;
  tovi->_probability_learning = settings.probability_caching;
  tovi->_solution_learning = settings.solution_caching;
  tovi->_print_all_solutions = settings.print_all_solutions;
  // 11. Accuracy.
  tovi->set_probability_accuracy(settings.prob_accuracy);
}
