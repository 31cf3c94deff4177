// Constants to the right-hand side: every comparison becomes term op
// constant, and the constant summands of the term's top-level chain of sums
// and differences move into the right-hand constant, each with the sign it
// has in the term (x + 2 - y <= 7 becomes x - y <= 5).  Operands of products,
// negations, powers and functions are not entered.  Once a constant has
// moved, the right side is a rational constant; every fold is exact (an
// overflow ends the run with the message of every exact fold, status 1).
#ifndef OSPREL_PUTCONSTTORHS_H
#define OSPREL_PUTCONSTTORHS_H

#include <vector>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class PutConstToRhs : public Visitor {
 public:
  PutConstToRhs();
  ~PutConstToRhs() override;

  PutConstToRhs(const PutConstToRhs&) = delete;
  PutConstToRhs& operator=(const PutConstToRhs&) = delete;

  // Rewrites the comparisons below `root` and returns `root`, which is never
  // replaced.
  Node* do_it(Node* root);
  // Folds the summand `summand` into the right-hand constant of the
  // comparison being processed, with the current sign.
  void put_const_to_rhs(Constant* summand);
  // Every comparison processed, with node ids, one a line on standard output.
  void printComparisons();

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  Constant* current_const_node_;   // right-hand constant of the comparison being processed
  bool negated_;                   // the operand being visited enters the left side negated
  std::vector<Node*> comparisons_; // every comparison processed, in visiting order; not owned

  template <class X>
  Node* comparison(X* node);
  // Puts `replacement` into the slot of `old`.
  static void replace(Node* old, Node* replacement);
};

}  // namespace tovi_frontend

#endif
