// The walk of the direct translator: clauses, literals and atoms of a flat
// formula into the solver.  The flags say in which context a node stands;
// each node kind is accepted only in its own context.
#include "directly_to_solver.h"

#include <cstdint>
#include <limits>

namespace tovi_frontend {

namespace {
typedef DirectlyToSolver::ExprEntry ExprEntry;
}  // namespace

// A null opconstr.var means no comparison is open; TOVI_EQU is only a filler relation until
// gen_expr sets one.
DirectlyToSolver::DirectlyToSolver(tovi_solver* s)
    : solver(s), come_from_and(false), come_from_or(false), come_from_not(false), opconstr{nullptr, TOVI_EQU} {}

// The root counts as lying below a conjunction, so a lone literal or atom at the root becomes a
// unit clause; leftover stack entries from an earlier call are refused.
void DirectlyToSolver::to_solver(Node* root) {
  if (!expr_stack.empty()) directTranslationRefused("expr_stack.empty()");
  come_from_and = true;
  come_from_or = false;
  come_from_not = false;
  root->accept(this);
}

void DirectlyToSolver::visit_children(Node* node) {
  // The three flags are restored after each child because the children's visits change them: under
  // an Orexp, an atom clears come_from_or, and without the restore the next sibling would be
  // refused.
  const bool from_and = come_from_and, from_or = come_from_or, from_not = come_from_not;
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) {
    node->getChild(static_cast<unsigned>(i))->accept(this);
    come_from_and = from_and;
    come_from_or = from_or;
    come_from_not = from_not;
  }
}

void DirectlyToSolver::var_to_expr_stack(Variable* node) {
  if (node == nullptr) directTranslationRefused("node != __null");
  auto it = varmap.find(node->getName());
  // A variable must already be in varmap under its name; the entry carries the solver variable and
  // no constraint.
  if (it == varmap.end()) directTranslationRefused("it != varmap.end()");
  expr_stack.push_back(ExprEntry{it->second, nullptr});
}

// Positive literals wait on the stack until the innermost enclosing
// disjunction ends; they join the clause in the order they were met.
void DirectlyToSolver::convert_expr_stack() {
  // The stack must then hold only Boolean variables or finished constraints; each becomes one
  // literal of the current clause.
  for (auto it = expr_stack.begin(); it != expr_stack.end(); ++it) {
    if (it->var != nullptr) {
      bool_var* bv = dynamic_cast<bool_var*>(it->var);
      if (bv == nullptr) directTranslationRefused("bv != __null");
      atoms_of_current_clause.push_back(solver->add_pos_lit(bv));
    } else {
      if (it->constr == nullptr) directTranslationRefused("it->constr != __null");
      atoms_of_current_clause.push_back(it->constr);
    }
  }
  expr_stack.clear();
}

void DirectlyToSolver::gen_clause() {
  if (atoms_of_current_clause.empty()) directTranslationRefused("!atoms_of_current_clause.empty()");
  // An empty clause is refused; the list is cleared afterwards so the next clause starts empty.
  solver->add_clause(atoms_of_current_clause, /*is_problem=*/true, bmc_info(false, false, false, false, 0, 0),
                     /*choose_watches=*/false, /*may_backjump=*/false);
  atoms_of_current_clause.clear();
}

// ---------------------------------------------------------------------------
// Boolean structure

Node* DirectlyToSolver::visit(Andexp* node) {
  // The empty-stack check limits conjunctions to the root or below another conjunction, where no
  // clause is open.
  if (!come_from_and) directTranslationRefused("come_from_and");
  if (!expr_stack.empty()) directTranslationRefused("expr_stack.empty()");
  visit_children(node);
  return node;
}

Node* DirectlyToSolver::visit(Orexp* node) {
  // A disjunction below a conjunction opens one clause: its children switch to the or context and
  // add literals instead of emitting clauses, and the clause is emitted once they are done.
  if (come_from_and) {
    come_from_or = true;
    come_from_and = false;
    if (!atoms_of_current_clause.empty()) directTranslationRefused("atoms_of_current_clause.empty()");
    visit_children(node);
    // Positive literals come last, because negations and atoms enter the clause directly: or(a,
    // not b, x <= y) gives [not b, x <= y, a].
    convert_expr_stack();
    gen_clause();
  } else if (come_from_or) {
    visit_children(node);
    // A disjunction nested in another adds to the enclosing clause; flushing here also moves the
    // positive literals the outer disjunction has met so far.
    convert_expr_stack();
  } else {
    directTranslationRefused("come_from_and || come_from_or");
  }
  return node;
}

