// The double-dispatch interface of every pass over a formula tree.
//
// A pass calls `node->accept(this)`; the node calls the pass's overload for
// its own concrete class and returns what it returns: the node that takes the
// visited node's place (the node itself when nothing changes).  Neither
// `accept` nor this interface links, unlinks or deletes anything.
#ifndef OSPREL_VISITOR_H
#define OSPREL_VISITOR_H

namespace tovi_frontend {

class Node;
class Boolexp;
class Term;
class Variable;
class Andexp;
class Orexp;
class L_Implexp;
class R_Implexp;
class Bi_Implexp;
class Notexp;
class EQexp;
class NEQexp;
class GTEexp;
class GTexp;
class LTEexp;
class LTexp;
class Fiteexp;
class Xorexp;
class Boolvar;
class Integervar;
class Realvar;
class Addexp;
class Subexp;
class Multexp;
class Divexp;
class Sinusexp;
class Cosinusexp;
class Minusexp;
class Iteexp;
class Polynomexp;
class Powerexp;
class Nrtexp;
class Lnexp;
class Expexp;
class Minexp;
class Maxexp;
class Odeexp;
class Flowinvarexp;
class Absexp;
class Boolconst;
class Integerconst;
class Realconst;

class Visitor {
 public:
  virtual ~Visitor() {}

  virtual Node* visit(Node* node) = 0;
  virtual Node* visit(Boolexp* node) = 0;
  virtual Node* visit(Term* node) = 0;
  virtual Node* visit(Variable* node) = 0;
  virtual Node* visit(Andexp* node) = 0;
  virtual Node* visit(Orexp* node) = 0;
  virtual Node* visit(L_Implexp* node) = 0;
  virtual Node* visit(R_Implexp* node) = 0;
  virtual Node* visit(Bi_Implexp* node) = 0;
  virtual Node* visit(Notexp* node) = 0;
  virtual Node* visit(EQexp* node) = 0;
  virtual Node* visit(NEQexp* node) = 0;
  virtual Node* visit(GTEexp* node) = 0;
  virtual Node* visit(GTexp* node) = 0;
  virtual Node* visit(LTEexp* node) = 0;
  virtual Node* visit(LTexp* node) = 0;
  virtual Node* visit(Fiteexp* node) = 0;
  virtual Node* visit(Xorexp* node) = 0;
  virtual Node* visit(Boolvar* node) = 0;
  virtual Node* visit(Integervar* node) = 0;
  virtual Node* visit(Realvar* node) = 0;
  virtual Node* visit(Addexp* node) = 0;
  virtual Node* visit(Subexp* node) = 0;
  virtual Node* visit(Multexp* node) = 0;
  virtual Node* visit(Divexp* node) = 0;
  virtual Node* visit(Sinusexp* node) = 0;
  virtual Node* visit(Cosinusexp* node) = 0;
  virtual Node* visit(Minusexp* node) = 0;
  virtual Node* visit(Iteexp* node) = 0;
  virtual Node* visit(Polynomexp* node) = 0;
  virtual Node* visit(Powerexp* node) = 0;
  virtual Node* visit(Nrtexp* node) = 0;
  virtual Node* visit(Lnexp* node) = 0;
  virtual Node* visit(Expexp* node) = 0;
  virtual Node* visit(Minexp* node) = 0;
  virtual Node* visit(Maxexp* node) = 0;
  virtual Node* visit(Odeexp* node) = 0;
  // Flow invariants come from no input; a pass that does not expect them
  // stops here.
  virtual Node* visit(Flowinvarexp* node);
  virtual Node* visit(Absexp* node) = 0;
  virtual Node* visit(Boolconst* node) = 0;
  virtual Node* visit(Integerconst* node) = 0;
  virtual Node* visit(Realconst* node) = 0;
};

}  // namespace tovi_frontend

#endif
