// Fully parenthesized infix text of a formula tree, optionally annotated
// with node ids or sharing ids.  Nothing is written before or after the
// tree (no line end, no flush).
//
// A conjunction or disjunction whose last operand is one of the same kind is
// written in one loop down that chain, so the chain of a long model's
// constraints takes no stack; other nesting recurses.
#ifndef OSPREL_PRETTYPRINTER_H
#define OSPREL_PRETTYPRINTER_H

#include <ostream>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Prettyprinter : public Visitor {
 public:
  explicit Prettyprinter(std::ostream* out)
      : print_ids_(false), print_constraint_ids_(false), print_sharing_ids_(false), out_(out) {}
  ~Prettyprinter() override {}

  void print(Node* node);
  // Annotated with node id and instance id.
  void printWithIds(Node* node);
  // Annotated with sharing ids, comparisons with node id and instance id.
  void printWithSharingIds(Node* node);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  bool print_ids_;
  bool print_constraint_ids_;
  bool print_sharing_ids_;
  std::ostream* out_;

  void ids(Node* node);
  void sharingId(Node* node);
  void comparison(Node* node, const char* op);
  // The text between two operands of a conjunction or disjunction.
  void connective(Node* node, const char* word, const char* plain_end);
  // A conjunction or disjunction, down the chain of the same kind in its
  // last operand.
  template <class C>
  void chain(C* node, const char* word, const char* plain_end);
};

}  // namespace tovi_frontend

#endif
