// Reading whole models: the trees the grammar builds, declarations and their
// timing, bounds, quantifier domains, pseudo-Boolean sums, defined constants,
// the container's life cycle, and every error with its text and status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "copyvisitor.h"
#include "corvel_parser.h"
#include "corvel_test_support.h"

using corvel_test::RunResult;
using corvel_test::show;
using corvel_test::showBounds;
using tovi_frontend::CORVELParseTree;
using tovi_frontend::Node;

namespace {

const char kDecl[] = "DECL\nboole u, v, w, a, b;\nfloat [0, 1] x, y;\nint [0, 9] k;\nINIT\ntrue;\nTRANS\n";

// Parses one formula as the transition relation, where primed names may
// stand, in process and returns it printed.
std::string parseFormula(const std::string& formula) {
  CORVELParseTree tree((kDecl + formula + ";\nTARGET\ntrue;\n").c_str(), false, false);
  EXPECT_EQ(tree.getTree()->size(), 3u);
  return show(tree.getTree()->at(1));
}

TEST(CorvelParser, PrecedenceAndAssociativity) {
  struct Case { const char* written; const char* tree; };
  const Case cases[] = {
      {"u -> v -> w", "( ( u -> v ) -> w )"},
      {"u <- v <-> w", "( ( u <- v ) <-> w )"},
      {"u or v and w", "( u or ( v and\nw ) )"},
      {"u xor v or w", "( ( u xor v ) or w )"},
      {"u xor v and w", "( u xor ( v and\nw ) )"},
      {"! u and v", "( not( u ) and\nv )"},
      {"! (u and v)", "not( ( u and\nv ) )"},
      {"u nand v", "not( ( u and\nv ) )"},
      {"u nor v nxor w", "not( ( u or not( ( v xor w ) ) ) )"},
      {"u and v nand w", "not( ( ( u and\nv ) and\nw ) )"},
      {"[u] -> (v)", "( u -> v )"},
      {"u' and true or false", "( ( u' and\ntrue ) or false )"},
      {"x ^ 2 ^ 3 > 0", "( ( ( x^2  )^3  ) > 0  )"},
      {"x ^ (2) > 0", "( ( x^2  ) > 0  )"},
      {"- x ^ 2 > 0", "(  -( ( x^2  ) ) > 0  )"},
      {"- x * y > 0", "(  -( ( x * y ) ) > 0  )"},
      {"- x + y > 0", "( (  -( x ) + y ) > 0  )"},
      {"x - - y > 0", "( ( x -  -( y ) ) > 0  )"},
      {"x - y - 1 >= 0", "( ( ( x - y ) - 1  ) >= 0  )"},
      {"x / y * 2 != 1.5", "( ( ( x / y ) * 2  ) != ( 3 / 2 ) )"},
      {"x + y * 2 = 1", "( ( x + ( y * 2  ) ) = 1  )"},
      {"[x + y] * 2 < 1", "( ( ( x + y ) * 2  ) < 1  )"},
      {"k' <= k + 1", "( k' <= ( k + 1  ) )"},
      {"sin(x) + cos(y) + ln(x) + exp(y) + abs(x) < 1",
       "( ( ( ( (  sin( x ) +  cos( y ) ) + ln( x ) ) + exp( y ) ) + abs( x ) ) < 1  )"},
      {"nrt(x, 3) >= min(x, y) - max(x, 1)", "( nrt( x,3  ) >= ( min( x,y ) - max( x,1  ) ) )"},
      {"u -> x > 0 and y < 1", "( u -> ( ( x > 0  ) and\n( y < 1  ) ) )"},
      {"(x > 0)", "( x > 0  )"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseFormula(c.written), c.tree) << c.written;
}

TEST(CorvelParser, ConstraintListIsRightNested) {
  CORVELParseTree tree("DECL boole a, b, c; EXPR a; b; c;", false, false);
  EXPECT_EQ(show(tree.getTree()->at(0)), "( a and\n( b and\nc ) )");
  Node* root = tree.getTree()->at(0);
  EXPECT_NE(dynamic_cast<tovi_frontend::Andexp*>(root), nullptr);
  EXPECT_EQ(root->getNodeSize(), 2u);
}

TEST(CorvelParser, ModelForms) {
  struct Case { const char* model; size_t parts; };
  const Case cases[] = {
      {"DECL EXPR true;", 1},
      {"DECL boole a; PREFIX E. q {0}: EXPR a;", 1},
      {"DECL boole a; EXPR A_FORMULA a; B_FORMULA !a;", 2},
      {"DECL boole a; INIT a; TRANS a' <-> !a; TARGET !a;", 3},
      {"DECL boole a; INIT a; DISTR R. r p = [0 -> 1]: TRANS a'; TARGET a;", 3},
  };
  for (const Case& c : cases) {
    CORVELParseTree tree(c.model, false, false);
    EXPECT_EQ(tree.getTree()->size(), c.parts) << c.model;
  }
}

TEST(CorvelParser, DeclarationsBoundsAndIds) {
  CORVELParseTree tree(
      "DECL boole a; int [0, 1] b; define two = 2; float [0, 1] d;\n"
      "int [0, 10] m, n; float [-0.5, 2.5] x; int [1.0, 3] k;\nEXPR a;",
      false, false);
  EXPECT_EQ(CorvelBooleVarmap.getId("a"), 1u);
  EXPECT_EQ(CorvelIntVarmap.getId("b"), 2u);
  EXPECT_EQ(CorvelFloatVarmap.getId("two"), 3u);
  EXPECT_EQ(CorvelFloatVarmap.getId("d"), 4u);
  EXPECT_EQ(tree.getMaxId(), 9u);
  EXPECT_EQ(CorvelBooleVarmap.getMaxVarId(), 9u);
  EXPECT_EQ(CorvelFloatVarmap.getMaxVarId(), 9u);
  EXPECT_EQ(showBounds(),
            "( 0  <= b )\n( b <= 1  )\n"
            "( ( 0 / 1 ) <= d )\n( d <= ( 1 / 1 ) )\n"
            "( 0  <= m )\n( m <= 10  )\n( 0  <= n )\n( n <= 10  )\n"
            "( ( -1 / 2 ) <= x )\n( x <= ( 5 / 2 ) )\n"
            "( 1  <= k )\n( k <= 3  )\n");
  ASSERT_EQ(bounds_var_type_info.size(), bounds.size());
  for (const auto& d : bounds_var_type_info) EXPECT_TRUE(d.is_empty());
  // The bound constraints hold their own unprimed variable nodes.
  Node* lower = bounds[0];
  EXPECT_NE(dynamic_cast<tovi_frontend::Integerconst*>(lower->getChild(0)), nullptr);
  EXPECT_NE(dynamic_cast<tovi_frontend::Integervar*>(lower->getChild(1)), nullptr);
  EXPECT_NE(bounds[0]->getChild(1), bounds[1]->getChild(0));
  EXPECT_EQ(lower->getChild(1)->getNodeId(), 0u);
  EXPECT_EQ(last_lower_bound, nullptr);
  EXPECT_EQ(last_upper_bound, nullptr);
}

// A side without a finite number stays in the (lower, upper) pairing as an
// infinite constant.
TEST(CorvelParser, UnboundedSidesAreExplicit) {
  CORVELParseTree tree("DECL int a; int [-inf, 3] b; float [0, inf] x; float [-inf, +inf] y;\n"
                       "EXPR a > b;", false, false);
  ASSERT_EQ(bounds.size(), 8u);
  ASSERT_EQ(bounds_var_type_info.size(), 8u);
  const bool infinite[8] = {true, true, true, false, false, true, true, true};
  for (int i = 0; i < 8; ++i) {
    Node* side = bounds[i]->getChild(i % 2 == 0 ? 0 : 1);
    EXPECT_EQ(tovi_frontend::isInfiniteBound(side), infinite[i]) << i;
    if (infinite[i]) {
      auto* c = dynamic_cast<tovi_frontend::Realconst*>(side);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->getDenominator(), 0);
      EXPECT_EQ(c->getNumerator(), i % 2 == 0 ? -1 : 1);
      ASSERT_NE(c->getBV(), nullptr);
      EXPECT_EQ(c->getBV()->getLowerDouble(), i % 2 == 0 ? -HUGE_VAL : HUGE_VAL);
      // Passes that copy the bound list keep the side infinite.
      Node* copy = tovi_frontend::Copyvisitor().copy(side);
      EXPECT_TRUE(tovi_frontend::isInfiniteBound(copy));
      tovi_frontend::Deleter().deleteTree(copy);
    }
  }
}

TEST(CorvelParser, FractionalIntegerSidesRoundInward) {
  struct Case { const char* range; const char* bounds; };
  const Case cases[] = {
      {"[0.5, 2.5]", "( 1  <= k )\n( k <= 2  )\n"},
      {"[-2.5, -0.5]", "( -2  <= k )\n( k <= -1  )\n"},
      {"[-0.5, 0.5]", "( 0  <= k )\n( k <= 0  )\n"},
  };
  const std::string warning =
      "It is not supported to bound an integer variable\nthrough a float value!!\n";
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    {
      CORVELParseTree tree((std::string("DECL int ") + c.range + " k; EXPR k > 0;").c_str(),
                           false, false);
      EXPECT_EQ(showBounds(), c.bounds) << c.range;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), warning + warning) << c.range;
  }
}

