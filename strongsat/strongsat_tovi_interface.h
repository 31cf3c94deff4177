// The strong satisfaction check as the solver calls it: copies a solver box,
// the decided quantifier values and one atom of every problem clause into a
// strongsat model of its own and runs the check on it.  Nothing of the solver
// is changed.  The solver does not know the check: its owner hands it
// `check_solver_box` as the solver's strong satisfaction hook.
#ifndef OSPREL_STRONGSAT_TOVI_INTERFACE_H
#define OSPREL_STRONGSAT_TOVI_INTERFACE_H

#include <map>
#include <memory>

#include "strongsat_internal.h"

class variable;
class constraint;
class tovi_solver;

namespace strongsat {

// The check of the solver's current box, in which every quantified variable
// is decided: true when the box is proven to hold a real solution of every
// problem clause.  Installed with tovi_solver::set_strongsat_hook.
bool check_solver_box(const tovi_solver& solver);

class strongsat_check {
 public:
  struct var_map {
    std::map<const ::variable*, variable*> v2v;  // solver variable -> its strongsat variable
  };

  strongsat_check();
  ~strongsat_check();
  strongsat_check(const strongsat_check&) = delete;
  strongsat_check& operator=(const strongsat_check&) = delete;

  void add_variable(const ::variable* var);
  void add_constraint(const ::constraint* c);
  void set_candidate_solution(const ::variable* var, double lb, double ub);
  bool check();
  bool find_dag();
  double strongsat_lower_bound(const ::variable* var) const;
  double strongsat_upper_bound(const ::variable* var) const;
  bool is_feeder_var(const ::variable* var) const;

  // Read access for tests of the check's evaluation.
  const strongsat_graph& get_graph() const { return *graph; }
  const strongsat_graph::dtable& get_stsat_box() const { return *stsat_box; }
  variable* strongsat_var(const ::variable* var) const;

 private:
  void list_model();

  std::unique_ptr<strongsat_graph> graph;
  std::unique_ptr<var_map> vars;
  std::unique_ptr<strongsat_graph::dtable> cand_sol_box;
  std::unique_ptr<strongsat_graph::dtable> stsat_box;
  ostream_wrapper check_trace;
  // An atom with no strongsat form was met (an operation of a variable with
  // itself, such as min(x, x) or x - x): the check answers "not proven".
  bool has_unsupported_atom = false;
};

}  // namespace strongsat

#endif
