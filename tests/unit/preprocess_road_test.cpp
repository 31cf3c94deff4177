// The preprocessing road on parsed models: every guarantee the translation
// relies on, for one-, two- and three-part models of every kind the input
// language offers; the bit vectors and variable sets the road fills; golden
// dumps of two preprocessed models with ids and intervals.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvel_parser.h"
#include "corvel_test_support.h"
#include "preprocess_checker.h"

using namespace tovi_frontend;
using preprocess_check::preprocessProblems;

namespace {

// The variable instances (id, instance id) of a part.
void instancesOf(Node* n, std::set<Collectvars::VarInstance>* out) {
  if (dynamic_cast<Variable*>(n)) out->insert(Collectvars::VarInstance(n->getNodeId(), n->getInstanceId()));
  for (Node* c : *n->getChildrenList()) instancesOf(c, out);
}

// Ids of the variables that occur primed in a part.
void primedIds(Node* n, std::set<uint64_t>* out) {
  auto* v = dynamic_cast<Variable*>(n);
  if (v != nullptr && v->isPrimed()) out->insert(n->getNodeId());
  for (Node* c : *n->getChildrenList()) primedIds(c, out);
}

std::set<uint64_t> bitsOf(const std::vector<bool>& bits) {
  std::set<uint64_t> s;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) s.insert(i);
  }
  return s;
}

// What the road fills besides the parts: the variable sets of each part and
// the state variables of the transition relation.
std::string roadRecords(CORVELParseTree& tree) {
  std::ostringstream problems;
  const std::vector<Node*>& parts = *tree.getTree();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::set<Collectvars::VarInstance> found;
    instancesOf(parts[i], &found);
    if (found != tree.collectvars_.vars_in_part_[i]) problems << "variable set of part " << i << " differs\n";
  }
  std::set<uint64_t> primed;
  if (parts.size() == 3) primedIds(parts[1], &primed);
  if (primed != bitsOf(tree.primed_var_ids_)) problems << "state variables differ\n";
  return problems.str();
}

struct ModelCase {
  const char* name;
  const char* text;
};

const ModelCase kModels[] = {
    {"linear one part", "DECL float [-10, 10] x, y;\nEXPR x + 2*y <= 3; x - y > 1/3; 3*x >= y - 0.1;"},
    {"defines", "DECL define c = 3; define h = -0.25; float [0, 5] x; int [0, 9] k;\n"
                "EXPR x * c >= 1; x < c + h; k + c <= 7;"},
    {"quantifiers", "DECL float [0, 10] x; boole a;\nPREFIX E. q {0, 1, 2}: R. r p = [0 -> 0.25, 1 -> 0.75]: "
                    "A. u {-1, 1}:\nEXPR x >= q + r; a -> x < 5 * u + 6;"},
    {"nonlinear", "DECL float [-2, 2] x, y; float [0.5, 3] z;\n"
                  "EXPR sin(x) + cos(y) <= 1; exp(z) - abs(x) > 0; x^2 + y^3 < 4; nrt(z, 2) >= min(x, y);\n"
                  "max(x, 1) * y <= 2; x * y * z >= -1;"},
    {"pseudo-Boolean sums", "DECL boole a, b, c, d;\nEXPR a + b + c >= 2; b + c + d <= 1 or a;"},
    {"equations and disequations", "DECL float [-5, 5] x, y; int [0, 4] i;\n"
                                   "EXPR x = y + 1; i != 2; x * y = 3; 2 = i or y != x;"},
    {"divisions by constants", "DECL float [-5, 5] x;\nEXPR 3/4 * x <= 1/3; x - 6/4 > -1/7;"},
    {"decided comparisons", "DECL float [0, 10] x; boole b, c;\n"
                            "EXPR b -> x > 20; c <-> x < 11; (x >= 0) xor b; !(x <= -1) or c;"},
    {"constant part", "DECL EXPR 3 < 5;"},
    {"constant false part", "DECL float [0, 1] x; EXPR x > 2;"},
    {"three parts with primes",
     "DECL int [0, 10] pos; boole arrived; float [0, 100] e;\n"
     "INIT pos = 0; !arrived; e * pos <= 3;\n"
     "DISTR R. coin p = [0 -> 0.5, 1 -> 0.5]:\n"
     "TRANS pos' = pos + coin; arrived' <-> pos' >= 3; e' = e + 1; pos + 1 > 0; pos' + 1 > 0;\n"
     "TARGET arrived; pos * e >= 1;"},
    {"three parts sharing terms",
     "DECL float [-4, 4] x, y; boole b;\n"
     "INIT x*y >= 1; x + y < 2;\n"
     "TRANS x' = x + 1; y' = y * 2; b' <-> b;\n"
     "TARGET y*x <= 4; y + x < 2 or b;"},
    {"three parts with constant parts",
     "DECL float [0, 1] x; boole b;\nINIT true; TRANS x' >= x; b' xor b; TARGET x > 5;"},
    {"unbounded declarations", "DECL int k; float [-inf, 5] y; float [0, inf] z;\n"
                               "EXPR k + y > 3; y * y < 1/3; z * k >= y or k = 2;"},
    {"extrema and roots", "DECL float [-1, 1] x, y;\n"
                          "EXPR min(x, 1/2) >= max(-y, -1/3) - 2/3; nrt(x^2 + 1, 2) <= abs(y) + 1;"},
    {"large constants", "DECL float [-10, 10] x; int [-100, 100] k;\n"
                        "EXPR x <= 9007199254740993; k >= -9007199254740993 or x > 0.1; x < 1/3;"},
};