TEST(CorvelParser, DeclarationTakesEffectAtTheComma) {
  // Later names of one statement already see the earlier ones.
  struct Case { const char* model; const char* token; };
  const Case cases[] = {
      {"DECL int a, a; EXPR a > 0;", "a"},
      {"DECL boole a; boole a; EXPR a;", "a"},
      {"DECL float [0, 1] x, y, x; EXPR x > 0;", "x"},
      {"DECL int k; PREFIX E. k {0}: EXPR k > 0;", "k"},
      {"DECL define c = 1; define c = 2; EXPR true;", "c"},
  };
  for (const Case& c : cases) {
    RunResult r = corvel_test::parseInChild(c.model);
    EXPECT_EQ(r.status, 1) << c.model;
    EXPECT_EQ(r.out, std::string("syntax error\nat line 1 ") + c.token + " is unknown\n")
        << c.model;
  }
}

TEST(CorvelParser, QuantifierDomains) {
  CORVELParseTree tree(
      "DECL boole a;\nPREFIX\nE. q {3, 1, 2}:\nR. r p = [0 -> 0.25, 1 -> [0.5, 0.75]]:\n"
      "A. p {-1, 7}:\nEXPR a;",
      false, false);
  EXPECT_EQ(showBounds(),
            "( 1  <= q )\n( q <= 3  )\n( 0  <= r )\n( r <= 1  )\n( -1  <= p )\n( p <= 7  )\n");
  ASSERT_EQ(bounds_var_type_info.size(), 6u);
  const auto& e = bounds_var_type_info[0];
  EXPECT_TRUE(e.was_initialized() && e.is_existential() && !e.is_universal() && !e.is_random());
  std::vector<int> values;
  for (const auto& v : e.get_values()) {
    values.push_back(v._val);
    EXPECT_EQ(v._prob_iv._prob_low, 0.0L);
    EXPECT_EQ(v._prob_iv._prob_up, 0.0L);
    EXPECT_EQ(v._address_activity, 0);
  }
  EXPECT_EQ(values, (std::vector<int>{2, 1, 3}));
  const auto& r = bounds_var_type_info[2];
  EXPECT_TRUE(r.was_initialized() && r.is_random() && !r.is_existential());
  ASSERT_EQ(r.get_values().size(), 2u);
  EXPECT_EQ(r.get_values()[0]._val, 1);
  EXPECT_EQ(r.get_values()[0]._prob_iv._prob_low, 0.5L);
  EXPECT_EQ(r.get_values()[0]._prob_iv._prob_up, 0.75L);
  EXPECT_EQ(r.get_values()[1]._val, 0);
  EXPECT_EQ(r.get_values()[1]._prob_iv._prob_low, 0.25L);
  EXPECT_EQ(r.get_values()[1]._prob_iv._prob_up, 0.25L);
  const auto& u = bounds_var_type_info[4];
  EXPECT_TRUE(u.is_universal());
  EXPECT_EQ(bounds_var_type_info[1].get_values().size(), 3u);  // both records of a pair agree
  EXPECT_TRUE(last_quant_domain.is_empty());
  EXPECT_FALSE(p_keyword_mode);
}

