// The linearity classification of comparisons and the variable ids by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classifyconstraints.h"
#include "corvel_test_support.h"
#include "norm_test_util.h"
#include "setvariableids.h"

using namespace normtest;

namespace {

Node* div2(Node* a, Node* b) { return mk<Divexp>({a, b}); }
Node* sn(Node* a) { return mk<Sinusexp>({a}); }

// Casts without a check, so it must only be given a comparison node.
bool linFlag(Node* comparison) { return static_cast<Compexp*>(comparison)->isLinCon(); }

// ---------------------------------------------------------------------------
// Classification

struct ClassCase {
  const char* text;
  Node* comparison;
  bool linear;
};

// Returns freshly built trees on each call, and the caller frees them. Per the table, products
// with a constant factor and primed real variables stay linear, while products of two variables,
// integer variables, division (even of two constants), abs, sine, power and min are not.
std::vector<ClassCase> classificationTable() {
  return {
      {"x + 2*y - 3 <= 0", le(sub(add({rv("x"), mul({ic(2), rv("y")})}), ic(3)), ic(0)), true},
      {"-(x - y) >= 1", ge(neg(sub(rv("x"), rv("y"))), ic(1)), true},
      {"3*(x + 1) = 2", eq(mul({ic(3), add({rv("x"), ic(1)})}), ic(2)), true},
      {"(2*3)*x <= 1", le(mul({mul({ic(2), ic(3)}), rv("x")}), ic(1)), true},
      {"x*(1/2) - y' > 0", gt(sub(mul({rv("x"), rc(1, 2)}), rv("y", true)), ic(0)), true},
      {"5 <= 1 (constant left side)", le(ic(5), ic(1)), true},
      {"x*y < 1", lt(mul({rv("x"), rv("y")}), ic(1)), false},
      {"x*(y + 1) > 0", gt(mul({rv("x"), add({rv("y"), ic(1)})}), ic(0)), false},
      {"-(x)*(-(y)) > 0", gt(mul({neg(rv("x")), neg(rv("y"))}), ic(0)), false},
      {"i + x <= 1 (integer variable)", le(add({iv("i"), rv("x")}), ic(1)), false},
      {"i <= 1", le(iv("i"), ic(1)), false},
      {"x / 2 <= 1", le(div2(rv("x"), ic(2)), ic(1)), false},
      {"4 / 2 <= 1", le(div2(ic(4), ic(2)), ic(1)), false},
      {"abs(x) <= 1", le(ab(rv("x")), ic(1)), false},
      {"sin(x) + y <= 1", le(add({sn(rv("x")), rv("y")}), ic(1)), false},
      {"x^2 = 1", eq(pw(rv("x"), 2), ic(1)), false},
      {"min(x, y) >= 0", ge(mn(rv("x"), rv("y")), ic(0)), false},
  };
}

TEST(ClassifyConstraints, TableOfComparisons) {
  for (const ClassCase& c : classificationTable()) {
    // Each comparison is classified on its own, as the single part.
    std::vector<Node*> parts{c.comparison};
    ClassifyConstraints pass;
    pass.do_it(&parts);
    EXPECT_EQ(c.linear, linFlag(c.comparison)) << c.text;
    // Frees the comparison built for this row, since every call to the table builds new trees.
    freeTree(c.comparison);
  }
}

// One object classifies all comparisons of the parts, under every connective,
// and what one comparison leaves on the stack (a product stops half way)
// does not reach the next: every flag equals the flag of the comparison
// classified on its own.
TEST(ClassifyConstraints, OneObjectOverAllPartsAndConnectives) {
  // All 17 comparisons are placed in one set of parts: init takes the first three, trans the next
  // four, and the last ten are each wrapped as a bi-implication with true.
  std::vector<ClassCase> table = classificationTable();
  std::vector<Node*> comparisons;
  for (const ClassCase& c : table) comparisons.push_back(c.comparison);
  // A linear comparison already flagged must be reset by the pass, and a
  // stale flag must not survive.
  static_cast<Compexp*>(comparisons[6])->setIsLinCon(true);
  size_t k = 0;
  // Hands out comparisons in table order, so k ends at the table's size once rest is filled.
  auto next = [&] { return comparisons[k++]; };
  Node* init = conj({next(), disj({next(), no(next())}), bv("b")});
  Node* trans = mk<Xorexp>({mk<R_Implexp>({next(), next()}), mk<L_Implexp>({next(), next()})});
  std::vector<Node*> rest;
  while (k < comparisons.size()) rest.push_back(mk<Bi_Implexp>({next(), bc(true)}));
  // An empty disjunction whose children are added below, to hold the wrapped remaining
  // comparisons.
  Node* target = disj({});
  for (Node* r : rest) target->addChild(r);
  // Three parts (init, trans, target); the death test below shows four parts being refused.
  std::vector<Node*> parts{init, trans, target};
  ClassifyConstraints pass;
  pass.do_it(&parts);
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].linear, linFlag(comparisons[i])) << table[i].text;
  // Order matters not: the reverse order gives the same flags.
  std::vector<Node*> reversed{target, trans, init};
  // The same pass object runs a second time over the same nodes.
  pass.do_it(&reversed);
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].linear, linFlag(comparisons[i])) << table[i].text;
  // Freeing the three parts frees every comparison inside them, so the table's pointers are not
  // freed separately.
  for (Node* p : parts) freeTree(p);
}

