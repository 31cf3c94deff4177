// Splits every equation between two terms into a pair of inequalities, so
// that the equations of the model text reach the normalization as
// (a >= b) and (a <= b).
//
// Leaves behind: no `EQexp` below the Boolean connectives (`Andexp`, `Orexp`,
// `Xorexp`, the implications, `Notexp`).  Disequations, formula conditionals
// and everything below a comparison are left to later passes.  The visit of a
// connective ignores what its children's visits return: a replaced equation
// has already been stored in its parent's child slot.
#ifndef OSPREL_ELIMINATE_EQUALS_H
#define OSPREL_ELIMINATE_EQUALS_H

#include <vector>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class EliminateEquals : public Visitor {
 public:
  EliminateEquals() {}
  ~EliminateEquals() override {}

  // Every part becomes the result of visiting it (an equation that is a
  // whole part becomes its conjunction).
  void do_it(std::vector<Node*>* parts);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  void visitChildren(Node* node);
};

}  // namespace tovi_frontend

#endif