Node* DirectlyToSolver::visit(Notexp* node) {
  if (!(come_from_or || come_from_and)) directTranslationRefused("come_from_or || come_from_and");
  const bool was_and = come_from_and;
  // The not context lets the Boolvar child only push itself, so exactly one new stack entry must
  // appear; a negated comparison or connective is refused here.
  come_from_not = true;
  come_from_and = false;
  come_from_or = false;
  const std::size_t old_expr_stack_size = expr_stack.size();
  visit_children(node);
  if (expr_stack.size() != old_expr_stack_size + 1) directTranslationRefused("expr_stack.size() == old_expr_stack_size + 1");
  const ExprEntry e = expr_stack.back();
  if (e.var == nullptr) directTranslationRefused("e.var != __null");
  bool_var* bv = dynamic_cast<bool_var*>(e.var);
  if (bv == nullptr) directTranslationRefused("bv != __null");
  atoms_of_current_clause.push_back(solver->add_neg_lit(bv));
  expr_stack.pop_back();
  // Under a conjunction the negative literal is a unit clause at once.
  if (was_and) gen_clause();
  return node;
}

Node* DirectlyToSolver::visit(Boolvar* node) {
  if (!(come_from_and || come_from_or || come_from_not)) {
    directTranslationRefused("come_from_and || come_from_or || come_from_not");
  }
  var_to_expr_stack(node);
  // Under a conjunction the variable becomes a unit clause right away; under a disjunction or
  // negation it waits on the stack.
  if (come_from_and) {
    convert_expr_stack();
    gen_clause();
  }
  return node;
}

// ---------------------------------------------------------------------------
// Atoms

void DirectlyToSolver::operator_context() {
  // Numeric variables and operators are accepted only where every flag is clear, which happens
  // inside an atom after it has cleared the context.
  if (come_from_and || come_from_or || come_from_not) {
    directTranslationRefused("!come_from_and && !come_from_or && !come_from_not");
  }
}

Node* DirectlyToSolver::visit(Integervar* node) {
  operator_context();
  var_to_expr_stack(node);
  return node;
}

Node* DirectlyToSolver::visit(Realvar* node) {
  operator_context();
  var_to_expr_stack(node);
  return node;
}

Node* DirectlyToSolver::atom(Node* node, rel_op r) {
  // A comparison below a negation is refused, since the not context clears both of these flags.
  if (!(come_from_and || come_from_or)) directTranslationRefused("come_from_and || come_from_or");
  const bool was_and = come_from_and;
  come_from_and = false;
  come_from_or = false;
  // Exactly two operands are accepted; the constraint is one literal, and under a conjunction it
  // is a unit clause.
  if (node->getNodeSize() != 2) directTranslationRefused("children.size() == 2");
  atoms_of_current_clause.push_back(gen_expr(r, node->getChild(0), node->getChild(1)));
  if (was_and) gen_clause();
  return node;
}

Node* DirectlyToSolver::visit(EQexp* node) { return atom(node, TOVI_EQU); }
Node* DirectlyToSolver::visit(LTexp* node) { return atom(node, TOVI_LES); }
Node* DirectlyToSolver::visit(LTEexp* node) { return atom(node, TOVI_LEQ); }
Node* DirectlyToSolver::visit(GTexp* node) { return atom(node, TOVI_GRE); }
Node* DirectlyToSolver::visit(GTEexp* node) { return atom(node, TOVI_GEQ); }

// For x <= a + b the left variable x is visited and stored with the relation in opconstr, then the
// Addexp on the right builds the whole constraint from it and pushes it.
constraint* DirectlyToSolver::gen_expr(rel_op r, Node* lhs, Node* rhs) {
  const std::size_t old_expr_stack_size = expr_stack.size();
  Variable* lhsvar = dynamic_cast<Variable*>(lhs);
  if (lhsvar == nullptr) directTranslationRefused("lhsvar != __null");
  lhs->accept(this);
  if (expr_stack.size() != old_expr_stack_size + 1) directTranslationRefused("expr_stack.size() == old_expr_stack_size + 1");
  const ExprEntry e = expr_stack.back();
  if (e.var == nullptr) directTranslationRefused("e.var != __null");
  opconstr = OpConstr{e.var, r};
  expr_stack.pop_back();
  rhs->accept(this);
  if (expr_stack.size() != old_expr_stack_size + 1) directTranslationRefused("expr_stack.size() == old_expr_stack_size + 1");
  constraint* result = expr_stack.back().constr;
  // A bare variable on the right pushes no constraint and is refused, so the right side must be an
  // operator node.
  if (result == nullptr) directTranslationRefused("result != __null");
  // Resetting opconstr closes the comparison, so an operator node met later without a new
  // comparison is refused in lhs_variable.
  opconstr = OpConstr{nullptr, TOVI_EQU};
  expr_stack.pop_back();
  return result;
}

