// Deep copy of a formula tree.
#ifndef OSPREL_COPYVISITOR_H
#define OSPREL_COPYVISITOR_H

#include <deque>

#include "nodes.h"
#include "visitor.h"

namespace tovi_frontend {

class Copyvisitor : public Visitor {
 public:
  Copyvisitor() {}
  ~Copyvisitor() override {}

  // A new tree equal in shape and content to the tree under `node`, owned by
  // the caller; the source is unchanged.  Node and instance ids are copied
  // (except where a class has no use for them); sharing ids and dirty marks
  // are not.  A null node writes "node is null!!!" and gives null.
  Node* copy(Node* node);

  Node* visit(Node* node) override;
  Node* visit(Boolexp* node) override;
  Node* visit(Term* node) override;
  Node* visit(Variable* node) override;
  Node* visit(Andexp* node) override;
  Node* visit(Orexp* node) override;
  Node* visit(L_Implexp* node) override;
  Node* visit(R_Implexp* node) override;
  Node* visit(Bi_Implexp* node) override;
  Node* visit(Notexp* node) override;
  Node* visit(EQexp* node) override;
  Node* visit(NEQexp* node) override;
  Node* visit(GTEexp* node) override;
  Node* visit(GTexp* node) override;
  Node* visit(LTEexp* node) override;
  Node* visit(LTexp* node) override;
  Node* visit(Fiteexp* node) override;
  Node* visit(Xorexp* node) override;
  Node* visit(Boolvar* node) override;
  Node* visit(Integervar* node) override;
  Node* visit(Realvar* node) override;
  Node* visit(Addexp* node) override;
  Node* visit(Subexp* node) override;
  Node* visit(Multexp* node) override;
  Node* visit(Divexp* node) override;
  Node* visit(Sinusexp* node) override;
  Node* visit(Cosinusexp* node) override;
  Node* visit(Minusexp* node) override;
  Node* visit(Iteexp* node) override;
  Node* visit(Polynomexp* node) override;
  Node* visit(Powerexp* node) override;
  Node* visit(Nrtexp* node) override;
  Node* visit(Lnexp* node) override;
  Node* visit(Expexp* node) override;
  Node* visit(Minexp* node) override;
  Node* visit(Maxexp* node) override;
  Node* visit(Odeexp* node) override;
  Node* visit(Flowinvarexp* node) override;
  Node* visit(Absexp* node) override;
  Node* visit(Boolconst* node) override;
  Node* visit(Integerconst* node) override;
  Node* visit(Realconst* node) override;

 private:
  // Copies already built whose parent is not built yet; owns nothing.
  std::deque<Node*> node_stack_;

  void visitChildren(Node* node);
  Node* pop();
  Node* push(Node* copy);
};

}  // namespace tovi_frontend

#endif
