// Direct translation of a flat formula into the solver, in one pass: no
// unwinding steps, no instance map and no auxiliary Boolean variables.
//
// Flat means a conjunction of clauses; a clause is a disjunction of Boolean
// literals and atoms; an atom compares one integer or real variable with one
// operator over variables (x = y + z, x >= sin(y), x <= 2 * y).  Every
// declared variable becomes one solver variable (`import_variables`), every
// Boolean variable occurrence one literal, every atom one complex bound and
// every clause one problem clause (`to_solver`).
//
// Solver variables are created in the order of the numbers embedded in the
// names (see `embeddedNumber`): slot n of a table takes the first name whose
// number is n; every name whose number is taken, or lies outside the table,
// follows in an overflow list.  The translator owns none of the solver
// objects it creates and never changes the tree.  A formula or declaration
// outside the accepted shape ends the run with a report that names the
// violated condition and status 1.
#ifndef OSPREL_DIRECTLY_TO_SOLVER_H
#define OSPREL_DIRECTLY_TO_SOLVER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "norm_support.h"
#include "tovi_solver.h"
#include "variable_id_map.h"
#include "visitor.h"

namespace tovi_frontend {

class DirectlyToSolver : public Visitor {
 public:
  // A pending operand or result: a variable (constr null) or a constraint
  // (var null).
  struct ExprEntry {
    variable* var;
    constraint* constr;
  };
  // The left-hand variable and relation of the comparison being translated;
  // (null, TOVI_EQU) while none is open.
  struct OpConstr {
    variable* var;
    rel_op rel;
  };

  explicit DirectlyToSolver(tovi_solver* solver);
  ~DirectlyToSolver() override {}
  DirectlyToSolver(const DirectlyToSolver&) = delete;
  DirectlyToSolver& operator=(const DirectlyToSolver&) = delete;

  // Creates the solver variables of every name of the three maps, integer
  // and real ranges from the bound list.  Called once, before to_solver.
  void import_variables(Variable_id_map* b, Variable_id_map* i, Variable_id_map* r, std::vector<Node*>& bounds);
  // Writes the name-to-variable map to standard output.
  void print_varmap();
  // Enters the formula under root.  Called once, after import_variables.
  void to_solver(Node* root);

  // The number of a name: the run of decimal digits that starts at its first
  // digit; 0 for a name without digits; -1 when the run does not fit a
  // 32-bit signed integer (such a name has no slot).
  static int64_t embeddedNumber(const std::string& name);

  const std::map<std::string, variable*>& getVarmap() const { return varmap; }

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  tovi_solver* solver;                             // the receiving solver; not owned
  bool come_from_and;                              // the node is the root or an item of the root conjunction
  bool come_from_or;                               // the node is a member of a disjunction
  bool come_from_not;                              // the node is the operand of a negation
  std::vector<constraint*> atoms_of_current_clause;  // atoms of the clause being built, in clause order
  std::map<std::string, variable*> varmap;         // solver variable of every imported name
  std::vector<ExprEntry> expr_stack;               // pending operands and results
  OpConstr opconstr;                               // the comparison being translated

  constraint* gen_expr(rel_op r, Node* lhs, Node* rhs);
  void gen_clause();
  void convert_expr_stack();
  void var_to_expr_stack(Variable* node);
  void get_one_operand(Node* node, variable*& a);
  void get_two_operands(Node* node, variable*& a, variable*& b);
  void get_var_and_int(Node* node, variable*& a, int32_t& n);
  aux::real constant_to_value(Node* c);
  // Visits the children in order, restoring the three flags after each.
  void visit_children(Node* node);

  Node* atom(Node* node, rel_op r);
  // The variable of the comparison being translated, which every operator
  // node needs.
  variable* lhs_variable();
  void operator_context();
  void push_constraint(constraint* c);
};

// The report of a formula or declaration the direct translator cannot take:
// names the violated condition and ends the run with status 1.
[[noreturn]] void directTranslationRefused(const char* condition);

}  // namespace tovi_frontend

#endif
