// Constant-term detection.
#include "detect_const_terms.h"

#include <cassert>
#include <iostream>

#include "aux_rounding.h"
#include "prettyprinter.h"

namespace tovi_frontend {

namespace {
// Nodes that are no Term, such as formulas and comparisons, fail the cast and count as not
// constant.
bool isConstTerm(Node* node) {
  const Term* term = dynamic_cast<Term*>(node);
  return term != nullptr && term->isConstTerm();
}
}  // namespace

// The part is returned unchanged; the pass only sets flags and appends to const_terms_, which
// keeps growing across calls on the same object.
Node* DetectConstTerms::do_it(Node* part) {
  part->accept(this);
  return part;
}

void DetectConstTerms::printConstTerms() const {
  Prettyprinter printer(&std::cout);
  for (Node* node : const_terms_) {
    // Each listed term must carry its bound value, asserted here.
    const MpfrBoundValue* bv = static_cast<Term*>(node)->getBV();
    assert(bv != nullptr);
    printer.print(node);
    // Prints the term, then its lower and upper bound, each passed through aux::nearest, as " in
    // [lo, hi]".
    std::cout << " in [" << aux::nearest(bv->getLowerDouble()) << ", "
              << aux::nearest(bv->getUpperDouble()) << "]\n";
  }
}

void DetectConstTerms::mark(Node* node) {
  // The flag set here is what isConstTerm reads when the parent is tested; each marking appends
  // one list entry.
  static_cast<Term*>(node)->setConstTerm(true);
  const_terms_.push_back(node);
}

Node* DetectConstTerms::visitAll(Node* node) {
  for (Node* child : *node->getChildrenList()) child->accept(this);
  return node;
}

// Children are tested only after all were visited, so the list holds inner
// terms before the terms that contain them.
Node* DetectConstTerms::allConstant(Node* node) {
  // For (2 + 3) * x the sum is visited and marked first, since both its children are constants;
  // then x fails the test, so the product stays unmarked. A node with no children gets marked, as
  // the loop finds nothing non-constant.
  visitAll(node);
  for (Node* child : *node->getChildrenList()) {
    if (!isConstTerm(child)) return node;
  }
  mark(node);
  return node;
}

Node* DetectConstTerms::firstConstant(Node* node) {
  // Only child 0 is visited and tested; the exponent of a power or root is never visited, so a
  // constant term inside it is not marked.
  Node* child = node->getChild(0);
  child->accept(this);
  if (isConstTerm(child)) mark(node);
  return node;
}

Node* DetectConstTerms::visit(Addexp* node) {
  // A sum must be binary here, whereas products, minima and maxima accept any number of operands.
  assert(node->getNodeSize() == 2);
  return allConstant(node);
}
Node* DetectConstTerms::visit(Subexp* node) {
  assert(node->getNodeSize() == 2);
  return allConstant(node);
}
Node* DetectConstTerms::visit(Multexp* node) { return allConstant(node); }
Node* DetectConstTerms::visit(Minexp* node) { return allConstant(node); }
Node* DetectConstTerms::visit(Maxexp* node) { return allConstant(node); }

// One operand; for a power or root the base, whatever the exponent.
Node* DetectConstTerms::visit(Sinusexp* node) { return firstConstant(node); }
Node* DetectConstTerms::visit(Cosinusexp* node) { return firstConstant(node); }
Node* DetectConstTerms::visit(Minusexp* node) { return firstConstant(node); }
Node* DetectConstTerms::visit(Absexp* node) { return firstConstant(node); }
Node* DetectConstTerms::visit(Lnexp* node) { return firstConstant(node); }
Node* DetectConstTerms::visit(Expexp* node) { return firstConstant(node); }
Node* DetectConstTerms::visit(Powerexp* node) { return firstConstant(node); }
Node* DetectConstTerms::visit(Nrtexp* node) { return firstConstant(node); }

// Formulas are never constant terms, even over constants only.
Node* DetectConstTerms::visit(Andexp* node) { return visitAll(node); }
Node* DetectConstTerms::visit(Orexp* node) { return visitAll(node); }
Node* DetectConstTerms::visit(L_Implexp* node) { return visitAll(node); }
Node* DetectConstTerms::visit(R_Implexp* node) { return visitAll(node); }
Node* DetectConstTerms::visit(Bi_Implexp* node) { return visitAll(node); }
Node* DetectConstTerms::visit(Xorexp* node) { return visitAll(node); }
// The operands are still visited, so in x <= 2 * 3 the product is marked, but the comparison never
// is.
Node* DetectConstTerms::visit(EQexp* node) { return visitAll(node); }
Node* DetectConstTerms::visit(NEQexp* node) { return visitAll(node); }
Node* DetectConstTerms::visit(GTEexp* node) { return visitAll(node); }
Node* DetectConstTerms::visit(GTexp* node) { return visitAll(node); }
Node* DetectConstTerms::visit(LTEexp* node) { return visitAll(node); }
Node* DetectConstTerms::visit(LTexp* node) { return visitAll(node); }
// Only the single operand is visited; the negation itself is never marked.
Node* DetectConstTerms::visit(Notexp* node) {
  node->getChild(0)->accept(this);
  return node;
}

// Numeric constants must already carry the flag when this pass runs; it is only asserted here, and
// their parents read it through isConstTerm.
Node* DetectConstTerms::visit(Integerconst* node) {
  assert(node->isConstTerm());
  return node;
}
Node* DetectConstTerms::visit(Realconst* node) {
  assert(node->isConstTerm());
  return node;
}
// Variables are never marked, which keeps every term over a variable unmarked.
Node* DetectConstTerms::visit(Boolvar* node) { return node; }
Node* DetectConstTerms::visit(Integervar* node) { return node; }
Node* DetectConstTerms::visit(Realvar* node) { return node; }
Node* DetectConstTerms::visit(Boolconst* node) { return node; }

// The constraint simplification has replaced every division by a constant
// or ended the run; the parser builds none of the others.
#define OSPREL_REFUSED(C) \
  Node* DetectConstTerms::visit(C* node) { assert(false); return node; }
// With assertions off, a refused kind is returned unvisited: no term below it is marked or listed.
OSPREL_REFUSED(Node)
OSPREL_REFUSED(Boolexp)
OSPREL_REFUSED(Term)
OSPREL_REFUSED(Variable)
OSPREL_REFUSED(Divexp)
OSPREL_REFUSED(Fiteexp)
OSPREL_REFUSED(Iteexp)
OSPREL_REFUSED(Polynomexp)
OSPREL_REFUSED(Odeexp)
#undef OSPREL_REFUSED

Node* DetectConstTerms::visit(Flowinvarexp* node) { return Visitor::visit(node); }

}  // namespace tovi_frontend
