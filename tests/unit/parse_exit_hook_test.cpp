// A harness that turns every end of a run into an exception (through
// corvel_exit_hook) and goes on in the same process: a parse ended anywhere
// (scanner, parser, an action, deep in the parser's stack) leaves nothing
// behind once live nodes are freed, and the next model parses as in a fresh
// process.  The sanitizer build runs this with leak detection.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "corvel_parser.h"
#include "live_nodes.h"

namespace {

using tovi_frontend::CORVELParseTree;

// Parses `text` with standard output captured; returns the status of the
// end of the run, or -1 when the parse returned.
int parse(const std::string& text, std::string& out, std::string* printed = nullptr) {
  std::ostringstream captured;
  std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
  int status = -1;
  try {
    CORVELParseTree tree(text.c_str(), false, false);
    if (printed != nullptr) tree.printTree(false);
  } catch (const tovi_frontend::RunEnded& e) {
    status = e.status;
    tovi_frontend::deleteLiveNodes();
    CORVELParseTree::clearTables();
  }
  std::cout.rdbuf(saved);
  out = captured.str();
  if (printed != nullptr) *printed = out;
  return status;
}

class ParseEndedByHook : public ::testing::Test {
 protected:
  void SetUp() override {
    tovi_frontend::endRunsByException();
  }
  void TearDown() override { corvel_exit_hook = nullptr; }
};

TEST_F(ParseEndedByHook, LeavesNothingBehind) {
  const std::string d = "DECL\nboole a, b;\nint [0, 3] k;\nfloat [0, 2] x;\n";
  struct Case { std::string text; std::string first_line; };
  const Case cases[] = {
      // The scanner, with names and numbers on the stack.
      {d + "EXPR\na and k >= 2.5 & b;\n", "\"&\""},
      {d + "EXPR\nk + 1 >= 99999999999999999999;\n", "Integer number cannot be parsed correct "},
      // Syntax errors with values on the stack and a name as lookahead.
      {d + "EXPR\na and (b or x * (x + 1) >= 2 *;\n", "syntax error"},
      {d + "EXPR\nx + 1 >= 2 y;\n", "syntax error"},
      {d + "EXPR\nx >= 1;\nk >= 1\n", "syntax error"},
      {d + "INIT\nk = 0;\nTRANS\nk' = k + ;\nTARGET\nk = 3;\n", "syntax error"},
      {"DECL\nint [0, 3] k, k;\nEXPR\nk = 1;\n", "syntax error"},
      {"DECL\nboole c, d, c;\nEXPR\nc;\n", "syntax error"},
      // Stacks grown past their first entries.
      {d + "EXPR\n" + std::string(500, '(') + "a and\n", "syntax error"},
      {d + "EXPR\n" + std::string(300, '!') + "a and k + k * (x;\n", "syntax error"},
      // Actions that end the parse.
      {"DECL\nboole c;\nfloat [0, c] x;\nEXPR\nx > 0;\n", "Only a number or a defined constant may stand here."},
      {"DECL\nfloat [2, 1] y;\nEXPR\ny > 0;\n", "The lower bound of a declared range must not be greater than its upper bound."},
      {"DECL\nint [0, 99999999999] m;\nEXPR\nm > 0;\n", "The range of an integer variable must lie within the 32-bit integer range."},
      {"DECL\nboole a;\nPREFIX\nE. q {1, 2, 1}:\nEXPR\na;\n", "Value 1 of quantified variable occurs twice at line 4."},
      {"DECL\nboole a;\nPREFIX\nA. q {1, 2.5}:\nEXPR\na;\n", "Values of a quantified variable must be integers"},
      {"DECL\nboole a;\nPREFIX\nR. r p = [0 -> -0.5, 1 -> 0.5]:\nEXPR\na;\n", "Probabilities must be non-negative."},
      {"DECL\nboole a;\nPREFIX\nR. r p = [0 -> [0.6, 0.5], 1 -> 0.5]:\nEXPR\na;\n",
       "Lower probability must not be greater than upper probability."},
      {"DECL\nboole a;\nPREFIX\nR. r p = [0 -> 0.5, 0 -> 0.5]:\nEXPR\na;\n", "Value 0 of quantified variable occurs twice at line 4."},
      {d + "EXPR\nx ^ x >= 1;\n", "The input file contained x as an exponent."},
      {d + "EXPR\nnrt(x + 1, 0) >= 1;\n", "The index of a root must not be 0."},
      {d + "EXPR\n(d.x / d.x = x * 2);\n", "This version of tOVI was compiled without ODE support. You specified an ODE."},
      // A primed name refused with its name on the stack, after a summand
      // that left linking constraints waiting.
      {d + "INIT\nk = 0;\nTRANS\nk' = k;\nTARGET\na + b' >= 1;\n",
       "The primed variable b' at line 10 stands for the next step, which only TRANS relates to the current "
       "one; it is not allowed in TARGET."},
      {d + "EXPR\nx + (k' * x) >= 1;\n",
       "The primed variable k' at line 6 stands for the next step, which only TRANS relates to the current "
       "one; it is not allowed in EXPR."},
      {"DECL\ndefine c = 1;\ndefine c2 = z;\nEXPR\n", "syntax error"},
      {"DECL\nboole a;\nEXPR\n", "syntax error"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(parse(c.text, out), 1) << c.text;
    EXPECT_EQ(out.substr(0, out.find('\n')), c.first_line) << c.text;
    EXPECT_TRUE(tovi_frontend::live_nodes->empty()) << c.text;
    EXPECT_TRUE(corvel_parse_tree.empty() && bounds.empty() && help_nodes.empty()) << c.text;
  }
  // The tables are as fresh as in a new process: the same names again, and
  // a pseudo-Boolean sum numbers its first auxiliary variable from 0.
  const std::string model = d + "define c = 1.5;\nEXPR\na + b >= 1;\nx <= c * k;\n";
  std::string fresh, again, out;
  ASSERT_EQ(parse(model, out, &fresh), -1);
  ASSERT_EQ(parse(d + "EXPR\na + b + ;\n", out), 1);
  ASSERT_EQ(parse(model, out, &again), -1);
  EXPECT_EQ(again, fresh);
  EXPECT_NE(fresh.find("__help_0"), std::string::npos) << fresh;
  EXPECT_TRUE(tovi_frontend::live_nodes->empty());
}

// The scanner's fatal read error (here of a directory) ends the run through
// the hook as well, with its own status.
TEST_F(ParseEndedByHook, UnreadableFileEndsThroughTheHook) {
  int status = -1;
  try {
    CORVELParseTree tree(::testing::TempDir().c_str(), true, false);
  } catch (const tovi_frontend::RunEnded& e) {
    status = e.status;
    tovi_frontend::deleteLiveNodes();
    CORVELParseTree::clearTables();
  }
  EXPECT_EQ(status, 2);
  std::string out;
  EXPECT_EQ(parse("DECL\nboole a;\nEXPR\na;\n", out), -1);
}

}  // namespace
