// The two roads of the run that no option selects: the export of the
// translated model instead of a solve, and the direct translation of a flat
// formula without preprocessing.  Each run happens in a child process, since
// the run ends the process on its errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "corvel_test_support.h"
#include "tovi_bmc.h"
#include "tovi_bmc_options.h"

namespace {

using corvel_test::RunResult;
using corvel_test::runInChild;

const char* transition_system = R"(
DECL
  int [0, 5] c;
INIT
  c = 0;
TRANS
  c' = c + 1;
TARGET
  c >= 2;
)";

const char* flat_formula = R"(
DECL
  boole a;
  float [0, 4] x, y, z;
EXPR
  a or x >= y + z;
  x = y * z;
  !a or x <= 2 * y;
)";

RunResult runRoad(const std::string& model, std::vector<std::string> args, bool export_road, bool direct_road) {
  // CTest runs the tests of this program side by side: each process writes
  // a model file of its own.
  const std::string path = ::testing::TempDir() + "driver_roads_model_" + std::to_string(getpid()) + ".crv";
  std::ofstream(path) << model;
  const RunResult result = runInChild([&] {
    settings.export_corvel = export_road;
    settings.direct_translation = direct_road;
    args.insert(args.begin(), {"osprel", "--i", path});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::exit(runOsprel(static_cast<int>(args.size()), argv.data()));
  });
  std::remove(path.c_str());
  return result;
}

TEST(DriverRoads, ExportWritesTheStartUnwindingInsteadOfSolving) {
  const RunResult r = runRoad(transition_system, {"--start-depth=2", "--max-depth=4"}, true, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("This is Osprel 1.0.\n\n", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("Settings."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("SOLVING:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("RESULT:"), std::string::npos) << r.out;
  // The model written is that of the start depth: instances of steps 0 to 2.
  EXPECT_NE(r.out.find("_2"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("_3"), std::string::npos) << r.out;
}

TEST(DriverRoads, DirectTranslationSolvesAFlatFormula) {
  const RunResult r = runRoad(flat_formula, {}, false, true);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const size_t declaration = r.out.find("Variable declaration.");
  const size_t settings_block = r.out.find("Settings.");
  const size_t solving = r.out.find("SOLVING:");
  const size_t result = r.out.find("Probability of satisfaction lies in [1,1]");
  ASSERT_NE(declaration, std::string::npos) << r.out;
  ASSERT_NE(settings_block, std::string::npos) << r.out;
  ASSERT_NE(solving, std::string::npos) << r.out;
  ASSERT_NE(result, std::string::npos) << r.out;
  EXPECT_LT(declaration, settings_block);
  EXPECT_LT(settings_block, solving);
  EXPECT_LT(solving, result);
  // The solve reached the upper threshold 1 and stops, so the interval
  // assignment follows the result block.
  EXPECT_NE(r.out.find("Variable interval assignment.", result), std::string::npos) << r.out;
}

TEST(DriverRoads, DirectTranslationRefusesATransitionSystem) {
  const RunResult r = runRoad(transition_system, {}, false, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("The direct translation is not supporting models with other than one formula part.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("SOLVING:"), std::string::npos);
}

}  // namespace
