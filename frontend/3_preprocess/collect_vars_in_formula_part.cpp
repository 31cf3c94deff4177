// Variable instances per formula part.
#include "collect_vars_in_formula_part.h"

#include <cassert>

namespace tovi_frontend {

// The vector starts with three empty sets, one per part number, so do_it can index it directly
// without growing it.
Collectvars::Collectvars() : formula_part_(0), vars_in_part_(3) {}

void Collectvars::do_it(Node* part, unsigned formula_part) {
  // A part number above 2 would index past the three sets.
  assert(formula_part < 3);
  // The part number stays stored after the call; record() reads it during the walk, so every
  // occurrence is filed under the part of the current do_it.
  formula_part_ = formula_part;
  part->accept(this);
}

Node* Collectvars::record(Node* node) {
  // Only instance ids 0 and 1 are accepted, and node id 0 is refused.
  assert(node->getNodeId() != 0 && (node->getInstanceId() == 0 || node->getInstanceId() == 1));
  // The set drops duplicates: x occurring twice in part 1 with instance 1 yields one pair, while x
  // with instance 0 and with instance 1 gives two pairs.
  vars_in_part_[formula_part_].insert(VarInstance(node->getNodeId(), node->getInstanceId()));
  return node;
}

void Collectvars::visitChildren(Node* node) {
  for (Node* child : *node->getChildrenList()) child->accept(this);
}

// Variables are leaves, so recording is all their visit does.
Node* Collectvars::visit(Boolvar* node) { return record(node); }
Node* Collectvars::visit(Integervar* node) { return record(node); }
Node* Collectvars::visit(Realvar* node) { return record(node); }

#define OSPREL_ALL_CHILDREN(C)           \
  Node* Collectvars::visit(C* node) {    \
    visitChildren(node);                 \
    return node;                         \
  }
// Each kind listed visits every child in order, whatever its count.
OSPREL_ALL_CHILDREN(Andexp)
OSPREL_ALL_CHILDREN(Orexp)
OSPREL_ALL_CHILDREN(Xorexp)
OSPREL_ALL_CHILDREN(L_Implexp)
OSPREL_ALL_CHILDREN(R_Implexp)
OSPREL_ALL_CHILDREN(Bi_Implexp)
OSPREL_ALL_CHILDREN(EQexp)
OSPREL_ALL_CHILDREN(NEQexp)
OSPREL_ALL_CHILDREN(GTEexp)
OSPREL_ALL_CHILDREN(GTexp)
OSPREL_ALL_CHILDREN(LTEexp)
OSPREL_ALL_CHILDREN(LTexp)
OSPREL_ALL_CHILDREN(Addexp)
OSPREL_ALL_CHILDREN(Subexp)
OSPREL_ALL_CHILDREN(Multexp)
OSPREL_ALL_CHILDREN(Minexp)
OSPREL_ALL_CHILDREN(Maxexp)
#undef OSPREL_ALL_CHILDREN

// The exponent of a power or root is a constant: only child 0 can hold
// variables.
#define OSPREL_FIRST_CHILD(C)            \
  Node* Collectvars::visit(C* node) {    \
    node->getChild(0)->accept(this);     \
    return node;                         \
  }
OSPREL_FIRST_CHILD(Notexp)
OSPREL_FIRST_CHILD(Minusexp)
OSPREL_FIRST_CHILD(Sinusexp)
OSPREL_FIRST_CHILD(Cosinusexp)
OSPREL_FIRST_CHILD(Lnexp)
OSPREL_FIRST_CHILD(Expexp)
OSPREL_FIRST_CHILD(Absexp)
OSPREL_FIRST_CHILD(Powerexp)
OSPREL_FIRST_CHILD(Nrtexp)
#undef OSPREL_FIRST_CHILD

Node* Collectvars::visit(Boolconst* node) { return node; }
// Constants add nothing to any set.
Node* Collectvars::visit(Integerconst* node) { return node; }
Node* Collectvars::visit(Realconst* node) { return node; }

// Kinds the earlier passes leave nowhere.
#define OSPREL_REFUSED(C) \
  Node* Collectvars::visit(C* node) { assert(false); return node; }
// With assertions off, a refused kind is returned without visiting its children, so no variable
// below it is recorded.
OSPREL_REFUSED(Node)
OSPREL_REFUSED(Boolexp)
OSPREL_REFUSED(Term)
OSPREL_REFUSED(Variable)
OSPREL_REFUSED(Fiteexp)
OSPREL_REFUSED(Divexp)
OSPREL_REFUSED(Iteexp)
OSPREL_REFUSED(Polynomexp)
OSPREL_REFUSED(Odeexp)
#undef OSPREL_REFUSED

Node* Collectvars::visit(Flowinvarexp* node) { return Visitor::visit(node); }

}  // namespace tovi_frontend
