// Polynomial normal form of a formula whose comparisons relate linear terms
// over real variables: every comparison becomes a `Polynomexp` (constant part
// 0/1) related to a `Realconst`; a comparison without variables becomes the
// `Boolconst` of its truth value; an equation becomes and(P <= k, P' >= k')
// and a disequation or(P < k, P' > k').  The operand subtrees are consumed.
//
// Refuses (by assertion) integer constants and variables, nonlinear
// functions, exclusive or, if-then-else and polynomials, so a formula in this
// form cannot be put through it again.
#ifndef OSPREL_ELIMINATE_EQEXP_H
#define OSPREL_ELIMINATE_EQEXP_H

#include <deque>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Eliminate_Eqexp : public Visitor {
 public:
  Eliminate_Eqexp() : result_(nullptr) {}
  ~Eliminate_Eqexp() override {}

  // Rewrites the formula in place; its new root.
  Node* eliminate(Node* root);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  enum class Rel { lt, lte, gt, gte, eq, neq };
  Node* comparison(Node* node, Rel rel);
  Polynomexp* pop();
  typedef Polynomexp* (*Fold)(Polynomexp* acc, Polynomexp* next);
  Node* arithmetic(Node* node, Fold fold);
  Node* boolean(Node* node);

  Node* result_;                         // the node left in place of the last visited formula node
  std::deque<Polynomexp*> lifo_queue_;   // polynomials of finished operands; owned until consumed
};

}  // namespace tovi_frontend

#endif
