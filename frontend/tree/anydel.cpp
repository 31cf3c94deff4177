/*
 * Frees a subtree bottom up through recursive visits. An operator deletes each child's subtree and
 * nulls its slot, then deletes itself; a leaf deletes only itself. A polynomial deletes its
 * variables and coefficients before itself. Every visit returns null.
 */
#include "anydel.h"

#include <cassert>

namespace tovi_frontend {

// The children are reached through a reference to the node's own child vector, so nulling a slot
// changes the node itself. An already empty slot is skipped, and after the loop no slot points at
// freed memory.
void Anydel::deleteChildren(Node* node) {
  std::vector<Node*>& children = norm::kids(node);
  const size_t n = children.size();
  for (size_t i = 0; i < n; ++i) {
    Node* child = children[i];
    if (child != nullptr) child->accept(this);
    children[i] = nullptr;
  }
}

// Only concrete classes are dispatched to, so reaching these trips the assertion.
Node* Anydel::visit(Node*) { assert(false); return nullptr; }
Node* Anydel::visit(Boolexp*) { assert(false); return nullptr; }
Node* Anydel::visit(Term*) { assert(false); return nullptr; }
Node* Anydel::visit(Variable*) { assert(false); return nullptr; }

#define OSPREL_DEL_OP(C)            \
  Node* Anydel::visit(C* node) {    \
    deleteChildren(node);           \
    delete node;                    \
    return nullptr;                 \
  }
OSPREL_DEL_OP(Andexp)
OSPREL_DEL_OP(Orexp)
OSPREL_DEL_OP(L_Implexp)
OSPREL_DEL_OP(R_Implexp)
OSPREL_DEL_OP(Bi_Implexp)
OSPREL_DEL_OP(Notexp)
OSPREL_DEL_OP(Fiteexp)
OSPREL_DEL_OP(Xorexp)
OSPREL_DEL_OP(EQexp)
OSPREL_DEL_OP(NEQexp)
OSPREL_DEL_OP(GTEexp)
OSPREL_DEL_OP(GTexp)
OSPREL_DEL_OP(LTEexp)
OSPREL_DEL_OP(LTexp)
OSPREL_DEL_OP(Addexp)
OSPREL_DEL_OP(Subexp)
OSPREL_DEL_OP(Multexp)
OSPREL_DEL_OP(Divexp)
OSPREL_DEL_OP(Sinusexp)
OSPREL_DEL_OP(Cosinusexp)
OSPREL_DEL_OP(Minusexp)
OSPREL_DEL_OP(Iteexp)
OSPREL_DEL_OP(Powerexp)
OSPREL_DEL_OP(Nrtexp)
OSPREL_DEL_OP(Lnexp)
OSPREL_DEL_OP(Expexp)
OSPREL_DEL_OP(Minexp)
OSPREL_DEL_OP(Maxexp)
OSPREL_DEL_OP(Odeexp)
OSPREL_DEL_OP(Flowinvarexp)
OSPREL_DEL_OP(Absexp)
#undef OSPREL_DEL_OP

#define OSPREL_DEL_LEAF(C)          \
  Node* Anydel::visit(C* node) {    \
    delete node;                    \
    return nullptr;                 \
  }
OSPREL_DEL_LEAF(Boolvar)
OSPREL_DEL_LEAF(Integervar)
OSPREL_DEL_LEAF(Realvar)
OSPREL_DEL_LEAF(Boolconst)
OSPREL_DEL_LEAF(Integerconst)
OSPREL_DEL_LEAF(Realconst)
#undef OSPREL_DEL_LEAF

Node* Anydel::visit(Polynomexp* node) {
  // The variables and coefficients go through the visitor; the constant part is left to the node's
  // own deletion.
  for (Realvar* v : *node->getVarList()) v->accept(this);
  for (Realconst* c : *node->getCoeffList()) c->accept(this);
  delete node;  // frees both vectors and the constant part
  return nullptr;
}

}  // namespace tovi_frontend
