// Boolean connectives.
//
// Children: `Andexp` and `Orexp` one or more, `Notexp` [child], the binary
// connectives [lhs, rhs], `Fiteexp` [cond, then, else].  The constructors
// without arguments leave the children empty for `addChild`.
#ifndef OSPREL_BOOLEXP_H
#define OSPREL_BOOLEXP_H

#include <vector>

#include "node.h"

namespace tovi_frontend {

class Boolexp : public Node {
 public:
  Boolexp() {}
  Boolexp(Node* lhs, Node* rhs) {
    adopt(lhs);
    adopt(rhs);
  }
  // Adopts the listed nodes in order (at least one); the vector object stays
  // the caller's.
  explicit Boolexp(std::vector<Node*>* children_list);
};

class Andexp : public Boolexp {
 public:
  Andexp() {}
  Andexp(Node* lhs, Node* rhs) : Boolexp(lhs, rhs) {}
  explicit Andexp(std::vector<Node*>* children_list) : Boolexp(children_list) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Orexp : public Boolexp {
 public:
  Orexp() {}
  Orexp(Node* lhs, Node* rhs) : Boolexp(lhs, rhs) {}
  explicit Orexp(std::vector<Node*>* children_list) : Boolexp(children_list) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Notexp : public Boolexp {
 public:
  Notexp() {}
  explicit Notexp(Node* child) { adopt(child); }
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Xorexp : public Boolexp {
 public:
  Xorexp() {}
  Xorexp(Node* lhs, Node* rhs) : Boolexp(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

// lhs <-> rhs
class Bi_Implexp : public Boolexp {
 public:
  Bi_Implexp() {}
  Bi_Implexp(Node* lhs, Node* rhs) : Boolexp(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

// lhs <- rhs (rhs implies lhs)
class L_Implexp : public Boolexp {
 public:
  L_Implexp() {}
  L_Implexp(Node* lhs, Node* rhs) : Boolexp(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

// lhs -> rhs
class R_Implexp : public Boolexp {
 public:
  R_Implexp() {}
  R_Implexp(Node* lhs, Node* rhs) : Boolexp(lhs, rhs) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

// if cond then the first formula else the second.
class Fiteexp : public Boolexp {
 public:
  Fiteexp() {}
  Fiteexp(Node* cond, Node* then_part, Node* else_part) {
    adopt(cond);
    adopt(then_part);
    adopt(else_part);
  }
  Node* accept(Visitor* v) override { return v->visit(this); }
};

}  // namespace tovi_frontend

#endif
