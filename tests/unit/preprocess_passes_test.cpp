// The passes of the preprocessing road, each on small hand-built trees:
// Boolean-constant propagation against brute-force evaluation, equation
// splitting, safe simple bounds and their refusal, identifiers of shared
// subterms, state variables, variables per part and constant terms.
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analyzevartypes.h"
#include "collect_vars_in_formula_part.h"
#include "copyvisitor.h"
#include "corvel_test_support.h"
#include "bool_eval.h"
#include "detect_const_terms.h"
#include "eliminate_equals.h"
#include "generate_safe_simp_bounds.h"
#include "giveidtoconstraints.h"
#include "nodeop.h"
#include "normalization.h"
#include "norm_test_util.h"
#include "sharing.h"
#include "simplifytruefalse.h"

using namespace normtest;

namespace {

// --- Boolean evaluation -------------------------------------------------------

typedef std::map<std::string, bool> Assignment;

bool eval(Node* formula, const Assignment& a) {
  return booltest::evalFormula(formula, [&](Node* n) {
    auto* v = dynamic_cast<Boolvar*>(n);
    EXPECT_NE(v, nullptr) << str(n);
    return v != nullptr && a.at(v->getName());
  });
}

// Every assignment of the named variables.
void forEachAssignment(const std::vector<std::string>& names, const std::function<void(const Assignment&)>& f) {
  for (unsigned bits = 0; bits < (1u << names.size()); ++bits) {
    Assignment a;
    for (std::size_t i = 0; i < names.size(); ++i) a[names[i]] = ((bits >> i) & 1u) != 0;
    f(a);
  }
}

// Empty when no Boolean constant stands below the root.
std::string constantsBelowRoot(Node* root) {
  std::string problems;
  std::function<void(Node*)> walk = [&](Node* n) {
    for (Node* c : *n->getChildrenList()) {
      if (dynamic_cast<Boolconst*>(c)) problems += "constant below " + str(n) + "; ";
      walk(c);
    }
  };
  walk(root);
  return problems;
}

Node* copyOf(Node* n) {
  Copyvisitor copier;
  return copier.copy(n);
}

// --- the 36 folds of the two-operand connectives ------------------------------

enum OperandKind { kVariable, kTrue, kFalse };

Node* operand(OperandKind k, const char* name) {
  if (k == kVariable) return bv(name);
  return bc(k == kTrue);
}

struct ConnectiveCase {
  const char* name;
  std::function<Node*(Node*, Node*)> make;
  std::function<bool(bool, bool)> meaning;
};

const ConnectiveCase kConnectives[] = {
    {"->", [](Node* a, Node* b) { return mk<R_Implexp>({a, b}); }, [](bool a, bool b) { return !a || b; }},
    {"<-", [](Node* a, Node* b) { return mk<L_Implexp>({a, b}); }, [](bool a, bool b) { return a || !b; }},
    {"<->", [](Node* a, Node* b) { return mk<Bi_Implexp>({a, b}); }, [](bool a, bool b) { return a == b; }},
    {"xor", [](Node* a, Node* b) { return mk<Xorexp>({a, b}); }, [](bool a, bool b) { return a != b; }},
};

// Every connective with every pair of operands (a variable, true or false),
// once as a whole part and once inside a conjunction: the result must mean
// what the connective meant under every assignment, keep no constant below
// the root, be a proper tree, and move a surviving operand instead of
// copying it.
TEST(Simplifytruefalse, ThirtySixFoldsAgainstBruteForce) {
  const OperandKind kinds[] = {kVariable, kTrue, kFalse};
  int rows = 0;
  for (const ConnectiveCase& c : kConnectives) {
    for (OperandKind ka : kinds) {
      for (OperandKind kb : kinds) {
        ++rows;
        for (bool nested : {false, true}) {
          SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(ka) + std::to_string(kb) +
                       (nested ? " nested" : " root"));
          Node* a = operand(ka, "a");
          Node* b = operand(kb, "b");
          Node* formula = c.make(a, b);
          Node* root = nested ? conj({bv("z"), formula, bv("w")}) : formula;
          Node* original = copyOf(root);
          Simplifytruefalse pass;
          Node* result = pass.simplify(root);
          EXPECT_EQ("", treeProblems(result));
          if (!dynamic_cast<Boolconst*>(result)) {
            EXPECT_EQ("", constantsBelowRoot(result));
          }
          forEachAssignment({"a", "b", "z", "w"}, [&](const Assignment& v) {
            bool expected = c.meaning(ka == kVariable ? v.at("a") : ka == kTrue,
                                      kb == kVariable ? v.at("b") : kb == kTrue);
            if (nested) expected = expected && v.at("z") && v.at("w");
            EXPECT_EQ(expected, eval(original, v));
            EXPECT_EQ(expected, eval(result, v)) << str(result);
          });
          // A surviving variable operand is the very node that went in.
          if (!nested && ka == kVariable && kb != kVariable) {
            Node* survivor = dynamic_cast<Notexp*>(result) ? result->getChild(0) : result;
            if (!dynamic_cast<Boolconst*>(result)) {
              EXPECT_EQ(a, survivor);
            }
          }
          if (!nested && ka == kVariable && kb == kVariable) {
            EXPECT_EQ(formula, result);
          }
          freeTree(result);
          freeTree(original);
        }
      }
    }
  }
  EXPECT_EQ(36, rows);
}

