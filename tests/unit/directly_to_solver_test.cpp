// The direct translator: the order of the solver variables (slots by the
// numbers in the names, and names without a slot), the order of the atoms in
// a clause, the table of accepted and refused shapes, and translations that
// the solver then decides.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "corvel_test_support.h"
#include "directly_to_solver.h"
#include "tovi_clause.h"
#include "tovi_solver.h"

using namespace tovi_frontend;

namespace {

// Parses the model, imports its variables and enters its formula.
struct Direct {
  tovi_solver solver;
  CORVELParseTree tree;
  DirectlyToSolver translator;
  // Without `translate` only the variables are imported.
  explicit Direct(const std::string& model, bool translate = true)
      : tree(model.c_str(), false, false), translator(&solver) {
    translator.import_variables(tree.getBooleVarmap(), tree.getIntVarmap(), tree.getFloatVarmap(), *tree.getBounds());
    if (translate) translator.to_solver(tree.getTree()->at(0));
  }
  std::vector<std::string> varNames() const {
    std::vector<std::string> names;
    for (variable* v : solver._vars) names.push_back(v->get_name());
    return names;
  }
  // Each problem clause, its atoms as the solver prints them, with each
  // variable named by its name only.
  std::vector<std::string> clauses() {
    std::vector<std::string> out;
    for (clause* c : solver._base_clauses[0]) {
      std::ostringstream captured;
      std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
      for (size_t i = 0; i < c->get_constraints().size(); ++i) {
        if (i > 0) std::cout << " | ";
        c->get_constraints()[i]->print();
      }
      std::cout.rdbuf(old);
      out.push_back(shortNames(captured.str()));
    }
    return out;
  }
  // "VAR3_x_0" becomes "x".
  std::string shortNames(std::string s) const {
    for (variable* v : solver._vars) {
      std::ostringstream full;
      v->print_name(full);
      for (size_t at = s.find(full.str()); at != std::string::npos; at = s.find(full.str()))
        s.replace(at, full.str().size(), v->get_name());
    }
    return s;
  }
};

TEST(DirectlyToSolver, EmbeddedNumbers) {
  const std::pair<const char*, int64_t> cases[] = {
      {"x12", 12},          {"x12y3", 12},          {"x007", 7},        {"flag", 0},
      {"7up", 7},           {"a0", 0},              {"x2147483647", 2147483647},
      {"x2147483648", -1},  {"v99999999999999999999999", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, DirectlyToSolver::embeddedNumber(c.first)) << c.first;
}

TEST(DirectlyToSolver, SlotOrderOfTheSolverVariables) {
  struct Case {
    const char* decl;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      // a takes slot 0, y1 slot 1 (integer names are placed before real
      // names), x2 slot 2; x1's number is taken.
      {"int [0, 3] y1; float [0, 1] x2, x1, a;", {"a", "y1", "x2", "x1"}},
      // Only z has a slot in a table of 5; the others follow in the order
      // Boolean, integer, real.  A number beyond the table or beyond 32
      // bits must not index past the table.
      {"boole b7; float [0, 1] x99, z; int [0, 2] k4000000000;", {"z", "b7", "k4000000000", "x99"}},
  };
  for (const Case& c : cases) {
    Direct d(std::string("DECL ") + c.decl + " EXPR true;", /*translate=*/false);
    EXPECT_EQ(c.order, d.varNames()) << c.decl;
    EXPECT_EQ(c.order.size(), d.translator.getVarmap().size());
    for (variable* v : d.solver._vars) EXPECT_EQ(v, d.translator.getVarmap().at(v->get_name()));
  }
}

TEST(DirectlyToSolver, RangesRoundOutward) {
  // The declaration syntax has no fractions: the range of x becomes
  // [1/3, 2/3] in the bound list before the import.
  // Expected values are computed here under round-to-nearest.
  std::fesetround(FE_TONEAREST);
  tovi_solver solver;
  CORVELParseTree tree("DECL float [0, 1] x; float [-2, 5] y; float [-inf, 0.5] u; int [-4, 9] k; boole b; EXPR b;",
                       false, false);
  std::vector<Node*>& list = *tree.getBounds();
  delete list[0]->getChild(0);
  list[0]->setChild(new Realconst(1, 3), 0);
  delete list[1]->getChild(1);
  list[1]->setChild(new Realconst(2, 3), 1);
  DirectlyToSolver translator(&solver);
  translator.import_variables(tree.getBooleVarmap(), tree.getIntVarmap(), tree.getFloatVarmap(), list);
  auto* x = dynamic_cast<real_var*>(translator.getVarmap().at("x"));
  auto* y = dynamic_cast<real_var*>(translator.getVarmap().at("y"));
  auto* u = dynamic_cast<real_var*>(translator.getVarmap().at("u"));
  auto* k = dynamic_cast<int_var*>(translator.getVarmap().at("k"));
  ASSERT_TRUE(x && y && u && k);
  // The nearest double of 1/3 lies below it, that of 2/3 below it too.
  EXPECT_EQ(1.0 / 3.0, x->_init_lb);
  EXPECT_EQ(std::nextafter(2.0 / 3.0, 1.0), x->_init_ub);
  EXPECT_EQ(-2.0, y->_init_lb);
  EXPECT_EQ(5.0, y->_init_ub);
  EXPECT_EQ(-INFINITY, u->_init_lb);
  EXPECT_EQ(0.5, u->_init_ub);
  EXPECT_EQ(-4, k->_init_lb);
  EXPECT_EQ(9, k->_init_ub);
  EXPECT_TRUE(translator.getVarmap().at("b")->is_bool());
}

TEST(DirectlyToSolver, VarmapListing) {
  corvel_test::RunResult r = corvel_test::runInChild([] {
    Direct d("DECL boole b; float [0, 1] a1; EXPR b;");
    d.translator.print_varmap();
  });
  EXPECT_EQ(0, r.status);
  // a1 takes slot 1, b (number 0) slot 0.
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ("Variable map in DirectlyToSolver.", line);
  std::getline(lines, line);
  EXPECT_EQ(0u, line.find("a1:\t0x")) << line;
  EXPECT_NE(std::string::npos, line.find(":\tVAR1_a1_0")) << line;
  std::getline(lines, line);
  EXPECT_EQ(0u, line.find("b:\t0x")) << line;
  EXPECT_NE(std::string::npos, line.find(":\tVAR0_b_0")) << line;
  std::getline(lines, line);
  EXPECT_EQ("End of variable map.", line);

  corvel_test::RunResult empty = corvel_test::runInChild([] {
    Direct d("DECL EXPR true;", /*translate=*/false);
    d.translator.print_varmap();
  });
  EXPECT_EQ("Variable map in DirectlyToSolver.\nEnd of variable map.\n", empty.out);
}

const char kDecl[] = "DECL boole b1, b2, b3; float [-10, 10] x, y, z; int [0, 4] i, j; EXPR ";

TEST(DirectlyToSolver, AcceptedShapesAndAtomOrder) {
  struct Case {
    const char* formula;
    std::vector<std::string> clauses;
  };
  const Case cases[] = {
      {"x >= y + z;", {"x >= y + z"}},
      {"b1;", {"b1"}},
      {"!b2;", {"!b2"}},
      // The parser nests "or" to the left: each inner disjunction ends
      // before the next operand, and its positive literals join there.
      {"b1 or x >= y + z or !b2 or b3;", {"x >= y + z | b1 | !b2 | b3"}},
      {"(x = y - z and i <= j * i) and b3;", {"x = y - z", "i <= j * i", "b3"}},
      {"b1 or (b2 or x >= y + z);", {"x >= y + z | b1 | b2"}},
      {"b1 or b1;", {"b1 | b1"}},
      {"x = 2 * y; x = 0.5 * y;", {"x = 2 * y", "x = 0.5 * y"}},
      {"x < y ^ 3; x > nrt(y, 2); x = abs(y); x <= exp(y);", {"x < y^3", "x > nrt(y,2) ", "x = | y | ", "x <= e^ y"}},
      {"x >= sin(y) or x <= cos(z);", {"x >= sin( y )  | x <= cos( z ) "}},
      {"x = min(y, z); x = max(z, y);", {"x = min( y , z )", "x = max( z , y )"}},
  };
  for (const Case& c : cases) {
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      Direct d(std::string(kDecl) + c.formula);
      for (const std::string& cl : d.clauses()) std::cout << cl << "\n";
    });
    std::string expected;
    for (const std::string& cl : c.clauses) expected += cl + "\n";
    EXPECT_EQ(0, r.status) << c.formula << "\n" << r.out;
    EXPECT_EQ(expected, r.out) << c.formula;
  }
}