// A probability that no double holds is enclosed: the lower end rounded down,
// the upper end rounded up.
TEST(CorvelParser, ProbabilitiesAreEnclosed) {
  CORVELParseTree tree("DECL PREFIX R. r p = [0 -> 0.1, 1 -> [0.2, 0.3]]: EXPR r > 0;", false,
                       false);
  const auto& values = bounds_var_type_info[0].get_values();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_LT(values[1]._prob_iv._prob_low, values[1]._prob_iv._prob_up);
  EXPECT_EQ(values[1]._prob_iv._prob_low, static_cast<long double>(std::nextafter(0.1, 0.0)));
  EXPECT_EQ(values[1]._prob_iv._prob_up, static_cast<long double>(0.1));
  EXPECT_EQ(values[0]._prob_iv._prob_low, static_cast<long double>(std::nextafter(0.2, 0.0)));
  EXPECT_EQ(values[0]._prob_iv._prob_up, static_cast<long double>(std::nextafter(0.3, 1.0)));
}

TEST(CorvelParser, DefinedConstants) {
  CORVELParseTree tree(
      "DECL define lim = 4; define m3 = -3; define d = lim; define h = -0.25;\n"
      "int [-lim, lim] k; float [h, -h] x;\nINIT true; TRANS lim + lim > k; x' < d'; TARGET true;",
      false, false);
  EXPECT_EQ(showBounds(),
            "( -4  <= k )\n( k <= 4  )\n( ( -1 / 4 ) <= x )\n( x <= ( 1 / 4 ) )\n");
  std::ostringstream table;
  CORVELParseTree::printVariableCNodeMap(table, CorvelDefineMap);
  for (const char* line : {"lim = ( 4 / 1 )\n", "m3 = ( -3 / 1 )\n", "d = ( 4 / 1 )\n",
                           "h = ( -1 / 4 )\n"}) {
    EXPECT_NE(table.str().find(line), std::string::npos) << line;
  }
  Node* part = tree.getTree()->at(1);
  EXPECT_EQ(show(part), "( ( ( ( 4 / 1 ) + ( 4 / 1 ) ) > k ) and\n( x' < ( 4 / 1 ) ) )");
  // Every use of a constant is a node of its own.
  Node* sum = part->getChild(0)->getChild(0);
  EXPECT_NE(sum->getChild(0), sum->getChild(1));
  EXPECT_NE(sum->getChild(0), CorvelDefineMap.getConstant("lim"));
  EXPECT_TRUE(CorvelFloatVarmap.isInserted("lim"));
}

TEST(CorvelParser, PseudoBooleanSums) {
  CORVELParseTree tree("DECL boole a, b; EXPR a + b <= 1;", false, false);
  EXPECT_EQ(show(tree.getTree()->at(0)),
            "( ( a -> ( __help_0 = 1  ) ) and\n( not( a ) -> ( __help_0 = 0  ) ) and\n"
            "( b -> ( __help_1 = 1  ) ) and\n( not( b ) -> ( __help_1 = 0  ) ) and\n"
            "( ( __help_0 + __help_1 ) <= 1  ) )");
  EXPECT_EQ(tree.getTree()->at(0)->getNodeSize(), 5u);
  EXPECT_EQ(showBounds(),
            "( 0  <= __help_0 )\n( __help_0 <= 1  )\n( 0  <= __help_1 )\n( __help_1 <= 1  )\n");
  EXPECT_EQ(CorvelIntVarmap.getId("__help_0"), 3u);
  EXPECT_EQ(CorvelIntVarmap.getId("__help_1"), 4u);
  EXPECT_EQ(tree.getMaxId(), 5u);
  EXPECT_TRUE(help_nodes.empty());
  EXPECT_EQ(bounds_var_type_info.size(), 4u);
}

TEST(CorvelParser, PseudoBooleanRelationsAndPrimes) {
  struct Case { const char* written; const char* sum; };
  const Case cases[] = {
      {"a <= 1", "( __help_0 <= 1  )"},
      {"a + b >= 1", "( ( __help_0 + __help_1 ) >= 1  )"},
      {"a + b = 1", "( ( __help_0 + __help_1 ) = 1  )"},
      {"a + b > 0", "( ( __help_0 + __help_1 ) > 0  )"},
      {"a + b + a < 2", "( ( __help_0 + ( __help_1 + __help_2 ) ) < 2  )"},
      {"a != 0", "( __help_0 != 0  )"},
  };
  for (const Case& c : cases) {
    CORVELParseTree tree((std::string("DECL boole a, b; EXPR ") + c.written + ";").c_str(), false,
                         false);
    Node* root = tree.getTree()->at(0);
    EXPECT_EQ(show(root->getChild(root->getNodeSize() - 1)), c.sum) << c.written;
  }
  // A primed summand primes its auxiliary variable everywhere.
  CORVELParseTree tree("DECL boole a, b; INIT a; TRANS a' + b >= 1; TARGET b;", false, false);
  EXPECT_EQ(show(tree.getTree()->at(1)),
            "( ( a' -> ( __help_0' = 1  ) ) and\n( not( a' ) -> ( __help_0' = 0  ) ) and\n"
            "( b -> ( __help_1 = 1  ) ) and\n( not( b ) -> ( __help_1 = 0  ) ) and\n"
            "( ( __help_0' + __help_1 ) >= 1  ) )");
  EXPECT_EQ(showBounds(), "( 0  <= __help_0' )\n( __help_0' <= 1  )\n"
                          "( 0  <= __help_1 )\n( __help_1 <= 1  )\n");
}

TEST(CorvelParser, LinkingConstraintsStayWithTheirPart) {
  CORVELParseTree tree("DECL boole a, b, e, d; INIT a + b >= 1; TRANS a' <-> b; "
                       "TARGET e + d <= 1;",
                       false, false);
  ASSERT_EQ(tree.getTree()->size(), 3u);
  EXPECT_EQ(tree.getTree()->at(0)->getNodeSize(), 5u);
  EXPECT_EQ(show(tree.getTree()->at(1)), "( a' <-> b )");
  std::string target = show(tree.getTree()->at(2));
  EXPECT_NE(target.find("__help_2"), std::string::npos);
  EXPECT_NE(target.find("__help_3"), std::string::npos);
  EXPECT_EQ(target.find("__help_0"), std::string::npos);
}

