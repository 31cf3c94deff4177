// Clauses: disjunctions of bound atoms with two watched positions (0 and 1).
#ifndef OSPREL_TOVI_CLAUSE_H
#define OSPREL_TOVI_CLAUSE_H

#include <cstddef>
#include <vector>

#include "tovi_prob_types.h"
#include "tovi_types.h"

class constraint;
class bound_info;

class clause {
 public:
  aux::card _id;
  bool _marked_for_deletion;
  bool _is_implied;
  // The atoms of the disjunction; while watches are set, positions 0 and 1 are the watched ones,
  // and a unit clause keeps its one open atom at position 0.
  std::vector<constraint*> _constraints;
  bool _is_conflict_clause;
  bmc_info _bmc_info;
  bool _is_pseudo_clause;
  bool _is_true;
  bool _is_unit;
  bool _has_propagated;
  aux::card _activity;
  bool _was_evaluated_CA;

  // Needs at least one atom, each of them a bound, and puts the first two on watch lists at once.
  clause(const std::vector<constraint*>& vec_constraints, aux::card id, bool is_conflict_clause, bmc_info info);
  // Not copyable: watch lists and variable clause lists hold this object's address.
  clause(const clause&) = delete;
  clause& operator=(const clause&) = delete;
  // Leaves the watch lists of positions 0 and 1 and every variable list the clause stands in.
  ~clause();

  bool is_implied() const { return _is_implied; }
  bool is_true() const { return _is_true; }
  bool is_unit() const { return _is_unit; }
  bool has_propagated() const { return _has_propagated; }
  bool was_evaluated_CA() const { return _was_evaluated_CA; }
  // Any clause not built as a conflict clause counts as a problem clause.
  bool is_problem_clause() const { return !_is_conflict_clause; }
  aux::card get_size() const { return static_cast<aux::card>(_constraints.size()); }
  const std::vector<constraint*>& get_constraints() const { return _constraints; }
  constraint* get_first_atom() const;
  aux::card get_id() const { return _id; }
  const bmc_info& get_bmc_info() const { return _bmc_info; }

  void set_to_true();
  void unset_truth_value();
  void set_unit();
  void unset_unit();
  void set_propagated();
  void unset_propagated();
  void set_evaluated_CA();
  void unset_evaluated_CA();

  // set_watches requires the clause to be neither implied nor true, and remove_watches requires
  // one of the two.
  void set_watches();
  void remove_watches();
  // Three-valued evaluation under the current bounds, moving watches; see
  // the definition for the meaning of the result in both modes.
  bool evaluate(bool& became_unit, bool& became_true, std::vector<constraint*>& new_atoms,
                std::vector<bound_info*>& deduced, bool find_satisfied_watch);
  bool compute_reasons_CA(aux::card dl, bool include_first, std::vector<solver_stack_key>& reasons,
                          std::vector<constraint*>& unused);
  void set_purification_infos();
  bool satisfied_by_quant_prefix(aux::card dl, aux::real width);
  static bool atom_satisfied_quant(constraint* atom, aux::card dl);
  bool is_implied_by(const clause* other) const;

  void print_id() const;
  void print() const;
  void print_atoms() const;
  void print_bmc_info() const;

 private:
  // Truth value of an atom: its mark, or computed and then recorded.
  truth_value atom_value(constraint* c, std::vector<constraint*>& new_atoms);
  // Swaps a non-watched atom into watched position p and moves the watch with it.
  void move_watch(size_t i, size_t p);
};

#endif
