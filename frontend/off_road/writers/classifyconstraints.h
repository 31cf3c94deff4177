// Marks every comparison of the formula parts that is linear over the real
// variables.
//
// A comparison is linear when its left side is built from real variables and
// numeric constants with sums, differences, negations and products in which
// at most one factor contains a variable; an integer variable, a division or
// any other function makes it non-linear.  The right side must be a constant
// and is not looked at.
//
// Leaves behind: the linear flag (`Compexp::isLinCon`) of every comparison
// met holds that answer; nothing else of the trees changes.  Disequations,
// conditionals, polynomials and ODEs are not expected (the constraint
// simplification has removed disequations) and stop the run.
#ifndef OSPREL_CLASSIFYCONSTRAINTS_H
#define OSPREL_CLASSIFYCONSTRAINTS_H

#include <vector>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class ClassifyConstraints : public Visitor {
 public:
  ClassifyConstraints() : is_linear_(true) {}
  ~ClassifyConstraints() override {}

  // Classifies the comparisons of one, two or three parts, in part order.
  void do_it(std::vector<Node*>* nodes_to_classify);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  // The comparison being visited is still linear.  Once it is false the
  // stack below is no longer read; the next comparison empties it.
  bool is_linear_;
  // One entry per visited term not yet combined: the term contains a
  // variable.
  std::vector<bool> has_var_stack_;

  Node* classify(Node* node);
  // A sum or difference (product: false), or a product.
  Node* combine(Node* node, bool product);
  Node* nonLinear(Node* node);
  void visitChildren(Node* node);
};

}  // namespace tovi_frontend

#endif
