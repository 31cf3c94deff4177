// The Asymptote plot writer: the exact script of small normal forms, its
// refusals, and a rendering with Asymptote where it is installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "corvel_test_support.h"
#include "disjunctivenormalform.h"
#include "dnf2asy.h"

namespace {

using namespace tovi_frontend;

// The process id in the name keeps concurrently running test processes from writing the same file.
std::string tempBase() { return "/tmp/osprel_dnf2asy_" + std::to_string(getpid()); }

// The script of the model's formula, after the normal form when `dnf` is set.
std::string scriptOf(const std::string& model, bool dnf, const std::string& file) {
  CORVELParseTree tree(model.c_str(), false, false);
  Node*& part = (*tree.getTree())[0];
  // Without dnf, the parsed formula goes to the writer as it stands. The refusal cases rely on
  // this.
  if (dnf) {
    Disjunctivenormalform pass(tree.getBounds());
    part = pass.apply(part);
  }
  Dnf2Asy writer;
  // do_it returns false when the file cannot be written. EXPECT rather than ASSERT lets the file
  // still be read back.
  EXPECT_TRUE(writer.do_it(part, tree.getBounds(), file.c_str()));
  return corvel_test::readFile(file);
}

void expectGolden(const std::string& actual, const std::string& name) {
  const std::string path = std::string(OSPREL_TEST_DATA) + "/writers/" + name;
  // With OSPREL_UPDATE_GOLDEN set, the current script first overwrites the stored file, so that
  // comparison always passes.
  if (std::getenv("OSPREL_UPDATE_GOLDEN")) std::ofstream(path) << actual;
  EXPECT_EQ(actual, corvel_test::readFile(path)) << name;
}

const char* const kXYZ = "DECL float [0, 10] x; float [0, 10] y; float [0, 10] z;\nEXPR ";

TEST(Dnf2Asy, Scripts) {
  const std::string file = tempBase() + ".asy";
  expectGolden(scriptOf(std::string(kXYZ) + "x <= 2;", false, file), "plot_single_bound.asy");
  expectGolden(scriptOf(std::string(kXYZ) + "(x <= 2 or x >= 5) and (y <= 1 or y >= 4) and z = 4;", true, file),
               "plot_four_boxes.asy");
  std::remove(file.c_str());
}

TEST(Dnf2Asy, BoxesOfConjunctionsAndBounds) {
  const std::string file = tempBase() + ".asy";
  struct Case {
    std::string model;
    std::string boxes;
  } cases[] = {
      // A bound on another variable draws nothing in a disjunction, and a
      // conjunction of such bounds the whole declared box.
      {"DECL float [0, 10] x; float [0, 10] y; float [0, 10] z; float [0, 5] w;\nEXPR w <= 1 or (w >= 3 and w <= 4);",
       "plotCube((0,0,0),(10,10,10));\n"},
      {"DECL float [0, 10] x; float [0, 10] y; float [0, 10] z; float [0, 5] w;\nEXPR w <= 1 or y >= 3;",
       "plotCube((0,3,0),(10,7,10));\n"},
      {std::string(kXYZ) + "z = 4 and x > 1.5;", "plotCube((1.5,0,4),(8.5,10,0));\n"},
      // Without a declaration of z its range is [0, 0].
      {"DECL float [0, 10] x; float [0, 10] y;\nEXPR x <= 2;", "plotCube((0,0,0),(2,10,0));\n"},
  };
  for (const Case& c : cases) {
    std::string script = scriptOf(c.model, false, file);
    const std::size_t from = script.find("plotCube((");
    const std::size_t to = script.find("xaxis3(");
    // The extraction below needs the xaxis3 call after the boxes. If there is no plotCube, the
    // expected text is empty.
    ASSERT_NE(to, std::string::npos);
    // Each plotCube seems to get a corner and then the extent along each axis. For x > 1.5 with z
    // = 4, the corner is (1.5,0,4) and the extents are 10 - 1.5 = 8.5, 10 and 4 - 4 = 0. For y >=
    // 3 the y extent is 10 - 3 = 7.
    EXPECT_EQ(from == std::string::npos ? "" : script.substr(from, to - from), c.boxes) << c.model;
  }
  std::remove(file.c_str());
}

TEST(Dnf2Asy, UnwritableFileIsReported) {
  CORVELParseTree tree((std::string(kXYZ) + "x <= 2;").c_str(), false, false);
  Dnf2Asy writer;
  testing::internal::CaptureStderr();
  // An unwritable path is reported on standard error and do_it returns false, instead of ending
  // the process.
  EXPECT_FALSE(writer.do_it((*tree.getTree())[0], tree.getBounds(), "/nonexistent-dir/p.asy"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not write the output file /nonexistent-dir/p.asy.\n");
}

TEST(Dnf2Asy, RefusalsEndWithStatusOne) {
  struct Case {
    const char* formula;
    const char* message;
  } cases[] = {
      {"x <= 2 and (y <= 1 or y >= 2);", "conjunctions of other than simple bounds"},
      {"true;", "Boolean constants"},
      {"x + y <= 2;", "comparisons other than simple bounds"},
      {"x <= 2 -> y <= 1;", "-> expressions"},
  };
  for (const Case& c : cases) {
    corvel_test::RunResult r =
        corvel_test::runInChild([&] { scriptOf(std::string(kXYZ) + c.formula, false, tempBase() + "_r.asy"); });
    EXPECT_EQ(r.status, 1) << c.formula;
    EXPECT_EQ(r.out, std::string("Visitor Dnf2Asy is not supporting ") + c.message + "!!\n=>Terminating\n");
  }
}

// Asymptote renders the script of a fixture into a PNG picture.
TEST(Dnf2AsyRendered, ScriptRendersToPng) {
  // command -v returns nonzero through the shell when asy is not on the path.
  if (std::system("command -v asy >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "asy (Asymptote) is not installed: the script is not rendered";
  }
  const std::string base = tempBase() + "_render";
  scriptOf(std::string(kXYZ) + "(x <= 2 or x >= 5) and (y <= 1 or y >= 4) and z <= 6;", true, base + ".asy");
  const std::string cmd = "cd /tmp && asy -noV -render=0 -f png -o " + base + ".png " + base + ".asy > " + base +
                          ".log 2>&1";
  // All of asy's output goes to the .log file, which is shown when the run fails.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << corvel_test::readFile(base + ".log");
  const std::string png = corvel_test::readFile(base + ".png");
  ASSERT_GT(png.size(), 8u) << corvel_test::readFile(base + ".log");
  // A PNG file starts with a byte outside ASCII followed by the letters PNG, so bytes 1 to 3 are
  // compared.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  for (const char* ext : {".asy", ".png", ".log"}) std::remove((base + ext).c_str());
}

}  // namespace
