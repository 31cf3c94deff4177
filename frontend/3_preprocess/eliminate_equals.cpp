// Equation splitting ahead of the normalization: a = b becomes
// (a >= b) and (a' <= b'), the right conjunct built on deep copies.
#include "eliminate_equals.h"

#include <cassert>

#include "copyvisitor.h"

namespace tovi_frontend {

void EliminateEquals::do_it(std::vector<Node*>* parts) {
  for (std::size_t i = 0; i < parts->size(); ++i) (*parts)[i] = (*parts)[i]->accept(this);
}

// The children list is read by index: a child that replaces itself stands in
// the same slot afterwards.
void EliminateEquals::visitChildren(Node* node) {
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(i)->accept(this);
}

Node* EliminateEquals::visit(EQexp* node) {
  assert(node->getNodeSize() == 2);
  Node* lhs = node->getChild(0);
  Node* rhs = node->getChild(1);
  Copyvisitor copier;
  Node* lhs_copy = copier.copy(lhs);
  Node* rhs_copy = copier.copy(rhs);
  Andexp* conj = new Andexp(new GTEexp(lhs, rhs), new LTEexp(lhs_copy, rhs_copy));
  Node* parent = node->getParentNode();
  if (parent != nullptr) {
    const uint64_t pos = node->getChildPos();
    assert(pos < parent->getNodeSize());
    parent->setChild(conj, static_cast<unsigned int>(pos));
  }
  // The equation alone: its children now belong to the `GTEexp`.
  delete node;
  return conj;
}

Node* EliminateEquals::visit(Node* node) { assert(false); return node; }
Node* EliminateEquals::visit(Boolexp* node) { assert(false); return node; }
Node* EliminateEquals::visit(Term* node) { assert(false); return node; }
Node* EliminateEquals::visit(Variable* node) { assert(false); return node; }

#define OSPREL_VISIT_CHILDREN(C)           \
  Node* EliminateEquals::visit(C* node) {  \
    visitChildren(node);                   \
    return node;                           \
  }
OSPREL_VISIT_CHILDREN(Andexp)
OSPREL_VISIT_CHILDREN(Orexp)
OSPREL_VISIT_CHILDREN(Xorexp)
OSPREL_VISIT_CHILDREN(L_Implexp)
OSPREL_VISIT_CHILDREN(R_Implexp)
OSPREL_VISIT_CHILDREN(Bi_Implexp)
OSPREL_VISIT_CHILDREN(Notexp)
#undef OSPREL_VISIT_CHILDREN

// Left as they are, children not visited: the other comparisons, formula
// conditionals, every term, variable and constant.
#define OSPREL_UNCHANGED(C) \
  Node* EliminateEquals::visit(C* node) { return node; }
OSPREL_UNCHANGED(NEQexp)
OSPREL_UNCHANGED(GTEexp)
OSPREL_UNCHANGED(GTexp)
OSPREL_UNCHANGED(LTEexp)
OSPREL_UNCHANGED(LTexp)
OSPREL_UNCHANGED(Fiteexp)
OSPREL_UNCHANGED(Boolvar)
OSPREL_UNCHANGED(Boolconst)
OSPREL_ARITHMETIC_NODES(OSPREL_UNCHANGED)
#undef OSPREL_UNCHANGED

// Flow invariants come from no input: the base class's default stops.
Node* EliminateEquals::visit(Flowinvarexp* node) { return Visitor::visit(node); }

}  // namespace tovi_frontend
