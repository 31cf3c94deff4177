// Linear constraint generation: the operands of a marked comparison are
// evaluated bottom-up into records on a stack; each term visit leaves exactly
// one record more than it found.
#include "generatelinconstraints.h"
#include "corvel_parser.h"

#include <cassert>
#include <cstdlib>
#include <iostream>

namespace tovi_frontend {

// Runs the parts in order with `bmc_part_` set to the index of each, so part 0 fills the
// initial-state list, part 1 the transition list and part 2 the target list. The stack must be
// empty before and after, because every comparison pops the two records its operands pushed.
void GenerateLinConstraints::do_it(std::vector<Node*>* parse_tree) {
  assert(parse_tree->size() == 1 || parse_tree->size() == 2 || parse_tree->size() == 3);
  assert(constraint_stack_.empty());
  for (std::size_t i = 0; i < parse_tree->size(); ++i) {
    bmc_part_ = static_cast<int32_t>(i);
    (*parse_tree)[i]->accept(this);
  }
  assert(constraint_stack_.empty());
}

// Stores the comparison node itself, not its record. `comparison` lists the node before writing
// the record into it, and the list still sees the finished record because it holds the pointer.
void GenerateLinConstraints::insertLinCon(Compexp* comp) {
  if (bmc_part_ == 0) {
    init_lin_cons_.push_back(comp);
  } else if (bmc_part_ == 1) {
    trans_lin_cons_.push_back(comp);
  } else {
    // Any part index other than 0 and 1 must be 2, which `do_it` guarantees by accepting at most
    // three parts.
    assert(bmc_part_ == 2);
    target_lin_cons_.push_back(comp);
  }
}

namespace {

// Prints each entry's index and then the record stored in the comparison. It therefore shows what
// `comparison` wrote, relation and terms included.
void printList(std::ostream& os, const char* heading, const std::vector<Compexp*>& list) {
  os << heading << std::endl;
  for (std::size_t i = 0; i < list.size(); ++i) {
    os << static_cast<uint64_t>(i) << ": ";
    list[i]->getLinCon().print(os);
    os << std::endl;
  }
}

}  // namespace

// The headings stay exactly as they are.
void GenerateLinConstraints::printLinConstraints(std::ostream& os) const {
  printList(os, "linear constraints occuring in init state:", init_lin_cons_);
  printList(os, "linear constraints occuring in transition relation:", trans_lin_cons_);
  printList(os, "linear constraints occuring in target state:", target_lin_cons_);
}

void GenerateLinConstraints::visitChildren(Node* node) {
  // Children are visited left to right. After two operands, the left record therefore lies below
  // the right one, and subtraction and the constant test in products rely on that order.
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned int>(i))->accept(this);
}

// Two records become one. This keeps the rule that a binary term leaves exactly one record more
// than it found: two pushed by the children, minus one here.
void GenerateLinConstraints::replaceTopTwo(const LPConstraint& combined) {
  constraint_stack_.pop_back();
  constraint_stack_.back() = combined;
}

// Only comparisons marked linear are handled. A variable compared with a constant is a simple
// bound and is returned without visiting its operands. Example: for x + 2 <= y, the left record is
// x plus 2 and the right is y, so `formed` is their difference with relation `TOVI_LEQ`.
Node* GenerateLinConstraints::comparison(Compexp* node, int32_t relation, bool is_equation) {
  if (!node->isLinCon()) return node;
  // Only a `Variable` on the left with a `Constant` on the right counts as a bound. 3 < x still
  // gets a record.
  if (dynamic_cast<Variable*>(node->getChild(0)) != nullptr && dynamic_cast<Constant*>(node->getChild(1)) != nullptr)
    return node;
  assert(node->getNodeSize() == 2);
  node->getChild(0)->accept(this);
  node->getChild(1)->accept(this);
  assert(constraint_stack_.size() >= 2);
  const LPConstraint& right = constraint_stack_[constraint_stack_.size() - 1];
  const LPConstraint& left = constraint_stack_[constraint_stack_.size() - 2];
  LPConstraint formed = left.subCons(right);
  formed.setRelation(relation);
  // An equation's node must not yet hold any terms before its record is overwritten.
  if (is_equation) assert(node->getLinCon().getSum().empty());
  insertLinCon(node);
  node->getLinCon() = formed;
  // The bounds are computed on the stored record after assignment, so they match its final terms
  // and relation.
  node->getLinCon().computeBounds();
  constraint_stack_.pop_back();
  constraint_stack_.pop_back();
  // Boolean nodes push nothing, so once the two operand records are gone nothing may be left over
  // from an enclosing node.
  assert(constraint_stack_.empty());
  return node;
}

Node* GenerateLinConstraints::visit(LTexp* node) { return comparison(node, TOVI_LES, false); }
Node* GenerateLinConstraints::visit(LTEexp* node) { return comparison(node, TOVI_LEQ, false); }
Node* GenerateLinConstraints::visit(GTexp* node) { return comparison(node, TOVI_GRE, false); }
Node* GenerateLinConstraints::visit(GTEexp* node) { return comparison(node, TOVI_GEQ, false); }
Node* GenerateLinConstraints::visit(EQexp* node) { return comparison(node, TOVI_EQU, true); }

