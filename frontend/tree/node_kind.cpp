// kindOf: the concrete class of a node by one double dispatch.
#include <cassert>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

namespace {

class KindOf : public Visitor {
 public:
  // Andexp is only a starting value; every concrete visit overwrites it.
  NodeKind kind = NodeKind::Andexp;

  // Each node has a concrete class, so dispatch never lands on an abstract overload.
  Node* visit(Node*) override { assert(false); return nullptr; }
  Node* visit(Boolexp*) override { assert(false); return nullptr; }
  Node* visit(Term*) override { assert(false); return nullptr; }
  Node* visit(Variable*) override { assert(false); return nullptr; }
#define OSPREL_KIND_VISIT(C)      \
  Node* visit(C* node) override { \
    kind = NodeKind::C;           \
    return node;                  \
  }
  OSPREL_CONCRETE_NODES(OSPREL_KIND_VISIT)
#undef OSPREL_KIND_VISIT
};

}  // namespace

NodeKind kindOf(Node* node) {
  KindOf k;
  // accept calls the overload for the node's concrete class, which stores its kind.
  node->accept(&k);
  return k.kind;
}

}  // namespace tovi_frontend
