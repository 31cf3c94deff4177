// Comparisons of the left-hand child with the right-hand child.  Each embeds
// a linear-constraint record, empty at construction.
#ifndef OSPREL_COMPEXP_H
#define OSPREL_COMPEXP_H

#include "lin_constraints.h"
#include "node.h"

namespace tovi_frontend {

class Compexp : public Node {
 public:
  Compexp() : lin_con_(false) {}
  Compexp(Node* lhs, Node* rhs) : lin_con_(false) {
    adopt(lhs);
    adopt(rhs);
  }

  // The comparison is linear over real variables.
  bool isLinCon() const { return lin_con_; }
  void setIsLinCon(bool lin) { lin_con_ = lin; }
  LPConstraint& getLinCon() { return lin_constraint_; }
  const LPConstraint& getLinCon() const { return lin_constraint_; }
  // Child 0 is a variable and child 1 a constant.
  bool isSimpBound() const;

 protected:
  bool lin_con_;
  LPConstraint lin_constraint_;
};

class EQexp : public Compexp {
 public:
  EQexp() {}
  EQexp(Node* lhs, Node* rhs) : Compexp(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class NEQexp : public Compexp {
 public:
  NEQexp() {}
  NEQexp(Node* lhs, Node* rhs) : Compexp(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class LTexp : public Compexp {
 public:
  LTexp() {}
  LTexp(Node* lhs, Node* rhs) : Compexp(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class LTEexp : public Compexp {
 public:
  LTEexp() {}
  LTEexp(Node* lhs, Node* rhs) : Compexp(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class GTexp : public Compexp {
 public:
  GTexp() {}
  GTexp(Node* lhs, Node* rhs) : Compexp(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class GTEexp : public Compexp {
 public:
  GTEexp() {}
  GTEexp(Node* lhs, Node* rhs) : Compexp(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

}  // namespace tovi_frontend

#endif
