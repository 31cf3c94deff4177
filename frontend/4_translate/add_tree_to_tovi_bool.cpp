// The Boolean skeleton of a formula in the solver: Boolean variables become
// literals, every connective a Tseitin variable tied to its operands by
// clauses, and a negated operand the constraints of the opposite meaning.
#include <cassert>

#include "add_tree_to_tovi.h"
#include "nodeop.h"

namespace tovi_frontend {

// The key takes the variable's id from the variable maps plus the step, so every occurrence of one
// variable at one step shares a single literal. The first visit creates the positive literal and
// registers it; later visits push the registered constraint.
Node* AddTreeToTovi::visit(Boolvar* node) {
  const ptv_key key = keyOfVar(node);
  if (ptv_->isConstraintInserted(key)) {
    constraint_stack_.push_back(ptv_->getConstraint(key));
  } else {
    constraint* lit = ptv_->addLit(key, false, tovi_);
    constraint_stack_.push_back(ptv_->addConstraint(key, lit));
  }
  return node;
}

// Every operand is visited first and leaves exactly one constraint on the stack, so the top n
// entries are the operands in order and base marks where they start. For example, with 2 entries
// below and 3 operands the stack holds 5 and base is 2. An exact_children of 0 accepts any count.
// The node's own key gives its Tseitin variable, which is reused when the same subformula at the
// same step was already translated.
AddTreeToTovi::connective AddTreeToTovi::beginConnective(Node* node, std::size_t exact_children) {
  const std::size_t n = node->getNodeSize();
  if (exact_children != 0) assert(n == exact_children && "a connective with the wrong number of operands");
  for (std::size_t i = 0; i < n; ++i) node->getChild(static_cast<unsigned>(i))->accept(this);
  connective con;
  con.node = node;
  con.key = keyOf(node);
  if (ptv_->isConstraintInserted(con.key)) {
    con.t = ptv_->getConstraint(con.key);
  } else {
    con.t = ptv_->addConstraint(con.key, ptv_->addLit(con.key, false, tovi_));
  }
  con.nt = ptv_->addLit(con.key, true, tovi_);
  assert(constraint_stack_.size() >= n && "constraint_stack_.size() >= node->getNodeSize()");
  con.base = constraint_stack_.size() - n;
  con.n = n;
  return con;
}

// Replaces the operands with the node's positive literal. This keeps the rule that each translated
// subformula leaves one stack entry, which translatePart checks at the root.
void AddTreeToTovi::endConnective(const connective& con) {
  constraint_stack_.resize(con.base);
  constraint_stack_.push_back(con.t);
}

// The negation is looked up under the operand's own key, so an operand negated by several
// connectives gets its opposite constraints only once.
std::vector<constraint*>& AddTreeToTovi::neg(const connective& con, std::size_t i) {
  Node* child = con.node->getChild(static_cast<unsigned>(i));
  return getNegatedConstraints(ptv_key(child->getNodeId(), child->getInstanceId() + current_index_), c(con, i));
}


// With n = 2 the clauses are not t or c1, not t or c0, and t or not c1 or not c0. So t forces
// every operand, and all operands together force t.
Node* AddTreeToTovi::visit(Andexp* node) {  // t = c0 and ... and c(n-1)
  const connective con = beginConnective(node, 0);
  for (std::size_t i = con.n; i-- > 0;) {
    clauseOf({con.nt, c(con, i)});
    addBuiltClause();
  }
  clauseOf({con.t});
  for (std::size_t i = con.n; i-- > 0;) withNeg(con, i);
  addBuiltClause();
  endConnective(con);
  return node;
}

// Each operand forces t, and t forces at least one operand. For n = 2: t or not c1, t or not c0,
// and not t or c1 or c0.
Node* AddTreeToTovi::visit(Orexp* node) {  // t = c0 or ... or c(n-1)
  const connective con = beginConnective(node, 0);
  for (std::size_t i = con.n; i-- > 0;) {
    clauseOf({con.t});
    withNeg(con, i);
    addBuiltClause();
  }
  clauseOf({con.nt});
  for (std::size_t i = con.n; i-- > 0;) with(c(con, i));
  addBuiltClause();
  endConnective(con);
  return node;
}

// The clauses t or not c1, t or c0, and not t or c1 or not c0 make t true exactly when c0 is false
// or c1 is true.
Node* AddTreeToTovi::visit(R_Implexp* node) {  // t = (c0 -> c1)
  const connective con = beginConnective(node, 2);
  clauseOf({con.t});
  withNeg(con, 1);
  addBuiltClause();
  clauseOf({con.t, c(con, 0)});
  addBuiltClause();
  clauseOf({con.nt, c(con, 1)});
  withNeg(con, 0);
  addBuiltClause();
  endConnective(con);
  return node;
}

// The operands play swapped roles: t or c1, not t or not c1 or c0, and t or not c0 make t true
// exactly when c1 is false or c0 is true.
Node* AddTreeToTovi::visit(L_Implexp* node) {  // t = (c1 -> c0)
  const connective con = beginConnective(node, 2);
  clauseOf({con.t, c(con, 1)});
  addBuiltClause();
  clauseOf({con.nt});
  withNeg(con, 1);
  with(c(con, 0));
  addBuiltClause();
  clauseOf({con.t});
  withNeg(con, 0);
  addBuiltClause();
  endConnective(con);
  return node;
}

// One clause per row of the truth table of c0 and c1: t is forced false when they differ, and true
// when both are false or both are true.
Node* AddTreeToTovi::visit(Bi_Implexp* node) {  // t = (c0 <-> c1)
  const connective con = beginConnective(node, 2);
  clauseOf({con.nt, c(con, 1)});
  withNeg(con, 0);
  addBuiltClause();
  clauseOf({con.nt});
  withNeg(con, 1);
  with(c(con, 0));
  addBuiltClause();
  clauseOf({con.t});
  withNeg(con, 1);
  withNeg(con, 0);
  addBuiltClause();
  clauseOf({con.t, c(con, 1), c(con, 0)});
  addBuiltClause();
  endConnective(con);
  return node;
}

// The biconditional's four rows with the polarity of t flipped: t is forced false when c0 and c1
// agree and true when they differ.
Node* AddTreeToTovi::visit(Xorexp* node) {  // t = (c0 xor c1)
  const connective con = beginConnective(node, 2);
  clauseOf({con.nt, c(con, 1), c(con, 0)});
  addBuiltClause();
  clauseOf({con.nt});
  withNeg(con, 1);
  withNeg(con, 0);
  addBuiltClause();
  clauseOf({con.t});
  withNeg(con, 1);
  with(c(con, 0));
  addBuiltClause();
  clauseOf({con.t, c(con, 1)});
  withNeg(con, 0);
  addBuiltClause();
  endConnective(con);
  return node;
}

Node* AddTreeToTovi::visit(Notexp* node) {
  assert(node->getNodeSize() == 1 && "node->getNodeSize() == 1");
  Node* child = node->getChild(0);
  if (dynamic_cast<Boolvar*>(child) == nullptr) {  // t = not c0
    const connective con = beginConnective(node, 1);
    clauseOf({con.nt});
    withNeg(con, 0);
    addBuiltClause();
    clauseOf({con.t, c(con, 0)});
    addBuiltClause();
    endConnective(con);
    return node;
  }
  // not b: b's negative literal stands for the node, and its negation is b's
  // positive literal; no Tseitin variable, no clause.
  child->accept(this);
  const ptv_key key = keyOf(node);
  const ptv_key ckey(child->getNodeId(), child->getInstanceId() + current_index_);
  assert(!constraint_stack_.empty() && dynamic_cast<bool_sb*>(constraint_stack_.back()) &&
         "the Boolean variable left its literal");
  // The child's positive literal is dropped because the node's result takes its place.
  constraint_stack_.pop_back();
  if (ptv_->isConstraintInserted(key)) {
    constraint_stack_.push_back(ptv_->getConstraint(key));
    return node;
  }
  constraint* nlit = ptv_->addConstraint(key, ptv_->addLit(ckey, true, tovi_));
  // Filling the negation cache here means that negating this node later yields b's positive
  // literal instead of new constraints.
  negation_cache_[key] = std::vector<constraint*>{ptv_->addLit(ckey, false, tovi_)};
  constraint_stack_.push_back(nlit);
  return node;
}

// ---------------------------------------------------------------------------
// Negation

std::vector<constraint*>& AddTreeToTovi::getNegatedConstraints(const ptv_key& key, constraint* con) {
  // A Boolean literal negates to the literal of opposite polarity, so a literal valued 1 gets the
  // negative one. Another simple bound negates to itself with the inverted relation, and an
  // equality to two strict bounds. Any other complex bound negates to itself with the inverted
  // relation.
  if (std::vector<constraint*>* cached = negation_cache_.find(key)) return *cached;
  std::vector<constraint*> entry;
  if (con->is_simple_bound()) {
    if (auto* lit = dynamic_cast<bool_sb*>(con)) {
      entry.push_back(ptv_->addLit(key, lit->get_value() >= 1.0, tovi_));
    } else {
      entry.push_back(getNegSimpBound(con));
    }
  } else if (static_cast<bound*>(con)->_rel == TOVI_EQU) {
    // x = f is false exactly when x > f or x < f.
    entry.push_back(computeNewConstraint(con, TOVI_GRE));
    entry.push_back(computeNewConstraint(con, TOVI_LES));
  } else {
    entry.push_back(computeNewConstraint(con, invertRelOp(static_cast<bound*>(con)->_rel)));
  }
  return *negation_cache_.emplace(key, std::move(entry)).first;
}

// Variable and value stay and only the relation is inverted, so x >= 3 becomes x < 3 and x > 3
// becomes x <= 3. invertRelOp asserts against an equality.
constraint* AddTreeToTovi::getNegSimpBound(constraint* con) {
  assert(con->is_simple_bound() && "con->is_simple_bound()");
  if (auto* i = dynamic_cast<int_sb*>(con))
    return tovi_->add_int_sb(static_cast<int_var*>(i->_lhs_var), invertRelOp(i->_rel), i->_value);
  auto* r = dynamic_cast<real_sb*>(con);
  assert(r != nullptr && "an integer or real simple bound");
  return tovi_->add_real_sb(static_cast<real_var*>(r->_lhs_var), invertRelOp(r->_rel), r->_value);
}

// Builds a fresh complex bound of the same kind over the variables collect_vars reports, copying
// the factor or exponent where the kind has one and changing only the relation. Two variables mark
// the one-argument kinds (factor, cos, sin, pow, root, exp, abs), three the two-argument ones.
constraint* AddTreeToTovi::computeNewConstraint(constraint* con, rel_op rel) {
  std::vector<variable*> v;
  con->collect_vars(v);
  if (v.size() == 2) {
    variable* x = v[0];
    variable* y = v[1];
    if (auto* c = dynamic_cast<cb_cmul*>(con)) return tovi_->add_cb_cmul(x, rel, y, c->_factor);
    if (dynamic_cast<cb_cos*>(con)) return tovi_->add_cb_cos(x, rel, y);
    if (dynamic_cast<cb_sin*>(con)) return tovi_->add_cb_sin(x, rel, y);
    if (auto* c = dynamic_cast<cb_pow*>(con)) return tovi_->add_cb_pow(x, rel, y, c->_n);
    if (auto* c = dynamic_cast<cb_nrt*>(con)) return tovi_->add_cb_nrt(x, rel, y, c->_n);
    if (dynamic_cast<cb_exp*>(con)) return tovi_->add_cb_exp(x, rel, y);
    if (dynamic_cast<cb_abs*>(con)) return tovi_->add_cb_abs(x, rel, y);
    assert(false && "computeNewConstraint: unknown one-argument complex bound");
  }
  assert(v.size() == 3 && "a complex bound of one or two arguments");
  variable* x = v[0];
  variable* y = v[1];
  variable* z = v[2];
  if (dynamic_cast<cb_mult*>(con)) return tovi_->add_cb_mult(x, rel, y, z);
  if (dynamic_cast<cb_add*>(con)) return tovi_->add_cb_add(x, rel, y, z);
  if (dynamic_cast<cb_sub*>(con)) return tovi_->add_cb_sub(x, rel, y, z);
  if (dynamic_cast<cb_min*>(con)) return tovi_->add_cb_min(x, rel, y, z);
  if (dynamic_cast<cb_max*>(con)) return tovi_->add_cb_max(x, rel, y, z);
  assert(false && "computeNewConstraint: unknown two-argument complex bound");
  return nullptr;
}

// ---------------------------------------------------------------------------
// Refused Boolean nodes: preprocessing leaves none of them in a formula.

Node* AddTreeToTovi::visit(Boolconst* node) {
  assert(false && "AddTreeToTovi: a Boolean constant inside a formula");
  return node;
}
Node* AddTreeToTovi::visit(Fiteexp* node) {
  assert(false && "AddTreeToTovi: formula if-then-else");
  return node;
}
Node* AddTreeToTovi::visit(Node* node) {
  assert(false && "AddTreeToTovi: abstract Node");
  return node;
}
Node* AddTreeToTovi::visit(Boolexp* node) {
  assert(false && "AddTreeToTovi: abstract Boolexp");
  return node;
}

}  // namespace tovi_frontend