// The shapes that the edge cases of the pass name.
TEST(Simplifytruefalse, ShapesOfConjunctionsDisjunctionsAndNegations) {
  struct Case {
    std::function<Node*()> make;
    const char* expected;
  };
  const Case cases[] = {
      {[] { return bc(true); }, "true"},
      {[] { return conj({bv("x"), bc(true)}); }, "x"},
      {[] { return disj({bv("x"), bc(false), bv("y")}); }, "(or x y)"},
      {[] { return conj({bv("x"), bc(false), bv("y")}); }, "false"},
      {[] { return conj({bc(true), bc(true)}); }, "true"},
      {[] { return disj({bc(false), bc(false)}); }, "false"},
      {[] { return disj({bv("x"), conj({bv("y"), bc(false)})}); }, "x"},
      {[] { return no(bc(true)); }, "false"},
      {[] { return no(no(bv("x"))); }, "(not (not x))"},
      {[] { return impl(bv("x"), bc(false)); }, "(not x)"},
      {[] { return mk<L_Implexp>({bc(false), bv("y")}); }, "(not y)"},
      {[] { return mk<Xorexp>({bv("x"), bc(true)}); }, "(not x)"},
      {[] { return mk<L_Implexp>({bc(false), bc(true)}); }, "false"},
      {[] { return lt(ic(3), ic(2)); }, "(< 3 2)"},
      {[] { return conj({bv("x")}); }, "(and x)"},
      {[] { return conj({}); }, "(and)"},
      // Constants reached only after the inner connectives folded.
      {[] { return disj({no(conj({bc(true), bc(true)})), impl(bc(true), bv("q")), bc(false)}); }, "q"},
  };
  for (const Case& c : cases) {
    Simplifytruefalse pass;
    Node* result = pass.simplify(c.make());
    EXPECT_EQ(c.expected, str(result));
    EXPECT_EQ("", treeProblems(result)) << c.expected;
    freeTree(result);
  }
}

