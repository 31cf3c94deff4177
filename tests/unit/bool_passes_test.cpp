// Implication elimination (both modes), negation normal form and
// multi-operand nodes: the exact shapes the rewrites promise, and equivalence
// against a brute-force evaluation over every assignment of three Boolean
// variables and one real variable, on hand-picked and random nested formulas.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "bool_eval.h"
#include "copyvisitor.h"
#include "corvel_test_support.h"
#include "create_multinodes.h"
#include "eliminate_impl.h"
#include "negatednormalform.h"
#include "norm_test_util.h"

namespace {

using namespace tovi_frontend;
using namespace normtest;

// x, y and z are the three Boolean variables the brute-force evaluation assigns, and r is its one
// real variable.
Node* limpl(Node* a, Node* b) { return mk<L_Implexp>({a, b}); }
Node* bimpl(Node* a, Node* b) { return mk<Bi_Implexp>({a, b}); }
Node* xr(Node* a, Node* b) { return mk<Xorexp>({a, b}); }
Node* x() { return bv("x"); }
Node* y() { return bv("y"); }
Node* z() { return bv("z"); }
Node* r() { return rv("r"); }
// k(v) is the rational constant v/1, which the expected strings show as, for example, 1/1.
Node* k(int64_t v) { return rc(v, 1); }

// --- brute-force evaluation ------------------------------------------------

struct Env {
  std::map<std::string, bool> b;
  // A single value serves every Realvar, since value does not look at their names.
  int64_t r = 0;
};

// Integer value of a term. Only real variables, constants and two-operand sums occur here, and a
// constant is numerator divided by denominator, exact for the v/1 constants of k. Any other term
// fails the test and counts as 0.
int64_t value(Node* n, const Env& env) {
  if (dynamic_cast<Realvar*>(n)) return env.r;
  if (auto* c = dynamic_cast<Realconst*>(n)) return c->getNumerator() / c->getDenominator();
  if (dynamic_cast<Addexp*>(n)) return value(n->getChild(0), env) + value(n->getChild(1), env);
  ADD_FAILURE() << "unexpected term " << str(n);
  return 0;
}

// Truth of a formula under env: evalFormula handles the connectives and this lambda the leaves. An
// unassigned Boolean is a test failure and reads as false.
bool holds(Node* formula, const Env& env) {
  return booltest::evalFormula(formula, [&](Node* n) {
    if (auto* v = dynamic_cast<Boolvar*>(n)) {
      auto it = env.b.find(v->getName());
      if (it == env.b.end()) ADD_FAILURE() << "unassigned " << v->getName();
      return it != env.b.end() && it->second;
    }
    if (dynamic_cast<Compexp*>(n)) {
      const int64_t l = value(n->getChild(0), env), h = value(n->getChild(1), env);
      if (dynamic_cast<LTexp*>(n)) return l < h;
      if (dynamic_cast<LTEexp*>(n)) return l <= h;
      if (dynamic_cast<GTexp*>(n)) return l > h;
      if (dynamic_cast<GTEexp*>(n)) return l >= h;
      if (dynamic_cast<EQexp*>(n)) return l == h;
      // Any other comparison is taken as !=.
      return l != h;
    }
    ADD_FAILURE() << "unexpected formula " << str(n);
    return false;
  });
}

// Collects the names of all Boolean variables in the tree; the set merges repeats.
void boolNames(Node* n, std::set<std::string>* names) {
  if (auto* v = dynamic_cast<Boolvar*>(n)) names->insert(v->getName());
  for (unsigned i = 0; i < n->getNodeSize(); ++i) boolNames(n->getChild(i), names);
}

// Every assignment of x, y, z and r in [-2, 2].
void forEachEnv(const std::function<void(const Env&)>& f) {
  // 8 bit patterns for x (bit 0), y (bit 1) and z (bit 2), times 5 values of r, give 40
  // assignments. The range covers both sides of every generated comparison: constants are -1, 0 or
  // 1, so r + 1 <= c splits at r <= -2 up to r <= 0.
  for (int bits = 0; bits < 8; ++bits)
    for (int64_t rv_ = -2; rv_ <= 2; ++rv_) {
      Env env;
      env.b = {{"x", (bits & 1) != 0}, {"y", (bits & 2) != 0}, {"z", (bits & 4) != 0}};
      env.r = rv_;
      f(env);
    }
}

// `after` holds under an assignment exactly when `before` does, for some
// values of the Boolean variables only `after` has (the fresh ones).
::testing::AssertionResult equivalent(Node* before, Node* after) {
  // Fresh names are the Boolean names in after other than x, y and z. For each of the 40
  // assignments, their combinations are tried until one makes after true; with one fresh name that
  // is at most two tries. The outcome must match before's truth. The first mismatch is kept and
  // later assignments are skipped.
  std::set<std::string> fresh;
  boolNames(after, &fresh);
  for (const char* n : {"x", "y", "z"}) fresh.erase(n);
  std::vector<std::string> extra(fresh.begin(), fresh.end());
  std::string failure;
  forEachEnv([&](const Env& base) {
    if (!failure.empty()) return;
    bool some = false;
    for (unsigned m = 0; m < (1u << extra.size()) && !some; ++m) {
      Env env = base;
      for (size_t i = 0; i < extra.size(); ++i) env.b[extra[i]] = (m >> i) & 1;
      some = holds(after, env);
    }
    if (some != holds(before, base))
      failure = "x=" + std::to_string(base.b.at("x")) + " y=" + std::to_string(base.b.at("y")) +
                " z=" + std::to_string(base.b.at("z")) + " r=" + std::to_string(base.r);
  });
  if (failure.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << str(before) << " and " << str(after) << " differ at " << failure;
}

// --- shapes the passes leave -----------------------------------------------

bool anyNode(Node* n, const std::function<bool(Node*)>& pred) {
  // Preorder search that stops at the first node pred accepts.
  if (pred(n)) return true;
  for (unsigned i = 0; i < n->getNodeSize(); ++i)
    if (anyNode(n->getChild(i), pred)) return true;
  return false;
}

// Xor counts too, because implication elimination removes it as well.
bool hasImplications(Node* n) {
  return anyNode(n, [](Node* m) {
    return dynamic_cast<R_Implexp*>(m) || dynamic_cast<L_Implexp*>(m) || dynamic_cast<Bi_Implexp*>(m) ||
           dynamic_cast<Xorexp*>(m);
  });
}

// Only a Boolean variable stands below a negation.
bool isNnf(Node* n, bool split) {
  // A negation must have exactly one child, a Boolean variable, so a negated comparison or
  // constant fails. With split, a != comparison also fails, because splitting must rewrite it.
  return !anyNode(n, [split](Node* m) {
    if (dynamic_cast<Notexp*>(m)) return m->getNodeSize() != 1 || !dynamic_cast<Boolvar*>(m->getChild(0));
    return split && dynamic_cast<NEQexp*>(m) != nullptr;
  });
}

// Flat means no and directly below an and and no or directly below an or; mixed nesting is
// allowed.
bool isFlat(Node* n) {
  return !anyNode(n, [](Node* m) {
    for (unsigned i = 0; i < m->getNodeSize(); ++i) {
      Node* c = m->getChild(i);
      if (dynamic_cast<Andexp*>(m) && dynamic_cast<Andexp*>(c)) return true;
      if (dynamic_cast<Orexp*>(m) && dynamic_cast<Orexp*>(c)) return true;
    }
    return false;
  });
}

// --- implication elimination ---------------------------------------------

std::string plain(Node* f) {
  // Plain mode: apply rewrites without a variable map. The result is checked for structural
  // problems, printed and freed, so the cases own nothing afterwards.
  Eliminate_Impl pass;
  Node* out = pass.apply(f);
  EXPECT_EQ("", treeProblems(out));
  std::string s = str(out);
  freeTree(out);
  return s;
}

// In operand order, a -> b becomes (not a) or b and a <- b becomes a or (not b). Xor becomes two
// conjunctions, and a <-> b the conjunction of both implications. Rewrites also reach below
// negations, conjunctions and an if-then-else term.
TEST(EliminateImpl, PlainRewritesInOperandOrder) {
  const std::pair<Node*, const char*> cases[] = {
      {impl(x(), y()), "(or (not x) y)"},
      {limpl(x(), y()), "(or x (not y))"},
      {xr(x(), y()), "(or (and x (not y)) (and (not x) y))"},
      {bimpl(x(), y()), "(and (or (not x) y) (or x (not y)))"},
      // The inner implication goes first, so the copies are of its rewrite.
      {bimpl(impl(x(), y()), z()), "(and (or (not (or (not x) y)) z) (or (or (not x) y) (not z)))"},
      {conj({no(impl(x(), y())), z()}), "(and (not (or (not x) y)) z)"},
      {conj({x(), no(y())}), "(and x (not y))"},
      {lt(mk<Iteexp>({impl(x(), y()), r(), k(1)}), k(0)), "(< (? (or (not x) y) r 1/1) 0/1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, plain(c.first));
}

// The bi-implication uses its left operand twice. Path 0,0,0 reaches it below the first not, and
// path 1,0 reaches it in the second disjunction; the two must print the same and be different
// nodes.
TEST(EliminateImpl, CopiesAreSeparateNodes) {
  Eliminate_Impl pass;
  Node* out = pass.apply(bimpl(conj({x(), y()}), z()));
  EXPECT_EQ("", treeProblems(out));
  Node* a = out->getChild(0)->getChild(0)->getChild(0);
  Node* a_copy = out->getChild(1)->getChild(0);
  EXPECT_EQ(str(a), str(a_copy));
  EXPECT_NE(a, a_copy);
  freeTree(out);
}

// A rewrite below the root replaces the child in place, so apply hands back the unchanged root
// pointer with the rewritten tree under it.
TEST(EliminateImpl, RewriteBelowAParentTakesItsSlot) {
  Node* root = conj({x(), xr(y(), z()), impl(x(), z())});
  Eliminate_Impl pass;
  EXPECT_EQ(root, pass.apply(root));
  EXPECT_EQ("(and x (or (and y (not z)) (and (not y) z)) (or (not x) z))", str(root));
  EXPECT_EQ("", treeProblems(root));
  freeTree(root);
}

// One defining-mode case: the input, its expected text and the fresh names the map must gain.
struct DefiningCase {
  Node* formula;
  const char* expected;
  std::vector<std::string> fresh;
};

// The map starts with x, so its size must be 1 plus the fresh names. Literal operands of a
// bi-implication stay as they are. Every other operand gets a name fresh-implN, defined by two
// clauses that equate it with the operand and numbered in operand order, as the last case shows.
TEST(EliminateImpl, DefiningModeNamesNonLiteralOperands) {
  const DefiningCase cases[] = {
      {bimpl(x(), y()), "(and (or (not x) y) (or x (not y)))", {}},
      // The negation of the literal not(y) is a copy of y.
      {bimpl(x(), no(y())), "(and (or (not x) (not y)) (or x y))", {}},
      {bimpl(conj({x(), y()}), z()),
       "(and (or (not (and x y)) fresh-impl1) (or (and x y) (not fresh-impl1)) "
       "(and (or (not z) fresh-impl1) (or z (not fresh-impl1))))",
       {"fresh-impl1"}},
      {bimpl(z(), disj({x(), y()})),
       "(and (or (not (or x y)) fresh-impl1) (or (or x y) (not fresh-impl1)) "
       "(and (or (not z) fresh-impl1) (or z (not fresh-impl1))))",
       {"fresh-impl1"}},
      {bimpl(conj({x(), y()}), impl(y(), z())),
       "(and (or (not (and x y)) fresh-impl1) (or (and x y) (not fresh-impl1)) "
       "(or (not (or (not y) z)) fresh-impl2) (or (or (not y) z) (not fresh-impl2)) "
       "(and (or (not fresh-impl1) fresh-impl2) (or fresh-impl1 (not fresh-impl2))))",
       {"fresh-impl1", "fresh-impl2"}},
  };
  for (const auto& c : cases) {
    Eliminate_Impl pass;
    Variable_id_map vars;
    vars.addVariable("x");
    Node* out = pass.do_it(c.formula, &vars);
    EXPECT_EQ(c.expected, str(out));
    EXPECT_EQ("", treeProblems(out));
    for (const std::string& name : c.fresh) EXPECT_TRUE(vars.isInserted(name)) << name;
    EXPECT_EQ(1 + c.fresh.size(), vars.size());
    freeTree(out);
  }
}

// With only literals as operands, no definition is made: do_it returns the root it was given,
// rewritten in place, and adds nothing to the map.
TEST(EliminateImpl, DefiningModeWithoutDefinitionsReturnsThePart) {
  Eliminate_Impl pass;
  Variable_id_map vars;
  Node* root = conj({x(), impl(y(), z())});
  EXPECT_EQ(root, pass.do_it(root, &vars));
  EXPECT_EQ("(and x (or (not y) z))", str(root));
  EXPECT_EQ(0u, vars.size());
  freeTree(root);
}

// The name counter lives in the visitor. The first do_it uses fresh-impl1, the plain apply in
// between uses no number, and the second do_it continues with fresh-impl2.
TEST(EliminateImpl, FreshNamesNeverRepeatWithinOneVisitor) {
  Eliminate_Impl pass;
  Variable_id_map vars;
  Node* first = pass.do_it(bimpl(conj({x(), y()}), z()), &vars);
  // A plain call in between neither names nor defines anything.
  Node* between = pass.apply(bimpl(conj({x(), y()}), z()));
  EXPECT_FALSE(anyNode(between, [](Node* n) {
    auto* v = dynamic_cast<Boolvar*>(n);
    return v != nullptr && v->getName().rfind("fresh", 0) == 0;
  }));
  Node* second = pass.do_it(bimpl(z(), conj({x(), y()})), &vars);
  std::set<std::string> names;
  boolNames(second, &names);
  EXPECT_EQ(1u, names.count("fresh-impl2"));
  EXPECT_EQ(0u, names.count("fresh-impl1"));
  freeTree(first);
  freeTree(between);
  freeTree(second);
}

// --- negation normal form ------------------------------------------------

std::string nnf(Node* f, bool split) {
  // Runs the NNF pass with or without splitting !=, then returns the checked text after freeing
  // the output.
  Negatednormalform pass;
  Node* out = pass.do_it(f, split);
  EXPECT_EQ("", treeProblems(out));
  std::string s = str(out);
  freeTree(out);
  return s;
}

// Negations are pushed down by De Morgan's laws and absorbed by comparisons, which take the
// complementary relation, so not (r < 1) gives r >= 1. With split, != becomes < or >, whether
// written or produced by negating =, and negated != gives = in both modes. Constants flip, and
// nested and/or are not merged by this pass.
TEST(Negatednormalform, PushesNegationsToTheAtoms) {
  struct Case {
    Node* formula;
    bool split;
    const char* expected;
  };
  const Case cases[] = {
      {no(conj({x(), y()})), false, "(or (not x) (not y))"},
      {no(disj({x(), no(y())})), false, "(and (not x) y)"},
      {no(no(x())), false, "x"},
      {no(x()), false, "(not x)"},
      {no(lt(r(), k(1))), false, "(>= r 1/1)"},
      {no(le(r(), k(1))), false, "(> r 1/1)"},
      {no(gt(r(), k(1))), false, "(<= r 1/1)"},
      {no(ge(r(), k(1))), false, "(< r 1/1)"},
      {no(eq(r(), k(1))), false, "(!= r 1/1)"},
      {no(eq(r(), k(1))), true, "(or (< r 1/1) (> r 1/1))"},
      {ne(r(), k(1)), true, "(or (< r 1/1) (> r 1/1))"},
      {ne(r(), k(1)), false, "(!= r 1/1)"},
      {no(ne(r(), k(1))), false, "(= r 1/1)"},
      {no(ne(r(), k(1))), true, "(= r 1/1)"},
      {no(bc(true)), false, "false"},
      {conj({bc(true), no(bc(false))}), false, "(and true true)"},
      {no(conj({x(), lt(r(), k(0)), y()})), false, "(or (not x) (>= r 0/1) (not y))"},
      {no(conj({x(), no(disj({y(), no(z())}))})), true, "(or (not x) (or y (not z)))"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, nnf(c.formula, c.split));
}

// Removing not not at the root returns the inner node itself, which must be detached from the
// removed negations.
TEST(Negatednormalform, NotAtTheRootLeavesARootWithoutParent) {
  Negatednormalform pass;
  Node* inner = x();
  Node* out = pass.do_it(no(no(inner)), false);
  EXPECT_EQ(inner, out);
  EXPECT_EQ(nullptr, out->getParentNode());
  freeTree(out);
}

// Splitting r + 1 != 2 needs the left side twice: the < comparison gets a copy and the >
// comparison keeps the original node.
TEST(Negatednormalform, SplitCopiesGoIntoTheLessThan) {
  Negatednormalform pass;
  Node* l = add({r(), k(1)});
  Node* out = pass.do_it(ne(l, k(2)), true);
  EXPECT_NE(l, out->getChild(0)->getChild(0));
  EXPECT_EQ(l, out->getChild(1)->getChild(0));
  EXPECT_EQ("", treeProblems(out));
  freeTree(out);
}

// Each refusal prints to standard output and exits with status 1, so it runs in a child process.
// The formula is built inside the child, leaving the parent's nodes untouched. The three
// implication kinds share one message.
TEST(Negatednormalform, RefusalsEndWithStatusOne) {
  struct Case {
    std::function<Node*()> formula;
    const char* out;
  };
  const char* impl_text =
      "Not yet implemented. \n Before you can create negated normalform\nyou have to use the eliminate_impl "
      "visitor!!!\n";
  const Case cases[] = {
      {[] { return conj({x(), impl(x(), y())}); }, impl_text},
      {[] { return no(limpl(x(), y())); }, impl_text},
      {[] { return bimpl(x(), y()); }, impl_text},
      {[] { return xr(x(), y()); },
       "You can not produce nnf while your parsetree\nstill contains xor nodes!!\nSolution: eliminate xor "
       "nodes first\n"},
      {[] { return mk<Fiteexp>({x(), y(), z()}); },
       "You can not produce nnf while your parsetree\nstill contains if_then_else (fite) nodes!!\n"},
      {[] { return mk<Iteexp>({x(), r(), r()}); },
       "You can not produce nnf while your parsetree\nstill contains if_then_else (ite) nodes!!\n"},
  };
  for (const auto& c : cases) {
    corvel_test::RunResult res = corvel_test::runInChild([&] {
      Negatednormalform pass;
      pass.do_it(c.formula(), true);
    });
    EXPECT_EQ(1, res.status);
    EXPECT_EQ(c.out, res.out);
  }
}

// A negated ODE is refused with status 1 and a message on standard error. Unnegated inside a
// conjunction it passes as an atom, and the root comes back unchanged.
TEST(Negatednormalform, NegatedOdeEndsWithStatusOne) {
  corvel_test::RunResult res = corvel_test::runInChild([] {
    Negatednormalform pass;
    pass.do_it(no(conj({x(), new Odeexp(r(), k(1))})), false);
  });
  EXPECT_EQ(1, res.status);
  EXPECT_EQ(
      "**** ERROR: \nODE expressions may not occur negated to avoid unclear semantics.\n"
      "Please reformulate the problem, e.g. by introducing an auxilliary\n"
      "variable that states that a variable  may not be equal to the\nendpoints of a flow.\n",
      res.err);
  // Not negated, it is an atom.
  Negatednormalform pass;
  Node* f = conj({x(), new Odeexp(r(), k(1))});
  EXPECT_EQ(f, pass.do_it(f, true));
  freeTree(f);
}

// --- multi-operand nodes -------------------------------------------------

std::string multi(Node* f) {
  // The pass works in place and must return the same root.
  Create_Multinodes pass;
  Node* out = pass.do_it(f);
  EXPECT_EQ(f, out);
  EXPECT_EQ("", treeProblems(out));
  std::string s = str(out);
  freeTree(out);
  return s;
}

// When a child of the same class is dissolved, its first operand takes its slot and the rest go to
// the end, so (and x (and y z) (not x)) becomes (and x y (not x) z). Alternating and/or stays
// nested, nothing below a not is merged, and a one-operand and dissolves into its parent.
TEST(CreateMultinodes, DissolvesSameClassChildrenInScanOrder) {
  Node* a = lt(r(), k(0));
  const std::pair<Node*, const char*> cases[] = {
      {disj({x(), disj({y(), z()})}), "(or x y z)"},
      {conj({x(), conj({y(), conj({z(), a})})}), "(and x y z (< r 0/1))"},
      {conj({x(), conj({y(), z()}), no(x())}), "(and x y (not x) z)"},
      {conj({conj({x(), y()}), conj({z(), no(y())})}), "(and x z y (not y))"},
      {disj({x(), conj({y(), disj({z(), no(x())})})}), "(or x (and y (or z (not x))))"},
      {no(conj({x(), conj({y(), z()})})), "(not (and x (and y z)))"},
      {x(), "x"},
      {conj({disj({x(), disj({y(), z()})}), conj({disj({x(), y()})})}), "(and (or x y z) (or x y))"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, multi(c.first));
}

// An implication is not an atom for this pass; any nonzero exit status counts as a refusal.
TEST(CreateMultinodes, RefusesNonAtoms) {
  corvel_test::RunResult res = corvel_test::runInChild([] {
    Create_Multinodes pass;
    pass.do_it(conj({x(), impl(x(), y())}));
  });
  EXPECT_NE(0, res.status);
}

// --- equivalence on nested and random formulas ---------------------------

class FormulaGenerator {
 public:
  // A fixed seed gives the same formulas on every run.
  explicit FormulaGenerator(unsigned seed) : rng_(seed) {}

  // Depth 0, or a one-in-four chance, gives an atom. Otherwise one of eight shapes is chosen: an
  // and of two, an or of three, a not, one of the three implications, a xor or a one-operand and.
  Node* formula(int depth) {
    if (depth == 0 || pick(4) == 0) return atom();
    switch (pick(8)) {
      case 0: return conj({formula(depth - 1), formula(depth - 1)});
      case 1: return disj({formula(depth - 1), formula(depth - 1), formula(depth - 1)});
      case 2: return no(formula(depth - 1));
      case 3: return impl(formula(depth - 1), formula(depth - 1));
      case 4: return limpl(formula(depth - 1), formula(depth - 1));
      case 5: return bimpl(formula(depth - 1), formula(depth - 1));
      case 6: return xr(formula(depth - 1), formula(depth - 1));
      default: return conj({formula(depth - 1)});
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  Node* atom() {
    // c is -1, 0 or 1, values the r range of forEachEnv lies on both sides of. y is picked by two
    // of the twelve branches, case 1 and the default.
    const int64_t c = pick(3) - 1;
    switch (pick(12)) {
      case 0: return x();
      case 1: return y();
      case 2: return z();
      case 3: return no(bv(pick(2) ? "x" : "z"));
      case 4: return bc(pick(2) == 0);
      case 5: return lt(r(), k(c));
      case 6: return le(add({r(), k(1)}), k(c));
      case 7: return gt(r(), k(c));
      case 8: return ge(r(), k(c));
      case 9: return eq(r(), k(c));
      case 10: return ne(add({r(), k(c)}), k(0));
      default: return y();
    }
  }
  std::mt19937 rng_;
};

// Hand-picked nestings: chained bi-implications and xors, negated implications, != below xor, and
// a conjunction of bi-implications.
std::vector<Node*> nestedCases() {
  return {
      bimpl(bimpl(x(), y()), z()),
      xr(xr(x(), y()), xr(y(), z())),
      no(bimpl(impl(x(), y()), limpl(y(), z()))),
      impl(impl(impl(x(), y()), z()), x()),
      bimpl(no(conj({x(), no(y())})), disj({z(), eq(r(), k(0))})),
      no(xr(ne(r(), k(1)), bimpl(x(), no(no(z()))))),
      conj({bimpl(x(), y()), bimpl(y(), z()), no(bimpl(x(), z()))}),
      disj({no(no(no(x()))), limpl(conj({y(), z()}), disj({x(), bc(false)}))}),
  };
}

// Runs the passes of the clause pipeline one after another on a copy of the
// formula and checks each stage against the original.
void checkStages(Node* original, bool defining, bool split) {
  // Works on a copy so original stays available for every equivalence check; the caller frees the
  // original. Stages run in pipeline order, since NNF refuses implications. Each stage must leave
  // a sound tree, its promised shape and the original's truth under all assignments; a failed
  // ASSERT ends only this call.
  Copyvisitor copier;
  Node* f = copier.copy(original);
  Eliminate_Impl elim;
  Variable_id_map vars;
  f = defining ? elim.do_it(f, &vars) : elim.apply(f);
  ASSERT_EQ("", treeProblems(f));
  EXPECT_FALSE(hasImplications(f)) << str(f);
  EXPECT_TRUE(equivalent(original, f));

  Negatednormalform nnf_pass;
  f = nnf_pass.do_it(f, split);
  ASSERT_EQ("", treeProblems(f));
  EXPECT_TRUE(isNnf(f, split)) << str(f);
  EXPECT_TRUE(equivalent(original, f));

  Create_Multinodes multi_pass;
  f = multi_pass.do_it(f);
  ASSERT_EQ("", treeProblems(f));
  EXPECT_TRUE(isFlat(f)) << str(f);
  EXPECT_TRUE(equivalent(original, f));
  freeTree(f);
}

// Each formula runs all four combinations of defining and split.
TEST(BooleanPasses, NestedCasesStayEquivalent) {
  for (Node* f : nestedCases()) {
    for (bool defining : {false, true})
      for (bool split : {false, true}) checkStages(f, defining, split);
    freeTree(f);
  }
}

// 300 random formulas of depth 4; split alternates with i, and both defining modes run. A separate
// defining run on a new copy counts the formulas that gained at least one name, and that count
// must exceed 30.
TEST(BooleanPasses, RandomFormulasStayEquivalent) {
  FormulaGenerator gen(20261214);
  int with_fresh = 0;
  for (int i = 0; i < 300; ++i) {
    Node* f = gen.formula(4);
    for (bool defining : {false, true}) checkStages(f, defining, i % 2 == 0);
    Copyvisitor copier;
    Eliminate_Impl elim;
    Variable_id_map vars;
    Node* d = elim.do_it(copier.copy(f), &vars);
    with_fresh += vars.size() > 0;
    freeTree(d);
    freeTree(f);
  }
  // The defining mode must really have named operands in many formulas.
  EXPECT_GT(with_fresh, 30);
}

}  // namespace