// Every model, through the road: the guarantees of the checker and the
// records of the road.
TEST(PreprocessRoad, GuaranteesHoldOnVariedModels) {
  for (const ModelCase& m : kModels) {
    SCOPED_TRACE(m.name);
    CORVELParseTree tree(m.text, false, false);
    tree.preprocess(true);
    EXPECT_EQ("", preprocessProblems(tree)) << m.text;
    EXPECT_EQ("", roadRecords(tree));
  }
}

// Random transition systems from a fixed seed, mixing every construct the
// road meets, with repeated subterms across the parts: the guarantees hold
// on each.  Every part is kept small enough to read when one fails.
std::string randomModel(std::mt19937& rng) {
  // Returns a value in [0, n) by taking the generator's output modulo n, so pick(2) is a coin and
  // pick(3) == 0 happens about one time in three.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Only formulas built with primes set can carry a prime, and then only on about half of the
  // names; the names x0 to x3 match the DECL line below.
  auto x = [&](bool primes) { return "x" + std::to_string(pick(4)) + (primes && pick(2) ? "'" : ""); };
  auto k = [&](bool primes) { return "k" + std::to_string(pick(3)) + (primes && pick(2) ? "'" : ""); };
  auto b = [&](bool primes) { return "b" + std::to_string(pick(3)) + (primes && pick(2) ? "'" : ""); };
  auto c = [&] {
    // The constant lies in [-4, 4]; about one time in three it becomes a fraction with a
    // denominator from 1 to 5, e.g. v = -3 and a denominator of 4 give "-3/4".
    const int v = pick(9) - 4;
    return pick(3) == 0 ? std::to_string(v) + "/" + std::to_string(1 + pick(5)) : std::to_string(v);
  };
  std::function<std::string(bool, int)> term = [&](bool primes, int depth) -> std::string {
    // A leaf is a constant about a third of the time, otherwise an x or a k variable; depth 0
    // always ends the recursion.
    if (depth == 0) return pick(3) == 0 ? c() : pick(2) ? x(primes) : k(primes);
    // Eight of the nine cases build an operator and recurse with depth - 1; the ninth falls back
    // to a leaf, so terms can be shallower than asked.
    switch (pick(9)) {
      case 0: return term(primes, depth - 1) + " + " + term(primes, depth - 1);
      case 1: return term(primes, depth - 1) + " - " + term(primes, depth - 1);
      case 2: return "(" + term(primes, depth - 1) + ") * (" + term(primes, depth - 1) + ")";
      case 3: return "sin(" + term(primes, depth - 1) + ")";
      case 4: return "(" + term(primes, depth - 1) + ")^2";
      case 5: return "abs(" + term(primes, depth - 1) + ")";
      case 6: return "min(" + term(primes, depth - 1) + ", " + term(primes, depth - 1) + ")";
      case 7: return "-(" + term(primes, depth - 1) + ")";
      default: return term(primes, 0);
    }
  };
  // Six relation strings, indexed by pick(6) below; equations and disequations are among them.
  const char* relations[] = {" < ", " <= ", " > ", " >= ", " = ", " != "};
  std::function<std::string(bool, int)> formula = [&](bool primes, int depth) -> std::string {
    if (depth == 0) {
      // A quarter of the atoms are bare Boolean variables; the rest compare a term of depth up to
      // 2 with one of depth up to 1.
      if (pick(4) == 0) return b(primes);
      return term(primes, pick(3)) + relations[pick(6)] + term(primes, pick(2));
    }
    // Cases 0 to 5 build connectives of two subformulas or a negation; case 6 ends the nesting
    // early with an atom.
    switch (pick(7)) {
      case 0: return "(" + formula(primes, depth - 1) + " and " + formula(primes, depth - 1) + ")";
      case 1: return "(" + formula(primes, depth - 1) + " or " + formula(primes, depth - 1) + ")";
      case 2: return "(" + formula(primes, depth - 1) + " -> " + formula(primes, depth - 1) + ")";
      case 3: return "(" + formula(primes, depth - 1) + " <-> " + formula(primes, depth - 1) + ")";
      case 4: return "(" + formula(primes, depth - 1) + " xor " + formula(primes, depth - 1) + ")";
      case 5: return "!(" + formula(primes, depth - 1) + ")";
      default: return formula(primes, 0);
    }
  };
  std::ostringstream m;
  // Declares exactly the names the generator can produce: x0 to x3, k0 to k2 and b0 to b2.
  m << "DECL float [-3, 3] x0, x1; float [0, 0.5] x2; float [-1, 100] x3; int [0, 5] k0, k1; int [-2, 2] k2;"
    << " boole b0, b1, b2;\n";
  const char* titles[3] = {"INIT ", "TRANS ", "TARGET "};
  for (int part = 0; part < 3; ++part) {
    m << titles[part];
    // Each part gets six formulas of depth up to 2; only the TRANS part, part 1, may contain
    // primed names.
    for (int i = 0; i < 6; ++i) m << formula(part == 1, pick(3)) << "; ";
    m << "\n";
  }
  return m.str();
}

