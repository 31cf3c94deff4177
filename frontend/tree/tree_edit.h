// Putting a replacement node where another node stood, for the rewriting
// passes that store the replacement into the parent's child slot themselves.
#ifndef OSPREL_TREE_EDIT_H
#define OSPREL_TREE_EDIT_H

#include <cassert>

#include "node.h"

namespace tovi_frontend {

// `replacement` takes the parent slot of `old`; a replacement of a root gets
// no parent.  `old` is neither deleted nor unlinked from its own children.
inline void putInPlaceOf(Node* old, Node* replacement) {
  Node* parent = old->getParentNode();
  if (parent != nullptr) {
    assert(old->getChildPos() < parent->getNodeSize());
    parent->setChild(replacement, static_cast<unsigned int>(old->getChildPos()));
  } else {
    replacement->setParentNode(nullptr);
    replacement->setChildPos(0);
  }
}

}  // namespace tovi_frontend

#endif
