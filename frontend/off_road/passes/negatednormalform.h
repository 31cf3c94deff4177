// Negation normal form of a formula part: every `Notexp` is pushed down
// through `Andexp` and `Orexp` (De Morgan) until it meets an atom, which
// absorbs it: a comparison takes the complementary relation, a Boolean
// constant flips, an equation and a disequation trade places; only a negated
// `Boolvar` keeps a `Notexp` directly above it.  With splitting on, every
// disequation that results becomes `Orexp`(l' < r', l > r).
//
// The part must be free of implications, bi-implications, exclusive or and
// if-then-else (run implication elimination first): these are refused with a
// message and exit status 1.  Operands of comparisons are never entered.
#ifndef OSPREL_NEGATEDNORMALFORM_H
#define OSPREL_NEGATEDNORMALFORM_H

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Negatednormalform : public Visitor {
 public:
  Negatednormalform() : negative_(false), split_(false), return_node_(nullptr) {}
  ~Negatednormalform() override {}

  // The root of the part in negation normal form.
  Node* do_it(Node* root, bool split_neq);
  // True while the visited node stands below an odd number of negations.
  bool isNegative() const { return negative_; }

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  // Puts `replacement` into the slot of `node`, deletes `node` alone and
  // makes the replacement the result.
  Node* replace(Node* node, Node* replacement);
  // Leaves `node` in place as the result.
  Node* keep(Node* node);
  template <class Dual>
  Node* connective(Node* node);
  template <class Complement>
  Node* inequality(Node* node);
  // or(l' < r', l > r) in place of the comparison.
  Node* splitDisequation(Node* node);

  bool negative_;       // polarity of the visited node
  bool split_;          // disequations are split (argument of do_it)
  Node* return_node_;   // the node left in place of the last visited formula node
};

}  // namespace tovi_frontend

#endif
