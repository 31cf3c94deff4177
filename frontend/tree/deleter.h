// Deletion of a whole formula tree.
//
// The walk keeps its own list of the nodes still to free, so it takes no
// stack however deep the tree is (the chain of a long model's constraints
// is as deep as the model is long).
#ifndef OSPREL_DELETER_H
#define OSPREL_DELETER_H

#include <vector>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Deleter : public Visitor {
 public:
  Deleter() {}
  ~Deleter() override {}

  // Deletes `node` and every node below it; the node must not be null and
  // its parent is not changed.
  void deleteTree(Node* node);

  // Each visit deletes every node below the visited one (not the node
  // itself) and returns it.
#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  // Nodes whose subtrees are still to be freed; empty between calls.
  std::vector<Node*> pending_;

  // Queues what lies below `node`: its children, and the variables and
  // coefficients of a polynomial (whose own destructor frees its vectors and
  // its constant part).
  void queueBelow(Node* node);
  // Deletes everything below `node`.
  void deleteBelow(Node* node);
};

}  // namespace tovi_frontend

#endif
