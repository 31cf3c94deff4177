// Records which variable instances occur in each formula part: the pairs
// (node id, instance id) of the variables of part 0, 1 and 2, which the
// translation reads to learn which variables of which step a part mentions.
//
// Runs last on the preprocessing road, after every variable has its id; the
// tree is not changed.  The sets only grow.
#ifndef OSPREL_COLLECT_VARS_IN_FORMULA_PART_H
#define OSPREL_COLLECT_VARS_IN_FORMULA_PART_H

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Collectvars : public Visitor {
 public:
  // (node id, instance id) of a variable occurrence.
  typedef std::pair<uint64_t, int64_t> VarInstance;

  Collectvars();
  ~Collectvars() override {}

  // Records the variables of `part` under the part number (below 3).
  void do_it(Node* part, unsigned formula_part);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

  // Part number of the part being visited.
  uint32_t formula_part_;
  // One set per part number 0, 1, 2, ordered by node id, then instance id;
  // read directly by the translation.
  std::vector<std::set<VarInstance>> vars_in_part_;

 private:
  Node* record(Node* variable);
  void visitChildren(Node* node);
};

}  // namespace tovi_frontend

#endif
