// The linearity classification of comparisons, read by the writer of the
// relaxed unwinding: linear comparisons are written directly, the others
// through auxiliary variables and relaxations.
#include "classifyconstraints.h"

#include <cassert>

namespace tovi_frontend {

// Decides, for each comparison inside one to three formula parts, whether its left side is linear,
// and stores the answer on the comparison through setIsLinCon. Boolean connectives only walk their
// children. Each comparison resets is_linear_ and has_var_stack_ in classify and then walks its
// left side. Every number or real-variable leaf pushes whether it holds a variable, and each sum,
// difference or product pops its two operands' entries and pushes their or, so the stack follows
// the post-order walk. A product of two variable-bearing factors, an integer variable or any other
// function clears is_linear_, after which the stack is no longer read.
void ClassifyConstraints::do_it(std::vector<Node*>* nodes_to_classify) {
  assert(nodes_to_classify->size() == 1 || nodes_to_classify->size() == 2 || nodes_to_classify->size() == 3);
  for (Node* part : *nodes_to_classify) part->accept(this);
}

void ClassifyConstraints::visitChildren(Node* node) {
  // Children are visited left to right, so in arithmetic the left operand's stack entry lies below
  // the right one's.
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned>(i))->accept(this);
}

// Only the left side decides; the flags of earlier comparisons leave no trace.
Node* ClassifyConstraints::classify(Node* node) {
  assert(node->getNodeSize() == 2);
  assert(dynamic_cast<Constant*>(node->getChild(1)));
  // Reset for each comparison, so a non-linear earlier comparison, or entries it left on the
  // stack, cannot leak into this one.
  is_linear_ = true;
  has_var_stack_.clear();
  node->getChild(0)->accept(this);
  // The cast holds because only the five ordered comparisons visited below call classify.
  static_cast<Compexp*>(node)->setIsLinCon(is_linear_);
  return node;
}

Node* ClassifyConstraints::combine(Node* node, bool product) {
  assert(node->getNodeSize() == 2);
  // Once the term is non-linear its children are skipped, since their entries would never be read.
  if (!is_linear_) return node;
  visitChildren(node);
  // A child may have cleared the flag without pushing an entry, because nonLinear pushes nothing,
  // so the stack is read only while the term is still linear.
  if (!is_linear_) return node;
  assert(has_var_stack_.size() >= 2);
  // The right operand was visited last, so its entry is on top.
  const bool second = has_var_stack_.back();
  has_var_stack_.pop_back();
  const bool first = has_var_stack_.back();
  has_var_stack_.pop_back();
  // Example: for x*y both entries are true and the product is non-linear; for 2*x they are false
  // and true, so the product stays linear and true is pushed, as for any sum such as x+y.
  if (product && first && second) {
    is_linear_ = false;
    return node;
  }
  has_var_stack_.push_back(first || second);
  return node;
}

Node* ClassifyConstraints::nonLinear(Node* node) {
  // No entry is pushed; the cleared flag stops every later stack read until the next comparison
  // resets it.
  is_linear_ = false;
  return node;
}

// Abstract kinds are not expected to be visited directly and fail the assertion.
Node* ClassifyConstraints::visit(Node* node) { assert(false); return node; }
Node* ClassifyConstraints::visit(Boolexp* node) { assert(false); return node; }
Node* ClassifyConstraints::visit(Term* node) { assert(false); return node; }
Node* ClassifyConstraints::visit(Variable* node) { assert(false); return node; }

Node* ClassifyConstraints::visit(Andexp* node) { visitChildren(node); return node; }
Node* ClassifyConstraints::visit(Orexp* node) { visitChildren(node); return node; }

#define OSPREL_CLASSIFY_BINARY_CONNECTIVE(C)      \
  Node* ClassifyConstraints::visit(C* node) {     \
    assert(node->getNodeSize() == 2);             \
    visitChildren(node);                          \
    return node;                                  \
  }
