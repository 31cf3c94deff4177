// The translation of a preprocessed model into the solver, step by step.
//
// Expects the container after `CORVELParseTree::preprocess`: no equation,
// disequation or division left; every comparison is term relation constant
// with an exact constant; every term carries its interval and every node an
// id.  Leaves behind, per visited formula part and step: solver variables
// (declared instances, Tseitin variables, auxiliary term variables, constant
// variables) recorded in the instance map `ptv_`, the constraints that stand
// for comparisons and terms, and the clauses that tie them together.  The
// tree itself is never changed.
//
// The driver's protocol for a three-part model with start depth S:
// addProblemVariables(0, S), addInitial(0), addTrans(0, S), addTarget(S, 1);
// then to go from depth d-1 to d, after the solver's reset:
// addProblemVariables(d-1, 1), addTrans(d-1, 1), addTarget(d, 1).  A one-part
// model gets addProblemVariables(0, 1) and addInitial(0).  setVariableNames
// names the declared instances before every solve.
#ifndef OSPREL_ADD_TREE_TO_TOVI_H
#define OSPREL_ADD_TREE_TO_TOVI_H

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "corvel_parser.h"
#include "norm_support.h"
#include "pairtovarmap.h"
#include "tovi_solver.h"
#include "visitor.h"

namespace tovi_frontend {

class AddTreeToTovi : public Visitor {
 public:
  // The second argument is kept for the callers' signature and read nowhere.
  AddTreeToTovi(CORVELParseTree* tree, bool unused, bool only_to_lp);
  AddTreeToTovi(const AddTreeToTovi&) = delete;
  AddTreeToTovi& operator=(const AddTreeToTovi&) = delete;
  ~AddTreeToTovi() override;

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

  // --- the unwinding protocol ---------------------------------------------
  void setSolver(tovi_solver* tovi) { tovi_ = tovi; }
  // The declared variables of steps k to k+n-1, with their ranges and
  // quantifier domains.  An instance a visit made plain before its step
  // became a transition input gains its quantifier here (see the source).
  void addProblemVariables(int64_t k, uint64_t n);
  // The first formula part at step k, as a unit clause of initial-state
  // origin (the whole formula of a one-part model).
  void addInitial(int64_t k);
  // The transition relation for the steps k to k+n-1, one unit clause per
  // step; with n = 0 nothing at all is added.
  void addTrans(int64_t k, uint64_t n);
  // One clause: the target at one of the steps k to k+n-1.
  void addTarget(int64_t k, uint64_t n);
  // Names every solver instance of a declared variable with its name and
  // step.
  void setVariableNames();

  // A fresh instance map (the id sets copied again) and empty stacks; the
  // solver, the step, the origin, the depth and added_cbs_ stay.
  void reset();
  // Prints which part preprocessing reduced to false, if any.
  bool isProblemSimplifiedToFalse();

  // --- helpers shared by the node translation ------------------------------
  static rel_op invertRelOp(rel_op to_invert);
  // The constant-range real variable of a constant term, keyed (id, 0).
  variable* getConstRealVar(Term* node);
  // The node's numeric instance at the current step, else a new real one.
  variable* getRealVarOfNode(Node* node);
  bool isCbAdded(complex_bound* cb) const { return added_cbs_.count(cb) != 0; }
  void markCbAdded(complex_bound* cb);
  // numerator/denominator as the pair (rounded down, rounded up) of doubles.
  static std::pair<double, double> getSafeBounds(const std::pair<long, long>& fraction);

  // --- Boolean structure -------------------------------------------------
  std::vector<constraint*>& getNegatedConstraints(const ptv_key& key, constraint* con);
  constraint* getNegSimpBound(constraint* con);
  constraint* computeNewConstraint(constraint* con, rel_op rel);

  // --- comparisons ---------------------------------------------------------
  // var rel const_part as a simple bound (integer variables rounded to the
  // integer bound of the same meaning).
  constraint* addSaveSimpBound(variable* var, rel_op rel, Node* const_part);

  // --- instance queries -----------------------------------------------------
  // The solver variables of the variable instances of one formula part
  // (0 to 2) at one step, in the order of the part's instance set.
  std::vector<variable*> computeConflictVars(uint32_t depth, uint32_t formula_part);
  // Makes the instances of the named declared variables at a step (existing
  // ones are reused) and marks them as theory variables.
  void addVariablesAsTheoryVariables(const std::vector<std::string>& names, uint64_t step);

  // --- candidate solution and listings -----------------------------------
  // The current bounds of every declared instance (help variables left
  // out), keyed (id, step); a Boolean still undecided counts as true.
  void computeCandidateSolution();
  // "MAPPING:" and, per declared variable, the solver names of its instances.
  void printVariableMapping();
  // The same listing with the current interval of each instance in place of
  // its name, without the help variables.
  void printVariableValues(int32_t decimals, std::ostream& os);

  PairToVar* getPairToVar() const { return ptv_; }
  int64_t getCurrentDepth() const { return current_depth_; }

