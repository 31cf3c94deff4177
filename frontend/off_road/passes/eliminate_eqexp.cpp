// Polynomial normal form.  Operands are evaluated bottom-up into polynomials
// on a stack; the leaves move into them and every operator node is deleted on
// the way, so after its operands are done a comparison holds only dangling
// child entries until it receives the polynomial and the new constant.
#include "eliminate_eqexp.h"

#include <cassert>

#include "copyvisitor.h"
#include "deleter.h"
#include "nodeop.h"
#include "tree_edit.h"

namespace tovi_frontend {

Node* Eliminate_Eqexp::eliminate(Node* root) {
  assert(lifo_queue_.empty());
  result_ = nullptr;
  root->accept(this);
  return result_;
}

Polynomexp* Eliminate_Eqexp::pop() {
  assert(!lifo_queue_.empty());
  Polynomexp* p = lifo_queue_.back();
  lifo_queue_.pop_back();
  return p;
}

Node* Eliminate_Eqexp::visit(Realvar* node) {
  lifo_queue_.push_back(new Polynomexp(node));
  return node;
}

Node* Eliminate_Eqexp::visit(Realconst* node) {
  lifo_queue_.push_back(new Polynomexp(node));
  return node;
}

// Folds the operands' polynomials from the last operand to the first.
Node* Eliminate_Eqexp::arithmetic(Node* node, Fold fold) {
  const std::size_t n = node->getNodeSize();
  for (std::size_t i = 0; i < n; ++i) node->getChild(static_cast<unsigned int>(i))->accept(this);
  Polynomexp* acc = pop();
  for (std::size_t i = 1; i < n; ++i) {
    Polynomexp* next = pop();
    acc = fold(acc, next);
  }
  lifo_queue_.push_back(acc);
  delete node;
  return acc;
}

namespace {
Polynomexp* foldAdd(Polynomexp* acc, Polynomexp* next) { return nodeop::addPolynom(acc, next); }
Polynomexp* foldSub(Polynomexp* acc, Polynomexp* next) { return nodeop::subPolynom(next, acc); }
Polynomexp* foldMult(Polynomexp* acc, Polynomexp* next) { return nodeop::multPolynom(next, acc); }
Polynomexp* foldDiv(Polynomexp* acc, Polynomexp* next) { return nodeop::divPolynom(next, acc); }
}  // namespace

Node* Eliminate_Eqexp::visit(Addexp* node) { return arithmetic(node, foldAdd); }
Node* Eliminate_Eqexp::visit(Subexp* node) { return arithmetic(node, foldSub); }
Node* Eliminate_Eqexp::visit(Multexp* node) { return arithmetic(node, foldMult); }
Node* Eliminate_Eqexp::visit(Divexp* node) { return arithmetic(node, foldDiv); }

Node* Eliminate_Eqexp::visit(Minusexp* node) {
  node->getChild(0)->accept(this);
  Polynomexp* p = nodeop::negPolynom(pop());
  lifo_queue_.push_back(p);
  delete node;
  return p;
}

Node* Eliminate_Eqexp::comparison(Node* node, Rel rel) {
  assert(node->getNodeSize()==2);
  assert(lifo_queue_.empty());
  node->getChild(0)->accept(this);
  node->getChild(1)->accept(this);
  // An operand that is not an arithmetic term leaves no polynomial.
  assert(lifo_queue_.size() == 2);
  Polynomexp* right = pop();
  Polynomexp* left = pop();
  Polynomexp* diff = nodeop::subPolynom(left, right);

  // left - right = vars + c, so left rel right reads vars rel -c.  The
  // variable part gets a fresh zero constant: overwriting the old constant's
  // fields would leave it with the interval of its old value.
  const Realconst* c = diff->getConstPart();
  aux::check_overflow_mul(c->getNumerator(), -1);
  Realconst* new_rhs = new Realconst(-c->getNumerator(), c->getDenominator());
  Polynomexp* poly = new Polynomexp(new std::vector<Realvar*>(*diff->getVarList()),
                                    new std::vector<Realconst*>(*diff->getCoeffList()), new Realconst(0, 1));
  delete diff;
  node->setChild(poly, 0);
  node->setChild(new_rhs, 1);

  if (poly->getSize() > 0) {
    if (rel != Rel::eq && rel != Rel::neq) {
      result_ = node;
      return node;
    }
    Copyvisitor copier;
    Node* poly_copy = copier.copy(poly);
    Node* rhs_copy = copier.copy(new_rhs);
    Node* split = rel == Rel::eq
                      ? static_cast<Node*>(new Andexp(new LTEexp(poly, new_rhs), new GTEexp(poly_copy, rhs_copy)))
                      : static_cast<Node*>(new Orexp(new LTexp(poly, new_rhs), new GTexp(poly_copy, rhs_copy)));
    putInPlaceOf(node, split);
    delete node;
    result_ = split;
    return split;
  }

  // 0 rel k, decided by the sign of k.
  const int64_t n = new_rhs->getNumerator();
  bool value = false;
  switch (rel) {
    case Rel::lt: assert(new_rhs->getDenominator()>0); value = n > 0; break;
    case Rel::lte: assert(new_rhs->getDenominator()>0); value = n >= 0; break;
    case Rel::gt: assert(new_rhs->getDenominator()>0); value = n < 0; break;
    case Rel::gte: assert(new_rhs->getDenominator()>0); value = n <= 0; break;
    case Rel::eq: value = n == 0; break;
    case Rel::neq: value = n != 0; break;
  }
  Boolconst* decided = new Boolconst(value);
  putInPlaceOf(node, decided);
  Deleter deleter;
  deleter.deleteTree(node);
  result_ = decided;
  return decided;
}

Node* Eliminate_Eqexp::visit(LTexp* node) { return comparison(node, Rel::lt); }
Node* Eliminate_Eqexp::visit(LTEexp* node) { return comparison(node, Rel::lte); }
Node* Eliminate_Eqexp::visit(GTexp* node) { return comparison(node, Rel::gt); }
Node* Eliminate_Eqexp::visit(GTEexp* node) { return comparison(node, Rel::gte); }
Node* Eliminate_Eqexp::visit(EQexp* node) { return comparison(node, Rel::eq); }
Node* Eliminate_Eqexp::visit(NEQexp* node) { return comparison(node, Rel::neq); }

// A child may replace itself in the node's child list meanwhile.
Node* Eliminate_Eqexp::boolean(Node* node) {
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned int>(i))->accept(this);
  result_ = node;
  return node;
}

