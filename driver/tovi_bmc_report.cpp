// One solve and its result block, the conditional-expectation set-up before
// a solve, and the two variable lists that no option fills.  The texts
// written here are matched by users' scripts: they stay exactly as they are.
#include <sys/times.h>
#include <unistd.h>

#include <algorithm>
#include <boost/algorithm/string.hpp>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tovi_bmc.h"
#include "tovi_bmc_options.h"
#include "tovi_print.h"
#include "tovi_solver.h"

using tovi_frontend::AddTreeToTovi;
using tovi_frontend::CORVELParseTree;
using tovi_frontend::Variable_id_map;

// The unwinding depth being solved. The deepening loop sets it to the start depth, advances it by
// one per round, and hands it as k to each solve.
int64_t current_bmc_depth_ = 0;
// The sum of the user CPU seconds of every solve and range estimation so far. stopClock adds to
// it, and printTimeLine shows it after each solve's own time.
double total_solver_time = 0.0;

// Only the process's own user time is counted, in clock ticks; system time and the time of child
// processes are left out.
clock_t cpuTimeTicks() {
  struct tms t;
  times(&t);
  return t.tms_utime;
}

namespace {

// The kind of variable map that declares a name. NONE means the name is in none of the three maps.
enum class VarKind { NONE, BOOL, INT, FLOAT };

// The map that declares `name` (a name is in one map at most).
VarKind lookUp(CORVELParseTree* tree, const std::string& name, uint64_t& id) {
  // The maps are checked in the order Boolean, integer, real. `id` is written only when a map
  // holds the name, so on NONE the caller's value stays as it was.
  const std::pair<VarKind, Variable_id_map*> maps[] = {{VarKind::BOOL, tree->getBooleVarmap()},
                                                       {VarKind::INT, tree->getIntVarmap()},
                                                       {VarKind::FLOAT, tree->getFloatVarmap()}};
  for (const auto& m : maps) {
    if (m.second->isInserted(name)) {
      id = m.second->getId(name);
      return m.first;
    }
  }
  return VarKind::NONE;
}

// The solver instance of a declared variable at a step, or null.
variable* instanceAt(AddTreeToTovi& visitor, VarKind kind, uint64_t id, int64_t step) {
  // The key pairs the variable's id with the unwinding step. Boolean instances are looked up in
  // the literal table, integer and real ones in the variable table; every caller checks for null.
  const tovi_frontend::ptv_key key(id, step);
  if (kind == VarKind::BOOL) return visitor.getPairToVar()->findLitVar(key);
  return visitor.getPairToVar()->findVariable(key);
}

std::vector<std::string> splitList(const std::string& list) {
  std::vector<std::string> pieces;
  // The list is split at tabs, blanks and commas, and token_compress_on merges runs of separators,
  // so "a, b" gives "a" and "b".
  boost::algorithm::split(pieces, list, boost::is_any_of("\t ,"), boost::token_compress_on);
  // A separator at either end still leaves an empty piece (",a" gives "" and "a"). Removing every
  // empty string leaves only names, and a list of separators alone gives no names.
  pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string()), pieces.end());
  return pieces;
}

// Both ends of every printed interval or threshold round to settings.post_decimal_positions
// places. printLow passes true and printUp passes false as the rounding flag of
// print_rounded_number.
void printLow(long_real x) { print_rounded_number(x, settings.post_decimal_positions, true, std::cout); }
void printUp(long_real x) { print_rounded_number(x, settings.post_decimal_positions, false, std::cout); }

// The interval line of a result, followed by the note on approximate
// solutions when the last solve counted some: without that note the interval
// is a guaranteed enclosure.
void printWitness(long_real low, long_real up) {
  std::cout << "[";
  printLow(low);
  std::cout << ",";
  printUp(up);
  std::cout << "]" << std::endl;
  // The count is the solver's count from its last solve, so this call must follow the solve whose
  // interval is being printed.
  const aux::card approximate = tovi->approximate_solutions_counted();
  if (approximate == 0) return;
  std::cout << "    " << "Approximate solutions counted: " << approximate
            << " (boxes narrower than the minimum splitting width whose constraints were not decided); "
            << "--no-appr-sol gives a guaranteed enclosure." << std::endl;
}