Node* GenerateLinConstraints::visit(Realvar* node) {
  // Pushes x with coefficient 1. The node id must be positive.
  assert(node->getNodeId() > 0);
  constraint_stack_.push_back(LPConstraint(LPConstraint::Monomial(node, LPConstraint::Fraction(1, 1))));
  return node;
}

Node* GenerateLinConstraints::visit(Realconst* node) {
  // The constant's exact fraction is kept: 3/4 becomes a record with no terms and value 3/4.
  constraint_stack_.push_back(LPConstraint(LPConstraint::Fraction(node->getNumerator(), node->getDenominator())));
  return node;
}

Node* GenerateLinConstraints::visit(Integerconst* node) {
  // An integer v is read as v/1.
  constraint_stack_.push_back(LPConstraint(LPConstraint::Fraction(node->getValue(), 1)));
  return node;
}

Node* GenerateLinConstraints::visit(Addexp* node) {
  assert(node->getNodeSize() == 2);
  visitChildren(node);
  assert(constraint_stack_.size() >= 2);
  const std::size_t n = constraint_stack_.size();
  // Example: for x + 3 the stack goes from [.., x, 3] to [.., x + 3].
  replaceTopTwo(constraint_stack_[n - 2].addCons(constraint_stack_[n - 1]));
  return node;
}

Node* GenerateLinConstraints::visit(Subexp* node) {
  assert(node->getNodeSize() == 2);
  visitChildren(node);
  assert(constraint_stack_.size() >= 2);
  const std::size_t n = constraint_stack_.size();
  // The record below minus the record on top, so x - y and y - x differ as they should.
  replaceTopTwo(constraint_stack_[n - 2].subCons(constraint_stack_[n - 1]));
  return node;
}

// One factor must be constant: a product of two terms with variables is not
// linear.
Node* GenerateLinConstraints::visit(Multexp* node) {
  assert(node->getNodeSize() == 2);
  visitChildren(node);
  assert(constraint_stack_.size() >= 2);
  const std::size_t n = constraint_stack_.size();
  const LPConstraint& left = constraint_stack_[n - 2];
  const LPConstraint& right = constraint_stack_[n - 1];
  // If the left factor is constant, its value scales the right record: 2 * x gives x scaled by 2.
  // If both factors are constant, this branch is taken too. Otherwise the right factor must be
  // constant, and its value scales the left.
  if (left.isConst()) {
    replaceTopTwo(right.mulitplyWithConst(left.getRhs()));
  } else {
    assert(constraint_stack_.back().isConst());
    replaceTopTwo(left.mulitplyWithConst(right.getRhs()));
  }
  return node;
}

Node* GenerateLinConstraints::visit(Minusexp* node) {
  assert(node->getNodeSize() == 1);
  visitChildren(node);
  // Negation is a scaling by -1 in place, so the stack size does not change.
  constraint_stack_.back() = constraint_stack_.back().mulitplyWithConst(LPConstraint::Fraction(-1, 1));
  return node;
}

// Boolean connectives push no record. They only lead the visit down to the comparisons below them.
#define OSPREL_BOOLEAN(C)                            \
  Node* GenerateLinConstraints::visit(C* node) {    \
    visitChildren(node);                             \
    return node;                                     \
  }
OSPREL_BOOLEAN(Andexp)
OSPREL_BOOLEAN(Orexp)
OSPREL_BOOLEAN(L_Implexp)
OSPREL_BOOLEAN(R_Implexp)
OSPREL_BOOLEAN(Bi_Implexp)
OSPREL_BOOLEAN(Xorexp)
#undef OSPREL_BOOLEAN

Node* GenerateLinConstraints::visit(Notexp* node) {
  assert(node->getNodeSize() == 1);
  visitChildren(node);
  return node;
}

// Boolean atoms contribute nothing to any record.
Node* GenerateLinConstraints::visit(Boolvar* node) { return node; }
Node* GenerateLinConstraints::visit(Boolconst* node) { return node; }

// A refused construct: the text stays as it is; the run ends with status 1.
Node* GenerateLinConstraints::visit(Integervar*) {
  std::cerr << "Visitor GenerateLinConstraints is not supporting integervalued variables" << std::endl;
  corvel_exit(1);
}

// These constructs are not expected in a part that reaches this pass, and reaching one trips the
// assertion.
#define OSPREL_REFUSED(C) \
  Node* GenerateLinConstraints::visit(C*) { assert(false); return nullptr; }
OSPREL_ABSTRACT_NODES(OSPREL_REFUSED)
OSPREL_REFUSED(NEQexp)
OSPREL_REFUSED(Fiteexp)
OSPREL_REFUSED(Divexp)
OSPREL_OTHER_FUNCTION_NODES(OSPREL_REFUSED)
#undef OSPREL_REFUSED

Node* GenerateLinConstraints::visit(Flowinvarexp* node) { return Visitor::visit(node); }

}  // namespace tovi_frontend
