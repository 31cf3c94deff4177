// Node identifiers of comparisons, connectives, arithmetic terms and numeric
// constants: one identifier per sharing id, so structurally equal subterms
// share one identifier wherever they stand, in one part or in several.
//
// Identifiers come from the common counter of the three variable maps (all
// three advance with every identifier handed out), so they never collide
// with variable ids or with each other.  Runs after the sharing pass in mode
// 1 and the bound propagation; variables keep the ids of their names and
// Boolean constants get none.  A node made after the sharing pass (sharing
// id 0) keeps a non-zero identifier and otherwise gets a fresh one of its
// own, so no node the translation keys is left without an identifier.  One
// object serves all parts of a run: its table of sharing ids spans every
// `give_id` call.
#ifndef OSPREL_GIVEIDTOCONSTRAINTS_H
#define OSPREL_GIVEIDTOCONSTRAINTS_H

#include <cstdint>
#include <unordered_map>

#include "norm_support.h"
#include "variable_id_map.h"
#include "visitor.h"

namespace tovi_frontend {

class GiveIdToConstraints : public Visitor {
 public:
  GiveIdToConstraints();
  ~GiveIdToConstraints() override {}

  // Gives identifiers to the part under node; the maps' next ids must agree.
  void give_id(Node* node, Variable_id_map* blook_up, Variable_id_map* ilook_up,
               Variable_id_map* rlook_up);
  // The identifier of a sharing id (> 0), handed out on first request.
  uint64_t addSharingId(int shId);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  Variable_id_map* blook_up_;  // not owned
  Variable_id_map* ilook_up_;  // not owned
  Variable_id_map* rlook_up_;  // not owned
  // Next identifier to hand out; equals the maps' next id after each one.
  uint64_t next_id_;
  // Sharing id (> 0) to node identifier, for the object's whole life.
  std::unordered_map<int32_t, uint64_t> sharing_ids_;

  // Takes the next identifier and advances the three maps with it.
  uint64_t freshId();
  // The identifier step; `term` also requires instance 0 of a shared node.
  Node* identify(Node* node, bool term);
  void visitAll(Node* node);
};

}  // namespace tovi_frontend

#endif
