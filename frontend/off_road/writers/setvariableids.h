// Gives every variable node of the formula parts the id of its name in the
// variable map of its kind: a `Boolvar` from the Boolean map, an
// `Integervar` from the integer map, a `Realvar` from the float map.
//
// Leaves behind: every occurrence of a variable, current or primed, carries
// the same node id (the instance id still tells them apart); no other node
// changes.  Names are only looked up: no map gains a name or advances its
// counter.
#ifndef OSPREL_SETVARIABLEIDS_H
#define OSPREL_SETVARIABLEIDS_H

#include <vector>

#include "norm_support.h"
#include "variable_id_map.h"
#include "visitor.h"

namespace tovi_frontend {

class SetVariableIds : public Visitor {
 public:
  SetVariableIds() : blook_up_(nullptr), ilook_up_(nullptr), rlook_up_(nullptr) {}
  ~SetVariableIds() override {}

  void do_it(std::vector<Node*>* parts, Variable_id_map* blook_up, Variable_id_map* ilook_up,
             Variable_id_map* rlook_up);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  Variable_id_map* blook_up_;  // not owned
  Variable_id_map* ilook_up_;  // not owned
  Variable_id_map* rlook_up_;  // not owned

  Node* visitChildren(Node* node);
};

}  // namespace tovi_frontend

#endif