TEST(CorvelParser, TwoPartFormConjoinsLinkingConstraints) {
  CORVELParseTree tree("DECL boole a, b; EXPR A_FORMULA a + b >= 1; B_FORMULA a <= 0;", false,
                       false);
  ASSERT_EQ(tree.getTree()->size(), 2u);
  EXPECT_EQ(tree.getTree()->at(0)->getNodeSize(), 5u);
  EXPECT_EQ(show(tree.getTree()->at(1)),
            "( ( a -> ( __help_2 = 1  ) ) and\n( not( a ) -> ( __help_2 = 0  ) ) and\n"
            "( __help_2 <= 0  ) )");
  EXPECT_TRUE(help_nodes.empty());
}

// With the direct flag, handed over on the file road only, summands stay
// Boolean.
TEST(CorvelParser, DirectModeKeepsBooleanSummands) {
  const char* model = "DECL boole a, b; EXPR a + b <= 1;";
  char path[] = "/tmp/corvel_direct_XXXXXX.crv";
  int fd = mkstemps(path, 4);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, model, strlen(model)), static_cast<ssize_t>(strlen(model)));
  close(fd);
  {
    CORVELParseTree tree(path, true, true);
    EXPECT_TRUE(direct_mode);
    EXPECT_EQ(show(tree.getTree()->at(0)), "( ( a + b ) <= 1  )");
    EXPECT_TRUE(bounds.empty());
  }
  {
    // The text road leaves the flag as it is.
    CORVELParseTree tree(model, false, false);
    EXPECT_TRUE(direct_mode);
    EXPECT_EQ(show(tree.getTree()->at(0)), "( ( a + b ) <= 1  )");
  }
  direct_mode = false;
  unlink(path);
}

TEST(CorvelParser, SecondContainerStartsFromEmptyTables) {
  {
    CORVELParseTree tree("DECL define c = 1; boole a, b; float [0, 1] x; PREFIX E. q {1}: "
                         "EXPR a + b >= 1; x > c;",
                         false, false);
  }
  EXPECT_TRUE(corvel_parse_tree.empty());
  EXPECT_TRUE(bounds.empty());
  EXPECT_TRUE(bounds_var_type_info.empty());
  EXPECT_TRUE(help_nodes.empty());
  EXPECT_EQ(CorvelDefineMap.size(), 0u);
  EXPECT_EQ(CorvelBooleVarmap.getMaxVarId(), 1u);
  EXPECT_EQ(CorvelIntVarmap.getMaxVarId(), 1u);
  EXPECT_EQ(CorvelFloatVarmap.getMaxVarId(), 1u);
  EXPECT_EQ(help_counter, 0u);
  EXPECT_EQ(yylineno, 1);
  // The names of the first model are free again; numbering starts anew.
  CORVELParseTree tree("DECL boole b; int [0, 1] x; EXPR\n b + b <= 1; x > 0;", false, false);
  EXPECT_EQ(CorvelBooleVarmap.getId("b"), 1u);
  EXPECT_EQ(CorvelIntVarmap.getId("__help_0"), 3u);
  EXPECT_EQ(tree.getMaxId(), 5u);
}

TEST(CorvelParser, ManyConstraintsParse) {
  std::string model = "DECL float [0, 100] x, y; boole a, b; EXPR\n";
  for (int i = 0; i < 20000; ++i) {
    model += (i % 2 == 0) ? "x + " + std::to_string(i) + " * y >= 1;\n" : "a or b -> x < y;\n";
  }
  CORVELParseTree tree(model.c_str(), false, false);
  ASSERT_EQ(tree.getTree()->size(), 1u);
  // The right-nested list holds all 20,000 constraints.
  Node* n = tree.getTree()->at(0);
  int count = 1;
  while (dynamic_cast<tovi_frontend::Andexp*>(n) != nullptr && n->getNodeSize() == 2 &&
         count < 20000) {
    n = n->getChild(1);
    ++count;
  }
  EXPECT_EQ(count, 20000);
}

// Parentheses build no level of the tree; operators do, and the depth of a
// constraint has a bound.  The number of a part's constraints has a bound of
// its own, whatever their kind, and a refusal names the line of the first
// constraint too many.
TEST(CorvelParser, DeepNestingUpToTheDepthLimit) {
  const std::string head = "DECL float [0, 1] x; boole a; EXPR ";
  std::string parens = head + std::string(100000, '(') + "x" + std::string(100000, ')') + " > 0;";
  EXPECT_EQ(corvel_test::parseInChild(parens).status, 0);
  const std::size_t limit = tovi_frontend::kMaxFormulaDepth;
  // The negations and the variable: exactly the limit.
  RunResult fine = corvel_test::parseInChild(head + std::string(limit - 1, '!') + "a;");
  EXPECT_EQ(fine.status, 0) << fine.out;
  const std::string refused = "The formula is nested too deeply (more than " + std::to_string(limit) +
                              " levels) at line 1.\n";
  RunResult deep = corvel_test::parseInChild(head + std::string(limit, '!') + "a;");
  EXPECT_EQ(deep.status, 1);
  EXPECT_EQ(deep.out, refused);
  // As many negations (two levels each, like a comparison) as a part may
  // hold, the last one as deep as a constraint may be: the chain of the
  // constraints adds no level to any of them.
  const std::size_t most = tovi_frontend::kMaxConstraints;
  EXPECT_EQ(most, limit);
  std::string full = head;
  for (std::size_t k = 0; k + 1 < most; ++k) full += "!a;";
  full += "\n" + std::string(limit - 2, '!') + "x > 0;\n";
  RunResult longest = corvel_test::parseInChild(full);
  EXPECT_EQ(longest.status, 0) << longest.out;
  // One more constraint, on a line of its own before the last one.
  std::string chain = head;
  for (std::size_t k = 0; k < most; ++k) chain += "a;";
  chain += "\nx > 0;\nx > 0;\n";
  RunResult too_long = corvel_test::parseInChild(chain);
  EXPECT_EQ(too_long.status, 1);
  EXPECT_EQ(too_long.out, "The formula part has more than " + std::to_string(most) + " constraints at line 2.\n");
  // The count starts anew in each part.
  std::string parts = "DECL boole a; INIT a; TRANS\n";
  for (std::size_t k = 0; k < most; ++k) parts += "a';";
  parts += "\nTARGET\na;\n";
  RunResult each = corvel_test::parseInChild(parts);
  EXPECT_EQ(each.status, 0) << each.out;
  // The parser's own stacks have a bound too, of twelve million entries.
  std::string parse_deep = head + std::string(12000001, '(') + "x" + std::string(12000001, ')') + " > 0;";
  RunResult exhausted = corvel_test::parseInChild(parse_deep);
  EXPECT_EQ(exhausted.status, 1);
  EXPECT_EQ(exhausted.out, "memory exhausted\nat line 1 ( is unknown\n");
}