// ---------------------------------------------------------------------------
// Operands and operator nodes

void DirectlyToSolver::get_two_operands(Node* node, variable*& a, variable*& b) {
  const std::size_t old_expr_stack_size = expr_stack.size();
  visit_children(node);
  if (expr_stack.size() != old_expr_stack_size + 2) directTranslationRefused("expr_stack.size() == old_expr_stack_size + 2");
  // Both operands must be plain variables: a nested operator pushes a constraint entry with no
  // variable and is refused.
  if (expr_stack[old_expr_stack_size].var == nullptr || expr_stack.back().var == nullptr) {
    directTranslationRefused("expr_stack.back().var != __null");
  }
  a = expr_stack[old_expr_stack_size].var;
  b = expr_stack.back().var;
  // Truncating to the old size drops the two operand entries, leaving the stack as it was before
  // the operands.
  expr_stack.resize(old_expr_stack_size);
}

void DirectlyToSolver::get_one_operand(Node* node, variable*& a) {
  const std::size_t old_expr_stack_size = expr_stack.size();
  visit_children(node);
  if (expr_stack.size() != old_expr_stack_size + 1) directTranslationRefused("expr_stack.size() == old_expr_stack_size + 1");
  if (expr_stack.back().var == nullptr) directTranslationRefused("expr_stack.back().var != __null");
  a = expr_stack.back().var;
  expr_stack.pop_back();
}

void DirectlyToSolver::get_var_and_int(Node* node, variable*& a, int32_t& n) {
  if (node->getNodeSize() != 2) directTranslationRefused("children.size() == 2");
  const std::size_t old_expr_stack_size = expr_stack.size();
  node->getChild(0)->accept(this);
  if (expr_stack.size() != old_expr_stack_size + 1) directTranslationRefused("expr_stack.size() == old_expr_stack_size + 1");
  if (expr_stack.back().var == nullptr) directTranslationRefused("expr_stack.back().var != __null");
  a = expr_stack.back().var;
  expr_stack.pop_back();
  Integerconst* ic = dynamic_cast<Integerconst*>(node->getChild(1));
  // The second child must be an integer constant and is read directly rather than visited, since
  // visiting a constant is refused.
  if (ic == nullptr) directTranslationRefused("ic != __null");
  // An exponent the solver cannot hold is refused, never truncated.
  if (ic->getValue() < std::numeric_limits<int32_t>::min() || ic->getValue() > std::numeric_limits<int32_t>::max()) {
    directTranslationRefused("ic->getValue() fits in 32 bits");
  }
  n = static_cast<int32_t>(ic->getValue());
}

variable* DirectlyToSolver::lhs_variable() {
  if (opconstr.var == nullptr) directTranslationRefused("opconstr.var != __null");
  return opconstr.var;
}

void DirectlyToSolver::push_constraint(constraint* c) { expr_stack.push_back(ExprEntry{nullptr, c}); }

// Each operator builds the full constraint x rel f(a, b) through the named solver factory, using
// the left variable and relation that gen_expr stored, and pushes it for gen_expr to collect.
#define OSPREL_DIRECT_BINARY(C, FACTORY)                                     \
  Node* DirectlyToSolver::visit(C* node) {                                   \
    operator_context();                                                      \
    variable* x = lhs_variable();                                            \
    variable* a = nullptr;                                                   \
    variable* b = nullptr;                                                   \
    get_two_operands(node, a, b);                                            \
    push_constraint(solver->FACTORY(x, opconstr.rel, a, b));                 \
    return node;                                                             \
  }
OSPREL_DIRECT_BINARY(Addexp, add_cb_add)
OSPREL_DIRECT_BINARY(Subexp, add_cb_sub)
OSPREL_DIRECT_BINARY(Minexp, add_cb_min)
OSPREL_DIRECT_BINARY(Maxexp, add_cb_max)
#undef OSPREL_DIRECT_BINARY

#define OSPREL_DIRECT_UNARY(C, FACTORY)                                      \
  Node* DirectlyToSolver::visit(C* node) {                                   \
    operator_context();                                                      \
    variable* x = lhs_variable();                                            \
    variable* y = nullptr;                                                   \
    get_one_operand(node, y);                                                \
    push_constraint(solver->FACTORY(x, opconstr.rel, y));                    \
    return node;                                                             \
  }