// Classifies the probability interval [low, up] against the two thresholds: wholly above the upper
// one, wholly below the lower one, or otherwise "lies in". Returns true when deepening should
// stop. With ut = 0.9, p = [0.95, 0.97] gives "greater than" and true; p = [0.9, 1] gives "lies
// in", the note "reached", and false.
bool reportProbability() {
  const prob_interval p = tovi->get_probability_of_satisfaction();
  const long_real low = p._prob_low, up = p._prob_up;
  const long_real lt = settings.lower_threshold, ut = settings.upper_threshold;
  if (low > ut) {
    std::cout << "Probability of satisfaction greater than" << std::endl
              << "    " << "upper target threshold! Witness: ";
  } else if (lt > up) {
    std::cout << "Probability of satisfaction less than" << std::endl
              << "    " << "lower target threshold! Witness: ";
  } else {
    std::cout << "Probability of satisfaction lies in ";
  }
  printWitness(low, up);
  // This test uses >=, unlike the strict test above, so a lower bound equal to the threshold adds
  // the "reached" note under a "lies in" header. For example, ut = 0.5 with low = 0.5.
  if (low >= ut) {
    std::cout << "    " << "Upper target threshold ";
    printUp(ut);
    std::cout << " is " << (low > ut ? "exceeded" : "reached") << std::endl
              << "    " << "by lower bound of probability (";
    printLow(low);
    std::cout << ")." << std::endl;
  }
  // A threshold reached by a probability of 1 cannot be exceeded deeper.
  return low > ut || (low >= ut && low >= 1);
}

// Has the same three headers as the probability report. Only a strictly exceeded upper threshold
// adds the note and returns true; equality stops nothing. With ut = 3, e = [3, 4] prints "lies in"
// and returns false.
bool reportExpectation() {
  const exp_val_interval e = tovi->get_expectation();
  const long_real low = e._exp_val_low, up = e._exp_val_up;
  const long_real lt = settings.lower_threshold_exp, ut = settings.upper_threshold_exp;
  if (low > ut) {
    std::cout << "Conditional expectation greater than " << "upper target threshold!" << std::endl
              << "    " << "Witness: ";
  } else if (lt > up) {
    std::cout << "Conditional expectation less than " << "lower target threshold!" << std::endl
              << "    " << "Witness: ";
  } else {
    std::cout << "Conditional expectation lies in ";
  }
  printWitness(low, up);
  if (low > ut) {
    std::cout << "    " << "Upper target threshold ";
    printUp(ut);
    std::cout << " is exceeded by lower bound" << std::endl << "    " << "of expectation (";
    printLow(low);
    std::cout << ")." << std::endl;
    return true;
  }
  return false;
}

// Seconds of user CPU time since t0, added to the total solver time.
double stopClock(clock_t t0, long tick_rate) {
  // Ticks are divided by ticks per second: 250 ticks at 100 per second give 2.5 s. The time is
  // added to the total before returning, so the time line shows the updated sum.
  const double elapsed = static_cast<double>(cpuTimeTicks() - t0) / static_cast<double>(tick_rate);
  total_solver_time += elapsed;
  return elapsed;
}

// Prints this solve's seconds and the running total, both to two decimals, then a blank line.
void printTimeLine(double elapsed) {
  std::cout << "Time solver                            : ";
  print_rounded_number(elapsed, 2, false, std::cout);
  std::cout << " / ";
  print_rounded_number(total_solver_time, 2, false, std::cout);
  std::cout << " sec" << std::endl << std::endl;
}

}  // namespace

