// Constraint simplification: the local rewrite rules of one formula part.
#include "simplifyconstraints.h"

#include <cassert>
#include <cstdlib>
#include <iostream>

#include "copyvisitor.h"
#include "exact_fold.h"
#include "nodes.h"
#include "norm_support.h"
#include "pass_refusal.h"
#include "corvel_parser.h"

namespace tovi_frontend {

namespace {

// Rewrites one formula part bottom-up: each visit first visits its children, then folds or
// rewrites its own node and records, through done, what now stands in its place. Comparisons are
// put into difference-with-zero form before their children are visited, so the new difference is
// simplified with the rest, and two exact constants then decide the comparison as a Boolean
// constant. Arithmetic on exact constants is folded with the exact_fold helpers. When a node's
// operands move up into the replacement, splice frees only the dropped top nodes; replaceSubtree
// frees everything under the old node. simplify returns result_, the node left in the root's
// place.
typedef aux::Rational Q;

// The exact value of a numeric constant: an integer constant, or a rational
// constant known by its fraction (one known only by its interval has none).
bool exactValue(Node* n, Q* value) {
  if (n == nullptr) return false;
  const NodeKind kind = kindOf(n);
  if (kind == NodeKind::Integerconst) {
    *value = Q(static_cast<Integerconst*>(n)->getValue(), 1);
    return true;
  }
  if (kind == NodeKind::Realconst) {
    auto* r = static_cast<Realconst*>(n);
    // A constant whose denominator is not positive gives no exact value, so no fold or decision
    // uses it.
    if (r->getDenominator() <= 0) return false;
    *value = Q::genRational(r->getNumerator(), r->getDenominator());
    return true;
  }
  return false;
}

bool isIntConst(Node* n) { return isKind<Integerconst>(n); }
bool isNumConst(Node* n) {
  if (n == nullptr) return false;
  const NodeKind kind = kindOf(n);
  return kind == NodeKind::Integerconst || kind == NodeKind::Realconst;
}

// An integer constant where both operands were integer constants, else a
// rational one.
Node* constantOf(const Q& value, bool integer) {
  // Callers pass integer only when every operand was an integer constant, e.g. 3 - 5 gives
  // Integerconst(-2), while 2 + 1/2 gives Realconst 5/2.
  if (integer) {
    assert(value.isInteger());
    return new Integerconst(value.getNumerator());
  }
  return new Realconst(value.getNumerator(), value.getDenominator());
}

template <class X>
X* as(Node* n) {
  return dynamic_cast<X*>(n);
}

// Reads child 1 of a power or root node, which must be an integer constant.
int64_t exponentOf(Node* power) {
  Integerconst* n = dynamic_cast<Integerconst*>(power->getChild(1));
  assert(n != nullptr && "an exponent is an integer constant");
  return n->getValue();
}

// The test of each relation on two exact values.
template <class X>
struct ConstantTest;
// orderRelation picks the test by the comparison's own type, e.g. for LTexp 2 < 5 holds and the
// comparison becomes true.
template <>
struct ConstantTest<LTexp> {
  static bool holds(const Q& a, const Q& b) { return a < b; }
};
template <>
struct ConstantTest<LTEexp> {
  static bool holds(const Q& a, const Q& b) { return a <= b; }
};
template <>
struct ConstantTest<GTexp> {
  static bool holds(const Q& a, const Q& b) { return a > b; }
};
template <>
struct ConstantTest<GTEexp> {
  static bool holds(const Q& a, const Q& b) { return a >= b; }
};
template <>
struct ConstantTest<EQexp> {
  static bool holds(const Q& a, const Q& b) { return a == b; }
};

}  // namespace

SimplifyConstraints::SimplifyConstraints() : result_(nullptr) {}

SimplifyConstraints::~SimplifyConstraints() {}

Node* SimplifyConstraints::simplify(Node* root) {
  // Cleared so that the result of an earlier part can never be returned for this one.
  result_ = nullptr;
  root->accept(this);
  assert(result_ != 0 && "result_ != 0");
  return result_;
}

Node* SimplifyConstraints::replace(Node* old, Node* replacement) {
  if (Node* parent = old->getParentNode()) {
    parent->setChild(replacement, static_cast<unsigned>(old->getChildPos()));
  } else {
    // At the root there is no slot, so the replacement's own links are cleared and it stands as
    // the new root.
    replacement->setParentNode(nullptr);
    replacement->setChildPos(0);
  }
  return done(replacement);
}

Node* SimplifyConstraints::splice(Node* node, Node* replacement, Node* dropped) {
  // The slot must be filled before node is freed, because replace reads node's parent and
  // position.
  replace(node, replacement);
  delete dropped;
  delete node;
  return replacement;
}

Node* SimplifyConstraints::replaceSubtree(Node* old, Node* replacement) {
  // As in splice, the parent link of old is read before the tree under it is freed.
  replace(old, replacement);
  deleter_.deleteTree(old);
  return replacement;
}

void SimplifyConstraints::visitChildren(Node* node) {
  // A visit may replace the child in its slot, so each slot is read afresh.
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned>(i))->accept(this);
}