TEST(PreprocessRoad, GuaranteesHoldOnRandomModels) {
  // A fixed seed makes the 150 models the same on every run, so a failure can be reproduced.
  std::mt19937 rng(1214);
  int constant_parts = 0;
  int checked = 0;
  for (int round = 0; round < 150; ++round) {
    // The model is generated in this process, so its text can go into failure messages and the
    // generator's state carries on to the next round.
    const std::string model = randomModel(rng);
    // A model may divide by an interval around 0 or ask for a root of a
    // negative range; such a model is refused, in a child process.
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      // In the child the checker's problems, the road records and one marker per Boolconst part go
      // to standard output for the parent to inspect.
      CORVELParseTree tree(model.c_str(), false, false);
      tree.preprocess(true);
      std::cout << preprocessProblems(tree) << roadRecords(tree);
      for (Node* part : *tree.getTree()) {
        if (dynamic_cast<Boolconst*>(part)) std::cout << "CONSTANT PART\n";
      }
      // Flushes so nothing stays buffered in the stream when the child ends.
      std::cout.flush();
    });
    // Only status 1 counts as an accepted refusal; any other nonzero status fails. A refused model
    // is left out of the checked count.
    if (r.status != 0) {
      EXPECT_EQ(1, r.status) << model << r.out << r.err;
      continue;
    }
    ++checked;
    std::string problems = r.out;
    // Each marker is 14 characters, "CONSTANT PART" plus the newline. The loop removes and counts
    // every marker, and whatever is left must be empty.
    for (std::size_t at; (at = problems.find("CONSTANT PART\n")) != std::string::npos;) {
      problems.erase(at, 14);
      ++constant_parts;
    }
    EXPECT_EQ("", problems) << model;
  }
  // Guards against a generator whose models are all refused or trivial.
  EXPECT_GT(checked, 100);
  // At least one part across all rounds must fold to a Boolean constant, so that the checker also
  // runs on constant parts.
  EXPECT_GT(constant_parts, 0);
}