// Random formulas over three variables with constants sprinkled in: the
// result means the same under every assignment and holds a constant only
// as the whole part.  One object serves all of them, as on the road.
TEST(Simplifytruefalse, RandomFormulasKeepTheirMeaning) {
  std::mt19937 rng(20261214);
  const char* names[] = {"p", "q", "r"};
  std::function<Node*(int)> gen = [&](int depth) -> Node* {
    const int pick = static_cast<int>(rng() % (depth <= 0 ? 3u : 10u));
    switch (pick) {
      case 0: return bc(rng() % 2 == 0);
      case 1:
      case 2: return bv(names[rng() % 3]);
      case 3: return no(gen(depth - 1));
      case 4: return impl(gen(depth - 1), gen(depth - 1));
      case 5: return mk<L_Implexp>({gen(depth - 1), gen(depth - 1)});
      case 6: return mk<Bi_Implexp>({gen(depth - 1), gen(depth - 1)});
      case 7: return mk<Xorexp>({gen(depth - 1), gen(depth - 1)});
      default: {
        const unsigned n = 1 + rng() % 4;
        std::vector<Node*> kids;
        for (unsigned i = 0; i < n; ++i) kids.push_back(gen(depth - 1));
        Node* j = pick == 8 ? static_cast<Node*>(new Andexp()) : new Orexp();
        for (Node* k : kids) j->addChild(k);
        return j;
      }
    }
  };
  Simplifytruefalse pass;
  int constant_results = 0;
  for (int round = 0; round < 400; ++round) {
    Node* root = gen(4);
    Node* original = copyOf(root);
    Node* result = pass.simplify(root);
    ASSERT_EQ("", treeProblems(result));
    if (dynamic_cast<Boolconst*>(result)) ++constant_results;
    else ASSERT_EQ("", constantsBelowRoot(result)) << str(result);
    forEachAssignment({"p", "q", "r"}, [&](const Assignment& v) {
      ASSERT_EQ(eval(original, v), eval(result, v)) << str(original) << " became " << str(result);
    });
    freeTree(result);
    freeTree(original);
  }
  // Guard against a generator that never reaches the interesting cases.
  EXPECT_GT(constant_results, 10);
}

// --- equation splitting -----------------------------------------------------

TEST(EliminateEquals, SplitsEquationsBelowTheConnectives) {
  std::vector<Node*> parts = {
      eq(rv("x"), add({rv("y"), ic(1)})),
      no(eq(rv("x"), ic(2))),
      disj({bv("b"), impl(bv("c"), eq(iv("i"), rv("x", true)))}),
      // Left to later passes: disequations and anything below a comparison.
      ne(rv("x"), ic(1)),
  };
  Node* old_root = parts[0];
  Node* lhs = parts[0]->getChild(0);
  lhs->setNodeId(7);
  EliminateEquals pass;
  pass.do_it(&parts);
  EXPECT_NE(old_root, parts[0]);
  EXPECT_EQ("(and (>= x (+ y 1)) (<= x (+ y 1)))", str(parts[0]));
  EXPECT_EQ("(not (and (>= x 2) (<= x 2)))", str(parts[1]));
  EXPECT_EQ("(or b (-> c (and (>= i x') (<= i x'))))", str(parts[2]));
  EXPECT_EQ("(!= x 1)", str(parts[3]));
  // The left conjunct holds the equation's own children, the right one
  // copies that keep node and instance ids.
  Node* left = parts[0]->getChild(0);
  Node* right = parts[0]->getChild(1);
  EXPECT_EQ(lhs, left->getChild(0));
  EXPECT_NE(lhs, right->getChild(0));
  EXPECT_EQ(7u, right->getChild(0)->getNodeId());
  EXPECT_EQ(1, parts[2]->getChild(1)->getChild(1)->getChild(1)->getChild(1)->getInstanceId());
  for (Node* p : parts) {
    EXPECT_EQ("", treeProblems(p));
    freeTree(p);
  }
}

// --- safe simple bounds ----------------------------------------------------------

