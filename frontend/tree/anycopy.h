// Deep copy of a subtree for the normalization: new nodes of the same
// classes with the same names and values; ids, intervals, flags and the
// linear-constraint record are not carried over.
#ifndef OSPREL_ANYCOPY_H
#define OSPREL_ANYCOPY_H

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Anycopy : public Visitor {
 public:
  Anycopy() {}
  ~Anycopy() override {}

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

  // Copies the children of source, in order, and appends them to copy.
  void copyChildren(Node* source, Node* copy);
};

}  // namespace tovi_frontend

#endif