// The sharing of ids across parts: x*y and y*x alike, x+1 and x'+1 apart.
TEST(PreprocessRoad, IdsOfEqualSubtermsAcrossParts) {
  // Index 11 is "three parts sharing terms", with x*y in INIT and y*x in TARGET; reordering
  // kModels would break this test.
  CORVELParseTree tree(kModels[11].text, false, false);
  tree.preprocess(true);
  ASSERT_EQ("", preprocessProblems(tree));
  std::vector<Node*>& parts = *tree.getTree();
  // Collects every node that matches pred in preorder, from the root down through all children.
  auto findAll = [](Node* root, const std::function<bool(Node*)>& pred) {
    std::vector<Node*> found;
    std::function<void(Node*)> walk = [&](Node* n) {
      if (pred(n)) found.push_back(n);
      for (Node* c : *n->getChildrenList()) walk(c);
    };
    walk(root);
    return found;
  };
  // Matches a two-factor product of two different unprimed real variables. In this model the TRANS
  // product y * 2 does not match, because one factor is a constant.
  auto isProductOfXY = [](Node* n) {
    if (!dynamic_cast<Multexp*>(n) || n->getNodeSize() != 2) return false;
    auto* a = dynamic_cast<Realvar*>(n->getChild(0));
    auto* b = dynamic_cast<Realvar*>(n->getChild(1));
    return a && b && !a->isPrimed() && !b->isPrimed() && a->getName() != b->getName();
  };
  std::vector<Node*> init_products = findAll(parts[0], isProductOfXY);
  std::vector<Node*> target_products = findAll(parts[2], isProductOfXY);
  // Exactly one such product in INIT and one in TARGET, so the comparison below pairs the right
  // nodes.
  ASSERT_EQ(1u, init_products.size());
  ASSERT_EQ(1u, target_products.size());
  // The two products are written in opposite operand order and must still get the same id.
  EXPECT_EQ(init_products[0]->getNodeId(), target_products[0]->getNodeId());
  // Ids of variables and of subterms never meet.
  EXPECT_NE(tree.getFloatVarmap()->getId("x"), init_products[0]->getNodeId());
  // The product's id must lie below getMaxId, which the golden dump prints as "next id".
  EXPECT_LT(init_products[0]->getNodeId(), tree.getMaxId());
}

TEST(PreprocessRoad, PrimedAndUnprimedSumsGetTwoIds) {
  // x' in INIT, which constrains step 1, draws a warning.
  testing::internal::CaptureStderr();
  // The warning comes from the constructor, so stderr is captured around the parse alone.
  CORVELParseTree tree("DECL float [0, 5] x;\nINIT sin(x' + 1) > 0;\n"
                       "TRANS sin(x + 1) > 1/2 or sin(x' + 1) > 1/2;\nTARGET sin(x + 1) < 0;",
                       false, false);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  tree.preprocess(true);
  ASSERT_EQ("", preprocessProblems(tree));
  // The sums of x and of x' in the transition relation (x in [0, 5] leaves
  // every comparison undecided).
  Node* trans = tree.getTree()->at(1);
  // The transition relation must stay a two-way disjunction, since x in [0, 5] decides neither
  // sine comparison.
  ASSERT_EQ(2u, trans->getNodeSize());
  Node* sum_now = nullptr;
  Node* sum_next = nullptr;
  for (Node* disjunct : *trans->getChildrenList()) {
    // Assumes each disjunct is a comparison whose left child is sin(...) and whose argument is the
    // sum.
    Node* sum = disjunct->getChild(0)->getChild(0);
    ASSERT_NE(nullptr, dynamic_cast<Addexp*>(sum));
    // An instance id of 1 marks the occurrence of x'. Either operand is checked, because the
    // constant 1 may end up on either side.
    const bool primed = sum->getChild(0)->getInstanceId() == 1 || sum->getChild(1)->getInstanceId() == 1;
    (primed ? sum_next : sum_now) = sum;
  }
  ASSERT_NE(nullptr, sum_now);
  ASSERT_NE(nullptr, sum_next);
  // The sum of x and the sum of x' must get distinct ids.
  EXPECT_NE(sum_now->getNodeId(), sum_next->getNodeId());
  // The same sums in the other parts share their ids.
  EXPECT_EQ(sum_next->getNodeId(), tree.getTree()->at(0)->getChild(0)->getChild(0)->getNodeId());
  EXPECT_EQ(sum_now->getNodeId(), tree.getTree()->at(2)->getChild(0)->getChild(0)->getNodeId());
  // The instances of x and of x' in the transition relation; x is a state
  // variable.
  const uint64_t x = tree.getFloatVarmap()->getId("x");
  // The transition part holds both instances of x: instance 0 for x and instance 1 for x'.
  EXPECT_EQ((std::set<Collectvars::VarInstance>{{x, 0}, {x, 1}}), tree.collectvars_.vars_in_part_[1]);
  // x is primed in TRANS, so it is the single state variable.
  EXPECT_EQ(std::set<uint64_t>{x}, bitsOf(tree.primed_var_ids_));
}