TEST(ClassifyConstraints, TreeUnchanged) {
  Node* root = conj({le(mul({rv("x"), rv("y")}), ic(1)), ge(add({rv("x"), rc(1, 3)}), ic(0))});
  const std::string before = str(root);
  std::vector<Node*> parts{root};
  ClassifyConstraints pass;
  pass.do_it(&parts);
  // Classification only sets flags: the printed form is unchanged and treeProblems finds nothing.
  EXPECT_EQ(before, str(root));
  EXPECT_EQ("", treeProblems(root));
  freeTree(root);
}

TEST(ClassifyConstraintsDeathTest, RefusedShapes) {
  // Disequations are gone after the constraint simplification; a right side
  // that is no constant has not been through it.
  std::vector<std::pair<const char*, std::function<Node*()>>> refused = {
      {"disequation", [] { return ne(rv("x"), ic(1)); }},
      {"right side not constant", [] { return le(rv("x"), rv("y")); }},
      {"four parts", [] { return bv("b"); }},
  };
  for (auto& r : refused) {
    // runInChild reports a status and the captured output streams; every refused shape must give
    // status -1.
    corvel_test::RunResult res = corvel_test::runInChild([&] {
      Node* n = r.second();
      std::vector<Node*> parts{n};
      // The four-parts case passes one node four times, while one part and three parts are
      // accepted above.
      if (std::string(r.first) == "four parts") parts.assign(4, n);
      ClassifyConstraints pass;
      pass.do_it(&parts);
    });
    EXPECT_EQ(-1, res.status) << r.first;
  }
}

// ---------------------------------------------------------------------------
// Variable ids by name

const char kModel[] =
    "DECL boole b; int [0, 5] i; float [0, 10] x, y;\n"
    "INIT x = 0; b;\n"
    "TRANS x' = x + y ^ 2; b' <-> !b; i' >= i;\n"
    "TARGET x >= nrt(y, 3) and i <= 4;\n";

struct VarSeen {
  std::string name;
  uint64_t id;
  int64_t instance;
};

void collect(Node* n, std::vector<VarSeen>& out, std::vector<Node*>& constants) {
  // Walks the tree depth-first, parent before children, so two walks of the same tree list the
  // nodes in the same order.
  if (auto* v = dynamic_cast<Variable*>(n)) out.push_back({v->getName(), n->getNodeId(), n->getInstanceId()});
  if (dynamic_cast<Constant*>(n)) constants.push_back(n);
  for (size_t i = 0; i < n->getNodeSize(); ++i) collect(n->getChild(static_cast<unsigned>(i)), out, constants);
}

