// The disjunctive normal form over x, y and z: boxes of conjunctions,
// absorption in disjunctions, the point and unbounded-axis cases, and the
// refusals.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "copyvisitor.h"

#include "corvel_test_support.h"
#include "disjunctivenormalform.h"

namespace {

using namespace tovi_frontend;

// The normal form of the model's formula, printed.
std::string dnf(const std::string& model) {
  CORVELParseTree tree(model.c_str(), false, false);
  // The pass is given the tree's list of declared bounds, which is how it knows each variable's
  // range and can turn bounds on a variable outside the three axes into true, as the w cases below
  // expect.
  Disjunctivenormalform pass(tree.getBounds());
  Node*& part = (*tree.getTree())[0];
  // apply returns the root of the new formula, so it is written back through the reference into
  // the tree's first formula slot, and show then prints that slot.
  part = pass.apply(part);
  return corvel_test::show(part);
}

// w is declared alongside x, y and z. The cases that use w check how a bound on a variable outside
// the three axes is projected away.
const char* const kXYZ = "DECL float [0, 10] x; float [0, 10] y; float [0, 10] z; float [0, 10] w;\nEXPR ";

TEST(Disjunctivenormalform, Forms) {
  struct Case {
    const char* formula;
    const char* want;
  } cases[] = {
      {"x <= 2;", "( x <= 2  )"},
      {"(x <= 2 or x >= 5) and (y <= 1 or y >= 4);",
       "( ( ( x <=  2  ) and\n( y <=  1  ) ) or ( ( x <=  2  ) and\n( y >=  4  ) ) or ( ( x >=  5  ) and\n"
       "( y <=  1  ) ) or ( ( x >=  5  ) and\n( y >=  4  ) ) )"},
      {"x >= 3 and x <= 3;", "( ( x >=  3  ) and\n( x <=  3  ) )"},
      {"x = 4 and y <= 2;", "( ( x >=  4  ) and\n( x <=  4  ) and\n( y <=  2  ) )"},
      {"x > 3 and x <= 3;", "false"},
      {"x > 3 and x < 3;", "false"},
      {"x >= 3 and x < 3;", "false"},
      {"x > 0 and y <= 5;", "( ( x >  0  ) and\n( y <=  5  ) )"},
      {"x < 3 and x <= 3;", "( x <  3  )"},
      {"w <= 3 and w >= 1;", "true"},
      {"(w <= 3 and w >= 1) or x <= 2;", "true"},
      {"(x > 4 and x < 1) or (y >= 5 and y <= 4);", "false"},
      {"(x <= 2 and y <= 2) or (x <= 2 and y <= 2);", "( ( x <=  2  ) and\n( y <=  2  ) )"},
      // The later, larger box takes the earlier one's position.
      {"(x <= 2 and y <= 2) or (x <= 5 and y <= 5) or (z >= 1 and z <= 2);",
       "( ( ( x <=  5  ) and\n( y <=  5  ) ) or ( ( z >=  1  ) and\n( z <=  2  ) ) )"},
      {"((x <= 2 or y <= 1) and z >= 3) and (x >= 1 or x <= 9);",
       "( ( ( x <=  2  ) and\n( z >=  3  ) ) or ( ( x >=  1  ) and\n( y <=  1  ) and\n( z >=  3  ) ) or "
       "( ( x <=  9  ) and\n( y <=  1  ) and\n( z >=  3  ) ) )"},
      {"true and x <= 2;", "( x <=  2  )"},
      {"x <= 2 or false;", "( x <= 2  )"},
      {"x <= 2 or (y <= 2 or z <= 2);", "( ( x <= 2  ) or ( y <= 2  ) or ( z <= 2  ) )"},
      // Bounds on other variables are a projection: w <= 2 holds somewhere in
      // every box.
      {"w <= 2 or x <= 1;", "( w <= 2  )"},
  };
  // Each comparison is character for character, so the spacing and line breaks that show prints
  // are part of every expectation.
  for (const Case& c : cases) EXPECT_EQ(dnf(std::string(kXYZ) + c.formula), c.want) << c.formula;
}

// The truth value of a formula of simple bounds over x, y, z at a point.
bool holds(Node* n, const double p[3]) {
  // The pass can reduce a whole formula to true or false, so constants are evaluated directly.
  if (auto* b = dynamic_cast<Boolconst*>(n)) return b->getValue();
  if (dynamic_cast<Andexp*>(n)) {
    for (Node* c : *n->getChildrenList()) {
      if (!holds(c, p)) return false;
    }
    return true;
  }
  if (dynamic_cast<Orexp*>(n)) {
    for (Node* c : *n->getChildrenList()) {
      if (holds(c, p)) return true;
    }
    return false;
  }
  // Any other node is read as a simple bound: child 0 a variable whose name axisOf maps to an
  // index into p, and child 1 a constant term.
  const double v = p[axisOf(static_cast<Variable*>(n->getChild(0))->getName())];
  // The constants from randomFormula are whole numbers from 1 to 10, so their lower double is
  // exact.
  const double k = static_cast<Term*>(n->getChild(1))->getBV()->getLowerDouble();
  if (dynamic_cast<LTexp*>(n)) return v < k;
  if (dynamic_cast<LTEexp*>(n)) return v <= k;
  if (dynamic_cast<GTexp*>(n)) return v > k;
  if (dynamic_cast<GTEexp*>(n)) return v >= k;
  // Only "=" remains after the four orderings. In the normalized formula it has already become two
  // bounds, as in the x = 4 case.
  return v == k;
}

std::string randomFormula(std::mt19937& gen, int depth) {
  static const char* const rel[] = {"<", "<=", ">", ">=", "="};
  std::uniform_int_distribution<int> pick(0, 9);
  // A leaf is chosen with chance 3 in 10 at each level and always at depth 0, so depth 4 gives at
  // most 16 leaves. For example, draws 4, 1, 6 give "y <= 7": 4 % 3 picks y, 1 % 5 picks <=, and 6
  // + 1 is the constant.
  if (depth == 0 || pick(gen) < 3) {
    return std::string("xyz").substr(pick(gen) % 3, 1) + " " + rel[pick(gen) % 5] + " " + std::to_string(pick(gen) + 1);
  }
  // Every inner node is parenthesized, so the parser's left nesting of and and or cannot regroup
  // the operands.
  return "(" + randomFormula(gen, depth - 1) + (pick(gen) < 5 ? " and " : " or ") + randomFormula(gen, depth - 1) +
         ")";
}

// On every point of a grid that holds the bound constants and the points
// between them, the normal form agrees with the formula.
TEST(Disjunctivenormalform, AgreesWithTheFormulaOnAGrid) {
  // The fixed seed makes the 60 formulas the same on every run.
  std::mt19937 gen(11);
  for (int round = 0; round < 60; ++round) {
    const std::string formula = randomFormula(gen, 4);
    const std::string model = std::string(kXYZ) + formula + ";";
    CORVELParseTree tree(model.c_str(), false, false);
    // The copy keeps the formula as parsed, because the tree's slot is overwritten with the pass's
    // result.
    Node* original = Copyvisitor().copy((*tree.getTree())[0]);
    Disjunctivenormalform pass(tree.getBounds());
    Node*& part = (*tree.getTree())[0];
    part = pass.apply(part);
    double p[3];
    int mismatches = 0;
    for (int i = 0; i <= 22; ++i) {
      for (int j = 0; j <= 22; ++j) {
        for (int k = 0; k <= 22; ++k) {
          // i / 2.0 - 0.5 runs from -0.5 to 10.5 in steps of 0.5. For example, i = 7 gives 3.0,
          // exactly on a constant, and i = 8 gives 3.5, between constants, where strict and
          // non-strict relations differ.
          p[0] = i / 2.0 - 0.5, p[1] = j / 2.0 - 0.5, p[2] = k / 2.0 - 0.5;
          // The two forms are compared only inside the declared range [0, 10], so the grid's end
          // points -0.5 and 10.5 are skipped.
          const bool in_range = p[0] >= 0 && p[1] >= 0 && p[2] >= 0 && p[0] <= 10 && p[1] <= 10 && p[2] <= 10;
          if (in_range && holds(original, p) != holds(part, p)) ++mismatches;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << formula << "\n" << corvel_test::show(part);
    Deleter del;
    del.deleteTree(original);
  }
}

TEST(Disjunctivenormalform, UndeclaredAxisIsUnbounded) {
  EXPECT_EQ(dnf("DECL float [0, 10] x; float [0, 10] y; EXPR x <= 2 and y >= 1;"),
            "( ( x <=  2  ) and\n( y >=  1  ) )");
  EXPECT_EQ(dnf("DECL float [0, 10] x; float [-inf, inf] z; EXPR z <= 2 and x >= 1;"),
            "( ( x >=  1  ) and\n( z <=  2  ) )");
}

TEST(Disjunctivenormalform, RefusalsEndWithStatusOne) {
  struct Case {
    const char* formula;
    const char* message;
  } cases[] = {
      {"DECL float [0, 10] x; boole b; EXPR b and x <= 2;", "Boolean variables"},
      {"DECL float [0, 10] x; boole b; EXPR !b or x <= 2;", "Boolean variables"},
      {"DECL float [0, 10] x; float [0, 10] y; EXPR x + y <= 2 and x <= 1;", "comparisons other than simple bounds"},
      {"DECL float [0, 10] x; EXPR x <= 2 -> x <= 1;", "-> expressions"},
      {"DECL float [0, 10] x; EXPR x != 2 and x <= 1;", "!= comparisons"},
  };
  for (const Case& c : cases) {
    // The refused formula ends the child process with status 1, and the message it printed is
    // captured as its standard output.
    corvel_test::RunResult r = corvel_test::runInChild([&] { dnf(c.formula); });
    EXPECT_EQ(r.status, 1) << c.formula;
    EXPECT_EQ(r.out, std::string("Visitor Disjunctivenormalform is not supporting ") + c.message +
                         "!!\n=>Terminating\n")
        << c.formula;
  }
}

}  // namespace
