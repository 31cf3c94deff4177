// Arithmetic nodes: the abstract classes `Term`, `Constant`, `Variable` and
// `Function`.
#ifndef OSPREL_TERM_H
#define OSPREL_TERM_H

#include <string>

#include "mpfr_bound_value.h"
#include "node.h"

namespace tovi_frontend {

// An arithmetic node with the interval that encloses its value.
class Term : public Node {
 public:
  Term() : bv_(nullptr), const_term_(false) {}
  ~Term() override;

  // The enclosing interval, owned by the term; null while none is set.
  MpfrBoundValue* getBV() const { return bv_; }
  // Replaces the interval, deleting the old one; `bv` may be null and must
  // not be the interval the term already holds.
  void setBV(MpfrBoundValue* bv);
  bool isConstTerm() const { return const_term_; }
  void setConstTerm(bool c) { const_term_ = c; }

 protected:
  MpfrBoundValue* bv_;
  bool const_term_;
};

class Constant : public Term {
 public:
  Constant() { const_term_ = true; }
};

class Variable : public Term {
 public:
  // A primed variable is the next-step instance (instance id 1).
  Variable(const std::string& name, const bool& primed);

  const std::string& getName() const { return name_; }
  bool isPrimed() const { return primed_; }
  bool isMarked() const { return mark_; }
  void setMarked(bool mark) { mark_ = mark; }

 protected:
  std::string name_;
  bool mark_;
  bool primed_;
};

// An arithmetic operator.
class Function : public Term {
 public:
  Function() {}
  explicit Function(Node* child) { adopt(child); }
  Function(Node* lhs, Node* rhs) {
    adopt(lhs);
    adopt(rhs);
  }
};

}  // namespace tovi_frontend

#endif
