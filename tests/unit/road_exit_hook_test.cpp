// The whole road of a run, repeated in one process by a harness: every end
// of a run (a parse error, a refused construct in the preprocessing, an
// arithmetic overflow, the driver's own refusal) comes back through the exit
// hook, releaseRun frees what the run held, and the next run prints what a
// fresh process would.  The decision limit ends a solve undetermined.  The
// sanitizer build checks that nothing leaks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corvel_test_support.h"
#include "live_nodes.h"
#include "tovi_bmc.h"

namespace {

using corvel_test::RunResult;

const char* const kCoin = R"(
DECL
  int [0, 10] pos;
INIT
  pos = 0;
DISTR
  R. coin p = [0 -> 0.5, 1 -> 0.5]:
TRANS
  pos' = pos + coin;
TARGET
  pos >= 2;
)";

// Runs each model through runOsprel in one child process, with the hook
// and live-node tracking on; each run's output is preceded by a line
// "== run N ended with S" (S: 0 for a run that returned).  Solver time lines
// are left out: the total grows over the runs.
RunResult runAll(const std::vector<std::string>& models, const std::vector<std::string>& options,
                 aux::card decision_limit) {
  const std::string path = ::testing::TempDir() + "road_exit_hook_" + std::to_string(getpid()) + ".crv";
  RunResult r = corvel_test::runInChild([&] {
#if defined(__SANITIZE_ADDRESS__)
    // Unlike a run that ends the process, these runs must leave nothing
    // behind: a leak makes the child's status nonzero.
    __lsan_enable();
#endif
    tovi_frontend::endRunsByException();
    for (size_t i = 0; i < models.size(); ++i) {
      std::ofstream(path) << models[i];
      std::vector<std::string> args = {"--i", path};
      args.insert(args.end(), options.begin(), options.end());
      const int status = runOsprelInHarness(args, decision_limit);
      std::cout << "== run " << i << " ended with " << status << std::endl;
    }
  });
  std::remove(path.c_str());
  std::istringstream lines(r.out);
  std::string line, kept;
  while (std::getline(lines, line)) {
    if (line.rfind("Time solver", 0) != 0) kept += line + "\n";
  }
  r.out = kept;
  return r;
}

// The output of run `i` (the lines after the previous run's end line).
std::string runOutput(const std::string& out, size_t i) {
  const std::string end = "== run " + std::to_string(i) + " ended with ";
  const size_t stop = out.find(end);
  if (stop == std::string::npos) return "(missing)";
  size_t start = 0;
  if (i > 0) {
    const std::string previous = "== run " + std::to_string(i - 1) + " ended with ";
    start = out.find('\n', out.find(previous)) + 1;
  }
  return out.substr(start, out.find('\n', stop) + 1 - start);
}

TEST(RoadExitHook, EveryEndComesBackAndTheNextRunIsFresh) {
  const std::vector<std::string> models = {
      kCoin,
      "DECL\nboole a;\nEXPR\na and ;\n",
      "DECL\nfloat [1, 2] x, y;\nEXPR\nx / y >= 1;\n",
      "DECL\nint [0, 3] k;\nEXPR\nk * 4611686018427387904 * 4 >= 1;\n",
      "DECL\nboole a, b;\nEXPR\nA_FORMULA a;\nB_FORMULA b;\n",
      kCoin,
  };
  const RunResult r = runAll(models, {"--max-depth=3"}, 0);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
  const std::string first = runOutput(r.out, 0);
  EXPECT_NE(first.find("Probability of satisfaction lies in [0.25,0.25]"), std::string::npos) << first;
  // The last run prints what the first did, up to its end line.
  const std::string last = runOutput(r.out, 5);
  EXPECT_EQ(last.substr(0, last.find("== run")), first.substr(0, first.find("== run")));
  EXPECT_NE(last.find("== run 5 ended with 0\n"), std::string::npos) << last;
  EXPECT_NE(runOutput(r.out, 1).find("syntax error\nat line 4 ; is unknown\n== run 1 ended with 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(runOutput(r.out, 2).find("== run 2 ended with 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Arbitrary devisions are not supported!!"), std::string::npos) << r.err;
  EXPECT_NE(runOutput(r.out, 3).find("does not fit in 64-bit integers.\n== run 3 ended with 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(runOutput(r.out, 4).find("The driver is not supporting models with two formula parts.\n"
                                     "== run 4 ended with 1\n"),
            std::string::npos)
      << r.out;
}

// Option errors and the usage screen end the run through the hook too; the
// next run reads its options afresh.
TEST(RoadExitHook, OptionEndsComeBack) {
  const std::string path = ::testing::TempDir() + "road_exit_options_" + std::to_string(getpid()) + ".crv";
  std::ofstream(path) << kCoin;
  const std::vector<std::vector<std::string>> runs = {
      {"--i", path, "--msw=abc"},
      {"--i", path, "--heu-quant=natural", "--heu-quant=random"},
      {"--i", "model.txt"},
      {},
      {"--i", path, "--start-depth=2", "--max-depth=2"},
  };
  const RunResult r = corvel_test::runInChild([&] {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    tovi_frontend::endRunsByException();
    for (const std::vector<std::string>& args : runs) {
      const int status = runOsprelInHarness(args, 0);
      std::cout << "== ended with " << status << std::endl;
    }
  });
  std::remove(path.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
  size_t at = 0;
  for (const char* end : {"== ended with 255\n", "== ended with 1\n", "== ended with 1\n", "== ended with 0\n",
                          "Probability of satisfaction lies in [0.25,0.25]", "== ended with 0\n"}) {
    at = r.out.find(end, at);
    ASSERT_NE(at, std::string::npos) << end << "\n" << r.out;
  }
}

// A solve that reaches the decision limit reports the whole interval [0, 1],
// which always encloses the exact probability.
TEST(RoadExitHook, DecisionLimitEndsEachSolveUndetermined) {
  const RunResult limited = runAll({kCoin}, {"--start-depth=2", "--max-depth=2"}, 1);
  EXPECT_NE(limited.out.find("Probability of satisfaction lies in [0,1]"), std::string::npos) << limited.out;
  const RunResult free_run = runAll({kCoin}, {"--start-depth=2", "--max-depth=2"}, 0);
  EXPECT_NE(free_run.out.find("Probability of satisfaction lies in [0.25,0.25]"), std::string::npos)
      << free_run.out;
}

}  // namespace
