// The parse-tree container's clause-generation, linear and side pipelines on
// parsed models: what each leaves in the formula parts (checked against a
// brute-force evaluation of the parsed formula), the clause lists, the ids
// and bit vectors it fills or leaves alone, and the texts and files of the
// side operations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "bool_eval.h"
#include "copyvisitor.h"
#include "corvel_test_support.h"
#include "deleter.h"

namespace {

using namespace tovi_frontend;

// Appends the process id so concurrent test runs do not share files; the suffix picks the
// extension.
std::string tempName(const char* suffix) { return "/tmp/osprel_pipe_" + std::to_string(getpid()) + suffix; }

// Pre-order search over the node and its children that returns at the first node pred accepts.
bool anyNode(Node* n, const std::function<bool(Node*)>& pred) {
  if (pred(n)) return true;
  for (unsigned i = 0; i < n->getNodeSize(); ++i)
    if (anyNode(n->getChild(i), pred)) return true;
  return false;
}

// True when any right, left or bi-implication or exclusive or remains.
bool hasImplications(Node* n) {
  return anyNode(n, [](Node* m) {
    return dynamic_cast<R_Implexp*>(m) || dynamic_cast<L_Implexp*>(m) || dynamic_cast<Bi_Implexp*>(m) ||
           dynamic_cast<Xorexp*>(m);
  });
}

// Negation normal form here means a Notexp appears only directly over a Boolvar, and no NEQexp
// appears at all.
bool isNnf(Node* n) {
  return !anyNode(n, [](Node* m) {
    if (dynamic_cast<Notexp*>(m)) return !dynamic_cast<Boolvar*>(m->getChild(0));
    return dynamic_cast<NEQexp*>(m) != nullptr;
  });
}

// Flat means no Andexp sits directly under an Andexp and no Orexp directly under an Orexp.
bool isFlat(Node* n) {
  return !anyNode(n, [](Node* m) {
    for (unsigned i = 0; i < m->getNodeSize(); ++i) {
      Node* c = m->getChild(i);
      if ((dynamic_cast<Andexp*>(m) && dynamic_cast<Andexp*>(c)) || (dynamic_cast<Orexp*>(m) && dynamic_cast<Orexp*>(c)))
        return true;
    }
    return false;
  });
}

typedef std::map<std::string, bool> Env;

// Primed variables get a trailing apostrophe, matching the names used in sameTruth.
std::string key(const Variable* v) { return v->getName() + (v->isPrimed() ? "'" : ""); }

// Only Boolvar leaves are expected; any other leaf fails the test, and env.at throws for a name
// missing from env.
bool holds(Node* formula, const Env& env) {
  return booltest::evalFormula(formula, [&](Node* n) {
    if (auto* v = dynamic_cast<Boolvar*>(n)) return env.at(key(v));
    ADD_FAILURE() << "unexpected node";
    return false;
  });
}

// Both formulas agree under every assignment of a, b, c, a', b', c'.
::testing::AssertionResult sameTruth(Node* before, Node* after) {
  const char* names[] = {"a", "b", "c", "a'", "b'", "c'"};
  // 64 = 2^6 assignments, where bit i of bits gives the value of names[i].
  for (int bits = 0; bits < 64; ++bits) {
    Env env;
    for (int i = 0; i < 6; ++i) env[names[i]] = (bits >> i) & 1;
    if (holds(before, env) != holds(after, env))
      return ::testing::AssertionFailure() << corvel_test::show(before) << " and " << corvel_test::show(after)
                                           << " differ at assignment " << bits;
  }
  return ::testing::AssertionSuccess();
}

// Uses every implication form, xor and negations over compound formulas, so each part has rewrites
// to undergo.
const char* kBooleanSystem =
    "DECL boole a; boole b; boole c;\n"
    "INIT !(a -> b) or (c <-> !a);\n"
    "TRANS (a' <-> (b xor c)) and (b' <- !(a and (b or c))) and (c' -> (a or (b and !c)));\n"
    "TARGET !(a xor (b <-> c)) and (a or (b or c));\n";

// Takes deep copies before generateClauses rewrites the tree, so the formulas can be compared
// afterwards.
std::vector<Node*> copyParts(CORVELParseTree& tree) {
  std::vector<Node*> copies;
  Copyvisitor copier;
  for (Node* part : *tree.getTree()) copies.push_back(copier.copy(part));
  return copies;
}

// Frees only the copies; the tree's own parts stay with the tree.
void freeParts(std::vector<Node*>& parts) {
  for (Node* p : parts) Deleter().deleteTree(p);
}

TEST(GenerateClauses, PartsStayEquivalentInFlatNegationNormalForm) {
  // Runs with both settings of multinodes; flatness is demanded only when it is on.
  for (bool multinodes : {false, true}) {
    CORVELParseTree tree(kBooleanSystem, false, false);
    std::vector<Node*> before = copyParts(tree);
    tree.generateClauses(multinodes, /*both_directions=*/true);
    // INIT, TRANS and TARGET remain three parts.
    ASSERT_EQ(3u, tree.getTree()->size());
    for (std::size_t i = 0; i < 3; ++i) {
      Node* part = (*tree.getTree())[i];
      // Each part is a root after the rewrite.
      EXPECT_EQ(nullptr, part->getParentNode());
      EXPECT_FALSE(hasImplications(part));
      EXPECT_TRUE(isNnf(part)) << corvel_test::show(part);
      if (multinodes) {
        EXPECT_TRUE(isFlat(part)) << corvel_test::show(part);
      }
      EXPECT_TRUE(sameTruth(before[i], part));
    }
    EXPECT_FALSE(tree.createcorvelclauses_.getInitClauses().empty());
    EXPECT_FALSE(tree.createcorvelclauses_.getTransClauses().empty());
    EXPECT_FALSE(tree.createcorvelclauses_.getTargetClauses().empty());
    // The declared variables and those primed in the transition relation.
    const uint64_t ids[] = {tree.getBooleVarmap()->getId("a"), tree.getBooleVarmap()->getId("b"),
                            tree.getBooleVarmap()->getId("c")};
    // Every declared variable is also primed in TRANS, so both bit vectors hold it; the size
    // checks come first to keep the indexing in range.
    for (uint64_t id : ids) {
      ASSERT_LT(id, tree.declared_var_ids_.size());
      EXPECT_TRUE(tree.declared_var_ids_[id]);
      ASSERT_LT(id, tree.primed_var_ids_.size());
      EXPECT_TRUE(tree.primed_var_ids_[id]);
    }
    freeParts(before);
  }
}

TEST(GenerateClauses, AtomsGetSharedIds) {
  CORVELParseTree tree(
      "DECL float [0, 10] x; float [-5, 5] y; boole b; boole c;\n"
      "EXPR (b -> x + y > 3) and (c or x + y > 3) and !(x = 2 * y) and (x != 1 xor b);\n",
      false, false);
  // x + y > 3 appears twice in the formula.
  tree.generateClauses(/*multinodes=*/true, /*both_directions=*/false);
  Node* part = (*tree.getTree())[0];
  EXPECT_FALSE(hasImplications(part));
  EXPECT_TRUE(isNnf(part)) << corvel_test::show(part);
  const std::vector<Node*>& atoms = tree.createcorvelclauses_.constraints_;
  ASSERT_FALSE(atoms.empty());
  std::map<int32_t, uint64_t> id_of_structure;
  for (Node* atom : atoms) {
    EXPECT_GT(atom->getSharingId(), 0);
    EXPECT_GT(atom->getNodeId(), 0u);
    // Equal structures (the copies of x + y > 3) get one node id.
    auto it = id_of_structure.emplace(atom->getSharingId(), atom->getNodeId()).first;
    EXPECT_EQ(it->second, atom->getNodeId());
  }
  // Fewer sharing ids than atoms shows that equal atoms were merged.
  EXPECT_LT(id_of_structure.size(), atoms.size());
  // An EXPR model has no primed variables, so the bit vector stays empty.
  EXPECT_TRUE(tree.primed_var_ids_.empty());

  // Printing runs in a child process, whose output and status are captured.
  corvel_test::RunResult printed = corvel_test::runInChild([&] { tree.printClauses(); });
  EXPECT_EQ(0, printed.status);
  EXPECT_FALSE(printed.out.empty());
}

TEST(GenerateLpClauses, AssignsNoIdsAndFillsNoBitVector) {
  CORVELParseTree tree(
      "DECL float [0, 10] x; float [0, 10] y;\n"
      "INIT x = 0 and y <= 1;\n"
      "TRANS (x' = x + y -> y' >= y) and !(x' > 2 * x);\n"
      "TARGET x + y >= 4 xor y <= 3;\n",
      false, false);
  // The linear pipeline still removes implications and reaches negation normal form, but fills
  // neither bit vector.
  tree.generateLpClauses();
  EXPECT_TRUE(tree.primed_var_ids_.empty());
  EXPECT_TRUE(tree.declared_var_ids_.empty());
  for (Node* part : *tree.getTree()) {
    EXPECT_FALSE(hasImplications(part));
    EXPECT_TRUE(isNnf(part)) << corvel_test::show(part);
  }
  EXPECT_FALSE(tree.createcorvelclauses_.getTransClauses().empty());
}

TEST(PrintDnf, PartsOnStandardOutputProgressOnStandardError) {
  // The whole pipeline runs in a child whose standard output, standard error and exit status are
  // captured.
  corvel_test::RunResult res = corvel_test::runInChild([] {
    CORVELParseTree tree(
        "DECL float [0, 10] x; float [0, 10] y;\n"
        "EXPR !(x < 1 and y < 1) and x <= 5;\n",
        false, false);
    tree.printDnf();
    const std::string file = tempName(".asy");
    tree.plotSimpleBoundDnf(file);
    // Prints 1 when the plot file is non-empty.
    std::cout << "plot:" << !corvel_test::readFile(file).empty();
    std::remove(file.c_str());
  });
  EXPECT_EQ(0, res.status) << res.err;
  EXPECT_EQ("Starting DNF construction ...........done\n", res.err);
  // Two boxes: x in [1, 5], and x <= 5 with y >= 1.
  EXPECT_EQ(
      "######## 0. formula #######\n"
      "( ( ( x >=  1  ) and\n( x <=  5  ) ) or ( ( x <=  5  ) and\n( y >=  1  ) ) )\n"
      "\n"
      "plot:1",
      res.out);

}

// The print of the normal form runs no implication elimination: the
// negation normal form refuses the implication with its text and status 1.
TEST(PrintDnf, ImplicationIsRefusedWithStatusOne) {
  corvel_test::RunResult res = corvel_test::runInChild([] {
    CORVELParseTree tree("DECL float [0, 1] x; boole b;\nEXPR b -> x > 0.5;\n", false, false);
    tree.printDnf();
  });
  // The refusal exits with status 1 and writes its text to standard output.
  EXPECT_EQ(1, res.status);
  EXPECT_EQ(
      "Not yet implemented. \n Before you can create negated normalform\nyou have to use the eliminate_impl "
      "visitor!!!\n",
      res.out);
}

TEST(PlotSimpleBoundDnf, NeedsOnePart) {
  corvel_test::RunResult res = corvel_test::runInChild([] {
    // This model has three parts, so the one-part check fails; the child exits with a nonzero
    // status and names the check on standard error.
    CORVELParseTree tree("DECL float [0, 1] x;\nINIT x <= 1;\nTRANS x' >= x;\nTARGET x >= 1;\n", false, false);
    tree.plotSimpleBoundDnf(tempName(".asy"));
  });
  EXPECT_NE(0, res.status);
  EXPECT_NE(std::string::npos, res.err.find("corvel_parse_tree.size() == 1"));
}

TEST(Write2SMT, GivesIdsAndWritesTheBenchmark) {
  CORVELParseTree tree("DECL float [-2, 1.5] x; float [0, 10] y; boole b;\nEXPR x + 2 * y >= -5 and (b -> x < y);\n",
                       false, false);
  const std::string file = tempName(".smt");
  tree.write2SMT(file);
  const std::string text = corvel_test::readFile(file);
  std::remove(file.c_str());
  // The benchmark declares the quantifier-free linear real arithmetic logic.
  EXPECT_NE(std::string::npos, text.find(":logic QF_LRA")) << text;
  // The boolean variable is written as bool_id followed by its id from the variable map.
  EXPECT_NE(std::string::npos, text.find("bool_id" + std::to_string(tree.getBooleVarmap()->getId("b")))) << text;
}

TEST(WriteUnrolledBmc, WritesTheUnwinding) {
  CORVELParseTree tree(
      "DECL float [0, 10] x; float [0, 10] y;\n"
      "INIT x = 0; y = 1;\n"
      "TRANS x' = x + y; y' = y;\n"
      "TARGET x >= 3;\n",
      false, false);
  const std::string file = tempName(".smt");
  // Unwinds the transition relation to depth 2.
  tree.write_unrolled_bmc(file, 2);
  const std::string text = corvel_test::readFile(file);
  std::remove(file.c_str());
  EXPECT_FALSE(text.empty());
  // Writing the unwinding also leaves the parts free of implications.
  for (Node* part : *tree.getTree()) EXPECT_FALSE(hasImplications(part));
}

}  // namespace
