// The program entry: creates the solver, reads the command line, parses the
// model and runs it.
#include <sys/resource.h>

#include <iostream>

#include "aux_constants.h"
#include "corvel_parser.h"
#include "tovi_bmc_options.h"
#include "tovi_solver.h"

using tovi_frontend::CORVELParseTree;

namespace {

// Deep formulas recurse deeply in the passes over the tree.
void raiseStackLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || (limit.rlim_cur = limit.rlim_max, setrlimit(RLIMIT_STACK, &limit) != 0))
    std::cerr << "could not raise stack size limit\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Touch the start-up constants so their initialiser is linked in and the
  // program enters with upward rounding in force.
  (void)aux::pi_three_lower;
  raiseStackLimit();
  tovi = new tovi_solver();
  readArguments(argc, argv);
  checkArguments();
  printBanner();
  applyCondExpDefaults();
  applyToviStartUpSetting();

  CORVELParseTree* tree = new CORVELParseTree(settings.input_file.c_str(), /*from_file=*/true, /*direct=*/false);
  if (tree->getTree()->size() == 2) {
    std::cout << "The driver is not supporting models with two formula parts." << std::endl;
    std::exit(1);
  }

  delete tovi;
  tovi = nullptr;
  delete tree;
  return 0;
}
