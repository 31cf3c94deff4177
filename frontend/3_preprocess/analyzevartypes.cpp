// State variables of the transition relation.
#include "analyzevartypes.h"

#include <cassert>
#include <iostream>

namespace tovi_frontend {

namespace {
// Marks "any number of children" for the n-ary nodes.
const std::size_t kAnyArity = static_cast<std::size_t>(-1);
}  // namespace

// Accepting the part dispatches to the visit overloads below; nothing here clears global_vars_, so
// bits from earlier calls on the same object stay set.
void Analyzevartypes::do_it(Node* part) { part->accept(this); }

void Analyzevartypes::insertNodeIdIntoGlobalVars(uint64_t id) {
  assert(id != 0);
  // The set grows only when needed: id 5 on an empty set resizes it to 6 bits (ids 0 to 5), all
  // false, and the next line sets bit 5; an id below the current size leaves the size unchanged.
  if (global_vars_.size() <= id) global_vars_.resize(id + 1, false);
  global_vars_[id] = true;
}

void Analyzevartypes::printGlobalVars() const {
  std::cout << "Gloabl variables are:\n";
  // Bits are printed in increasing id order; an empty set prints only the heading line.
  for (std::size_t i = 0; i < global_vars_.size(); ++i) {
    if (global_vars_[i]) std::cout << "  VarId " << i << "\n";
  }
}

Node* Analyzevartypes::variable(Node* node) {
  // Only primed occurrences are recorded, indexed by the variable's node id; an unprimed x leaves
  // its bit untouched. The cast holds because only the three variable visits call this.
  if (static_cast<Variable*>(node)->isPrimed()) insertNodeIdIntoGlobalVars(node->getNodeId());
  return node;
}

Node* Analyzevartypes::children(Node* node, std::size_t arity) {
  // kAnyArity skips the count check for the n-ary kinds; otherwise the child count must match
  // exactly, e.g. 3 for an Iteexp, checked only when assertions are on.
  assert(arity == kAnyArity || node->getNodeSize() == arity);
  for (Node* child : *node->getChildrenList()) child->accept(this);
  return node;
}

Node* Analyzevartypes::visit(Boolvar* node) { return variable(node); }
Node* Analyzevartypes::visit(Integervar* node) { return variable(node); }
Node* Analyzevartypes::visit(Realvar* node) { return variable(node); }
// Constants hold no variables, so the walk ends here.
Node* Analyzevartypes::visit(Boolconst* node) { return node; }
Node* Analyzevartypes::visit(Integerconst* node) { return node; }
Node* Analyzevartypes::visit(Realconst* node) { return node; }

#define OSPREL_CHILDREN(C, N) \
  Node* Analyzevartypes::visit(C* node) { return children(node, N); }
// N is the child count expected by children(); every kind listed visits all of its children in
// order.
OSPREL_CHILDREN(Andexp, kAnyArity)
OSPREL_CHILDREN(Orexp, kAnyArity)
OSPREL_CHILDREN(Addexp, kAnyArity)
OSPREL_CHILDREN(Multexp, kAnyArity)
OSPREL_CHILDREN(Polynomexp, 0)
OSPREL_CHILDREN(Notexp, 1)
OSPREL_CHILDREN(Minusexp, 1)
OSPREL_CHILDREN(Sinusexp, 1)
OSPREL_CHILDREN(Cosinusexp, 1)
OSPREL_CHILDREN(Lnexp, 1)
OSPREL_CHILDREN(Expexp, 1)
OSPREL_CHILDREN(Absexp, 1)
OSPREL_CHILDREN(L_Implexp, 2)
OSPREL_CHILDREN(R_Implexp, 2)
OSPREL_CHILDREN(Bi_Implexp, 2)
OSPREL_CHILDREN(Xorexp, 2)
OSPREL_CHILDREN(EQexp, 2)
OSPREL_CHILDREN(NEQexp, 2)
OSPREL_CHILDREN(GTEexp, 2)
OSPREL_CHILDREN(GTexp, 2)
OSPREL_CHILDREN(LTEexp, 2)
OSPREL_CHILDREN(LTexp, 2)
OSPREL_CHILDREN(Subexp, 2)
OSPREL_CHILDREN(Divexp, 2)
OSPREL_CHILDREN(Powerexp, 2)
OSPREL_CHILDREN(Nrtexp, 2)
OSPREL_CHILDREN(Minexp, 2)
OSPREL_CHILDREN(Maxexp, 2)
OSPREL_CHILDREN(Iteexp, 3)
OSPREL_CHILDREN(Fiteexp, 3)
#undef OSPREL_CHILDREN

#define OSPREL_REFUSED(C) \
  Node* Analyzevartypes::visit(C* node) { assert(false); return node; }
OSPREL_REFUSED(Node)
OSPREL_REFUSED(Boolexp)
OSPREL_REFUSED(Term)
OSPREL_REFUSED(Variable)
OSPREL_REFUSED(Odeexp)
#undef OSPREL_REFUSED

Node* Analyzevartypes::visit(Flowinvarexp* node) { return Visitor::visit(node); }

}  // namespace tovi_frontend