void SimplifyConstraints::subtractRightSide(Node* comparison) {
  Node* l = comparison->getChild(0);
  Node* r = comparison->getChild(1);
  // A constant right side stays: x < 3 is kept, while x < y becomes x - y < 0 with x and y moved
  // under the new Subexp.
  if (isNumConst(r)) return;
  comparison->setChild(new Subexp(l, r), 0);
  comparison->setChild(new Integerconst(0), 1);
}

// l op r: a difference with 0 unless r is a constant; two constants decide
// the comparison exactly.
template <class X>
Node* SimplifyConstraints::orderRelation(X* comparison) {
  assert(comparison->getNodeSize() == 2);
  // Subtracting before the children are visited lets the new difference fold: 4 <= 2 + 1 becomes 4
  // - (2 + 1) <= 0, then 1 <= 0, then false.
  subtractRightSide(comparison);
  visitChildren(comparison);
  Q a, b;
  if (exactValue(comparison->getChild(0), &a) && exactValue(comparison->getChild(1), &b)) {
    return replaceSubtree(comparison, new Boolconst(ConstantTest<X>::holds(a, b)));
  }
  return done(comparison);
}

Node* SimplifyConstraints::visit(LTexp* node) { return orderRelation(node); }
Node* SimplifyConstraints::visit(LTEexp* node) { return orderRelation(node); }
Node* SimplifyConstraints::visit(GTexp* node) { return orderRelation(node); }
Node* SimplifyConstraints::visit(GTEexp* node) { return orderRelation(node); }

// x = c becomes x >= c and x <= c, the second bound on copies.
Node* SimplifyConstraints::visit(EQexp* node) {
  Node* decided = orderRelation(node);
  // A decided equation already stands as a Boolean constant in node's slot, and node is freed.
  if (decided != node) return decided;
  Node* l = node->getChild(0);
  Node* r = node->getChild(1);
  // After subtractRightSide only an equation whose right side was a constant can still have a bare
  // variable on the left: x = 3 becomes x >= 3 and x <= 3, while x = y stays x - y = 0.
  if (dynamic_cast<Variable*>(l) == nullptr || !isNumConst(r)) return done(node);
  Copyvisitor copier;
  Node* l_copy = copier.copy(l);
  Node* r_copy = copier.copy(r);
  // The original operands move into the lower bound and the copies into the upper bound; only the
  // equation node itself is freed.
  return splice(node, new Andexp(new GTEexp(l, r), new LTEexp(l_copy, r_copy)));
}

// l != r becomes not (l - r <= 0 and l - r >= 0), the second on copies.
Node* SimplifyConstraints::visit(NEQexp* node) {
  assert(node->getNodeSize() == 2);
  Node* l = node->getChild(0);
  Node* r = node->getChild(1);
  Copyvisitor copier;
  Node* l_copy = copier.copy(l);
  Node* r_copy = copier.copy(r);
  Andexp* both = new Andexp(new LTEexp(new Subexp(l, r), new Integerconst(0)),
                            new GTEexp(new Subexp(l_copy, r_copy), new Integerconst(0)));
  Notexp* negation = new Notexp(both);
  replace(node, negation);
  delete node;
  // The conjunction is visited only after it sits under the negation, so each new comparison can
  // replace itself in its slot; result_ is then set back to the negation.
  both->accept(this);
  return done(negation);
}

// --- arithmetic -----------------------------------------------------------------

Node* SimplifyConstraints::visit(Addexp* node) {
  assert(node->getNodeSize() == 2);
  assert(node->getParentNode() != __null && "parent != __null");
  visitChildren(node);
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  Q x, y;
  if (exactValue(a, &x) && exactValue(b, &y)) {
    // Overflow in the exact sum ends the run; e.g. 2 + 3 becomes Integerconst 5.
    return replaceSubtree(node, constantOf(exactAdd(x, y), isIntConst(a) && isIntConst(b)));
  }
  // (-x) + b is b - x, a + (-y) is a - y.
  Minusexp* neg = as<Minusexp>(a);
  Node* other = b;
  if (neg == nullptr) {
    neg = as<Minusexp>(b);
    other = a;
  }
  // The Minusexp node is freed alone and its operand moves into the difference, e.g. (-x) + y
  // becomes y - x.
  if (neg != nullptr) return splice(node, new Subexp(other, neg->getChild(0)), neg);
  return done(node);
}