// Arithmetic terms may be one level less deep than a constraint, so the
// deepest term still fits below its comparison: a sum of a hundred thousand
// summands parses, a term at the bound parses, and a term deeper than the
// bound is refused as a term.
TEST(CorvelParser, TermDepthLimit) {
  const std::string head = "DECL float [0, 1] x; boole a; EXPR\n";
  const std::size_t limit = tovi_frontend::kMaxTermDepth;
  EXPECT_EQ(limit + 1, tovi_frontend::kMaxFormulaDepth);
  std::string sum = "x";
  for (std::size_t k = 1; k < 100000; ++k) sum += "+x";
  EXPECT_EQ(corvel_test::parseInChild(head + sum + " > 0;").status, 0);
  auto negations = [](std::size_t n) {
    std::string t;
    for (std::size_t k = 1; k < n; ++k) t += "-(";
    return t + "x" + std::string(n - 1, ')');
  };
  RunResult term = corvel_test::parseInChild(head + negations(limit + 1) + " > 0;");
  EXPECT_EQ(term.status, 1);
  EXPECT_EQ(term.out, "The term is nested too deeply (more than " + std::to_string(limit) +
                          " levels) at line 2.\n");
  RunResult deepest = corvel_test::parseInChild(head + negations(limit) + " > 0;");
  EXPECT_EQ(deepest.status, 0) << deepest.out;
  // A sum of variables one longer than the bound is refused on its line, not
  // at the end of the part.
  std::string long_sum = head + "x";
  for (std::size_t k = 1; k < limit + 1; ++k) long_sum += "+x";
  long_sum += " > 0;\nx > 0;\nx > 0;\n";
  RunResult too_long = corvel_test::parseInChild(long_sum);
  EXPECT_EQ(too_long.status, 1);
  EXPECT_EQ(too_long.out, "The term is nested too deeply (more than " + std::to_string(limit) +
                              " levels) at line 2.\n");
}

// Every error of the model file with its whole output and status.
TEST(CorvelParser, ErrorMessages) {
  struct Case { std::string model; std::string out; std::string err; };
  const std::string d = "DECL\nboole a;\nfloat [0, 1] x;\n";
  const std::string prefix = d + "PREFIX\n";
  const std::string tail = "EXPR\na;\n";
  const Case cases[] = {
      {"DECL\nEXPR\n", "syntax error\nat line 3  is unknown\n", ""},
      {d + "EXPR\na\n", "syntax error\nat line 6  is unknown\n", ""},
      {d + "EXPR\nx > 0 > 1;\n", "syntax error\nat line 5 > is unknown\n", ""},
      {d + "EXPR\n~a;\n", "syntax error\nat line 5 ~ is unknown\n", ""},
      {d + "EXPR\ny > 0;\n", "syntax error\nat line 5 y is unknown\n", ""},
      {"DECL\ndefine lim = 4;\nint [lim, 2 * 5] k;\nEXPR\nk > 0;\n",
       "syntax error\nat line 3 * is unknown\n", ""},
      {"DECL\nboole a;\ndefine d = a;\nEXPR\na;\n",
       "Error at line 3: definintion via unknown constant.\n", ""},
      {prefix + "E. q {2.5}:\n" + tail,
       "Values of a quantified variable must be integers\nat line 5 2.5 is unknown\n", ""},
      {prefix + "E. q {1,\n 2, 1}:\n" + tail,
       "Value 1 of quantified variable occurs twice at line 6.\n", ""},
      {prefix + "R. r p = [0 -> 0.5, 0 -> 0.5]:\n" + tail,
       "Value 0 of quantified variable occurs twice at line 5.\n", ""},
      {prefix + "R. r p = [0 -> 1.5]:\n" + tail,
       "Probabilities must be at most 1.\nat line 5 ] is unknown\n", ""},
      {prefix + "R. r p = [0 -> [0.5, 1.25]]:\n" + tail,
       "Probabilities must be at most 1.\nat line 5 ] is unknown\n", ""},
      {prefix + "R. r p = [0 -> -0.5]:\n" + tail,
       "Probabilities must be non-negative.\nat line 5 ] is unknown\n", ""},
      {prefix + "R. r p = [0 -> [0.75, 0.5]]:\n" + tail,
       "Lower probability must not be greater than upper probability.\nat line 5 ] is unknown\n",
       ""},
      {d + "EXPR\nx ^ 0.5 > 0;\n",
       "The input file contained ( 1 / 2 ) as an exponent.\n"
       "Currently, exponents must be integer constants.\nat line 5 0.5 is unknown\n", ""},
      {d + "EXPR\nx ^ x > 0;\n",
       "The input file contained x as an exponent.\n"
       "Currently, exponents must be integer constants.\nat line 5 > is unknown\n", ""},
      {d + "EXPR\nx ^ -2 > 0;\n",
       "The input file contained  -( 2  ) as an exponent.\n"
       "Currently, exponents must be integer constants.\nat line 5 > is unknown\n", ""},
      {d + "EXPR\n( d. x / d. x = x );\n",
       "This version of tOVI was compiled without ODE support. You specified an ODE.\n"
       "at line 5 ) is unknown\n", ""},
      {d + "EXPR\nx(x) < 5;\n",
       "This version of tOVI was compiled without ODE support. You specified a flow invariant.\n"
       "at line 5 ; is unknown\n", ""},
      // Choices for inputs the language has no meaning for.
      {d + "EXPR\nnrt(x, 0) > 0;\n",
       "The index of a root must not be 0.\nat line 5 ) is unknown\n", ""},
      {d + "float [0, x] y;\n" + tail,
       "Only a number or a defined constant may stand here.\nat line 4 x is unknown\n", ""},
      {prefix + "E. q {a}:\n" + tail,
       "Only a number or a defined constant may stand here.\nat line 5 a is unknown\n", ""},
      {prefix + "E. q {-inf}:\n" + tail,
       "Values of a quantified variable must be finite.\nat line 5 -inf is unknown\n", ""},
      {prefix + "E. q {2147483648}:\n" + tail,
       "Values of a quantified variable must lie within the 32-bit integer range.\n"
       "at line 5 2147483648 is unknown\n", ""},
      {prefix + "E. q {-2147483649}:\n" + tail,
       "Values of a quantified variable must lie within the 32-bit integer range.\n"
       "at line 5 2147483649 is unknown\n", ""},
      {prefix + "R. r p = [0 -> [0.5, inf]]:\n" + tail,
       "Probabilities must be finite.\nat line 5 ] is unknown\n", ""},
      // An empty range would make every constraint on the variable hold.
      {d + "float [5, 0] y;\n" + tail,
       "The lower bound of a declared range must not be greater than its upper bound.\n"
       "at line 4 ; is unknown\n", ""},
      {d + "int [0.25, 0.75] k;\n" + tail,
       "It is not supported to bound an integer variable\nthrough a float value!!\n"
       "It is not supported to bound an integer variable\nthrough a float value!!\n"
       "The lower bound of a declared range must not be greater than its upper bound.\n"
       "at line 4 ; is unknown\n", ""},
      {d + "int [0, 2147483648] k;\n" + tail,
       "The range of an integer variable must lie within the 32-bit integer range.\n"
       "at line 4 ; is unknown\n", ""},
  };
  for (const Case& c : cases) {
    RunResult r = corvel_test::parseInChild(c.model);
    EXPECT_EQ(r.status, 1) << c.model;
    EXPECT_EQ(r.out, c.out) << c.model;
    EXPECT_EQ(r.err, c.err) << c.model;
  }
}