// Without ids the comparisons keep none; everything else is the same.
TEST(PreprocessRoad, WithoutIdsComparisonsStayUnnamed) {
  // The same models as above, this time run through preprocess(false), and checked in the matching
  // mode without ids.
  for (const ModelCase& m : kModels) {
    SCOPED_TRACE(m.name);
    CORVELParseTree tree(m.text, false, false);
    tree.preprocess(false);
    EXPECT_EQ("", preprocessProblems(tree, /*with_ids=*/false));
    std::function<void(Node*)> walk = [&](Node* n) {
      // Every comparison node must keep id 0; other node kinds are not checked here.
      if (dynamic_cast<Compexp*>(n)) {
        EXPECT_EQ(0u, n->getNodeId());
      }
      for (Node* c : *n->getChildrenList()) walk(c);
    };
    for (Node* part : *tree.getTree()) walk(part);
  }
}

// The two-part form runs every step but the state-variable analysis.
TEST(PreprocessRoad, TwoPartForm) {
  // A_FORMULA and B_FORMULA split the EXPR section into two parts.
  CORVELParseTree tree("DECL boole a, b; float [0, 2] x; EXPR A_FORMULA a + b >= 1; x < 1; B_FORMULA x >= 1 or a;",
                       false, false);
  ASSERT_EQ(2u, tree.getTree()->size());
  tree.preprocess(true);
  EXPECT_EQ("", preprocessProblems(tree));
  EXPECT_EQ("", roadRecords(tree));
  // With no transition relation, no state variables are recorded.
  EXPECT_TRUE(tree.primed_var_ids_.empty());
  EXPECT_FALSE(tree.collectvars_.vars_in_part_[0].empty());
  EXPECT_FALSE(tree.collectvars_.vars_in_part_[1].empty());
  // vars_in_part_ has a third entry even for two parts, and it must stay empty.
  EXPECT_TRUE(tree.collectvars_.vars_in_part_[2].empty());
}

// The declared variables are every name of the three maps but the defines;
// a second collection changes nothing.
TEST(PreprocessRoad, DeclaredVariableIds) {
  // Defines are interleaved with the declarations, to show that they are skipped wherever they
  // appear.
  CORVELParseTree tree("DECL define c = 2; boole a; int [0, 3] k; define d = 5; float [0, 1] x;\n"
                       "EXPR a; k < c; x <= d;",
                       false, false);
  std::set<uint64_t> expected = {tree.getBooleVarmap()->getId("a"), tree.getIntVarmap()->getId("k"),
                                 tree.getFloatVarmap()->getId("x")};
  // Called directly on the parsed tree, without preprocess.
  tree.collectVariableIds();
  EXPECT_EQ(expected, bitsOf(tree.declared_var_ids_));
  const std::vector<bool> first = tree.declared_var_ids_;
  // A repeated call must leave the same bits and the same length, not add to the first result.
  tree.collectVariableIds();
  EXPECT_EQ(first, tree.declared_var_ids_);
  // The vector is expected to end just after x's id, the highest of the three declared ids.
  EXPECT_EQ(tree.getFloatVarmap()->getId("x") + 1, first.size());
}

