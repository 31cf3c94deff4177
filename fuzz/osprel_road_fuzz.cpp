// libFuzzer target for the whole road of a run: any byte string is a model
// file, which the program's own run (runOsprel) parses, preprocesses,
// translates and solves, unwound to depth 2 at most and with a small budget
// of decisions per solve.  The length of the input picks one of a few option
// sets, so that the caches, the strong satisfaction check and a later start
// depth are reached as well.
//
// Every end of a run because of its model (a refused model, a refused
// construct, an overflow, the exit handler of the solver) goes through
// corvel_exit; here its hook turns it into an exception, the run's objects
// are freed, and the next input follows in the same process.  Crashes,
// failed assertions, sanitizer reports and leaks are what this target looks
// for.  fuzz/osprel_road_replay.cpp feeds files to the same entry point.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "corvel_parser.h"
#include "live_nodes.h"
#include "tovi_bmc.h"

namespace {

// The model file of this process, rewritten for each input.
std::string model_path;

void removeModelFile() {
  if (!model_path.empty()) std::remove(model_path.c_str());
}

// Decisions per solve: enough to get past the first conflicts and
// solutions, few enough that one input takes milliseconds.
const aux::card kDecisionBudget = 256;

const std::vector<std::vector<std::string>> kOptionSets = {
    {"--max-depth=2"},
    {"--max-depth=2", "--strongsat", "--heu=vsids"},
    {"--max-depth=2", "--pr-cach", "--sol-cach", "--accur=0.1"},
    {"--start-depth=1", "--max-depth=2", "--dont-stop", "--heu-quant=miss-lt"},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tovi_frontend::endRunsByException();
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/osprel_road_XXXXXX.crv";
  const int fd = mkstemps(&name[0], 4);
  if (fd < 0) {
    std::perror("osprel_road_fuzz: model file");
    std::exit(2);
  }
  close(fd);
  model_path = name;
  std::atexit(removeModelFile);
  // The runs' reports would only slow the fuzzer down.
  if (std::getenv("OSPREL_FUZZ_STDOUT") == nullptr) {
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream model(model_path, std::ios::binary | std::ios::trunc);
    model.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<std::string> args = {"--i", model_path};
  const std::vector<std::string>& options = kOptionSets[size % kOptionSets.size()];
  args.insert(args.end(), options.begin(), options.end());
  (void)runOsprelInHarness(args, kDecisionBudget);
  return 0;
}
