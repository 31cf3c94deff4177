// Constants to the right-hand side of every comparison.
#include "putconsttorhs.h"

#include <cassert>
#include <iostream>

#include "exact_fold.h"
#include "nodes.h"
#include "norm_support.h"
#include "prettyprinter.h"

namespace tovi_frontend {

namespace {

typedef aux::Rational Q;

// A numeric constant that can move: an integer constant or a rational one
// known by its fraction.
bool isMovable(Node* n) {
  if (n == nullptr) return false;
  const NodeKind kind = kindOf(n);
  if (kind == NodeKind::Integerconst) return true;
  return kind == NodeKind::Realconst && static_cast<Realconst*>(n)->getDenominator() > 0;
}

Q valueOf(Constant* c) {
  if (auto* i = dynamic_cast<Integerconst*>(c)) return Q(i->getValue(), 1);
  auto* r = dynamic_cast<Realconst*>(c);
  assert(r != nullptr && r->getDenominator() > 0 && "a right-hand constant has an exact value");
  return Q::genRational(r->getNumerator(), r->getDenominator());
}

}  // namespace

PutConstToRhs::PutConstToRhs() : current_const_node_(nullptr), negated_(false) {}

PutConstToRhs::~PutConstToRhs() {}

Node* PutConstToRhs::do_it(Node* root) {
  root->accept(this);
  return root;
}

void PutConstToRhs::replace(Node* old, Node* replacement) {
  Node* parent = old->getParentNode();
  assert(parent != nullptr && "a summand lies below a comparison");
  parent->setChild(replacement, static_cast<unsigned>(old->getChildPos()));
}

// A summand s entering the left side with sign +1 makes the right side
// r - s; with sign -1, r + s.
void PutConstToRhs::put_const_to_rhs(Constant* summand) {
  // Reads the current right-hand constant and the summand as exact rationals and folds them. The
  // old right-hand constant is deleted and the new one becomes current, so later summands of the
  // same comparison fold into it. The summand itself is not deleted here; each caller deletes it.
  assert(current_const_node_ != __null && "current_const_node_ != __null");
  const Q r = valueOf(current_const_node_);
  const Q s = valueOf(summand);
  const Q folded = negated_ ? exactAdd(r, s) : exactSub(r, s);
  Realconst* rhs = new Realconst(folded.getNumerator(), folded.getDenominator());
  Node* comparison = current_const_node_->getParentNode();
  assert(comparison != nullptr && current_const_node_->getChildPos() == 1);
  comparison->setChild(rhs, 1);
  delete current_const_node_;
  current_const_node_ = rhs;
}

// Example: for x - y + 2 <= 5, the summand 2 moves and the right side becomes 3. A right side that
// is not a movable constant is first brought to zero, so the left side always has a constant
// partner to fold into.
template <class X>
Node* PutConstToRhs::comparison(X* node) {
  assert(node->getNodeSize() == 2);
  Node* l = node->getChild(0);
  Node* r = node->getChild(1);
  if (isMovable(r)) {
    current_const_node_ = static_cast<Constant*>(r);
  } else {
    // l op r becomes (l - r) op 0. For x < y + 1 this gives (x - (y + 1)) < 0. The subtraction
    // then negates y + 1, so 1 moves as 0 + 1 and the result is x - y < 1.
    Integerconst* zero = new Integerconst(0);
    node->setChild(new Subexp(l, r), 0);
    node->setChild(zero, 1);
    current_const_node_ = zero;
  }
  // Every comparison starts the left side with sign +1. Flags left over from an earlier comparison
  // must not leak into this one.
  negated_ = false;
  node->getChild(0)->accept(this);
  // Each comparison visited is recorded for printComparisons, including ones from earlier calls of
  // do_it.
  comparisons_.push_back(node);
  return node;
}

Node* PutConstToRhs::visit(LTexp* node) { return comparison(node); }
Node* PutConstToRhs::visit(LTEexp* node) { return comparison(node); }
Node* PutConstToRhs::visit(GTexp* node) { return comparison(node); }
Node* PutConstToRhs::visit(GTEexp* node) { return comparison(node); }
Node* PutConstToRhs::visit(EQexp* node) { return comparison(node); }

// This rewrite assumes no disequation reaches it; one that does passes through unchanged.
Node* PutConstToRhs::visit(NEQexp* node) {
  assert(false && "no disequation reaches the move of constants");
  return node;
}

// Children go first, so constants deeper in the chain have already moved and a child slot may
// already hold a replacement node. When both operands are movable, only the left one moves and the
// right one stays as a summand.
Node* PutConstToRhs::visit(Addexp* node) {
  assert(node->getNodeSize() == 2);
  node->getChild(0)->accept(this);
  node->getChild(1)->accept(this);
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  if (isMovable(a) || isMovable(b)) {
    Node* moved = isMovable(a) ? a : b;
    Node* kept = moved == a ? b : a;
    put_const_to_rhs(static_cast<Constant*>(moved));
    replace(node, kept);
    delete moved;
    delete node;
    return kept;
  }
  return node;
}

Node* PutConstToRhs::visit(Subexp* node) {
  assert(node->getNodeSize() == 2);
  const bool sign = negated_;
  node->getChild(0)->accept(this);
  // The right operand of a difference enters the left side with the opposite sign, and the sign is
  // restored afterwards. In a - (b - c), for example, c counts as +c.
  negated_ = !sign;
  node->getChild(1)->accept(this);
  negated_ = sign;
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  // c - b: c moves with the difference's sign, -b stays.
  if (isMovable(a)) {
    put_const_to_rhs(static_cast<Constant*>(a));
    Minusexp* negation = new Minusexp(b);
    replace(node, negation);
    delete a;
    delete node;
    return negation;
  }
  // a - c: c moves with the opposite sign.
  if (isMovable(b)) {
    // With a - c, c enters the left side negated. For x - 2 < 5 the right side becomes 5 + 2 = 7,
    // giving x < 7.
    negated_ = !sign;
    put_const_to_rhs(static_cast<Constant*>(b));
    negated_ = sign;
    replace(node, a);
    delete b;
    delete node;
    return a;
  }
  return node;
}

#define OSPREL_VISIT_ALL(C, ARITY)                        \
  Node* PutConstToRhs::visit(C* node) {                   \
    assert(ARITY == 0 || node->getNodeSize() == ARITY);   \
    for (std::size_t i = 0; i < node->getNodeSize(); ++i) \
      node->getChild(static_cast<unsigned>(i))->accept(this); \
    return node;                                          \
  }
OSPREL_VISIT_ALL(Andexp, 0)
OSPREL_VISIT_ALL(Orexp, 0)
OSPREL_VISIT_ALL(Notexp, 1)
OSPREL_VISIT_ALL(L_Implexp, 2)
OSPREL_VISIT_ALL(R_Implexp, 2)
OSPREL_VISIT_ALL(Bi_Implexp, 2)
OSPREL_VISIT_ALL(Xorexp, 2)
#undef OSPREL_VISIT_ALL

Node* PutConstToRhs::visit(Minusexp* node) {
  assert(node->getNodeSize() == 1);
  return node;
}

// Operands that are not summands of the top-level chain: nothing moves.
#define OSPREL_NOTHING(C) \
  Node* PutConstToRhs::visit(C* node) { return node; }
OSPREL_NOTHING(Multexp)
OSPREL_NOTHING(Divexp)
OSPREL_NOTHING(Sinusexp)
OSPREL_NOTHING(Cosinusexp)
OSPREL_NOTHING(Powerexp)
OSPREL_NOTHING(Nrtexp)
OSPREL_NOTHING(Lnexp)
OSPREL_NOTHING(Expexp)
OSPREL_NOTHING(Minexp)
OSPREL_NOTHING(Maxexp)
OSPREL_NOTHING(Absexp)
OSPREL_NOTHING(Odeexp)
OSPREL_NOTHING(Boolvar)
OSPREL_NOTHING(Integervar)
OSPREL_NOTHING(Realvar)
OSPREL_NOTHING(Boolconst)
OSPREL_NOTHING(Integerconst)
OSPREL_NOTHING(Realconst)
#undef OSPREL_NOTHING

Node* PutConstToRhs::visit(Flowinvarexp* node) { return Visitor::visit(node); }

// The parser builds none of these.
#define OSPREL_UNEXPECTED(C)                                     \
  Node* PutConstToRhs::visit(C* node) {                          \
    assert(false && "no " #C " reaches the move of constants");  \
    return node;                                                 \
  }
OSPREL_UNEXPECTED(Iteexp)
OSPREL_UNEXPECTED(Fiteexp)
OSPREL_UNEXPECTED(Polynomexp)
OSPREL_ABSTRACT_NODES(OSPREL_UNEXPECTED)
#undef OSPREL_UNEXPECTED

void PutConstToRhs::printComparisons() {
  Prettyprinter printer(&std::cout);
  for (Node* c : comparisons_) {
    printer.printWithIds(c);
    std::cout << "\n";
  }
}

}  // namespace tovi_frontend