// The probabilities of a distribution are summed exactly: lower ends above 1
// in total refuse the model, upper ends below 1 in total are a warning (the
// missing mass counts as failure) and the model is read.  One ulp of a
// decimal beyond 1 is no rounding error to forgive.
TEST(CorvelParser, DistributionSums) {
  struct Case { std::string model; int status; std::string out; std::string err; };
  const std::string formula = "DECL\nint [0, 3] z;\nPREFIX\n";
  const std::string system = "DECL\nint [0, 3] z;\nINIT\nz = 0;\nDISTR\n";
  const std::string formula_tail = "EXPR\nz = r;\n";
  const std::string system_tail = "TRANS\nz' = r;\nTARGET\nz = 1;\n";
  const std::string refused =
      "Distribution of randomized variable \"r\" at line 4: the lower probabilities add up to more than 1.\n";
  const std::string under =
      "Warning: distribution of randomized variable \"r\" at line 4: the upper probabilities add up to less than 1; "
      "the missing probability counts as failure.\n";
  const Case cases[] = {
      // over-full, exactly full, under-full
      {formula + "R. r p = [0 -> 0.7, 1 -> 0.6]:\n" + formula_tail, 1, refused, ""},
      {formula + "R. r p = [0 -> 0.1, 1 -> 0.2, 2 -> 0.3, 3 -> 0.400000000000000001]:\n" + formula_tail, 1, refused,
       ""},
      {formula + "R. r p = [0 -> 0.5, 1 -> 0.5]:\n" + formula_tail, 0, "", ""},
      {formula + "R. r p = [0 -> 0.1, 1 -> 0.2, 2 -> 0.3, 3 -> 0.4]:\n" + formula_tail, 0, "", ""},
      {formula + "R. r p = [0 -> 1]:\n" + formula_tail, 0, "", ""},
      {formula + "R. r p = [0 -> 0.3, 1 -> 0.3]:\n" + formula_tail, 0, "", under},
      {formula + "R. r p = [0 -> 0.1, 1 -> 0.2, 2 -> 0.3, 3 -> 0.399999999999999999]:\n" + formula_tail, 0, "", under},
      // many values: the sums stay exact and bounded however many follow
      {formula + "R. r p = [0 -> 0.9, 1 -> 0.9, 2 -> 0.9, 3 -> 0.9, 4 -> 0.9, 5 -> 0.9, 6 -> 0.9, 7 -> 0.9, "
                 "8 -> 0.9, 9 -> 0.9, 10 -> 0.9, 11 -> 0.9]:\n" + formula_tail, 1, refused, ""},
      // interval ends: the lower ends decide the refusal, the upper ends the warning
      {formula + "R. r p = [0 -> [0.5, 0.7], 1 -> [0.4, 0.6]]:\n" + formula_tail, 0, "", ""},
      {formula + "R. r p = [0 -> [0.5, 0.7], 1 -> [0.5, 0.6]]:\n" + formula_tail, 0, "", ""},
      {formula + "R. r p = [0 -> [0.6, 0.7], 1 -> [0.5, 0.6]]:\n" + formula_tail, 1, refused, ""},
      {formula + "R. r p = [0 -> [0.2, 0.4], 1 -> [0.3, 0.5]]:\n" + formula_tail, 0, "", under},
      // the line is the one of the variable's name
      {formula + "R. r p = [0 -> 0.5,\n1 -> 0.75]:\n" + formula_tail, 1, refused, ""},
      // in the DISTR prefix of a transition system, each entry on its own
      {system + "R. r p = [0 -> 0.7, 1 -> 0.6]:\n" + system_tail, 1,
       "Distribution of randomized variable \"r\" at line 6: the lower probabilities add up to more than 1.\n", ""},
      {system + "R. r p = [0 -> 0.5, 1 -> 0.25]:\nR. s p = [0 -> 0.5, 1 -> 0.5]:\n" + system_tail, 0, "",
       "Warning: distribution of randomized variable \"r\" at line 6: the upper probabilities add up to less "
       "than 1; the missing probability counts as failure.\n"},
      {system + "R. s p = [0 -> 0.5, 1 -> 0.5]:\nR. r p = [0 -> 0.5, 1 -> [0.5, 1]]:\n" + system_tail, 0, "", ""},
  };
  for (const Case& c : cases) {
    RunResult r = corvel_test::parseInChild(c.model);
    EXPECT_EQ(r.status, c.status) << c.model;
    EXPECT_EQ(r.out, c.out) << c.model;
    EXPECT_EQ(r.err, c.err) << c.model;
  }
}