OSPREL_DIRECT_UNARY(Absexp, add_cb_abs)
OSPREL_DIRECT_UNARY(Expexp, add_cb_exp)
OSPREL_DIRECT_UNARY(Sinusexp, add_cb_sin)
OSPREL_DIRECT_UNARY(Cosinusexp, add_cb_cos)
#undef OSPREL_DIRECT_UNARY

#define OSPREL_DIRECT_INTEGER(C, FACTORY)                                    \
  Node* DirectlyToSolver::visit(C* node) {                                   \
    operator_context();                                                      \
    variable* x = lhs_variable();                                            \
    variable* y = nullptr;                                                   \
    int32_t n = 0;                                                           \
    get_var_and_int(node, y, n);                                             \
    push_constraint(solver->FACTORY(x, opconstr.rel, y, n));                 \
    return node;                                                             \
  }
OSPREL_DIRECT_INTEGER(Powerexp, add_cb_pow)
OSPREL_DIRECT_INTEGER(Nrtexp, add_cb_nrt)
#undef OSPREL_DIRECT_INTEGER

// x r a * b for a variable first factor, x r k * y for a constant one.
Node* DirectlyToSolver::visit(Multexp* node) {
  operator_context();
  variable* x = lhs_variable();
  // A variable first factor means a product of two variables, and get_two_operands demands exactly
  // two.
  if (node->getNodeSize() >= 1 && dynamic_cast<Variable*>(node->getChild(0)) != nullptr) {
    variable* a = nullptr;
    variable* b = nullptr;
    get_two_operands(node, a, b);
    push_constraint(solver->add_cb_mult(x, opconstr.rel, a, b));
    return node;
  }
  if (node->getNodeSize() != 2) directTranslationRefused("children.size() == 2");
  const std::size_t old_expr_stack_size = expr_stack.size();
  // Only the second factor is visited; the first must be a Constant and is passed as its value, so
  // 3 * y builds the constant product with y and the value of 3.
  node->getChild(1)->accept(this);
  if (expr_stack.size() != old_expr_stack_size + 1) directTranslationRefused("expr_stack.size() == old_expr_stack_size + 1");
  if (expr_stack.back().var == nullptr) directTranslationRefused("expr_stack.back().var != __null");
  variable* y = expr_stack.back().var;
  expr_stack.pop_back();
  Constant* rhs2 = dynamic_cast<Constant*>(node->getChild(0));
  if (rhs2 == nullptr) directTranslationRefused("rhs2 != __null");
  push_constraint(solver->add_cb_cmul(x, opconstr.rel, y, constant_to_value(rhs2)));
  return node;
}

// ---------------------------------------------------------------------------
// Refused node kinds

Node* DirectlyToSolver::visit(Minusexp* node) {
  // The context check comes first, so a Minusexp in the wrong place is reported by its context
  // condition.
  operator_context();
  directTranslationRefused("false");
  return node;
}

#define OSPREL_DIRECT_REFUSED(C)                   \
  Node* DirectlyToSolver::visit(C* node) {         \
    directTranslationRefused("false");             \
    return node;                                   \
  }
// These kinds are refused wherever they stand, constants included: a constant is accepted only as
// the first factor of a Multexp or as an exponent, where it is read without a visit.
OSPREL_DIRECT_REFUSED(Node)
OSPREL_DIRECT_REFUSED(Boolexp)
OSPREL_DIRECT_REFUSED(Term)
OSPREL_DIRECT_REFUSED(Variable)
OSPREL_DIRECT_REFUSED(Boolconst)
OSPREL_DIRECT_REFUSED(Integerconst)
OSPREL_DIRECT_REFUSED(Realconst)
OSPREL_DIRECT_REFUSED(NEQexp)
OSPREL_DIRECT_REFUSED(Xorexp)
OSPREL_DIRECT_REFUSED(Fiteexp)
OSPREL_DIRECT_REFUSED(L_Implexp)
OSPREL_DIRECT_REFUSED(R_Implexp)
OSPREL_DIRECT_REFUSED(Bi_Implexp)
OSPREL_DIRECT_REFUSED(Divexp)
OSPREL_DIRECT_REFUSED(Lnexp)
OSPREL_DIRECT_REFUSED(Iteexp)
OSPREL_DIRECT_REFUSED(Polynomexp)
OSPREL_DIRECT_REFUSED(Odeexp)
#undef OSPREL_DIRECT_REFUSED

Node* DirectlyToSolver::visit(Flowinvarexp* node) { return Visitor::visit(node); }

}  // namespace tovi_frontend
