// Models far deeper than the process's stack: the stack a run is given, the
// generic walks (delete, copy, print) that take no stack down the chain of a
// long model's constraints, and whole runs of long and deeply nested models.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cfenv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "copyvisitor.h"
#include "corvel_test_support.h"
#include "deleter.h"
#include "large_stack.h"
#include "nodes.h"
#include "prettyprinter.h"
#include "tovi_bmc.h"

namespace {

using namespace tovi_frontend;
using corvel_test::RunResult;

// Each level keeps a buffer alive across the call below it, so the depth
// costs stack in every build.
__attribute__((noinline)) int descend(int levels) {
  volatile char frame[128];
  frame[0] = static_cast<char>(levels);
  if (levels == 0) return frame[0];
  return descend(levels - 1) + 1 + frame[0] - static_cast<char>(levels);
}

TEST(LargeStack, RunsARecursionFarBeyondTheProcessStack) {
  // About 200 MB of frames, many times the usual 8 MB limit.
  const int levels = 1000000;
  EXPECT_EQ(runOnLargeStack([&] { return descend(levels); }), levels);
}

TEST(LargeStack, KeepsTheRoundingModeAndPassesExceptionsOn) {
  ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
  const int mode = runOnLargeStack([] { return std::fegetround(); });
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(mode, FE_DOWNWARD);
  EXPECT_THROW(runOnLargeStack([]() -> int { throw std::runtime_error("job failed"); }),
               std::runtime_error);
}

// a_0 and (a_1 and (... and a_n)): the shape the parser gives a formula
// part of n + 1 constraints, or a right-nested disjunction.
template <class C>
Node* rightChain(std::size_t links) {
  Node* tail = new Boolvar("a", false);
  for (std::size_t k = 0; k < links; ++k) tail = new C(new Boolvar("a", k % 2 == 0), tail);
  return tail;
}

std::string printed(Node* node) {
  std::ostringstream out;
  Prettyprinter(&out).print(node);
  return out.str();
}

// The text of rightChain<C>(links): every level opens before its operands and
// closes after the last.
std::string chainText(std::size_t links, const std::string& separator) {
  std::string text;
  for (std::size_t k = links; k-- > 0;) text += k % 2 == 0 ? "( a'" + separator : "( a" + separator;
  text += "a";
  for (std::size_t k = 0; k < links; ++k) text += " )";
  return text;
}

// Run on the test's own stack: a recursive walk down half a million levels
// would overflow it.
TEST(GenericWalks, ChainOfHalfAMillionConstraintsOnTheCallersStack) {
  const std::size_t links = 500000;
  Node* conjunction = rightChain<Andexp>(links);
  Copyvisitor copier;
  Node* copy = copier.copy(conjunction);
  const std::string expected = chainText(links, " and\n");
  EXPECT_TRUE(printed(conjunction) == expected);
  EXPECT_TRUE(printed(copy) == expected);
  Deleter deleter;
  deleter.deleteTree(conjunction);
  deleter.deleteTree(copy);

  Node* disjunction = rightChain<Orexp>(links);
  EXPECT_TRUE(printed(disjunction) == chainText(links, " or "));
  deleter.deleteTree(disjunction);
}

// Copying and deleting keep their own lists whatever the shape.
TEST(GenericWalks, CopyAndDeleteANegationChainOnTheCallersStack) {
  const std::size_t levels = 500000;
  Node* formula = new Boolvar("a", false);
  for (std::size_t k = 0; k < levels; ++k) formula = new Notexp(formula);
  Node* copy = Copyvisitor().copy(formula);
  std::size_t depth = 0;
  Node* n = copy;
  for (; n->getNodeSize() == 1; n = n->getChild(0)) ++depth;
  EXPECT_EQ(depth, levels);
  EXPECT_EQ(static_cast<Boolvar*>(n)->getName(), "a");
  Deleter().deleteTree(formula);
  Deleter().deleteTree(copy);
}

// Whole runs in a child process with the stack limit of the process lowered
// to 8 MB, hard and soft: the run must reach its result block.
RunResult runModel(const std::string& model) {
  const std::string path = ::testing::TempDir() + "large_models_" + std::to_string(getpid()) + ".crv";
  std::ofstream(path) << model;
  const RunResult result = corvel_test::runInChild([&] {
    struct rlimit limit = {8u << 20, 8u << 20};
    if (setrlimit(RLIMIT_STACK, &limit) != 0) std::exit(3);
    std::string program = "osprel", option = "--i", file = path;
    char* argv[] = {&program[0], &option[0], &file[0], nullptr};
    std::exit(runOsprel(3, argv));
  });
  std::remove(path.c_str());
  return result;
}

TEST(LargeModels, LongAndDeepModelsRunToAResult) {
  const std::size_t size = 100000;
  std::string long_model = "DECL boole a; float [0, 1] x; EXPR\n";
  for (std::size_t k = 0; k < size; ++k) long_model += k % 2 == 0 ? "a;\n" : "x >= 0.5;\n";
  const std::string negations = "DECL boole a; EXPR\n" + std::string(size, '!') + "a;\n";
  // A sum twice as deep as the bound that terms once had.
  std::string sum = "DECL float [0, 1] x; EXPR\n";
  for (std::size_t k = 0; k < 20000; ++k) sum += "x + (";
  sum += "x" + std::string(20000, ')') + " >= 0;\n";
  for (const std::string& model : {long_model, negations, sum}) {
    const RunResult r = runModel(model);
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000) << r.err;
    EXPECT_NE(r.out.find("RESULT:"), std::string::npos) << r.out.substr(0, 2000);
  }
}

}  // namespace