// One flat disjunction: atoms and negative literals enter at once, the
// positive literals when the disjunction ends.
TEST(DirectlyToSolver, AtomOrderOfAFlatClause) {
  Direct d(std::string(kDecl) + "b1;", /*translate=*/false);
  std::vector<Node*> members{new Boolvar("b1", false),
                             new GTEexp(new Realvar("x", false), new Addexp(new Realvar("y", false), new Realvar("z", false))),
                             new Notexp(new Boolvar("b2", false)), new Boolvar("b3", false)};
  Node* root = new Orexp(&members);
  d.translator.to_solver(root);
  EXPECT_EQ(std::vector<std::string>{"x >= y + z | !b2 | b1 | b3"}, d.clauses());
  Deleter().deleteTree(root);
}

TEST(DirectlyToSolverDeathTest, RefusedShapesEndWithStatusOne) {
  struct Case {
    const char* formula;
    const char* condition;
  };
  const Case cases[] = {
      {"x = y * 2;", "false"},
      {"x = 0.1 * y;", "value_lb == value_ub"},
      {"x = y;", "result != __null"},
      {"x >= 3;", "false"},
      {"b1 or (b2 and b3);", "come_from_and"},
      {"!(x >= y + z);", "come_from_and || come_from_or"},
      {"x + y >= z;", "lhsvar != __null"},
      {"x != y + z;", "false"},
      {"x = y + (z + x);", "expr_stack.back().var != __null"},
      {"true;", "false"},
      {"x = y / z;", "false"},
      {"x = -y;", "false"},
      {"x = -0.75 * y;", "false"},
      {"x = ln(y);", "false"},
      {"b1 -> b2;", "false"},
      {"b1 xor b2;", "false"},
      {"x = y ^ 4294967296;", "ic->getValue() fits in 32 bits"},
      {"!!b1;", "come_from_or || come_from_and"},
  };
  for (const Case& c : cases) {
    corvel_test::RunResult r = corvel_test::runInChild([&] { Direct d(std::string(kDecl) + c.formula); });
    EXPECT_EQ(1, r.status) << c.formula << "\n" << r.out << r.err;
    EXPECT_EQ(std::string("DirectlyToSolver: the model is not in the accepted form; check failed: ") + c.condition +
                  "\n",
              r.out)
        << c.formula;
  }
}