OSPREL_CLASSIFY_BINARY_CONNECTIVE(L_Implexp)
OSPREL_CLASSIFY_BINARY_CONNECTIVE(R_Implexp)
OSPREL_CLASSIFY_BINARY_CONNECTIVE(Bi_Implexp)
OSPREL_CLASSIFY_BINARY_CONNECTIVE(Xorexp)
#undef OSPREL_CLASSIFY_BINARY_CONNECTIVE

Node* ClassifyConstraints::visit(Notexp* node) {
  assert(node->getNodeSize() == 1);
  visitChildren(node);
  return node;
}

Node* ClassifyConstraints::visit(EQexp* node) { return classify(node); }
Node* ClassifyConstraints::visit(GTEexp* node) { return classify(node); }
Node* ClassifyConstraints::visit(GTexp* node) { return classify(node); }
Node* ClassifyConstraints::visit(LTEexp* node) { return classify(node); }
Node* ClassifyConstraints::visit(LTexp* node) { return classify(node); }

Node* ClassifyConstraints::visit(NEQexp* node) {
  assert(node->getNodeSize() == 2);
  assert(false);
  return node;
}

Node* ClassifyConstraints::visit(Fiteexp* node) { assert(false); return node; }
Node* ClassifyConstraints::visit(Iteexp* node) { assert(false); return node; }
Node* ClassifyConstraints::visit(Polynomexp* node) { assert(false); return node; }
Node* ClassifyConstraints::visit(Odeexp* node) { assert(false); return node; }
Node* ClassifyConstraints::visit(Flowinvarexp* node) { return Visitor::visit(node); }

// Boolean leaves push nothing on the stack.
Node* ClassifyConstraints::visit(Boolvar* node) { return node; }
Node* ClassifyConstraints::visit(Boolconst* node) { return node; }

Node* ClassifyConstraints::visit(Realvar* node) {
  has_var_stack_.push_back(true);
  return node;
}

Node* ClassifyConstraints::visit(Integervar* node) {
  has_var_stack_.push_back(true);
  // An entry is pushed so the stack keeps one entry per term, but the comparison becomes
  // non-linear at once.
  is_linear_ = false;
  return node;
}

Node* ClassifyConstraints::visit(Integerconst* node) {
  // Constants push false, so multiplying by them keeps a term linear.
  has_var_stack_.push_back(false);
  return node;
}

Node* ClassifyConstraints::visit(Realconst* node) {
  has_var_stack_.push_back(false);
  return node;
}

Node* ClassifyConstraints::visit(Addexp* node) { return combine(node, false); }
Node* ClassifyConstraints::visit(Subexp* node) { return combine(node, false); }
Node* ClassifyConstraints::visit(Multexp* node) { return combine(node, true); }

// The negated term's entry stands for the negation.
Node* ClassifyConstraints::visit(Minusexp* node) {
  assert(node->getNodeSize() == 1);
  // Skipped when the term is already non-linear, as in combine.
  if (is_linear_) node->getChild(0)->accept(this);
  return node;
}

Node* ClassifyConstraints::visit(Divexp* node) { return nonLinear(node); }
Node* ClassifyConstraints::visit(Sinusexp* node) { return nonLinear(node); }
Node* ClassifyConstraints::visit(Cosinusexp* node) { return nonLinear(node); }
Node* ClassifyConstraints::visit(Powerexp* node) { return nonLinear(node); }
Node* ClassifyConstraints::visit(Nrtexp* node) { return nonLinear(node); }
Node* ClassifyConstraints::visit(Lnexp* node) { return nonLinear(node); }
Node* ClassifyConstraints::visit(Expexp* node) { return nonLinear(node); }
Node* ClassifyConstraints::visit(Minexp* node) { return nonLinear(node); }
Node* ClassifyConstraints::visit(Maxexp* node) { return nonLinear(node); }
Node* ClassifyConstraints::visit(Absexp* node) { return nonLinear(node); }

}  // namespace tovi_frontend
