// Arithmetic operators and the term conditional.
//
// Children: two-operand operators [lhs, rhs], one-operand ones [child],
// `Powerexp` [base, exponent] and `Nrtexp` [base, index] with an
// `Integerconst` second child, `Odeexp` and `Flowinvarexp` [var, rhs],
// `Iteexp` [cond, then, else].  The constructors without arguments leave the
// children empty for `addChild`.
#ifndef OSPREL_FUNCTIONS_H
#define OSPREL_FUNCTIONS_H

#include "constants.h"
#include "term.h"
#include "tovi_types.h"

namespace tovi_frontend {

class Addexp : public Function {
 public:
  Addexp() {}
  Addexp(Node* lhs, Node* rhs) : Function(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Subexp : public Function {
 public:
  Subexp() {}
  Subexp(Node* lhs, Node* rhs) : Function(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Multexp : public Function {
 public:
  Multexp() {}
  Multexp(Node* lhs, Node* rhs) : Function(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Divexp : public Function {
 public:
  Divexp() {}
  Divexp(Node* lhs, Node* rhs) : Function(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Minusexp : public Function {
 public:
  Minusexp() {}
  explicit Minusexp(Node* child) : Function(child) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Sinusexp : public Function {
 public:
  Sinusexp() {}
  explicit Sinusexp(Node* child) : Function(child) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
  using Node::getChild;
  Node* getChild() const { return Node::getChild(0); }
};

class Cosinusexp : public Function {
 public:
  Cosinusexp() {}
  explicit Cosinusexp(Node* child) : Function(child) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
  using Node::getChild;
  Node* getChild() const { return Node::getChild(0); }
};

class Powerexp : public Function {
 public:
  Powerexp() {}
  Powerexp(Node* base, Integerconst* exponent) : Function(base, exponent) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Nrtexp : public Function {
 public:
  Nrtexp() {}
  Nrtexp(Node* base, Integerconst* index) : Function(base, index) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
  using Node::getChild;
  Node* getChild() const { return Node::getChild(0); }
  // Child 1, which must be an integer constant.
  Integerconst* getExponent() const;
};

class Lnexp : public Function {
 public:
  Lnexp() {}
  explicit Lnexp(Node* child);
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Expexp : public Function {
 public:
  Expexp() {}
  explicit Expexp(Node* child);
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Absexp : public Function {
 public:
  Absexp() {}
  explicit Absexp(Node* child);
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Minexp : public Function {
 public:
  Minexp() {}
  Minexp(Node* lhs, Node* rhs);
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Maxexp : public Function {
 public:
  Maxexp() {}
  Maxexp(Node* lhs, Node* rhs);
  Node* accept(Visitor* v) override { return v->visit(this); }
};

// The derivative of `var` over time equals `rhs`.
class Odeexp : public Function {
 public:
  Odeexp() {}
  Odeexp(Node* var, Node* rhs);
  Node* accept(Visitor* v) override { return v->visit(this); }
};

// `var` stands, over time, in the relation `rel` to `rhs`.
class Flowinvarexp : public Function {
 public:
  Flowinvarexp() : rel_(TOVI_EQU) {}
  Flowinvarexp(Node* var, rel_op rel, Node* rhs);
  Node* accept(Visitor* v) override { return v->visit(this); }
  rel_op getRelation() const { return rel_; }

 private:
  rel_op rel_;
};

// if cond then the first term else the second.
class Iteexp : public Term {
 public:
  Iteexp() {}
  Iteexp(Node* cond, Node* then_part, Node* else_part) {
    adopt(cond);
    adopt(then_part);
    adopt(else_part);
  }
  Node* accept(Visitor* v) override { return v->visit(this); }
};

}  // namespace tovi_frontend

#endif
