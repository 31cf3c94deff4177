// Deep copy of a formula tree.
//
// The walk keeps its own lists of the nodes still to copy and of the copies
// made, so it takes no stack however deep the tree is (the chain of a long
// model's constraints is as deep as the model is long).
#ifndef OSPREL_COPYVISITOR_H
#define OSPREL_COPYVISITOR_H

#include <utility>
#include <vector>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Copyvisitor : public Visitor {
 public:
  Copyvisitor() {}
  ~Copyvisitor() override {}

  // A new tree equal in shape and content to the tree under `node`, owned by
  // the caller; the source is unchanged.  Node and instance ids are copied
  // (except where a class has no use for them); sharing ids and dirty marks
  // are not.  A null node writes "node is null!!!" and gives null.
  Node* copy(Node* node);

  // Each visit returns a copy of the visited node's tree, as `copy` does.
#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  // Source nodes still to copy, each marked once its children are queued.
  std::vector<std::pair<Node*, bool>> pending_;
  // Copies already built whose parent is not built yet; owns nothing.
  std::vector<Node*> copies_;

  Node* copyTree(Node* node);
  // The copy of one node, its children's copies taken from `copies_`.
  Node* build(Node* node);
#define OSPREL_DECL_BUILD(C) Node* build(C* node);
  OSPREL_CONCRETE_NODES(OSPREL_DECL_BUILD)
#undef OSPREL_DECL_BUILD
  Node* pop();
  template <class T>
  T* copyBinary(T* node);
};

}  // namespace tovi_frontend

#endif
