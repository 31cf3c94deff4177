// Variable ids by name, for the writers that name variables by their ids.
#include "setvariableids.h"

#include <cassert>
#include <iostream>

namespace tovi_frontend {

// Stores the three maps for the visits that follow and walks every part in order; the maps are
// only read.
void SetVariableIds::do_it(std::vector<Node*>* parts, Variable_id_map* blook_up, Variable_id_map* ilook_up,
                           Variable_id_map* rlook_up) {
  blook_up_ = blook_up;
  ilook_up_ = ilook_up;
  rlook_up_ = rlook_up;
  for (Node* part : *parts) part->accept(this);
}

// Visits the children in index order; a node without children returns at once.
Node* SetVariableIds::visitChildren(Node* node) {
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned>(i))->accept(this);
  return node;
}

// These kinds are not expected in the parts. With assertions on they stop the run; without them
// the node is returned and its subtree gets no ids.
Node* SetVariableIds::visit(Node* node) { assert(false); return node; }
Node* SetVariableIds::visit(Boolexp* node) { assert(false); return node; }
Node* SetVariableIds::visit(Term* node) { assert(false); return node; }
Node* SetVariableIds::visit(Variable* node) { assert(false); return node; }
Node* SetVariableIds::visit(Fiteexp* node) { assert(false); return node; }
Node* SetVariableIds::visit(Iteexp* node) { assert(false); return node; }
Node* SetVariableIds::visit(Polynomexp* node) { assert(false); return node; }
Node* SetVariableIds::visit(Odeexp* node) { assert(false); return node; }
Node* SetVariableIds::visit(Flowinvarexp* node) { return Visitor::visit(node); }

Node* SetVariableIds::visit(Boolvar* node) {
  // The name must already be in the Boolean map; its id is written straight into the node's
  // node_id_.
  assert(blook_up_->isInserted(node->getName()));
  node->node_id_ = blook_up_->getId(node->getName());
  return node;
}

Node* SetVariableIds::visit(Integervar* node) {
  assert(ilook_up_->isInserted(node->getName()));
  node->node_id_ = ilook_up_->getId(node->getName());
  return node;
}

// The two lines on standard error name the variable before the check stops
// the run; a name that sits in both maps is only reported.
Node* SetVariableIds::visit(Realvar* node) {
  if (!rlook_up_->isInserted(node->getName())) std::cerr << node->getName() << "\n";
  if (ilook_up_->isInserted(node->getName())) std::cerr << "wrong inserted !!!\n";
  assert(rlook_up_->isInserted(node->getName()));
  // The id of a real variable comes only from the float map, even when the name also sits in the
  // integer map.
  node->node_id_ = rlook_up_->getId(node->getName());
  return node;
}

// Constants hold no variable and are left as they are.
Node* SetVariableIds::visit(Boolconst* node) { return node; }
Node* SetVariableIds::visit(Integerconst* node) { return node; }
Node* SetVariableIds::visit(Realconst* node) { return node; }

// Every connective, comparison and function passes through to its children, sin, min and abs
// included, so variables under them get ids too.
#define OSPREL_SETIDS_CHILDREN(C) \
  Node* SetVariableIds::visit(C* node) { return visitChildren(node); }
OSPREL_SETIDS_CHILDREN(Andexp)
OSPREL_SETIDS_CHILDREN(Orexp)
OSPREL_SETIDS_CHILDREN(L_Implexp)
OSPREL_SETIDS_CHILDREN(R_Implexp)
OSPREL_SETIDS_CHILDREN(Bi_Implexp)
OSPREL_SETIDS_CHILDREN(Notexp)
OSPREL_SETIDS_CHILDREN(Xorexp)
OSPREL_SETIDS_CHILDREN(EQexp)
OSPREL_SETIDS_CHILDREN(NEQexp)
OSPREL_SETIDS_CHILDREN(GTEexp)
OSPREL_SETIDS_CHILDREN(GTexp)
OSPREL_SETIDS_CHILDREN(LTEexp)
OSPREL_SETIDS_CHILDREN(LTexp)
OSPREL_SETIDS_CHILDREN(Addexp)
OSPREL_SETIDS_CHILDREN(Subexp)
OSPREL_SETIDS_CHILDREN(Multexp)
OSPREL_SETIDS_CHILDREN(Divexp)
OSPREL_SETIDS_CHILDREN(Sinusexp)
OSPREL_SETIDS_CHILDREN(Cosinusexp)
OSPREL_SETIDS_CHILDREN(Minusexp)
OSPREL_SETIDS_CHILDREN(Powerexp)
OSPREL_SETIDS_CHILDREN(Nrtexp)
OSPREL_SETIDS_CHILDREN(Lnexp)
OSPREL_SETIDS_CHILDREN(Expexp)
OSPREL_SETIDS_CHILDREN(Minexp)
OSPREL_SETIDS_CHILDREN(Maxexp)
OSPREL_SETIDS_CHILDREN(Absexp)
#undef OSPREL_SETIDS_CHILDREN

}  // namespace tovi_frontend