// A primed name stands for the next step, which only TRANS relates to the
// current one: elsewhere it is refused, in INIT it is read with a warning
// (once per name), and a defined constant is the same at every step.  The
// line is the one of the prime, not of the token after it.  A randomized or
// universal variable gets a value for each transition, so the deepest step
// has none: primed in TRANS or named in TARGET it is refused, with the line
// of its name even where the parser reads on; an existential one keeps its
// meaning there.
TEST(CorvelParser, PrimedNamesOutsideTheTransitionRelation) {
  struct Case { std::string model; int status; std::string out; std::string err; };
  // Lines 1 to 5, then the formula parts from line 6 on.
  const std::string d = "DECL\nboole a, b;\nint [0, 3] k;\nfloat [0, 1] x;\ndefine c = 2;\n";
  // INIT at line 6, its formula at 7, TRANS at 8, its formula at 9, TARGET at
  // 10, its formula at 11.
  auto system = [&d](const std::string& init, const std::string& trans, const std::string& target) {
    return d + "INIT\n" + init + "\nTRANS\n" + trans + "\nTARGET\n" + target + "\n";
  };
  auto refused = [](const std::string& name, int line, const std::string& part) {
    return "The primed variable " + name + "' at line " + std::to_string(line) +
           " stands for the next step, which only TRANS relates to the current one; it is not allowed in " +
           part + ".\n";
  };
  // INIT at line 6, its formula at 7, DISTR at 8 with an existential, a
  // randomized and a universal variable at 9 to 11, TRANS at 12, its formula
  // at 13, TARGET at 14, its formula at 15.
  auto drawn = [&d](const std::string& trans, const std::string& target) {
    return d + "INIT\nk = 0;\nDISTR\nE. e {0, 1}:\nR. r p = [0 -> 0.5, 1 -> 0.5]:\nA. u {0, 1}:\nTRANS\n" + trans +
           "\nTARGET\n" + target + "\n";
  };
  auto refused_drawn = [](const std::string& kind, const std::string& name, int line, const std::string& part) {
    const bool primed = part == "TRANS";
    const std::string participle = kind == "randomized" ? "drawn" : "chosen";
    const std::string verb = kind == "randomized" ? "draws" : "chooses";
    return "The " + kind + " variable " + name + (primed ? "'" : "") + " at line " + std::to_string(line) +
           " in " + part + " is " + participle + " anew for each transition; " +
           (primed ? "primed, it" : "there it") +
           " stands for the value of the deepest step, which no transition " + verb + ". Use it unprimed in TRANS.\n";
  };
  auto warned = [](const std::string& name, int line) {
    return "Warning: the primed variable " + name + "' at line " + std::to_string(line) +
           " in INIT constrains step 1, not the initial step.\n";
  };
  const Case cases[] = {
      // TARGET: a Boolean, an integer in a term, a pseudo-Boolean summand,
      // a real after a line break, and the form with a DISTR prefix.
      {system("a;", "a' <-> b;", "a';"), 1, refused("a", 11, "TARGET"), ""},
      {system("a;", "a' <-> b;", "k' + 1 >= 2;"), 1, refused("k", 11, "TARGET"), ""},
      {system("a;", "a' <-> b;", "a + b' >= 1;"), 1, refused("b", 11, "TARGET"), ""},
      {system("a;", "a' <-> b;", "a or\nb'\n;"), 1, refused("b", 12, "TARGET"), ""},
      {d + "INIT\nk = 0;\nDISTR\nR. r p = [0 -> 0.5, 1 -> 0.5]:\nTRANS\nk' = r;\nTARGET\nx' > 0;\n", 1,
       refused("x", 13, "TARGET"), ""},
      // The formula forms: EXPR, after a quantifier prefix, and both parts
      // of the two-part form.
      {d + "EXPR\nk = 1;\nk' = 2;\n", 1, refused("k", 8, "EXPR"), ""},
      {d + "PREFIX\nE. q {0, 1}:\nEXPR\nx' * 2 >= q;\n", 1, refused("x", 9, "EXPR"), ""},
      {d + "EXPR\nA_FORMULA\na';\nB_FORMULA\na;\n", 1, refused("a", 8, "A_FORMULA"), ""},
      {d + "EXPR\nA_FORMULA\na;\nB_FORMULA\n!a';\n", 1, refused("a", 10, "B_FORMULA"), ""},
      // INIT: read as written, one warning per name, in the order read; a
      // refusal later in the model still ends the run.
      {system("k' = 1;", "k' = k;", "k = 1;"), 0, "", warned("k", 7)},
      {system("a' + b >= 1 and x' > 0;\nk' = 1; a'; x' < 1;", "k' = k;", "a;"), 0, "",
       warned("a", 7) + warned("x", 7) + warned("k", 8)},
      {system("a';", "a' <-> a;", "b';"), 1, refused("b", 11, "TARGET"), warned("a", 7)},
      // TRANS takes every kind of primed name.
      {system("a;", "a' <-> b; k' = k; x' >= x; a' + b' <= 1;", "a;"), 0, "", ""},
      // A primed defined constant is the constant.
      {d + "EXPR\nx < c';\n", 0, "", ""},
      {system("x < c';", "k' = k;", "x < c';"), 0, "", ""},
      // Randomized and universal variables primed in TRANS, in a term of a
      // comparison and after a line break.
      {drawn("k' = k + r';", "k >= 1;"), 1, refused_drawn("randomized", "r", 13, "TRANS"), ""},
      {drawn("k' = k;\nu' + k <= 2;", "k >= 1;"), 1, refused_drawn("universal", "u", 14, "TRANS"), ""},
      // In TARGET: the line of the name, also where the token after it
      // stands on a later line or is a name itself (then a syntax error
      // would follow).
      {drawn("k' = k + r;", "k >= 1 or u = 1;"), 1, refused_drawn("universal", "u", 15, "TARGET"), ""},
      {drawn("k' = k + r;", "k >= 1 or\nr\n= 1;"), 1, refused_drawn("randomized", "r", 16, "TARGET"), ""},
      {drawn("k' = k + r;", "r r = 1;"), 1, refused_drawn("randomized", "r", 15, "TARGET"), ""},
      // Primed in TARGET, the primed-name refusal comes first.
      {drawn("k' = k + r;", "r' = 1;"), 1, refused("r", 15, "TARGET"), ""},
      // Unprimed in TRANS they are the values of the transition; an
      // existential variable is free anywhere, primed or in TARGET; after a
      // PREFIX there are no steps and every kind may stand in EXPR.
      {drawn("k' = k + r * u + e;", "k >= 1;"), 0, "", ""},
      {drawn("k' = k + e';", "k + e >= 1;"), 0, "", ""},
      {d + "PREFIX\nR. r p = [0 -> 0.5, 1 -> 0.5]:\nA. u {0, 1}:\nEXPR\nk = r + u;\n", 0, "", ""},
  };
  for (const Case& c : cases) {
    RunResult r = corvel_test::parseInChild(c.model);
    EXPECT_EQ(r.status, c.status) << c.model;
    EXPECT_EQ(r.out, c.out) << c.model;
    EXPECT_EQ(r.err, c.err) << c.model;
  }
}

