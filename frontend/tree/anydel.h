// Deletes a node with its whole subtree, children first; every visit
// returns null.
#ifndef OSPREL_ANYDEL_H
#define OSPREL_ANYDEL_H

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Anydel : public Visitor {
 public:
  Anydel() {}
  ~Anydel() override {}

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

  // Deletes the subtree of every child and empties the child slots.
  void deleteChildren(Node* node);
};

}  // namespace tovi_frontend

#endif
