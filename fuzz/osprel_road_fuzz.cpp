// libFuzzer target for the whole road of a run.  The first byte of an input
// chooses the options of the run, one bit each; the rest is the model file,
// which the program's own run (runOsprel) parses, preprocesses, translates
// and solves, unwound to depth 2 at most and with a small budget of
// decisions per solve.
//
//   bit 0     --pr-cach
//   bit 1     --sol-cach
//   bit 2     --no-appr-sol
//   bit 3     --no-pur-quant
//   bit 4     --no-sdb
//   bits 5-6  0: the default value order (exceed-ut)
//             1: --heu-quant=miss-lt
//             2: --heu-quant=natural
//             3: the default value order, with what reaches the rest of
//                the driver: --strongsat --heu=vsids --start-depth=1
//                --dont-stop
//   bit 7     --lt=0.2 --ut=0.8 --accur=0.1
//
// An empty input is the empty model under the options of a zero byte.
// Because the options sit in a byte of their own, a mutation of the model
// keeps them, and every combination is one mutation of that byte away: the
// caches' reuse code depends on the thresholds, the accuracy, purification,
// backjumping and the value order together.  --heu-quant=random is left
// out: the solver seeds rand() from the clock whenever it is built, so an
// input that found something with it would not find it again when replayed.
//
// Every end of a run because of its model (a refused model, a refused
// construct, an overflow, the exit handler of the solver) goes through
// corvel_exit; here its hook turns it into an exception, the run's objects
// are freed, and the next input follows in the same process.  Crashes,
// failed assertions, sanitizer reports and leaks are what this target looks
// for.  fuzz/osprel_road_replay.cpp feeds files to the same entry point.
//
// With OSPREL_FUZZ_STDOUT set, the runs' reports are shown, each after the
// options it ran with, so that a finding can be run again by the program:
// the model is the input without its first byte.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "corvel_parser.h"
#include "live_nodes.h"
#include "tovi_bmc.h"

namespace {

// The model file of this process, rewritten for each input.
std::string model_path;
bool show_reports = false;

void removeModelFile() {
  if (!model_path.empty()) std::remove(model_path.c_str());
}

// Decisions per solve: enough to get past the first conflicts and
// solutions, few enough that one input takes milliseconds.
const aux::card kDecisionBudget = 256;

std::vector<std::string> optionsOf(uint8_t bits) {
  std::vector<std::string> options = {"--max-depth=2"};
  if (bits & 0x01) options.push_back("--pr-cach");
  if (bits & 0x02) options.push_back("--sol-cach");
  if (bits & 0x04) options.push_back("--no-appr-sol");
  if (bits & 0x08) options.push_back("--no-pur-quant");
  if (bits & 0x10) options.push_back("--no-sdb");
  switch ((bits >> 5) & 0x03) {
    case 1:
      options.push_back("--heu-quant=miss-lt");
      break;
    case 2:
      options.push_back("--heu-quant=natural");
      break;
    case 3:
      options.insert(options.end(), {"--strongsat", "--heu=vsids", "--start-depth=1", "--dont-stop"});
      break;
    default:
      break;
  }
  if (bits & 0x80) options.insert(options.end(), {"--lt=0.2", "--ut=0.8", "--accur=0.1"});
  return options;
}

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
  show_reports = std::getenv("OSPREL_FUZZ_STDOUT") != nullptr;
  if (!show_reports) {
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t bits = size > 0 ? data[0] : 0;
  const size_t skip = size > 0 ? 1 : 0;
  {
    std::ofstream model(model_path, std::ios::binary | std::ios::trunc);
    model.write(reinterpret_cast<const char*>(data + skip), static_cast<std::streamsize>(size - skip));
  }
  std::vector<std::string> args = {"--i", model_path};
  const std::vector<std::string> options = optionsOf(bits);
  args.insert(args.end(), options.begin(), options.end());
  if (show_reports) {
    std::cout << "options:";
    for (const std::string& o : options) std::cout << ' ' << o;
    std::cout << std::endl;
  }
  (void)runOsprelInHarness(args, kDecisionBudget);
  return 0;
}