// The checker is no rubber stamp: each kind of violation, planted in a
// preprocessed model, is reported.
TEST(PreprocessRoad, CheckerReportsPlantedViolations) {
  // Pairs the substring the checker must report with a mutation that plants that violation in a
  // preprocessed tree.
  struct Plant {
    const char* expected;
    std::function<void(std::vector<Node*>&)> plant;
  };
  const Plant plants[] = {
      {"EQexp left", [](std::vector<Node*>& parts) {
         // Rebuilds the first comparison as an EQexp over the same children. c's child list is
         // emptied before c is deleted, because those children now belong to the new node.
         Node* c = parts[0]->getChild(0);
         parts[0]->setChild(new EQexp(c->getChild(0), c->getChild(1)), 0);
         c->getChildrenList()->clear();
         delete c;
       }},
      {"no id", [](std::vector<Node*>& parts) { parts[0]->getChild(0)->setNodeId(0); }},
      {"Boolean constant below", [](std::vector<Node*>& parts) {
         // Puts a Boolconst in place of the second conjunct and frees the old subtree through
         // Deleter.
         Node* c = parts[0]->getChild(1);
         parts[0]->setChild(new Boolconst(true), 1);
         Deleter().deleteTree(c);
       }},
      {"not exactly one double", [](std::vector<Node*>& parts) {
         // Swaps the first comparison's right child for a Realconst 1/3 and frees the old child.
         Node* c = parts[0]->getChild(0);
         Node* k = c->getChild(1);
         c->setChild(new Realconst(1, 3), 1);
         delete k;
       }},
      {"equal subterms with two ids", [](std::vector<Node*>& parts) {
         // The second conjunct repeats the first one's term.
         parts[0]->getChild(1)->getChild(0)->setNodeId(parts[0]->getNodeId() + 1000);
       }},
      {"of a variable", [](std::vector<Node*>& parts) {
         // Returns the first Variable found in preorder, or nullptr if the subtree has none.
         std::function<Node*(Node*)> variable = [&](Node* n) -> Node* {
           if (dynamic_cast<Variable*>(n)) return n;
           for (Node* c : *n->getChildrenList()) {
             if (Node* v = variable(c)) return v;
           }
           return nullptr;
         };
         // Gives the first comparison the node id of a variable.
         parts[0]->getChild(0)->setNodeId(variable(parts[0])->getNodeId());
       }},
      {"term without interval", [](std::vector<Node*>& parts) {
         // Takes the interval away from the first comparison's left term.
         static_cast<Term*>(parts[0]->getChild(0)->getChild(0))->setBV(nullptr);
       }},
      {"wrong constant-term flag", [](std::vector<Node*>& parts) {
         // Marks the left term sin(x) + y as constant, although it contains variables.
         static_cast<Term*>(parts[0]->getChild(0)->getChild(0))->setConstTerm(true);
       }},
  };
  for (const Plant& p : plants) {
    // Each plant gets a fresh tree, so its violation is the only one. Both conjuncts compare the
    // same term sin(x) + y, which the plant for equal subterms relies on.
    CORVELParseTree tree("DECL float [-2, 2] x, y;\nEXPR sin(x) + y <= 1; sin(x) + y >= -1;", false, false);
    tree.preprocess(true);
    // The unmodified tree must pass and have two conjuncts, so a reported problem can only come
    // from the plant.
    ASSERT_EQ("", preprocessProblems(tree));
    ASSERT_EQ(2u, tree.getTree()->at(0)->getNodeSize());
    p.plant(*tree.getTree());
    // The check only needs the expected text to appear somewhere in the report; other reported
    // problems do not fail it.
    EXPECT_NE(std::string::npos, preprocessProblems(tree).find(p.expected)) << p.expected;
  }
}

// A construct that a pass of the road refuses ends the run with its message
// and status 1.
TEST(PreprocessRoad, RefusalsEndWithStatusOne) {
  const char* models[] = {
      "DECL float [1, 2] x; EXPR ln(x) > 0;",
      "DECL float [1, 2] x, y; EXPR x / y > 0;",
  };
  for (const char* model : models) {
    // Runs in a child process because the refusal ends the run.
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      CORVELParseTree tree(model, false, false);
      tree.preprocess(true);
    });
    // The refusal must end with status 1 and produce some text on either output stream.
    EXPECT_EQ(1, r.status) << model << r.out << r.err;
    EXPECT_FALSE((r.out + r.err).empty()) << model;
  }
}

// --- golden dumps ----------------------------------------------------------------

