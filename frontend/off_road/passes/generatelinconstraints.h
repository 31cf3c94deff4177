// Linear constraint generation: every comparison marked linear (`isLinCon`)
// gets its exact record (left - right, related by the comparison's relation,
// with interval enclosures from the variables' intervals) and is listed under
// the formula part it occurs in.  A variable compared with a constant is a
// simple bound and gets no record.  The tree is not changed.
//
// Needs the marks of the constraint classification and the intervals of the
// bound propagation.  Runs once per tree: the lists are not cleared.
#ifndef OSPREL_GENERATELINCONSTRAINTS_H
#define OSPREL_GENERATELINCONSTRAINTS_H

#include <cstdint>
#include <ostream>
#include <vector>

#include "lin_constraints.h"
#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class GenerateLinConstraints : public Visitor {
 public:
  GenerateLinConstraints() : bmc_part_(0) {}
  ~GenerateLinConstraints() override {}

  // Fills the records of the linear comparisons of one to three parts.
  void do_it(std::vector<Node*>* parse_tree);
  // Lists the comparison under the part being visited.
  void insertLinCon(Compexp* comp);
  void printLinConstraints(std::ostream& os) const;

  const std::vector<Compexp*>& getInitLinCons() const { return init_lin_cons_; }
  const std::vector<Compexp*>& getTransLinCons() const { return trans_lin_cons_; }
  const std::vector<Compexp*>& getTargetLinCons() const { return target_lin_cons_; }

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  Node* comparison(Compexp* node, int32_t relation, bool is_equation);
  void visitChildren(Node* node);
  // Replaces the two top records L (below) and R (top) by `combined`.
  void replaceTopTwo(const LPConstraint& combined);

  int32_t bmc_part_;                       // 0 initial states (or the only part), 1 transition, 2 target
  std::vector<Compexp*> init_lin_cons_;    // linear comparisons of part 0, in visiting order; not owned
  std::vector<Compexp*> trans_lin_cons_;   // of part 1
  std::vector<Compexp*> target_lin_cons_;  // of part 2
  std::vector<LPConstraint> constraint_stack_;  // operand records; empty between comparisons
};

}  // namespace tovi_frontend

#endif
