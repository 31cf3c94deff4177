// The run of one model: the solves at each unwinding depth with their result
// blocks, the conditional-expectation set-up, and the two variable lists
// that the driver applies to the solver before a solve.
#ifndef OSPREL_TOVI_BMC_H
#define OSPREL_TOVI_BMC_H

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "add_tree_to_tovi.h"
#include "corvel_parser.h"

class tovi_solver;

// The whole run of the program on its command line; returns 0 or ends the
// process with the status of an error.
int runOsprel(int argc, char** argv);

// The depth being solved.
extern int64_t current_bmc_depth_;
// Seconds of user CPU time of all solves so far.
extern double total_solver_time;

// What the run is doing, for the message of a run that runs out of memory;
// the depth of the last two is current_bmc_depth_.
enum class RunStage { reading, preprocessing, translating, unwinding, solving };
extern RunStage current_run_stage;
// The exit status of a run that runs out of memory.
constexpr int kOutOfMemoryStatus = 3;
// Ends the process at once with kOutOfMemoryStatus and one line on standard
// error that says memory ran out and what the run was doing; standard output
// is flushed first.  Allocates nothing, so it may run where an allocation
// failed.
[[noreturn]] void endOnMemoryExhausted();
// Makes every failed allocation of operator new, GMP and MPFR end the
// process through endOnMemoryExhausted; for the program, not for a harness
// that must go on.
void endRunsOnMemoryExhaustion();

// The exit status of a run whose results could not be written to standard
// output.
constexpr int kOutputFailedStatus = 4;
// False when standard output is no open descriptor: the program checks that
// before it opens any file, which would otherwise take descriptor 1 and
// receive the results.
bool standardOutputOpen();
// Gives std::cout a buffer that writes through stdio as before and keeps the
// reason of the first failed write for checkResultsWritten; for the program,
// whose standard output is its results.  An error end keeps its status, and
// if its output was lost too, the process's exit reports that on standard
// error (reportOutputFailure).
void watchResultsWrites();
// Writes the line on standard error that says writing the results failed,
// with the system's reason for the error number `reason`.
void reportOutputFailure(int reason);
// Flushes standard output; when that or an earlier write to it failed, ends
// the run through endRun with kOutputFailedStatus after reportOutputFailure.
// Called where results are complete: before and after each solve, and at
// every normal end.
void checkResultsWritten();

// Frees the caches MPFR keeps for the calling thread (and those it shares
// between threads).
void releaseMpfrCaches();

// One solve at depth k with its result block; true means stop deepening.
bool solveAndReport(tovi_frontend::CORVELParseTree* tree, tovi_frontend::AddTreeToTovi& visitor, int64_t k);
// Prepares (with --cond-exp) or clears conditional-expectation mode for
// depth k; a variable that is not declared, or has no numeric instance at
// depth k, ends the run with status 1.
void set_var_expect_val(tovi_frontend::CORVELParseTree* tree, tovi_frontend::AddTreeToTovi& visitor, int64_t k);
// Frees the solver, the container and the visitor of the run and ends the
// process with `status` through corvel_exit; every error after parsing ends
// the run here.  A normal end (status 0) first checks that its results were
// written (checkResultsWritten).
[[noreturn]] void endRun(int status);
// Frees what a run holds (solver, container, visitor, every node) and
// empties the parser's tables: for a harness whose exit hook
// (corvel_exit_hook) regained control from an ended run, before it starts
// the next one.  Needs live-node tracking (trackLiveNodes) from the start.
void releaseRun();
// With endRunsByException in force: runs the program on its command line;
// a run that ends early (its exit hook's exception) has whatever it held
// freed, and its status is returned as if the run had returned it.
int runOsprelReleasing(int argc, char** argv);
// For a harness that has called endRunsByException: runs the program on
// `args` (the options, without the program's name) with fresh settings and
// a solve ended undetermined after `decision_limit` decisions (0: none).
// Returns the status the run ended with (0 when it returned) once whatever
// it held is freed, so the next run starts as a fresh process would.
int runOsprelInHarness(const std::vector<std::string>& args, aux::card decision_limit);
// User CPU time of the process in clock ticks.
clock_t cpuTimeTicks();
// Apply the preferred-split list and the range-estimation list of the
// settings for depth k; an empty list returns at once.
void setPreferredSplitVariables(tovi_solver* solver, tovi_frontend::AddTreeToTovi& visitor,
                                tovi_frontend::CORVELParseTree* tree, int64_t k);
void setRangeEstimationVariables(tovi_solver* solver, tovi_frontend::AddTreeToTovi& visitor,
                                 tovi_frontend::CORVELParseTree* tree, int64_t k);

#endif