TEST(GenSafeSimpBound, KeepsExactDoublesAndMovesTheOthers) {
  const int64_t two53 = int64_t(1) << 53;
  struct Case {
    std::function<Node*()> make;
    const char* expected;
  };
  const Case cases[] = {
      {[] { return ge(rv("x"), rc(1, 2)); }, "(>= x 1/2)"},
      {[] { return gt(rv("x"), rc(1, 10)); }, "(> (- x 1/10) 0/1)"},
      {[&] { return le(rv("x"), ic(two53)); }, "(<= x 9007199254740992)"},
      {[&] { return le(rv("x"), ic(two53 + 1)); }, "(<= (- x 9007199254740993) 0/1)"},
      {[&] { return lt(rv("x"), ic(-two53 - 1)); }, "(< (- x -9007199254740993) 0/1)"},
      {[] { return lt(rv("x"), rc(-3, 4)); }, "(< x -3/4)"},
      {[] { return conj({no(lt(rv("x"), rc(1, 3))), impl(bv("b"), ge(rv("y"), ic(3)))}); },
       "(and (not (< (- x 1/3) 0/1)) (-> b (>= y 3)))"},
  };
  for (const Case& c : cases) {
    Node* part = c.make();
    GenSafeSimpBound pass;
    EXPECT_EQ(part, pass.do_it(part));
    EXPECT_EQ(c.expected, str(part));
    // Running it again changes nothing more.
    pass.do_it(part);
    EXPECT_EQ(c.expected, str(part));
    EXPECT_EQ("", treeProblems(part));
    freeTree(part);
  }
}

// An equation or disequation reaching the pass is refused with its text
// and status 1, not 0: a caller must tell a refused model from a solved one.
TEST(GenSafeSimpBound, RefusesEquationsWithStatusOne) {
  struct Case {
    std::function<Node*()> make;
    const char* err;
  };
  const Case cases[] = {
      {[] { return conj({bv("b"), eq(rv("x"), ic(1))}); },
       "At expression: ( x = 1  )\nVisitor GenSafeSimpBound is not supporting EQexp\n"},
      {[] { return ne(rv("x"), rc(1, 2)); },
       "At expression: ( x != ( 1 / 2 ) )\nVisitor GenSafeSimpBound is not supporting NEQexp\n"},
  };
  for (const Case& c : cases) {
    corvel_test::RunResult r = corvel_test::runInChild([&] {
      Node* part = c.make();
      GenSafeSimpBound pass;
      pass.do_it(part);
    });
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ("", r.out);
  }
}

// --- identifiers of shared subterms ------------------------------------------

// Three variable maps with the names x, y (real) and b (Boolean), counters in
// step, as the parser leaves them.
struct Maps {
  Variable_id_map b, i, r;
  Maps() {
    r.addVariable("x");
    b.incrementMaxVarId();
    i.incrementMaxVarId();
    r.addVariable("y");
    b.incrementMaxVarId();
    i.incrementMaxVarId();
    b.addVariable("b");
    i.incrementMaxVarId();
    r.incrementMaxVarId();
  }
  // Variables get the ids of their names, as the bound propagation gives
  // them.
  void nameVariables(Node* n) {
    if (dynamic_cast<Variable*>(n)) nodeop::give_id(&b, &i, &r, n);
    for (Node* c : *n->getChildrenList()) nameVariables(c);
  }
};

void collectIds(Node* n, std::vector<Node*>* out) {
  out->push_back(n);
  for (Node* c : *n->getChildrenList()) collectIds(c, out);
}