// A name can only be declared twice through the operation itself: the scanner
// already tells declared names apart.
TEST(CorvelParser, DeclaringATakenNameEndsTheRun) {
  RunResult r = corvel_test::parseInChild("DECL\nboole a;\nEXPR\na;\n", [](CORVELParseTree&) {
    declareVariableName("a", CorvelIntVarmap);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Declaration missmatch at line 5 variable \"a\" has already been defined!\n");
}

TEST(CorvelParser, MissingFile) {
  RunResult r = corvel_test::runInChild([] {
    CORVELParseTree tree("/nonexistent/model.crv", true, false);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Couldn't open input file.\n");
  EXPECT_EQ(r.err, "");
}

TEST(CorvelParser, PrintTree) {
  const char* model = "DECL define m = -3; int [0, 1] k; INIT k = 0; TRANS k' = k; TARGET k = 1;";
  RunResult plain = corvel_test::parseInChild(model, [](CORVELParseTree& t) { t.printTree(false); });
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out,
            "######## VariableCNodeMap: #########\nm = ( -3 / 1 )\n\n"
            "######## Bounds #######\n( 0  <= k )\n( k <= 1  )\n\n"
            "######## INIT #########\n( k = 0  )\n"
            "######## TRANS #########\n( k' = k )\n"
            "######## TARGET #########\n( k = 1  )\n");
  RunResult ids = corvel_test::parseInChild(model, [](CORVELParseTree& t) { t.printTree(true); });
  EXPECT_EQ(ids.out,
            "######## VariableCNodeMap: #########\nm = ( -3 / 1 )\n\n"
            "######## Bounds #######\n( 0  <=(0;0) k(0;0) )\n( k(0;0) <=(0;0) 1  )\n"
            "######## INIT #########\n( k(0;0) =(0;0) 0  )\n"
            "######## TRANS #########\n( k'(0;1) =(0;0) k(0;0) )\n"
            "######## TARGET #########\n( k(0;0) =(0;0) 1  )\n");
  RunResult one = corvel_test::parseInChild("DECL boole a; EXPR a;", [](CORVELParseTree& t) {
    t.printTree(false);
    t.printFormula(0);
    t.write2CORVEL();
  });
  EXPECT_EQ(one.out,
            "######## VariableCNodeMap: #########\n\n######## Bounds #######\n\n"
            "######## EXPR #########\na\n"
            "######## 0. formula #######\na\n\n"
            "Method write2CORVEL is not supported at the moment!\n");
  RunResult two = corvel_test::parseInChild("DECL boole a; EXPR A_FORMULA a; B_FORMULA a;",
                                            [](CORVELParseTree& t) { t.printTree(false); });
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.out.substr(two.out.find("Something")),
            "Something went wrong!!!!!!!!!\nTerminating\n");
}

TEST(CorvelParser, DefineTablePrintsEveryConstantKind) {
  using namespace tovi_frontend;
  VariableCNodeMap map;
  map.addConstant("r", new Realconst(3, 4));
  std::ostringstream a;
  CORVELParseTree::printVariableCNodeMap(a, map);
  EXPECT_EQ(a.str(), "r = ( 3 / 4 )\n");
  VariableCNodeMap ints;
  ints.addConstant("i", new Integerconst(7));
  std::ostringstream b;
  CORVELParseTree::printVariableCNodeMap(b, ints);
  EXPECT_EQ(b.str(), "i = 7\n");
  VariableCNodeMap minus;
  minus.addConstant("n", new Minusexp(new Integerconst(2)));
  std::ostringstream c;
  CORVELParseTree::printVariableCNodeMap(c, minus);
  EXPECT_EQ(c.str(), "n = -2\n");
  VariableCNodeMap minus_r;
  minus_r.addConstant("n", new Minusexp(new Realconst(1, 2)));
  std::ostringstream e;
  CORVELParseTree::printVariableCNodeMap(e, minus_r);
  EXPECT_EQ(e.str(), "n = ( -1 / 2 )\n");
  // A copy of the table holds copies of the terms.
  VariableCNodeMap copy(map);
  EXPECT_NE(copy.getConstant("r"), map.getConstant("r"));
  // A taken name keeps its term; the new one stays the caller's.
  Term* second = copy.getConstantCopy("r");
  EXPECT_EQ(map.addConstant("r", second), map.getConstant("r"));
  Deleter().deleteTree(second);
  RunResult r = corvel_test::runInChild([] {
    VariableCNodeMap bad;
    bad.addConstant("v", new Realvar("v", false));
    CORVELParseTree::printVariableCNodeMap(std::cout, bad);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "v = ERROR in VariableCNodeMap\n");
}

}  // namespace
