// The generated parser's automaton: free of conflicts, with the expected
// number of states (the report bison writes at build time).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "corvel_test_support.h"

namespace {

TEST(CorvelGrammar, AutomatonHas305StatesAndNoConflict) {
  std::string report = corvel_test::readFile(std::string(OSPREL_GENERATED_DIR) +
                                             "/corvel_parser.output");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.find("conflict"), std::string::npos);
  std::istringstream lines(report);
  std::string line;
  int states = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("State ", 0) == 0 && line.size() > 6 &&
        line.find_first_not_of("0123456789", 6) == std::string::npos) {
      ++states;
    }
  }
  EXPECT_EQ(states, 305);
}

}  // namespace