TEST(GiveIdToConstraints, EqualSubtermsShareOneIdAcrossParts) {
  Maps maps;
  std::vector<Node*> parts = {
      gt(add({rv("x"), rv("y")}), ic(0)),
      conj({gt(add({rv("y"), rv("x")}), ic(0)), lt(add({rv("x"), ic(1)}), ic(3))}),
      conj({lt(add({rv("x", true), ic(1)}), ic(3)), bv("b"), ge(pw(rv("x"), 2), ic(1))}),
  };
  Sharing sharing(1);
  for (Node* p : parts) {
    p->accept(&sharing);
    maps.nameVariables(p);
  }
  const uint64_t first_free = maps.b.getMaxVarId();
  GiveIdToConstraints pass;
  for (Node* p : parts) pass.give_id(p, &maps.b, &maps.i, &maps.r);

  Node* xy = parts[0]->getChild(0);
  Node* yx = parts[1]->getChild(0)->getChild(0);
  Node* x_plus_1 = parts[1]->getChild(1)->getChild(0);
  Node* xp_plus_1 = parts[2]->getChild(0)->getChild(0);
  EXPECT_EQ(xy->getNodeId(), yx->getNodeId());
  EXPECT_EQ(parts[0]->getNodeId(), parts[1]->getChild(0)->getNodeId());
  EXPECT_NE(x_plus_1->getNodeId(), xp_plus_1->getNodeId());
  // The constants 1 of both sums share one id; 0 and 3 have their own.
  EXPECT_EQ(x_plus_1->getChild(1)->getNodeId(), xp_plus_1->getChild(1)->getNodeId());

  // Every id handed out lies beyond the variables' ids, equal ids exactly for
  // equal sharing ids, and the maps moved past all of them in step.
  std::map<int32_t, uint64_t> by_sharing;
  std::set<uint64_t> handed_out;
  Node* exponent = parts[2]->getChild(2)->getChild(0)->getChild(1);
  for (Node* p : parts) {
    std::vector<Node*> nodes;
    collectIds(p, &nodes);
    for (Node* n : nodes) {
      if (dynamic_cast<Variable*>(n)) {
        EXPECT_LT(n->getNodeId(), first_free);
        continue;
      }
      if (n == exponent) {
        EXPECT_EQ(0u, n->getNodeId());
        continue;
      }
      ASSERT_GE(n->getNodeId(), first_free) << str(n);
      auto inserted = by_sharing.emplace(n->getSharingId(), n->getNodeId());
      EXPECT_EQ(inserted.first->second, n->getNodeId()) << str(n);
      handed_out.insert(n->getNodeId());
    }
  }
  EXPECT_EQ(by_sharing.size(), handed_out.size());
  EXPECT_EQ(first_free + handed_out.size(), maps.b.getMaxVarId());
  EXPECT_EQ(*handed_out.rbegin() + 1, maps.b.getMaxVarId());
  EXPECT_EQ(maps.b.getMaxVarId(), maps.i.getMaxVarId());
  EXPECT_EQ(maps.b.getMaxVarId(), maps.r.getMaxVarId());
  for (Node* p : parts) freeTree(p);
}

TEST(GiveIdToConstraints, LeavesVariablesAndConstantsAloneAndNamesLateNodes) {
  Maps maps;
  // A part that is a single variable or constant hands out nothing.
  Node* single = bv("b");
  Node* constant = bc(true);
  Sharing sharing(1);
  single->accept(&sharing);
  constant->accept(&sharing);
  maps.nameVariables(single);
  const uint64_t before = maps.b.getMaxVarId();
  GiveIdToConstraints pass;
  pass.give_id(single, &maps.b, &maps.i, &maps.r);
  pass.give_id(constant, &maps.b, &maps.i, &maps.r);
  EXPECT_EQ(before, maps.b.getMaxVarId());
  EXPECT_EQ(0u, constant->getNodeId());
  freeTree(single);
  freeTree(constant);

  // A negation made after the sharing pass gets an id of its own; one that
  // already has an id keeps it.
  Node* late = no(lt(rv("x"), ic(1)));
  late->getChild(0)->accept(&sharing);
  maps.nameVariables(late);
  Node* kept = no(bv("b"));
  kept->setNodeId(99);
  maps.nameVariables(kept);
  pass.give_id(late, &maps.b, &maps.i, &maps.r);
  pass.give_id(kept, &maps.b, &maps.i, &maps.r);
  EXPECT_NE(0u, late->getNodeId());
  EXPECT_NE(late->getChild(0)->getNodeId(), late->getNodeId());
  EXPECT_EQ(late->getNodeId() + 1, maps.b.getMaxVarId());
  EXPECT_EQ(99u, kept->getNodeId());
  freeTree(late);
  freeTree(kept);
}