// Called before every solve with the current depth, so the expectation follows that depth's
// instance of the variable. Several inputs end the run with status 1: an unknown name, a Boolean
// variable, a missing instance or an unbounded range.
void set_var_expect_val(CORVELParseTree* tree, AddTreeToTovi& visitor, int64_t k) {
  // With the option off, both solver fields are cleared, so an instance chosen by an earlier call
  // is not kept.
  if (!settings.cond_exp) {
    tovi->_expected_value = false;
    tovi->_p_expect_variable = nullptr;
    return;
  }
  const std::string& name = settings.cond_exp_var;
  uint64_t id = 0;
  const VarKind kind = lookUp(tree, name, id);
  if (kind == VarKind::NONE) {
    std::cerr << "The variable '" << name << "' for which the conditional expectation "
              << "is to be computed is unknown. "
              << "You must specify the name of a variable that is "
              << "actually declared in the given input file." << std::endl
              << std::endl;
    endRun(1);
  }
  // A Boolean variable's instances are literals, never a numeric variable.
  variable* instance = kind == VarKind::BOOL ? nullptr : instanceAt(visitor, kind, id, k);
  // Boolean variables also arrive here with null, so they get the "does not exist" message.
  if (instance == nullptr) {
    std::cerr << "Instance at step depth " << k << " of variable '" << name
              << "' does not exist. This variable is maybe not primed." << std::endl
              << std::endl;
    endRun(1);
  }
  // Failing branches count the least value and the search bounds the mean by
  // the greatest, so an infinite end would make every bound of the mean
  // infinite or undefined; such a variable is refused before any solve.
  const exp_val_interval range = instance->get_init_interval_exp();
  if (!std::isfinite(range._exp_val_low) || !std::isfinite(range._exp_val_up)) {
    std::cerr << "The variable '" << name << "' for which the conditional expectation "
              << "is to be computed has an unbounded range. "
              << "Its least value counts where the target fails and its greatest value bounds the expectation, "
              << "so both ends of its declared range must be finite." << std::endl
              << std::endl;
    endRun(1);
  }
  std::cout << "Computing conditional expectation of variable '" << name << "' in its instance at step depth " << k
            << ", which is tOVI's internal variable ";
  instance->print_name(std::cout);
  std::cout << "." << std::endl << std::endl;
  tovi->_expected_value = true;
  tovi->_p_expect_variable = instance;

  // Narrow the thresholds into the instance's range without crossing; the
  // narrowed values carry over to the following depths.
  const double lt = settings.lower_threshold_exp, ut = settings.upper_threshold_exp;
  // Clamping keeps new_lt <= new_ut. With range [0, 10], lt = -5 and ut = 20 give [0, 10]; lt = 12
  // and ut = 15 give new_lt = 12 and new_ut = max(10, 12) = 12.
  const double new_lt = std::min(std::max(lt, range._exp_val_low), ut);
  const double new_ut = std::max(std::min(ut, range._exp_val_up), new_lt);
  tovi->set_thresholds_exp(new_lt, new_ut);
  // The next depth clamps these narrowed values, not the user's, into that depth's instance range.
  settings.lower_threshold_exp = new_lt;
  settings.upper_threshold_exp = new_ut;
}

// Runs one solve at depth k with timing and writes its result block. Returns whether the deepening
// loop should stop. With range estimation variables set, it runs the range estimation instead and
// returns its result. Otherwise the probability or expectation report decides, unless dont_stop
// forces false.
bool solveAndReport(CORVELParseTree* tree, AddTreeToTovi& visitor, int64_t k) {
  if (settings.export_corvel) {
    // The model as the translation has put it into the solver, instead of
    // a solve.
    tovi->export_to_Corvel();
    endRun(0);
  }
  std::cout << "SOLVING:\n" << "    k = " << k << "\n" << std::endl;
  // The clock starts before the start-up settings and variable marking, so their time counts as
  // solver time too.
  const long tick_rate = sysconf(_SC_CLK_TCK);
  const clock_t t0 = cpuTimeTicks();
  applyToviStartUpSetting();
  setPreferredSplitVariables(tovi, visitor, tree, k);
  setRangeEstimationVariables(tovi, visitor, tree, k);

  // Everything before the solve (the settings block, this depth's header) and
  // each result block must have been written: a run whose output is lost
  // stops instead of solving on.
  checkResultsWritten();
  if (!settings.range_estimation_vars.empty()) {
    const bool result = tovi->perform_range_estimation();
    const double elapsed = stopClock(t0, tick_rate);
    tovi->print_stats(true);
    printTimeLine(elapsed);
    checkResultsWritten();
    return result;
  }

  tovi->solve();
  const double elapsed = stopClock(t0, tick_rate);
  std::cout << "RESULT:" << std::endl << "    ";
  // The report is written in full before the dont_stop override, so the text still states an
  // exceeded threshold even when the loop goes on.
  bool stop = settings.cond_exp ? reportExpectation() : reportProbability();
  std::cout << std::endl;
  tovi->print_stats(true);
  if (settings.dont_stop) stop = false;
  printTimeLine(elapsed);
  checkResultsWritten();
  return stop;
}

// Replaces the solver's preferred split set with every existing instance, at steps 0 to k, of each
// known name in the list. Unknown names only warn. An empty option leaves the set untouched, while
// a list of unknown names alone still clears it.
void setPreferredSplitVariables(tovi_solver* solver, AddTreeToTovi& visitor, CORVELParseTree* tree, int64_t k) {
  if (settings.preferred_split_vars.empty()) return;
  solver->clear_preferred_split_vars();
  for (const std::string& name : splitList(settings.preferred_split_vars)) {
    uint64_t id = 0;
    const VarKind kind = lookUp(tree, name, id);
    if (kind == VarKind::NONE) {
      std::cout << "Warning: Variable name " << '"' << name << '"' << " is not known "
                << "and will be ignored for setting preferred split variables." << std::endl;
      continue;
    }
    for (int64_t step = 0; step <= k; ++step) {
      variable* instance = instanceAt(visitor, kind, id, step);
      // A step with no instance is skipped without a message.
      if (instance != nullptr) solver->add_preferred_split_var(instance);
    }
    // The mark is set once per known name, and not at all when every name is unknown.
    solver->_split_marks_outdated = true;
  }
}

