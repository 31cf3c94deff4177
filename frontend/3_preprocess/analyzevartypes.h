// Finds the state variables of a transition system: the variables that occur
// primed (as next-step instances x') in the transition relation, collected as
// a set of bits indexed by variable id.  Runs after every variable has the id
// of its name; the tree is not changed.
#ifndef OSPREL_ANALYZEVARTYPES_H
#define OSPREL_ANALYZEVARTYPES_H

#include <cstdint>
#include <vector>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Analyzevartypes : public Visitor {
 public:
  Analyzevartypes() {}
  ~Analyzevartypes() override {}

  // Visits the part (the transition relation) and records its primed
  // variables.
  void do_it(Node* part);
  // Sets bit id (not 0), growing the set to id + 1 bits when needed.
  void insertNodeIdIntoGlobalVars(uint64_t id);
  // "Gloabl variables are:" and one "  VarId <id>" line per set bit; the
  // text is kept as it always was.
  void printGlobalVars() const;

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

  // Bit i set: a variable with node id i occurs primed.  Empty at
  // construction; new bits are false.
  std::vector<bool> global_vars_;

 private:
  Node* variable(Node* node);
  Node* children(Node* node, std::size_t arity);
};

}  // namespace tovi_frontend

#endif
