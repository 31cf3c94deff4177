// Constraint simplification: local rewrites of the arithmetic of one formula
// part.
//
// Afterwards every order relation and equation whose right side was no
// constant compares a difference with 0; comparisons of two constants are
// Boolean constants; sums, differences, products, negations and powers of
// constants are folded exactly (an overflow ends the run with the message of
// every exact fold, status 1); a division is a quotient of two integer
// constants turned into a rational constant, anything else is refused with
// status 1; powers and roots of each other and of absolute values are
// simplified; a disequation is the negation of a two-sided bound; an equation
// between a variable and a constant is two bounds.
//
// A rewritten node takes the old node's place in its parent's child slot; a
// part's new root is the result of `simplify`.
#ifndef OSPREL_SIMPLIFYCONSTRAINTS_H
#define OSPREL_SIMPLIFYCONSTRAINTS_H

#include "deleter.h"
#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class SimplifyConstraints : public Visitor {
 public:
  SimplifyConstraints();
  ~SimplifyConstraints() override;

  SimplifyConstraints(const SimplifyConstraints&) = delete;
  SimplifyConstraints& operator=(const SimplifyConstraints&) = delete;

  // Rewrites the part under `root` and returns what stands in its place.
  Node* simplify(Node* root);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  Deleter deleter_;  // frees replaced subtrees, children first
  Node* result_;     // what stands in the place of the node visited last

  Node* done(Node* node) {
    result_ = node;
    return node;
  }
  // Puts `replacement` into the slot of `old` (a root has no slot) and
  // records it as the result; `old` is neither unlinked nor freed.
  Node* replace(Node* old, Node* replacement);
  // Puts `replacement` in the slot of `node`, then frees `node` and `dropped`
  // alone: their children live on in the replacement.
  Node* splice(Node* node, Node* replacement, Node* dropped = nullptr);
  // Replaces the subtree under `old` by a fresh node and frees the subtree.
  Node* replaceSubtree(Node* old, Node* replacement);
  void visitChildren(Node* node);
  // l op r with r no constant becomes l - r op 0.
  void subtractRightSide(Node* comparison);
  template <class X>
  Node* orderRelation(X* comparison);
};

}  // namespace tovi_frontend

#endif