TEST(GiveIdToConstraintsDeathTest, MapsOutOfStepStopBeforeAnyNodeIsTouched) {
  Maps maps;
  maps.r.incrementMaxVarId();
  Node* part = lt(rv("x"), ic(1));
  GiveIdToConstraints pass;
  EXPECT_DEATH(pass.give_id(part, &maps.b, &maps.i, &maps.r), "rlook_up_->getMaxVarId");
  freeTree(part);
}

// --- state variables ---------------------------------------------------------

TEST(Analyzevartypes, PrimedVariablesOfTheTransitionRelation) {
  // x' = x + 1 and (b' or c): the state variables are x (id 3) and b (70);
  // c occurs only unprimed.
  Node* x_next = rv("x", true);
  Node* x_now = rv("x");
  Node* b_next = bv("b", true);
  Node* b_again = bv("b", true);
  Node* c_now = bv("c");
  for (Node* x : {x_next, x_now}) x->setNodeId(3);
  for (Node* b : {b_next, b_again}) b->setNodeId(70);
  c_now->setNodeId(5);
  Node* part = conj({ge(sub(x_next, add({x_now, ic(1)})), ic(0)), disj({b_next, c_now, b_again})});
  Analyzevartypes pass;
  pass.do_it(part);
  ASSERT_EQ(71u, pass.global_vars_.size());
  std::vector<std::size_t> set;
  for (std::size_t i = 0; i < pass.global_vars_.size(); ++i) {
    if (pass.global_vars_[i]) set.push_back(i);
  }
  EXPECT_EQ((std::vector<std::size_t>{3, 70}), set);
  corvel_test::RunResult r = corvel_test::runInChild([&] { pass.printGlobalVars(); std::cout.flush(); });
  EXPECT_EQ("Gloabl variables are:\n  VarId 3\n  VarId 70\n", r.out);
  freeTree(part);

  Analyzevartypes none;
  Node* unprimed = lt(rv("x"), ic(1));
  none.do_it(unprimed);
  EXPECT_TRUE(none.global_vars_.empty());
  freeTree(unprimed);
}

// --- variables per part ----------------------------------------------------------

TEST(Collectvars, RecordsEachInstanceOncePerPart) {
  Node* x_now = rv("x");
  Node* x_next = rv("x", true);
  Node* x_again = rv("x");
  Node* i_now = iv("i");
  x_now->setNodeId(4);
  x_next->setNodeId(4);
  x_again->setNodeId(4);
  i_now->setNodeId(2);
  Node* trans = conj({lt(sub(x_next, pw(x_now, 2)), ic(0)), gt(add({x_again, i_now}), rc(1, 2))});
  Node* constant = bc(true);
  Collectvars pass;
  pass.do_it(constant, 0);
  pass.do_it(trans, 1);
  EXPECT_TRUE(pass.vars_in_part_[0].empty());
  const std::set<Collectvars::VarInstance> expected = {{2, 0}, {4, 0}, {4, 1}};
  EXPECT_EQ(expected, pass.vars_in_part_[1]);
  EXPECT_TRUE(pass.vars_in_part_[2].empty());
  freeTree(trans);
  freeTree(constant);
}

TEST(CollectvarsDeathTest, RefusesAPartNumberAboveTwoAndUnnamedVariables) {
  Node* part = lt(rv("x"), ic(1));
  Collectvars pass;
  EXPECT_DEATH(pass.do_it(part, 3), "formula_part < 3");
  EXPECT_DEATH(pass.do_it(part, 0), "getNodeId\\(\\) != 0");
  freeTree(part);
}

// --- constant terms --------------------------------------------------------------