TEST(DirectlyToSolverDeathTest, RefusedDeclarations) {
  struct Case {
    const char* model;
    std::string message;
  };
  const std::string refused = "DirectlyToSolver: the model is not in the accepted form; check failed: ";
  // Empty ranges never reach the translator: the model reader refuses them.
  const std::string empty_range = "The lower bound of a declared range must not be greater than its upper bound.";
  const Case cases[] = {
      {"DECL int k; EXPR true;", refused + "lb != __null\n"},
      {"DECL define c = 2; float [0, 1] x; EXPR true;",
       refused + "lower_bounds.find(varname) != lower_bounds.end()\n"},
      {"DECL float [3, 1] x; EXPR true;", empty_range},
      {"DECL int [0.2, 0.8] k; EXPR true;", empty_range},
  };
  for (const Case& c : cases) {
    corvel_test::RunResult r = corvel_test::runInChild([&] { Direct d(c.model, /*translate=*/false); });
    EXPECT_EQ(1, r.status) << c.model << "\n" << r.out;
    EXPECT_NE(std::string::npos, r.out.find(c.message)) << c.model << "\n" << r.out;
  }
}

// Translations the solver decides exactly: integer sums that meet a target
// at one point or never, a square that cannot be negative, and Boolean
// clauses alone.
TEST(DirectlyToSolver, SolvedTranslations) {
  struct Case {
    const char* model;
    long double probability;
  };
  const Case cases[] = {
      {"DECL int [0, 3] x, y; int [6, 6] six; EXPR six = x + y;", 1.0L},
      {"DECL int [0, 3] x, y; int [7, 7] seven; EXPR seven = x + y;", 0.0L},
      {"DECL int [0, 3] x, y; int [6, 6] six; int [0, 9] p; EXPR six = x + y; p <= x * y; p >= y * x;", 1.0L},
      {"DECL int [0, 3] x, y; int [6, 6] six; int [0, 8] p; boole b; EXPR six = x + y; b or p >= x * y; !b;", 0.0L},
      {"DECL float [-5, -1] x; float [-3, 3] y; EXPR x = y ^ 2;", 0.0L},
      {"DECL float [-5, -1] x; float [-3, 3] y; boole b; EXPR x = y ^ 2 or b;", 1.0L},
      {"DECL boole b1, b2; EXPR b1 or b2; !b1; !b2;", 0.0L},
      {"DECL boole b1, b2; EXPR b1 or b2; !b1;", 1.0L},
  };
  for (const Case& c : cases) {
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      Direct d(c.model);
      d.solver.solve();
      const prob_interval p = d.solver.get_probability_of_satisfaction();
      std::cout << (p._prob_low == c.probability && p._prob_up == c.probability ? "right" : "wrong") << " ["
                << static_cast<double>(p._prob_low) << ", " << static_cast<double>(p._prob_up) << "]";
    });
    EXPECT_EQ(0, r.status) << c.model;
    EXPECT_EQ(0u, r.out.rfind("right")) << c.model << "\n" << r.out;
  }
}

}  // namespace
