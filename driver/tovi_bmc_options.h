// The command line of the program: the process-wide settings of a run, the
// option reader that fills and checks them, the banner and usage screen, and
// the copy of the settings into the one solver of the run.
//
// Every failure of the option reader ends the process at once with a message
// and a status: 255 for numeric values and decision orders, 1 for the file
// name, conflicting value orders and depths, 1 after the usage screen for an
// unrecognised option or heuristic name, 0 after the usage screen when no
// input file is given.
#ifndef OSPREL_TOVI_BMC_OPTIONS_H
#define OSPREL_TOVI_BMC_OPTIONS_H

#include <cstdint>
#include <string>

#include "tovi_prob_types.h"
#include "tovi_types.h"

class tovi_solver;

// The deepest unwinding depth a run may ask for.
constexpr int64_t kLargestDepth = 2147483647;

// One field per option, filled with its default before the entry runs.
struct DriverSettings {
  std::string input_file;   // --i
  bool corvel = false;      // the input name has passed the suffix check
  double msw = 0.01;        // --msw: minimum splitting width
  bool msw_given = false;
  double prabs = 0.001;     // --prabs: minimal absolute progress
  bool prabs_given = false;
  double prrel = 0.0;       // --prrel: minimal relative progress, in [0, 0.5)
  bool prrel_given = false;
  var_order_type var_orderings[4] = {0, 0, 0, 0};  // --heu; filled slots form a prefix
  int64_t max_depth = kLargestDepth;               // --max-depth
  int64_t start_depth = 0;                         // --start-depth
  int32_t post_decimal_positions = 8;              // --pdpos, in [0, 30]
  long_real lower_threshold = 0.0L;                // --lt, rounded down
  long_real upper_threshold = 1.0L;                // --ut, rounded up
  long_real prob_accuracy = 0.0L;                  // --accur, rounded down
  bool approx_solutions_true = true;               // cleared by --no-appr-sol
  bool heu_quant_natural = false, heu_quant_exceed_ut = false;  // --heu-quant: at most one set
  bool heu_quant_miss_lt = false, heu_quant_random = false;
  bool purification_quant = true;                  // cleared by --no-pur-quant
  bool solution_directed_backjumping = true;       // cleared by --no-sdb
  bool probability_caching = false;                // --pr-cach
  bool solution_caching = false;                   // --sol-cach
  bool dont_stop = false;                          // --dont-stop
  bool cond_exp = false;                           // --cond-exp given
  std::string cond_exp_var;                        // its variable name
  double lower_threshold_exp = -1e9;               // --lt-exp, within [-1e9, 1e9]
  double upper_threshold_exp = 1e9;                // --ut-exp, within [-1e9, 1e9]
  bool print_all_solutions = false;                // --print-all-sol
  bool strongsat = false;                          // --strongsat

  // Settings that no option reaches: comma-, blank- or tab-separated lists
  // of preferred split variables and of range-estimation variables, and the
  // switches of the direct-translation and export roads.
  std::string preferred_split_vars;
  std::string range_estimation_vars;
  bool direct_translation = false;
  bool export_corvel = false;
  // Decisions of one solve after which it ends undetermined; 0: no limit.
  // Bounds the work of a harness that runs many models.
  aux::card decision_limit = 0;
};

extern DriverSettings settings;
// The one solver of the run; created before the options are read, since
// some options write their value into it at once.
extern tovi_solver* tovi;

// Reads every option into `settings`; returns normally or ends the process.
void readArguments(int argc, char** argv);
// Appends one decision-order code to four slots (the settings' or the
// solver's); a fifth order or a second order of one family ends the process
// with status 255.
void addVarOrdering(var_order_type slots[4], var_order_type code);
// No input file: usage screen, status 0.  Negative start depth, a depth
// above kLargestDepth, or a maximum depth below the start depth: message,
// status 1.
void checkArguments();
void printBanner();
// Banner and usage screen on standard output, then ends with `status`.
[[noreturn]] void printUsage(int status);
// With --cond-exp: announces the variable and forces the settings that
// conditional-expectation mode requires.
void applyCondExpDefaults();
// Copies the settings into the solver; called again before every solve so
// that whatever a solve changed there is restored.
void applyToviStartUpSetting();

// Exact reading of a decimal text: an optional sign, digits, and an optional
// point followed by digits (at least one digit in all).  Anything else
// returns false.  On success `value` is numerator/denominator rounded once,
// down when `round_down` is set and up otherwise, and `in_unit_range` tells
// whether the exact value lies in [0, 1].
bool readExactDecimal(const char* text, bool round_down, long_real& value, bool& in_unit_range);

#endif
