// Propagates the Boolean constants true and false upward through the Boolean
// connectives of one formula part until no connective has a constant operand
// (or the whole part is a constant).
//
// Leaves behind: a part that is a single `Boolconst`, or a part without any
// `Boolconst`.  Works only on the Boolean skeleton: comparisons, Boolean
// variables and Boolean constants are its leaves, and a comparison is never
// entered or evaluated.  A visit that replaces its node stores the
// replacement in the parent's child slot itself and frees what is no longer
// reachable; operands that survive move without being copied.
#ifndef OSPREL_SIMPLIFYTRUEFALSE_H
#define OSPREL_SIMPLIFYTRUEFALSE_H

#include "deleter.h"
#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Simplifytruefalse : public Visitor {
 public:
  Simplifytruefalse() : result(nullptr) {}
  ~Simplifytruefalse() override {}

  // Simplifies the part under root and returns its new root (without a
  // parent); the old root may have been freed.
  Node* simplify(Node* root);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

  // The two-operand connectives, in the column order of the folding table.
  enum class Connective { kRImpl, kLImpl, kBiImpl, kXor };

 private:
  Deleter deleter_;
  // The node that the last visit left in place of the visited node.
  Node* result;

  // Puts `replacement` where `node` stands (parent slot, or no parent at the
  // root) and makes it the result.
  Node* replace(Node* node, Node* replacement);
  Node* leaf(Node* node);
  Node* junction(Node* node, bool absorbing);
  Node* binary(Node* node, Connective connective);
};

}  // namespace tovi_frontend

#endif