// Indented dump of a part: each node with its kind, name or value, node id,
// instance id, interval and constant-term mark.
void dumpNode(std::ostream& os, Node* n, int depth) {
  // Indents two spaces per level; the kind name comes from the checker's helper.
  os << std::string(2 * depth, ' ') << preprocess_check::kindName(n);
  if (auto* v = dynamic_cast<Variable*>(n)) os << " " << v->getName() << (v->isPrimed() ? "'" : "");
  if (auto* b = dynamic_cast<Boolconst*>(n)) os << " " << (b->getValue() ? "true" : "false");
  if (auto* i = dynamic_cast<Integerconst*>(n)) os << " " << i->getValue();
  // A real constant prints as numerator/denominator, e.g. 1/10.
  if (auto* r = dynamic_cast<Realconst*>(n)) os << " " << r->getNumerator() << "/" << r->getDenominator();
  os << " id=" << n->getNodeId();
  // The instance id is printed only when nonzero, so unprimed occurrences show no inst field.
  if (n->getInstanceId() != 0) os << " inst=" << n->getInstanceId();
  if (auto* t = dynamic_cast<Term*>(n)) {
    // The interval and the const mark appear only on Term nodes, and the interval only when one is
    // set.
    if (t->getBV() != nullptr) {
      os << " ";
      t->getBV()->print(os);
    }
    if (t->isConstTerm()) os << " const";
  }
  os << "\n";
  for (Node* c : *n->getChildrenList()) dumpNode(os, c, depth + 1);
}

std::string dumpModel(const char* text) {
  CORVELParseTree tree(text, false, false);
  tree.preprocess(true);
  std::ostringstream os;
  // EXPECT rather than ASSERT, because this helper returns a value. A failing check is recorded
  // while the dump is still produced.
  EXPECT_EQ("", preprocessProblems(tree));
  for (std::size_t i = 0; i < tree.getTree()->size(); ++i) {
    os << "part " << i << "\n";
    dumpNode(os, tree.getTree()->at(i), 1);
  }
  os << "state variables:";
  // The state-variable ids come from a set, so they print in ascending order.
  for (uint64_t id : bitsOf(tree.primed_var_ids_)) os << " " << id;
  os << "\nnext id: " << tree.getMaxId() << "\n";
  return os.str();
}

void expectGolden(const std::string& file, const std::string& dump) {
  // OSPREL_TEST_DATA is supplied from outside this file as the test data directory.
  const std::string path = std::string(OSPREL_TEST_DATA) + "/" + file;
  // When OSPREL_WRITE_GOLDEN is set, the dump is first written as the new golden file, so the
  // comparison below then matches whatever was produced.
  if (std::getenv("OSPREL_WRITE_GOLDEN")) std::ofstream(path) << dump;
  std::ifstream in(path);
  // A missing golden file stops the test here, before the comparison.
  ASSERT_TRUE(in.good()) << path;
  std::stringstream golden;
  golden << in.rdbuf();
  // The whole dump must match byte for byte, ids and intervals included.
  EXPECT_EQ(golden.str(), dump);
}

TEST(PreprocessRoad, GoldenDumpOfAFormula) {
  // A one-part model with a define, a disjunction, a disequation and implications.
  expectGolden("preprocessed_formula.txt",
               dumpModel("DECL define c = 3; float [-2, 2] x, y; int [0, 5] k; boole b;\n"
                         "EXPR x + 2*y <= c; x*y >= 1/3 or b; k != 2; b -> sin(x) + cos(1) < y; b -> x > 7;"));
}

TEST(PreprocessRoad, GoldenDumpOfATransitionSystem) {
  // A three-part model with a probabilistic choice and primed variables. Its dump also records the
  // state variables and the next id.
  expectGolden("preprocessed_transition_system.txt",
               dumpModel("DECL int [0, 10] pos; boole arrived; float [0, 10] v;\n"
                         "INIT pos = 0; !arrived; v * v <= 2;\n"
                         "DISTR R. coin p = [0 -> 0.5, 1 -> 0.5]:\n"
                         "TRANS pos' = pos + coin; arrived' <-> pos' >= 3; v' = v + 1/10;\n"
                         "TARGET arrived; v * v > 1;"));
}

}  // namespace