Node* Eliminate_Eqexp::visit(Andexp* node) { return boolean(node); }
Node* Eliminate_Eqexp::visit(Orexp* node) { return boolean(node); }
Node* Eliminate_Eqexp::visit(L_Implexp* node) { return boolean(node); }
Node* Eliminate_Eqexp::visit(R_Implexp* node) { return boolean(node); }
Node* Eliminate_Eqexp::visit(Bi_Implexp* node) { return boolean(node); }
Node* Eliminate_Eqexp::visit(Notexp* node) { return boolean(node); }
Node* Eliminate_Eqexp::visit(Boolvar* node) { return boolean(node); }
Node* Eliminate_Eqexp::visit(Boolconst* node) { return boolean(node); }

#define OSPREL_REFUSED(C) \
  Node* Eliminate_Eqexp::visit(C*) { assert(false); return nullptr; }
OSPREL_ABSTRACT_NODES(OSPREL_REFUSED)
OSPREL_REFUSED(Xorexp)
OSPREL_REFUSED(Fiteexp)
OSPREL_REFUSED(Integervar)
OSPREL_REFUSED(Integerconst)
OSPREL_OTHER_FUNCTION_NODES(OSPREL_REFUSED)
#undef OSPREL_REFUSED

Node* Eliminate_Eqexp::visit(Flowinvarexp* node) { return Visitor::visit(node); }

}  // namespace tovi_frontend