TEST(DetectConstTerms, MarksTermsBuiltOnlyFromConstants) {
  Node* sine = mk<Sinusexp>({ic(2)});
  Node* sum = add({sine, ic(3)});
  Node* power = pw(rc(1, 2), 3);
  Node* x_plus_2 = add({rv("x"), ic(2)});
  Node* product = mul({ic(2), rv("y")});
  Node* part = conj({lt(sum, ic(5)), gt(x_plus_2, power), le(product, ic(1)), lt(ic(3), ic(2))});
  Node* comparison = part->getChild(3);
  DetectConstTerms pass;
  EXPECT_EQ(part, pass.do_it(part));
  EXPECT_EQ((std::vector<Node*>{sine, sum, power}), pass.constTerms());
  EXPECT_FALSE(static_cast<Term*>(x_plus_2)->isConstTerm());
  EXPECT_FALSE(static_cast<Term*>(product)->isConstTerm());
  EXPECT_TRUE(static_cast<Term*>(x_plus_2->getChild(1))->isConstTerm());
  EXPECT_EQ(nullptr, dynamic_cast<Term*>(comparison));
  // A second run over the same part lists its terms again.
  pass.do_it(part);
  EXPECT_EQ(6u, pass.constTerms().size());
  freeTree(part);
}

}  // namespace

// --- the normalization of long constraint lists --------------------------------

namespace {

// Dissolving nested conjunctions before the passes must leave the result of
// the normalization exactly as the passes alone make it.
TEST(NormalizationOfConstraintLists, SameResultAsThePassesAlone) {
  const char* models[] = {
      "DECL float [-10, 10] x, y; boole a, b;\nEXPR x + y <= 3; a or b; x * y >= 1; (a and b) and x < 2; "
      "a -> (b and (x > 1 and y > 1)); x = 2; !(a or (b or x > 0));",
      "DECL int [0, 10] pos; boole arrived;\nINIT pos = 0; !arrived;\n"
      "TRANS pos' = pos + 1; arrived' <-> pos' >= 3; (pos < 2 or pos > 5) or arrived;\nTARGET arrived;",
      "DECL boole a, b, c, d;\nEXPR a + b + c >= 2; b + c + d <= 1 or a; a; b; a;",
  };
  for (const char* model : models) {
    CORVELParseTree tree(model, false, false);
    for (Node* part : *tree.getTree()) {
      Node* mine = copyOf(part);
      Node* plain = copyOf(part);
      Sharing mine_sharing(0);
      Normalization mine_norm(&mine_sharing);
      mine = mine_norm.normalize(mine);
      Sharing plain_sharing(0);
      Normalization plain_norm(&plain_sharing);
      plain = plain_norm.runPasses(plain, 0, Normalization::kLastPass);
      EXPECT_EQ(str(plain), str(mine)) << model;
      EXPECT_EQ("", treeProblems(mine));
      freeTree(mine);
      freeTree(plain);
    }
  }
}

}  // namespace

namespace {

TEST(DetectConstTerms, PrintsTheMarkedTermsWithTheirIntervals) {
  Node* sine = mk<Sinusexp>({ic(2)});
  static_cast<Term*>(sine)->setBV(mpfrboundop::sinBound(static_cast<Term*>(sine->getChild(0))->getBV()));
  Node* part = lt(add({rv("x"), sine}), ic(1));
  corvel_test::RunResult empty = corvel_test::runInChild([&] {
    DetectConstTerms none;
    none.printConstTerms();
    std::cout.flush();
  });
  EXPECT_EQ("", empty.out);
  corvel_test::RunResult r = corvel_test::runInChild([&] {
    DetectConstTerms pass;
    pass.do_it(part);
    pass.printConstTerms();
    std::cout.flush();
  });
  EXPECT_EQ(" sin( 2  ) in [0.909297, 0.909297]\n", r.out);
  freeTree(part);
}

}  // namespace