  // Members, as the node translation reads and writes them.
  CORVELParseTree* p_tree_;              // the container being translated (not owned)
  tovi_solver* tovi_;                    // the receiving solver (not owned); null until setSolver
  Variable_id_map* bool_varmap_;         // the container's three variable maps
  Variable_id_map* int_varmap_;
  Variable_id_map* float_varmap_;
  PairToVar* ptv_;                       // the instance map (owned)
  int64_t current_index_;                // step added to a node's instance id to form its key
  bmc_info bmc_info_;                    // origin of every clause the current part operation adds
  std::vector<constraint*> constraint_stack_;  // results of visited Boolean-valued nodes
  std::vector<variable*> var_stack_;           // results of visited term nodes
  ptv_table<std::vector<constraint*>> negation_cache_;  // negations, once per key
  rel_op current_rel_;                   // relation of the comparison being translated
  std::map<ptv_key, MpfrBoundValue*> candidate_solution_;  // values owned; filled on request only
  int64_t current_depth_;                // last step that received a target; -1 before
  bool only_to_lp_;                      // linear road of the comparison visits
  std::unordered_set<complex_bound*> added_cbs_;  // unit clause added under an init/trans origin

 private:
  // The key of a node at the current step, after it has its id: keyOf for
  // a node that is no variable (it keeps a non-zero id), keyOfVar for a
  // variable (the id of its name).
  ptv_key keyOf(Node* node);
  ptv_key keyOfVar(Node* node);
  uint64_t idOf(Node* node);
  void checkPartEntry() const;
  // Visits one formula part root and takes the one constraint it leaves.
  constraint* translatePart(Node* root);
  // The Boolean constant standing for a whole part, or null.
  static Boolconst* partConstant(Node* root);
  void addClause(const std::vector<constraint*>& atoms) { tovi_->add_clause(atoms, true, bmc_info_, false, false); }
  // The connectives' shared frame: the node's key, t and nt, and where the
  // children's constraints lie on constraint_stack_ (they stay there, child
  // order, until endConnective; clause building never pushes on the stack).
  struct connective {
    Node* node;
    ptv_key key;
    constraint* t;
    constraint* nt;
    std::size_t base;  // index of child 0's constraint on constraint_stack_
    std::size_t n;     // number of children
  };
  connective beginConnective(Node* node, std::size_t exact_children);
  void endConnective(const connective& con);
  constraint* c(const connective& con, std::size_t i) const { return constraint_stack_[con.base + i]; }
  // N(c_i): the constraints that negate child i's constraint.
  std::vector<constraint*>& neg(const connective& con, std::size_t i);
  // The clause under construction, reused by every connective.
  std::vector<constraint*> clause_;
  void clauseOf(std::initializer_list<constraint*> atoms) { clause_.assign(atoms); }
  void withNeg(const connective& con, std::size_t i) {
    const std::vector<constraint*>& n = neg(con, i);
    clause_.insert(clause_.end(), n.begin(), n.end());
  }
  void with(constraint* atom) { clause_.push_back(atom); }
  void addBuiltClause() { addClause(clause_); }
  // Term nodes.
  void translateComparison(Node* node, rel_op rel);
  // The operator of a term node, named by its visit overload.
  enum class term_op { add, sub, mult, min, max, minus, abs, exp, sin, cos, pow, nrt };
  // The first group: two operands, an integer auxiliary when both are.
  static bool isBinaryGroup(term_op op) {
    return op == term_op::add || op == term_op::sub || op == term_op::mult || op == term_op::min ||
           op == term_op::max;
  }
  static bool isExponentOp(term_op op) { return op == term_op::pow || op == term_op::nrt; }
  static bool isLinearRoadOp(term_op op) {
    return op == term_op::add || op == term_op::sub || op == term_op::mult || op == term_op::minus;
  }
  void translateOperator(Term* node, term_op op);
  complex_bound* makeCb(term_op op, Term* node, variable* aux, const std::vector<variable*>& args, int32_t n);
  bool auxIsInteger(term_op op, const std::vector<variable*>& args) const;
  // The instance at (id, s) of declared integer variable with quantifier
  // domain `dom`, quantified when the domain is.
  void addDeclaredInt(const ptv_key& key, MpfrBoundValue* range, const parser_quant_domain& dom,
                      const std::string& name);
  // Scratch of the term visits: operands popped from var_stack_.
  std::vector<variable*> args_;
  // Ends of the declared ranges, read once per variable.
  struct declared_var {
    uint64_t id;
    bool is_int;
    std::string name;
    MpfrBoundValue* range;  // owned
    parser_quant_domain dom;
  };
  std::vector<declared_var> declared_;
  bool declared_read_;
  void readDeclaredVars();
};

// Ends the run with status 1 after a message on standard error naming an
// integer that the solver's 32-bit integers cannot hold.
[[noreturn]] void refuseWideInteger(const std::string& what);

}  // namespace tovi_frontend

#endif
