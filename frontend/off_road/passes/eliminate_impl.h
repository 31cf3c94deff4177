// Implication elimination: rewrites a formula part so that no `R_Implexp`,
// `L_Implexp`, `Bi_Implexp` or `Xorexp` is left; what remains of the Boolean
// skeleton is `Andexp`, `Orexp` and `Notexp` over atoms.
//
// Plain mode (`apply`) deep-copies every operand a rewrite needs twice.
// Defining mode (`do_it`) names a non-literal operand of a bi-implication by
// a fresh Boolean variable "fresh-impl<n>" and returns the conjunction of the
// clauses defining those variables (in the order made) with the rewritten
// part last.  Both leave a tree: no node is reachable twice.
#ifndef OSPREL_ELIMINATE_IMPL_H
#define OSPREL_ELIMINATE_IMPL_H

#include <cstdint>
#include <vector>

#include "copyvisitor.h"
#include "norm_support.h"
#include "variable_id_map.h"
#include "visitor.h"

namespace tovi_frontend {

class Eliminate_Impl : public Visitor {
 public:
  Eliminate_Impl();
  ~Eliminate_Impl() override {}

  // Plain mode: the new root of the part.
  Node* apply(Node* root);
  // Defining mode for this one call; fresh names are entered into `vardb`.
  Node* do_it(Node* root, Variable_id_map* vardb);
  // A new unprimed `Boolvar` named "fresh-impl" and the counter, entered into
  // the map of `do_it`.
  Boolvar* getFreshBoolVar();

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  // Puts `replacement` into the slot of `node`, deletes `node` alone and
  // makes the replacement the result.
  Node* replace(Node* node, Node* replacement);
  void visitChildren(Node* node);
  Node* copy(Node* node) { return copier_.copy(node); }
  Node* bi_implDefining(Bi_Implexp* node);

  Copyvisitor copier_;
  Node* result_;                     // the node left in place of the last visited formula node
  bool defining_;                    // inside do_it
  std::vector<Node*>* definitions_;  // defining clauses of this do_it call, in the order made
  Variable_id_map* vardb_;           // map of this do_it call; not owned
  uint64_t fresh_counter_;           // number of the next fresh variable; never reset
};

}  // namespace tovi_frontend

#endif
