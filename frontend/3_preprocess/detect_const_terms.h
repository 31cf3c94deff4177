// Marks the arithmetic terms whose value depends on no variable: every
// function term all of whose operands are constant terms, bottom-up, so the
// mark spreads from the numeric constants through every enclosing term built
// only from constants.  The translation gives a marked term one solver
// variable whose range is the term's interval.  Only constant-term flags
// change; marks are never cleared.
#ifndef OSPREL_DETECT_CONST_TERMS_H
#define OSPREL_DETECT_CONST_TERMS_H

#include <vector>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class DetectConstTerms : public Visitor {
 public:
  DetectConstTerms() {}
  ~DetectConstTerms() override {}

  // Marks the constant terms of the part and returns the same root.
  Node* do_it(Node* part);
  // One line per marked term: the term, " in [", its interval's ends as
  // doubles rounded outward, "]".
  void printConstTerms() const;

  const std::vector<Node*>& constTerms() const { return const_terms_; }

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  // The marked terms in marking order (inner before outer); not owned; grows
  // over every `do_it` of the object.
  std::vector<Node*> const_terms_;

  void mark(Node* node);
  // Visits every child, then marks the node when all are constant terms.
  Node* allConstant(Node* node);
  // Visits child 0 only, then marks the node when it is a constant term.
  Node* firstConstant(Node* node);
  Node* visitAll(Node* node);
};

}  // namespace tovi_frontend

#endif