TEST(SetVariableIds, EveryOccurrenceGetsTheIdOfItsName) {
  // Parsing fills the global maps CorvelBooleVarmap, CorvelIntVarmap and CorvelFloatVarmap,
  // against which the ids are checked.
  tovi_frontend::CORVELParseTree tree(kModel, false, false);
  // The next id and the name count are taken before the pass, to show later that the pass adds
  // neither ids nor names.
  const uint64_t next_id = tree.getMaxId();
  const size_t names = CorvelBooleVarmap.size() + CorvelIntVarmap.size() + CorvelFloatVarmap.size();
  std::vector<Node*>* parts = tree.getTree();
  SetVariableIds pass;
  pass.do_it(parts, tree.getBooleVarmap(), tree.getIntVarmap(), tree.getFloatVarmap());
  std::vector<VarSeen> seen;
  std::vector<Node*> constants;
  for (Node* p : *parts) collect(p, seen, constants);
  ASSERT_EQ(12u, seen.size());
  int primed = 0;
  for (const VarSeen& v : seen) {
    // The name b is boolean and i is integer, and every other name is real.
    const uint64_t expected = v.name == "b"   ? CorvelBooleVarmap.getId("b")
                              : v.name == "i" ? CorvelIntVarmap.getId("i")
                                              : CorvelFloatVarmap.getId(v.name);
    EXPECT_EQ(expected, v.id) << v.name;
    // Instance id 1 marks a primed occurrence.
    primed += v.instance == 1;
  }
  EXPECT_EQ(3, primed) << "x', b' and i' keep instance id 1";
  // Constants, the exponent of the power and the index of the root among
  // them, keep the id they had (none).
  EXPECT_EQ(4u, constants.size());
  for (Node* c : constants) EXPECT_EQ(0u, c->getNodeId());

  // A second run changes nothing, and the maps never move.
  pass.do_it(parts, tree.getBooleVarmap(), tree.getIntVarmap(), tree.getFloatVarmap());
  std::vector<VarSeen> again;
  constants.clear();
  for (Node* p : *parts) collect(p, again, constants);
  // Both walks visit the nodes in the same order, so ids can be compared pairwise.
  for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k].id, again[k].id);
  EXPECT_EQ(next_id, tree.getMaxId());
  EXPECT_EQ(next_id, CorvelBooleVarmap.getMaxVarId());
  EXPECT_EQ(names, CorvelBooleVarmap.size() + CorvelIntVarmap.size() + CorvelFloatVarmap.size());
}

TEST(SetVariableIds, RealNameAlsoInIntegerMapIsReported) {
  // A real name that is also in the integer map: the run still exits with 0, writes "wrong
  // inserted !!!" to the error stream, and the occurrence gets id 1.
  corvel_test::RunResult r = corvel_test::runInChild([] {
    Variable_id_map b, i, f;
    f.addVariable("x");
    i.addVariable("x");
    std::vector<Node*> parts{le(rv("x"), ic(1))};
    SetVariableIds pass;
    pass.do_it(&parts, &b, &i, &f);
    std::cout << parts[0]->getChild(0)->getNodeId();
    freeTree(parts[0]);
  });
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("wrong inserted !!!\n", r.err);
  EXPECT_EQ("1", r.out);
}

TEST(SetVariableIdsDeathTest, MissingNamesStopTheRun) {
  struct Case {
    const char* what;
    bool in_int_map;
    const char* err_start;
  };
  // err_start is the text the error output must begin with: the missing name, then the
  // wrong-inserted line when the name is in the integer map.
  const Case cases[] = {
      {"in no map", false, "zz\n"},
      {"only in the integer map", true, "zz\nwrong inserted !!!\n"},
  };
  for (const Case& c : cases) {
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      Variable_id_map b, i, f;
      if (c.in_int_map) i.addVariable("zz");
      std::vector<Node*> parts{le(rv("zz"), ic(1))};
      SetVariableIds pass;
      pass.do_it(&parts, &b, &i, &f);
    });
    EXPECT_EQ(-1, r.status) << c.what;
    EXPECT_EQ(0u, r.err.find(c.err_start)) << c.what << ": " << r.err;
    // Either way, the run ends on the failed assertion that the real map holds the name.
    EXPECT_NE(std::string::npos, r.err.find("rlook_up_->isInserted(node->getName())")) << c.what;
  }
  // A boolean name missing from the boolean map fails the matching assertion on the boolean map.
  corvel_test::RunResult r = corvel_test::runInChild([] {
    Variable_id_map b, i, f;
    std::vector<Node*> parts{bv("q")};
    SetVariableIds pass;
    pass.do_it(&parts, &b, &i, &f);
  });
  EXPECT_EQ(-1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("blook_up_->isInserted(node->getName())"));
}

}  // namespace
