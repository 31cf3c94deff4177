// Fully parenthesized infix text of a formula tree, optionally annotated
// with node ids or sharing ids.  Nothing is written before or after the
// tree (no line end, no flush).
#ifndef OSPREL_PRETTYPRINTER_H
#define OSPREL_PRETTYPRINTER_H

#include <ostream>

#include "nodes.h"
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
  bool print_ids_;
  bool print_constraint_ids_;
  bool print_sharing_ids_;
  std::ostream* out_;

  void ids(Node* node);
  void sharingId(Node* node);
  void comparison(Node* node, const char* op);
};

}  // namespace tovi_frontend

#endif