Node* SimplifyConstraints::visit(Subexp* node) {
  assert(node->getNodeSize() == 2);
  assert(node->getParentNode() != __null && "parent != __null");
  visitChildren(node);
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  Q x, y;
  if (exactValue(a, &x) && exactValue(b, &y)) {
    return replaceSubtree(node, constantOf(exactSub(x, y), isIntConst(a) && isIntConst(b)));
  }
  Minusexp* neg_a = as<Minusexp>(a);
  Minusexp* neg_b = as<Minusexp>(b);
  // (-x) - (-y) is y - x.
  if (neg_a != nullptr && neg_b != nullptr) {
    // Swapping in place keeps node in its slot; both Minusexp nodes are then freed alone, their
    // operands now being node's children.
    node->setChild(neg_b->getChild(0), 0);
    node->setChild(neg_a->getChild(0), 1);
    delete neg_a;
    delete neg_b;
    return done(node);
  }
  // a - (-y) is a + y; (-x) - b stays.
  if (neg_b != nullptr && neg_a == nullptr) return splice(node, new Addexp(a, neg_b->getChild(0)), neg_b);
  return done(node);
}

Node* SimplifyConstraints::visit(Multexp* node) {
  assert(node->getNodeSize() == 2);
  assert(node->getParentNode() != __null && "parent != __null");
  visitChildren(node);
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  Q x, y;
  const bool a_const = exactValue(a, &x);
  const bool b_const = exactValue(b, &y);
  if (a_const && b_const) {
    return replaceSubtree(node, constantOf(exactMul(x, y), isIntConst(a) && isIntConst(b)));
  }
  if (!a_const && !b_const) return done(node);
  // k * t or t * k with k = 1 or -1.
  Node* k = b_const ? b : a;
  Node* t = b_const ? a : b;
  const Q value = b_const ? y : x;
  Node* replacement;
  // 1 * t becomes t; -1 * (-u) becomes u with that Minusexp freed; -1 * t becomes -t; any other
  // factor leaves the product as it is.
  if (value == Q(1, 1)) {
    replacement = t;
  } else if (value == Q(-1, 1)) {
    if (Minusexp* neg = as<Minusexp>(t)) {
      replacement = neg->getChild(0);
      delete neg;
    } else {
      replacement = new Minusexp(t);
    }
  } else {
    return done(node);
  }
  // Frees the product node and the constant factor; t lives on in the replacement.
  return splice(node, replacement, k);
}

// Only a quotient of two integer constants is supported; it becomes the
// reduced rational constant with a positive denominator.
Node* SimplifyConstraints::visit(Divexp* node) {
  assert(node->getNodeSize() == 2);
  assert(node->getParentNode() != __null && "parent != __null");
  // The operands are not visited first, so only operands that are already integer constants pass:
  // 6 / 4 becomes Realconst 3/2, while (1 + 1) / 2 ends the run.
  Integerconst* a = as<Integerconst>(node->getChild(0));
  Integerconst* b = as<Integerconst>(node->getChild(1));
  if (a == nullptr || b == nullptr) {
    std::cerr << "Arbitrary devisions are not supported!!\n";
    std::cerr.flush();
    corvel_exit(1);
  }
  if (b->getValue() == 0) {
    std::cerr << "Divisor is 0!!\n";
    std::cerr.flush();
    corvel_exit(1);
  }
  const Q quotient = exactDiv(Q(a->getValue(), 1), Q(b->getValue(), 1));
  return replaceSubtree(node, new Realconst(quotient.getNumerator(), quotient.getDenominator()));
}

Node* SimplifyConstraints::visit(Minusexp* node) {
  assert(node->getNodeSize() == 1);
  visitChildren(node);
  Node* a = node->getChild(0);
  // A double negation is removed: --x becomes x, and both Minusexp nodes are freed alone.
  if (Minusexp* inner = as<Minusexp>(a)) return splice(node, inner->getChild(0), inner);
  Q v;
  if (exactValue(a, &v)) return replaceSubtree(node, constantOf(exactNeg(v), isIntConst(a)));
  return done(node);
}

Node* SimplifyConstraints::visit(Powerexp* node) {
  assert(node->getNodeSize() == 2);
  // Only the base is visited; the exponent stays the integer constant that exponentOf requires.
  const int64_t n = exponentOf(node);
  node->getChild(0)->accept(this);
  Node* a = node->getChild(0);
  Q v;
  // Exactly: a double power rounds, and a rounded "exact" constant would put
  // the true value outside its interval.
  if (exactValue(a, &v)) return replaceSubtree(node, constantOf(exactPow(v, n), isIntConst(a)));
  // nrt(x, n)^n is x for odd n.
  if (Nrtexp* root = as<Nrtexp>(a)) {
    // nrt(x, 3)^3 becomes x; the two exponent constants, the root and the power are freed and x
    // moves up.
    if (exponentOf(root) == n && n % 2 != 0) {
      Node* x = root->getChild(0);
      replace(node, x);
      delete node->getChild(1);
      delete root->getChild(1);
      delete root;
      delete node;
      return done(x);
    }
  }
  // |x|^n is x^n for even n.
  if (Absexp* abs = as<Absexp>(a)) {
    // |x|^2 becomes x^2 in place, with the Absexp freed alone.
    if (n % 2 == 0) {
      node->setChild(abs->getChild(0), 0);
      delete abs;
    }
  }
  return done(node);
}

