// Identifiers of shared subterms.
#include "giveidtoconstraints.h"

#include <cassert>

namespace tovi_frontend {

GiveIdToConstraints::GiveIdToConstraints()
    : blook_up_(nullptr), ilook_up_(nullptr), rlook_up_(nullptr), next_id_(0) {}

void GiveIdToConstraints::give_id(Node* node, Variable_id_map* blook_up, Variable_id_map* ilook_up,
                                  Variable_id_map* rlook_up) {
  blook_up_ = blook_up;
  ilook_up_ = ilook_up;
  rlook_up_ = rlook_up;
  // The pass requires the three maps to agree on their next id. The counter restarts from that
  // shared id on every call, while the table of sharing ids carries over, so a sharing id met in
  // an earlier part reuses its identifier.
  assert(blook_up_->getMaxVarId() == ilook_up_->getMaxVarId());
  assert(blook_up_->getMaxVarId() == rlook_up_->getMaxVarId());
  next_id_ = blook_up_->getMaxVarId();
  node->accept(this);
}

// Post-increment, so the identifier handed out is the maps' old next id. For example, with next id
// 7 it returns 7 and leaves all three maps and `next_id_` at 8, keeping them equal for the
// following call.
uint64_t GiveIdToConstraints::freshId() {
  const uint64_t id = next_id_++;
  blook_up_->incrementMaxVarId();
  ilook_up_->incrementMaxVarId();
  rlook_up_->incrementMaxVarId();
  return id;
}

// Only the first request for each sharing id advances the counter; every repeat returns the stored
// identifier. Sharing ids of zero or below are stopped by the assert in debug builds.
uint64_t GiveIdToConstraints::addSharingId(int shId) {
  assert(shId > 0);
  auto found = sharing_ids_.find(shId);
  if (found != sharing_ids_.end()) return found->second;
  const uint64_t id = freshId();
  sharing_ids_.emplace(shId, id);
  return id;
}

Node* GiveIdToConstraints::identify(Node* node, bool term) {
  // A shared node takes its sharing id's identifier even when it already carried another one, so
  // every instance with that sharing id ends up with the same `node_id_`.
  if (node->getSharingId() > 0) {
    node->node_id_ = addSharingId(node->getSharingId());
    // Checked after the identifier is set and only in debug builds; it does not change the result.
    if (term) assert(node->getInstanceId() == 0);
  } else if (node->getNodeId() == 0) {
    // Made after the sharing pass (a negation left by the Boolean-constant
    // propagation): an identifier of its own, as the translation would give
    // it on first sight.
    node->node_id_ = freshId();
  }
  return node;
}

// The children's visits return nodes that are ignored: no child is replaced here.
void GiveIdToConstraints::visitAll(Node* node) {
  for (Node* child : *node->getChildrenList()) child->accept(this);
}

// Children are identified before their parent, so within a part the fresh identifiers of inner
// nodes come before those of the nodes enclosing them.
#define OSPREL_ALL(C, TERM)                        \
  Node* GiveIdToConstraints::visit(C* node) {      \
    visitAll(node);                                \
    return identify(node, TERM);                   \
  }
OSPREL_ALL(Andexp, false)
OSPREL_ALL(Orexp, false)
OSPREL_ALL(L_Implexp, false)
OSPREL_ALL(R_Implexp, false)
OSPREL_ALL(Bi_Implexp, false)
OSPREL_ALL(Addexp, true)
OSPREL_ALL(Subexp, true)
OSPREL_ALL(Multexp, true)
#undef OSPREL_ALL

Node* GiveIdToConstraints::visit(Notexp* node) {
  // Only child 0 of a negation is visited.
  node->getChild(0)->accept(this);
  return identify(node, false);
}

// Both operands, read with bounds-tested access.
#define OSPREL_PAIR(C, TERM)                       \
  Node* GiveIdToConstraints::visit(C* node) {      \
    node->getChildrenList()->at(0)->accept(this);  \
    node->getChildrenList()->at(1)->accept(this);  \
    return identify(node, TERM);                   \
  }
// With `at`, a node with fewer than two children throws `std::out_of_range` instead of reading
// past the list. Any children beyond the second are not visited.
OSPREL_PAIR(EQexp, false)
OSPREL_PAIR(NEQexp, false)
OSPREL_PAIR(GTEexp, false)
OSPREL_PAIR(GTexp, false)
OSPREL_PAIR(LTEexp, false)
OSPREL_PAIR(LTexp, false)
OSPREL_PAIR(Xorexp, false)
OSPREL_PAIR(Divexp, true)
#undef OSPREL_PAIR

#define OSPREL_TWO(C)                              \
  Node* GiveIdToConstraints::visit(C* node) {      \
    assert(node->getNodeSize()==2);                \
    visitAll(node);                                \
    return identify(node, true);                   \
  }
OSPREL_TWO(Minexp)
OSPREL_TWO(Maxexp)
#undef OSPREL_TWO

#define OSPREL_ONE(C)                              \
  Node* GiveIdToConstraints::visit(C* node) {      \
    assert(node->getNodeSize()==1);                \
    node->getChild(0)->accept(this);               \
    return identify(node, true);                   \
  }
OSPREL_ONE(Sinusexp)
OSPREL_ONE(Minusexp)
OSPREL_ONE(Absexp)
OSPREL_ONE(Lnexp)
OSPREL_ONE(Expexp)
#undef OSPREL_ONE

Node* GiveIdToConstraints::visit(Cosinusexp* node) {
  // Handled like the one-operand terms above: the operand first, then the cosine itself.
  assert(node->getNodeSize() == 1);
  node->getChild(0)->accept(this);
  return identify(node, true);
}

// The exponent is not visited: it keeps whatever identifier it had.
#define OSPREL_POWER(C)                                        \
  Node* GiveIdToConstraints::visit(C* node) {                  \
    assert(node->getNodeSize()==2);                            \
    assert(dynamic_cast<Integerconst*>(node->getChild(1)));    \
    node->getChild(0)->accept(this);                           \
    return identify(node, true);                               \
  }
// An exponent or root index is never visited, so this pass gives it no identifier.
OSPREL_POWER(Powerexp)
OSPREL_POWER(Nrtexp)
#undef OSPREL_POWER

Node* GiveIdToConstraints::visit(Integerconst* node) { return identify(node, true); }
// Numeric constants are keyed like terms, so equal constants with one sharing id share one
// identifier.
Node* GiveIdToConstraints::visit(Realconst* node) { return identify(node, true); }

// Variables keep the ids of their names; Boolean constants get none.
Node* GiveIdToConstraints::visit(Boolvar* node) { return node; }
Node* GiveIdToConstraints::visit(Integervar* node) { return node; }
Node* GiveIdToConstraints::visit(Realvar* node) { return node; }
Node* GiveIdToConstraints::visit(Boolconst* node) { return node; }

#define OSPREL_REFUSED(C) \
  Node* GiveIdToConstraints::visit(C* node) { assert(false); return node; }
// With asserts off, these kinds come back unchanged, their subtrees unvisited and without
// identifiers.
OSPREL_REFUSED(Node)
OSPREL_REFUSED(Boolexp)
OSPREL_REFUSED(Term)
OSPREL_REFUSED(Variable)
OSPREL_REFUSED(Fiteexp)
OSPREL_REFUSED(Iteexp)
OSPREL_REFUSED(Polynomexp)
OSPREL_REFUSED(Odeexp)
#undef OSPREL_REFUSED

Node* GiveIdToConstraints::visit(Flowinvarexp* node) { return Visitor::visit(node); }

}  // namespace tovi_frontend
