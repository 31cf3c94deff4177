// Multi-operand nodes: an `Andexp` directly below an `Andexp`, or an `Orexp`
// directly below an `Orexp`, is dissolved into its parent, so that afterwards
// no conjunction has a conjunction child and no disjunction a disjunction
// child.  The operands of a dissolved child take its slot (the first) and the
// end of the list (the others): and(a, and(b, c), d) becomes and(a, b, d, c).
//
// Expects a part in negation normal form without implications; any node other
// than a connective or an atom stops the run.  No node is replaced in its
// parent: only child lists change, so the root stays the root.
#ifndef OSPREL_CREATE_MULTINODES_H
#define OSPREL_CREATE_MULTINODES_H

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Create_Multinodes : public Visitor {
 public:
  Create_Multinodes() : result_(nullptr) {}
  ~Create_Multinodes() override {}

  // The root, flattened in place.
  Node* do_it(Node* root);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  template <class Same>
  Node* flatten(Node* node);

  Node* result_;  // the node left by the last visit
};

}  // namespace tovi_frontend

#endif