Node* SimplifyConstraints::visit(Nrtexp* node) {
  assert(node->getNodeSize() == 2);
  assert(node->getParentNode() != __null && "parent != __null");
  const int64_t n = exponentOf(node);
  node->getChild(0)->accept(this);
  // nrt(x^n, n) is |x| for even n and x for odd n.
  Powerexp* power = as<Powerexp>(node->getChild(0));
  // nrt(x^2, 2) becomes |x| and nrt(x^3, 3) becomes x; different exponents leave the root as it
  // is.
  if (power == nullptr || exponentOf(power) != n) return done(node);
  Node* x = power->getChild(0);
  Node* replacement = n % 2 == 0 ? static_cast<Node*>(new Absexp(x)) : x;
  replace(node, replacement);
  delete power->getChild(1);
  delete node->getChild(1);
  delete power;
  delete node;
  return done(replacement);
}

// |x^n| is x^n for even n.
Node* SimplifyConstraints::visit(Absexp* node) {
  assert(node->getNodeSize() == 1);
  assert(node->getParentNode() != __null && "parent != __null");
  visitChildren(node);
  Powerexp* power = as<Powerexp>(node->getChild(0));
  // |x^2| becomes x^2, and only the Absexp is freed; an odd power keeps its absolute value.
  if (power == nullptr || exponentOf(power) % 2 != 0) return done(node);
  return splice(node, power);
}

// --- unchanged after their children -------------------------------------------------

#define OSPREL_KEEP_NODE(C, ARITY)                        \
  Node* SimplifyConstraints::visit(C* node) {             \
    assert(ARITY == 0 || node->getNodeSize() == ARITY);   \
    visitChildren(node);                                  \
    return done(node);                                    \
  }
// An arity of 0 skips the size check, so a conjunction or disjunction may have any number of
// operands.
OSPREL_KEEP_NODE(Andexp, 0)
OSPREL_KEEP_NODE(Orexp, 0)
OSPREL_KEEP_NODE(Notexp, 1)
OSPREL_KEEP_NODE(Xorexp, 2)
OSPREL_KEEP_NODE(L_Implexp, 2)
OSPREL_KEEP_NODE(R_Implexp, 2)
OSPREL_KEEP_NODE(Bi_Implexp, 2)
OSPREL_KEEP_NODE(Minexp, 2)
OSPREL_KEEP_NODE(Maxexp, 2)
OSPREL_KEEP_NODE(Lnexp, 1)
OSPREL_KEEP_NODE(Expexp, 1)
OSPREL_KEEP_NODE(Sinusexp, 1)
OSPREL_KEEP_NODE(Cosinusexp, 1)
#undef OSPREL_KEEP_NODE

#define OSPREL_KEEP_LEAF(C) \
  Node* SimplifyConstraints::visit(C* node) { return done(node); }
OSPREL_KEEP_LEAF(Boolvar)
OSPREL_KEEP_LEAF(Integervar)
OSPREL_KEEP_LEAF(Realvar)
OSPREL_KEEP_LEAF(Boolconst)
OSPREL_KEEP_LEAF(Integerconst)
OSPREL_KEEP_LEAF(Realconst)
#undef OSPREL_KEEP_LEAF

Node* SimplifyConstraints::visit(Odeexp*) {
  // Ends the run through refuseConstruct; ODE expressions are not simplified.
  refuseConstruct("Visitor SimplifyConstarints is not supporting ODE expressions!!\n");
}

// Flow invariants are handled by the base Visitor's visit.
Node* SimplifyConstraints::visit(Flowinvarexp* node) { return Visitor::visit(node); }

// The parser builds none of these.
#define OSPREL_UNEXPECTED(C)                                   \
  Node* SimplifyConstraints::visit(C* node) {                  \
    assert(false && "no " #C " reaches the simplification");   \
    return node;                                               \
  }
OSPREL_UNEXPECTED(Polynomexp)
OSPREL_UNEXPECTED(Iteexp)
OSPREL_UNEXPECTED(Fiteexp)
OSPREL_ABSTRACT_NODES(OSPREL_UNEXPECTED)
#undef OSPREL_UNEXPECTED

}  // namespace tovi_frontend