namespace {

// Prints the message on standard error and ends the run with status 1 through endRun.
[[noreturn]] void rangeListError(const std::string& message) {
  std::cerr << message << std::endl;
  endRun(1);
}

}  // namespace

// Reads entries of the form "name" or "name[d]" and adds the matching instances to the solver's
// range estimation set. The run ends on a missing ']', a depth that is not a canonical
// non-negative decimal, an unknown name, an instance missing at an explicit depth, or nothing
// marked at all.
void setRangeEstimationVariables(tovi_solver* solver, AddTreeToTovi& visitor, CORVELParseTree* tree, int64_t k) {
  if (settings.range_estimation_vars.empty()) return;
  bool any_marked = false;
  for (const std::string& piece : splitList(settings.range_estimation_vars)) {
    std::cout << '"' << piece << '"' << std::endl;
    std::string name = piece;
    int64_t depth = -1;  // all depths
    const size_t open = piece.find('[');
    if (open != std::string::npos) {
      const size_t close = piece.find(']', open);
      if (close == std::string::npos)
        rangeListError("Error while interpreting specified range estimation list of variables. Entry " + piece +
                       " did not contain a valid BMC unwinding depth description (missing ']').");
      // The text between the brackets; anything after ']' is ignored.
      const std::string text = piece.substr(open + 1, close - open - 1);
      const long long d = std::strtoll(text.c_str(), nullptr, 10);
      // The strtoll and to_string round trip accepts only canonical decimals: "3" passes, while
      // "03", "+3", " 3", "3x", "" and "-1" all fail. An overflowing number clamps to the maximum
      // and fails as well.
      if (d < 0 || std::to_string(d) != text)
        rangeListError("Cannot use specified unwinding depth for \"" + piece +
                       "\". Please check argument to --range parameter.");
      depth = d;
      // The name is everything before '[', so "x[2]" gives x at depth 2.
      name = piece.substr(0, open);
    }
    std::cout << "Searching for variable " << '"' << name << '"' << " on ";
    if (depth < 0)
      std::cout << "all depths.";
    else
      std::cout << "depth " << depth;
    std::cout << std::endl;

    uint64_t id = 0;
    const VarKind kind = lookUp(tree, name, id);
    switch (kind) {
      case VarKind::BOOL:
        std::cout << "is BOOL";
        break;
      case VarKind::INT:
        std::cout << "is INT";
        break;
      case VarKind::FLOAT:
        std::cout << "is FLOAT";
        break;
      case VarKind::NONE:
        rangeListError("Error: Variable name \"" + name + "\" is not known " +
                       "and cannot be used for range estimation. Please check argument of supplied parameter --range.");
    }
    std::cout << ", varid: " << id << std::endl;

    for (int64_t step = 0; step <= k; ++step) {
      // With an explicit depth, only that step is examined. A depth above k matches no step, so
      // the entry marks nothing and raises no error of its own.
      if (depth >= 0 && depth != step) continue;
      variable* instance = instanceAt(visitor, kind, id, step);
      if (instance != nullptr) {
        std::cout << "\tmarked on depth " << step << ": ";
        instance->print_name(std::cout);
        std::cout << std::endl;
        solver->_range_estimation_vars.insert(instance);
        any_marked = true;
      } else {
        std::cout << "\twas not found on depth " << step << "!" << std::endl;
        // A missing instance is fatal only for an explicit depth; when searching all depths it is
        // just reported.
        if (depth >= 0)
          rangeListError("Error: variable " + name + " was not found on BMC unwinding depth " + std::to_string(step) +
                         " although specified. Please check your argument list to parameter --range.");
      }
    }
  }
  // Reached when no entry found an instance at any step it examined.
  if (!any_marked)
    rangeListError(
        "Error: None of the variables specified for range estimation could be found. \n"
        "There are two possible reasons:\n"
        "(1) The variables do not occur at all in the model.\n"
        "    Please check your argument list to parameter --range.\n"
        "(2) For the specified unwinding depth, the variables are \n"
        "    not instantiated, i.e. occur only in the TRANS part and\n"
        "    the unwinding depth is 0. Please set --start-depth to > 0.");
}
