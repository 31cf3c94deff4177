/*
 * Frees a formula tree without recursion. deleteBelow keeps a worklist in pending_. Each node
 * taken from the worklist has the nodes below it queued before it is deleted: its children, and
 * for a polynomial its variables and coefficients. Reading the children first is needed because a
 * node's destructor frees its children vector. deleteTree frees the root after everything below
 * it, while each visit frees only what lies below the visited node. checkShape asserts the child
 * count of the fixed-arity classes before their children are queued.
 */
#include "deleter.h"

#include <cassert>

namespace tovi_frontend {

namespace {

// The number of children of each class of fixed arity, and the integer
// exponent or index of a power or root.
void checkShape(Node* node, NodeKind kind) {
  // Classes of any arity, such as Andexp, Addexp or Boolvar, fall to the default and are not
  // checked; all these asserts vanish when NDEBUG is set.
  switch (kind) {
    case NodeKind::Realvar:
      assert(node->getNodeSize()==0);
      break;
    case NodeKind::Powerexp:
    case NodeKind::Nrtexp:
      assert(node->getNodeSize() == 2);
      assert(dynamic_cast<Integerconst*>(node->getChild(1)));
      break;
    case NodeKind::L_Implexp: case NodeKind::R_Implexp: case NodeKind::Bi_Implexp:
    case NodeKind::Divexp: case NodeKind::EQexp: case NodeKind::NEQexp: case NodeKind::GTexp:
    case NodeKind::GTEexp: case NodeKind::LTexp: case NodeKind::LTEexp: case NodeKind::Minexp:
    case NodeKind::Maxexp: case NodeKind::Odeexp: case NodeKind::Flowinvarexp:
      assert(node->getNodeSize() == 2);
      break;
    case NodeKind::Iteexp: case NodeKind::Fiteexp:
      assert(node->getNodeSize() == 3);
      break;
    case NodeKind::Notexp: case NodeKind::Minusexp: case NodeKind::Absexp: case NodeKind::Expexp:
    case NodeKind::Lnexp: case NodeKind::Sinusexp: case NodeKind::Cosinusexp:
      assert(node->getNodeSize() == 1);
      break;
    default:
      break;
  }
}

}  // namespace

void Deleter::queueBelow(Node* node) {
  const NodeKind kind = kindOf(node);
  checkShape(node, kind);
  for (Node* child : *node->getChildrenList()) {
    // Null slots are skipped rather than queued, so delete is never reached with a null pointer
    // from here.
    if (child != nullptr) pending_.push_back(child);
  }
  if (kind == NodeKind::Polynomexp) {
    auto* polynomial = static_cast<Polynomexp*>(node);
    // A polynomial has no children, so its variables and coefficients would otherwise never be
    // freed; its own destructor frees only the vectors and the constant part.
    for (Realvar* v : *polynomial->getVarList()) pending_.push_back(v);
    for (Realconst* c : *polynomial->getCoeffList()) pending_.push_back(c);
  }
}

void Deleter::deleteBelow(Node* node) {
  queueBelow(node);
  // Last in, first out: each popped node has the nodes below it queued first, and only then is it
  // deleted, since delete frees the children vector that queueBelow reads.
  while (!pending_.empty()) {
    Node* next = pending_.back();
    pending_.pop_back();
    queueBelow(next);
    delete next;
  }
}

void Deleter::deleteTree(Node* node) {
  assert(node != nullptr);
  deleteBelow(node);
  // The root goes last, after deleteBelow has emptied pending_ again.
  delete node;
}

OSPREL_ABSTRACT_VISITS_UNREACHABLE(Deleter)

#define OSPREL_DELETE_BELOW(C)    \
  Node* Deleter::visit(C* node) { \
    deleteBelow(node);            \
    return node;                  \
  }
OSPREL_CONCRETE_NODES(OSPREL_DELETE_BELOW)
#undef OSPREL_DELETE_BELOW

}  // namespace tovi_frontend
