// The road of one run: creates the solver, reads the command line, parses,
// preprocesses and translates the model, and runs the deepening loop of a
// transition system or the single solve of a formula; or, with the
// switches that no option sets, the direct translation of a flat formula or
// the export of the translated model.
#include <malloc.h>
#include <mpfr.h>
#include <sys/resource.h>

#include <cstdlib>
#include <iostream>

#include "aux_constants.h"
#include "directly_to_solver.h"
#include "large_stack.h"
#include "live_nodes.h"
#include "strongsat_tovi_interface.h"
#include "tovi_bmc.h"
#include "tovi_bmc_options.h"
#include "tovi_solver.h"

using tovi_frontend::AddTreeToTovi;
using tovi_frontend::CORVELParseTree;
using tovi_frontend::DirectlyToSolver;
using tovi_frontend::Node;

namespace {

// The parse-tree container and the translation visitor of the run.
CORVELParseTree* tree = nullptr;
AddTreeToTovi* visitor = nullptr;

void freeRun() {
  delete tovi;
  tovi = nullptr;
  delete tree;
  tree = nullptr;
  delete visitor;
  visitor = nullptr;
}

// The main thread's own stack; the run itself has a stack of its own (see
// runOsprel).
void raiseStackLimit() {
  struct rlimit limit;
  bool raised = getrlimit(RLIMIT_STACK, &limit) == 0;
  if (raised) {
    limit.rlim_cur = limit.rlim_max;
    raised = setrlimit(RLIMIT_STACK, &limit) == 0;
  }
  if (!raised) std::cerr << "could not raise stack size limit\n";
}

// The settings block comes once, before the first solve; the export road
// prints none.
void printSettingsOnce(bool& first) {
  if (first && !settings.export_corvel) tovi->print_settings();
  first = false;
}

// Initial states, transitions and target unwound from the start depth,
// solved at each depth until a solve says stop or the maximum depth is done.
void runDeepeningLoop() {
  const int64_t start = settings.start_depth;
  current_bmc_depth_ = start;
  current_run_stage = RunStage::unwinding;
  visitor->addProblemVariables(0, static_cast<uint64_t>(start));
  visitor->addInitial(0);
  visitor->addTrans(0, static_cast<uint64_t>(start));
  visitor->addTarget(start, 1);
  bool first = true;
  for (current_bmc_depth_ = start; current_bmc_depth_ <= settings.max_depth;) {
    visitor->setVariableNames();
    set_var_expect_val(tree, *visitor, current_bmc_depth_);
    printSettingsOnce(first);
    current_run_stage = RunStage::solving;
    if (solveAndReport(tree, *visitor, current_bmc_depth_) || current_bmc_depth_ == settings.max_depth) break;
    tovi->reset_BMC();
    tovi->delete_conflict_clauses(0);
    const int64_t d = ++current_bmc_depth_;
    current_run_stage = RunStage::unwinding;
    visitor->addProblemVariables(d - 1, 1);
    visitor->addTrans(d - 1, 1);
    visitor->addTarget(d, 1);
  }
}

void runSingleSolve() {
  visitor->addProblemVariables(0, 1);
  visitor->addInitial(0);
  visitor->setVariableNames();
  set_var_expect_val(tree, *visitor, 0);
  bool first = true;
  printSettingsOnce(first);
  current_run_stage = RunStage::solving;
  (void)solveAndReport(tree, *visitor, 0);
}

// A flat formula straight into the solver, without preprocessing.
void runDirectTranslation() {
  if (tree->getTree()->size() != 1) {
    std::cout << "The direct translation is not supporting models with other than one formula part." << std::endl;
    endRun(1);
  }
  Node* part = (*tree->getTree())[0];
  tree->printTree(false);
  {
    DirectlyToSolver direct(tovi);
    direct.import_variables(tree->getBooleVarmap(), tree->getIntVarmap(), tree->getFloatVarmap(),
                            *tree->getBounds());
    direct.print_varmap();
    tree->printTree(false);
    tovi->print_declaration();
    direct.to_solver(part);
  }
  set_var_expect_val(tree, *visitor, 0);
  bool first = true;
  printSettingsOnce(first);
  current_run_stage = RunStage::solving;
  if (solveAndReport(tree, *visitor, 0)) tovi->print_interval_assignment();
}

}  // namespace

void releaseMpfrCaches() { mpfr_free_cache(); }

void endRun(int status) {
  // The usage screen and the export end here with status 0; an error keeps
  // its own status whether or not its output could be written.
  if (status == 0) checkResultsWritten();
  std::cout.flush();
  freeRun();
  corvel_exit(status);
}

void releaseRun() {
  // The trees may be half rewritten: their nodes go one by one, before the
  // container would walk them.
  tovi_frontend::deleteLiveNodes();
  freeRun();
  CORVELParseTree::clearTables();
}

int runOsprelInHarness(const std::vector<std::string>& args, aux::card decision_limit) {
  std::vector<std::string> words = {"osprel"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  settings = DriverSettings();
  settings.decision_limit = decision_limit;
  return runOsprelReleasing(static_cast<int>(words.size()), argv.data());
}

int runOsprelReleasing(int argc, char** argv) {
  try {
    return runOsprel(argc, argv);
  } catch (const tovi_frontend::RunEnded& e) {
    releaseRun();
    return e.status;
  }
}

namespace {

int runModel(int argc, char** argv) {
  tovi = new tovi_solver();
  tovi->set_exit_handler(endRun);
  tovi->set_strongsat_hook(strongsat::check_solver_box);
  readArguments(argc, argv);
  checkArguments();
  printBanner();
  applyCondExpDefaults();
  applyToviStartUpSetting();

  current_run_stage = RunStage::reading;
  current_bmc_depth_ = 0;
  tree = new CORVELParseTree(settings.input_file.c_str(), /*from_file=*/true, settings.direct_translation);
  const size_t parts = tree->getTree()->size();
  if (!settings.direct_translation && parts != 1 && parts != 3) {
    // The grammar's two-part form has no meaning for a run.
    std::cout << "The driver is not supporting models with two formula parts." << std::endl;
    endRun(1);
  }
  current_run_stage = RunStage::preprocessing;
  if (!settings.direct_translation) tree->preprocess(true);
  current_run_stage = RunStage::translating;
  visitor = new AddTreeToTovi(tree, false, false);
  visitor->setSolver(tovi);
  if (settings.direct_translation)
    runDirectTranslation();
  else if (parts == 3)
    runDeepeningLoop();
  else
    runSingleSolve();

  checkResultsWritten();
  freeRun();
  return 0;
}

}  // namespace

int runOsprel(int argc, char** argv) {
  // Touch the start-up constants so their initialiser is linked in and the
  // program enters with upward rounding in force.
  (void)aux::pi_three_lower;
  raiseStackLimit();
#ifdef M_ARENA_MAX
  // The run is the only thread that allocates: it keeps to the main heap,
  // which grows in padded steps, where a thread's own heap would grow by one
  // system call per allocation past its end.
  mallopt(M_ARENA_MAX, 1);
#endif
  // The passes over the tree recurse as deep as the tree: the constraint
  // chain of a long model alone is as deep as the model is long.
  return tovi_frontend::runOnLargeStack([argc, argv] {
    // MPFR's caches belong to the thread that filled them: a run that
    // returns, or is ended by an exception, frees them here before the thread
    // ends (one ended by exit does so in the handler that main registers).
    struct CachesOfThisThread {
      ~CachesOfThisThread() { releaseMpfrCaches(); }
    } caches;
    return runModel(argc, argv);
  });
}
