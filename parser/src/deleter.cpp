/*
 * Frees a syntax tree through a visitor. `deleteTree` dispatches on the root's type through
 * `accept`. The matching `visit` frees that node's descendants but never the node itself, and
 * control then returns to `deleteTree`, which deletes the node. `deleteChildren` repeats the same
 * pattern for every child, so each node is deleted only after its whole subtree is gone. For node
 * types with a fixed number of children, that count is checked by `assert` before anything is
 * freed.
 */
#include "deleter.h"

#include <cassert>

namespace tovi_frontend {

// The root must not be null. The visit only frees the descendants, so the root is deleted last,
// after its children list has been read.
void Deleter::deleteTree(Node* node) {
  assert(node != nullptr);
  node->accept(this);
  delete node;
}

// Frees each child's subtree, then the child itself.
void Deleter::deleteChildren(Node* node) {
  for (Node* child : *node->getChildrenList()) {
    // Null slots in the children list are skipped, not treated as an error.
    if (child == nullptr) continue;
    // The child's own subtree is freed while the child still exists, because its visit reads the
    // child's children list.
    child->accept(this);
    delete child;
  }
}

// These base-type overloads are not expected to be reached; in a debug build the `assert` stops
// the program here.
Node* Deleter::visit(Node* node) { assert(false); return node; }
Node* Deleter::visit(Boolexp* node) { assert(false); return node; }
Node* Deleter::visit(Term* node) { assert(false); return node; }
Node* Deleter::visit(Variable* node) { assert(false); return node; }

// Three shapes of visit: ANY accepts any number of children, N also asserts the exact child count,
// and LEAF frees nothing because the node has no children to free.
#define OSPREL_DELETE_ANY(T)          \
  Node* Deleter::visit(T* node) {     \
    deleteChildren(node);             \
    return node;                      \
  }
#define OSPREL_DELETE_N(T, N)                    \
  Node* Deleter::visit(T* node) {                \
    assert(node->getNodeSize() == N);            \
    deleteChildren(node);                        \
    return node;                                 \
  }
#define OSPREL_DELETE_LEAF(T) \
  Node* Deleter::visit(T* node) { return node; }

OSPREL_DELETE_ANY(Andexp)
OSPREL_DELETE_ANY(Orexp)
OSPREL_DELETE_ANY(Xorexp)
OSPREL_DELETE_ANY(Addexp)
OSPREL_DELETE_ANY(Subexp)
OSPREL_DELETE_ANY(Multexp)
OSPREL_DELETE_N(L_Implexp, 2)
OSPREL_DELETE_N(R_Implexp, 2)
OSPREL_DELETE_N(Bi_Implexp, 2)
OSPREL_DELETE_N(Divexp, 2)
OSPREL_DELETE_N(EQexp, 2)
OSPREL_DELETE_N(NEQexp, 2)
OSPREL_DELETE_N(GTexp, 2)
OSPREL_DELETE_N(GTEexp, 2)
OSPREL_DELETE_N(LTexp, 2)
OSPREL_DELETE_N(LTEexp, 2)
OSPREL_DELETE_N(Minexp, 2)
OSPREL_DELETE_N(Maxexp, 2)
OSPREL_DELETE_N(Odeexp, 2)
OSPREL_DELETE_N(Flowinvarexp, 2)
OSPREL_DELETE_N(Iteexp, 3)
OSPREL_DELETE_N(Fiteexp, 3)
OSPREL_DELETE_N(Notexp, 1)
OSPREL_DELETE_N(Minusexp, 1)
OSPREL_DELETE_N(Absexp, 1)
OSPREL_DELETE_N(Expexp, 1)
OSPREL_DELETE_N(Lnexp, 1)
OSPREL_DELETE_N(Sinusexp, 1)
OSPREL_DELETE_N(Cosinusexp, 1)
OSPREL_DELETE_LEAF(Boolvar)
OSPREL_DELETE_LEAF(Integervar)
OSPREL_DELETE_LEAF(Boolconst)
OSPREL_DELETE_LEAF(Integerconst)
OSPREL_DELETE_LEAF(Realconst)
#undef OSPREL_DELETE_ANY
#undef OSPREL_DELETE_N
#undef OSPREL_DELETE_LEAF

Node* Deleter::visit(Powerexp* node) {
  assert(node->getNodeSize() == 2);
  // The second child must be an `Integerconst`; it is freed like any other child.
  assert(dynamic_cast<Integerconst*>(node->getChild(1)));
  deleteChildren(node);
  return node;
}

Node* Deleter::visit(Nrtexp* node) {
  assert(node->getNodeSize() == 2);
  assert(dynamic_cast<Integerconst*>(node->getChild(1)));
  deleteChildren(node);
  return node;
}

// A `Realvar` is asserted to have no children, so there is nothing to free below it.
Node* Deleter::visit(Realvar* node) {
  assert(node->getNodeSize()==0);
  return node;
}

// The polynomial's own destructor frees its vectors and its constant part.
Node* Deleter::visit(Polynomexp* node) {
  // These entries are deleted directly, without `accept`, so no visit runs on them.
  for (Realvar* v : *node->getVarList()) delete v;
  for (Realconst* c : *node->getCoeffList()) delete c;
  return node;
}

}  // namespace tovi_frontend
