// Clause lists of the formula parts in negation normal form, in the Tseitin
// manner.
//
// Conjunctions at the top of a part are flattened into clauses of the part,
// a disjunction at the top of a part is one clause, and every conjunction or
// disjunction nested inside another connective gets a fresh Boolean variable
// "__tseitin_<n>" tied to its subformula (one direction, or both on request).
// A literal is a tree node: a `Boolvar`, a `Notexp` over a `Boolvar`, a
// comparison, or a connective standing for its Tseitin variable.  Literals
// are identified by node id and instance id, never by pointer; the Tseitin
// variable of a connective carries the connective's id.
//
// Leaves behind: the clause lists of parts 0, 1 and 2, ids on every leaf and
// comparison met, and `constraints_`, the comparisons in the order met (the
// atoms of the parts, then the bounds).  Nothing is written into the solver
// and the trees are not changed.  A formula outside the accepted shape ends
// the run with a report naming the violated condition and status 1.
#ifndef OSPREL_CREATECORVELCLAUSES_H
#define OSPREL_CREATECORVELCLAUSES_H

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "norm_support.h"
#include "variable_id_map.h"
#include "visitor.h"

namespace tovi_frontend {

class Createcorvelclauses : public Visitor {
 public:
  typedef std::vector<Node*> Clause;

  Createcorvelclauses();
  // Deletes the nodes it created, never a node of the formula parts.
  ~Createcorvelclauses() override;
  Createcorvelclauses(const Createcorvelclauses&) = delete;
  Createcorvelclauses& operator=(const Createcorvelclauses&) = delete;

  // Fills the lists from one or three parts; runs once, a later call
  // returns at once.
  void do_it(std::vector<Node*>* parse_tree, std::vector<Node*>* bounds, Variable_id_map* blook_up,
             Variable_id_map* ilook_up, Variable_id_map* rlook_up, bool both_directions);
  // Writes the lists and the atoms to standard output.
  void printClauses();

  // Appends a copy of the clause to the list of part 0, 1 or 2.
  void addClause(int32_t part, Clause clause);
  // A new `Notexp` over a new `Boolvar` "__tseitin_<n>" with the given node
  // id; advances the counters of the three maps.  The name enters no map.
  Node* newTseitinVar(uint64_t node_id);

  const std::vector<Clause>& getInitClauses() const { return init_clauses_; }
  const std::vector<Clause>& getTransClauses() const { return trans_clauses_; }
  const std::vector<Clause>& getTargetClauses() const { return target_clauses_; }
  bool isApplied() const { return applied_; }
  // The ids a literal stands for when printed: (node id, instance id).
  std::pair<uint64_t, int64_t> literalIds(const Node* literal) const;

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  std::vector<Clause> init_clauses_;    // part 0 (initial states, or the only part)
  std::vector<Clause> trans_clauses_;   // part 1 (transition relation)
  std::vector<Clause> target_clauses_;  // part 2 (target)
  Variable_id_map* blook_up_;           // not owned
  Variable_id_map* ilook_up_;           // not owned
  Variable_id_map* rlook_up_;           // not owned
  bool top_level_or_;                   // the Orexp about to be visited is a clause of its part
  bool applied_;                        // do_it has run
  int32_t current_part_;                // part whose clauses are being collected: 0, 1 or 2
  uint64_t tseitin_counter_;            // number of the next "__tseitin_" name
  // Every node the generator created (Tseitin literals, their positive
  // copies, negations of operands); owned.
  std::vector<Node*> created_nodes_;

 public:
  // The comparison atoms in the order visited; they belong to the container.
  std::vector<Node*> constraints_;

 private:
  std::vector<Node*>* bounds_;  // the container's bound list, not owned
  bool both_directions_;        // also the clauses of the reverse implication
  // For each created literal the node whose literal it is.  The container
  // gives the atoms new ids after do_it, so a created literal reads its ids
  // from this node when printed instead of keeping a copy that goes stale.
  std::unordered_map<const Node*, const Node*> stands_for_;

  void tseitinClauses(Node* connective, bool disjunction);
  // The literal that is false exactly when `child` holds, carrying its ids.
  Node* negationOf(Node* child);
  void visitChildren(Node* node);
  void printBlock(const std::vector<Clause>& clauses, char id_separator) const;
};

}  // namespace tovi_frontend

#endif
