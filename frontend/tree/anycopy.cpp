/*
 * Builds a fresh copy of a subtree by recursive visits. Each operator becomes a new empty node of
 * its own class, which then receives copies of the children in source order, and each leaf is
 * rebuilt from its name or value. No copy gets a node id or an instance id. Only a Realconst with
 * a zero denominator keeps an interval copied from its source. The abstract classes and a flow
 * invariant are not copied.
 */
#include "anycopy.h"

#include <cassert>

namespace tovi_frontend {

// Each child's accept returns its new copy, so the copied children land in the same slots as the
// source's. An empty slot trips the assertion, as there is nothing to copy into it.
void Anycopy::copyChildren(Node* source, Node* copy) {
  const size_t n = source->getNodeSize();
  for (size_t i = 0; i < n; ++i) {
    Node* child = source->getChild(static_cast<unsigned>(i));
    assert(child != nullptr && "a copied tree has no empty child slot");
    copy->addChild(child->accept(this));
  }
}

// Dispatch through accept reaches only concrete classes, so these trip the assertion; without
// assertions they return null.
Node* Anycopy::visit(Node*) { assert(false); return nullptr; }
Node* Anycopy::visit(Boolexp*) { assert(false); return nullptr; }
Node* Anycopy::visit(Term*) { assert(false); return nullptr; }
Node* Anycopy::visit(Variable*) { assert(false); return nullptr; }

#define OSPREL_COPY_OP(C)               \
  Node* Anycopy::visit(C* node) {       \
    C* copy = new C();                  \
    copyChildren(node, copy);           \
    return copy;                        \
  }
OSPREL_COPY_OP(Andexp)
OSPREL_COPY_OP(Orexp)
OSPREL_COPY_OP(L_Implexp)
OSPREL_COPY_OP(R_Implexp)
OSPREL_COPY_OP(Bi_Implexp)
OSPREL_COPY_OP(Notexp)
OSPREL_COPY_OP(Fiteexp)
OSPREL_COPY_OP(Xorexp)
OSPREL_COPY_OP(EQexp)
OSPREL_COPY_OP(NEQexp)
OSPREL_COPY_OP(GTEexp)
OSPREL_COPY_OP(GTexp)
OSPREL_COPY_OP(LTEexp)
OSPREL_COPY_OP(LTexp)
OSPREL_COPY_OP(Addexp)
OSPREL_COPY_OP(Subexp)
OSPREL_COPY_OP(Multexp)
OSPREL_COPY_OP(Divexp)
OSPREL_COPY_OP(Sinusexp)
OSPREL_COPY_OP(Cosinusexp)
OSPREL_COPY_OP(Minusexp)
OSPREL_COPY_OP(Iteexp)
OSPREL_COPY_OP(Powerexp)
OSPREL_COPY_OP(Nrtexp)
OSPREL_COPY_OP(Lnexp)
OSPREL_COPY_OP(Expexp)
OSPREL_COPY_OP(Minexp)
OSPREL_COPY_OP(Maxexp)
OSPREL_COPY_OP(Odeexp)
OSPREL_COPY_OP(Absexp)
#undef OSPREL_COPY_OP

// A flow invariant is never copied by the normalization: the visitor's
// generic message and stop apply.
Node* Anycopy::visit(Flowinvarexp* node) { return Visitor::visit(node); }

// The marked flag is set only when the source has it, so an unmarked copy keeps its constructor's
// default.
#define OSPREL_COPY_VAR(C)                                   \
  Node* Anycopy::visit(C* node) {                            \
    const bool primed = node->isPrimed();                    \
    C* copy = new C(node->getName(), primed);                \
    if (node->isMarked()) copy->setMarked(true);             \
    return copy;                                             \
  }
OSPREL_COPY_VAR(Boolvar)
OSPREL_COPY_VAR(Integervar)
OSPREL_COPY_VAR(Realvar)
#undef OSPREL_COPY_VAR

Node* Anycopy::visit(Boolconst* node) {
  const bool value = node->getValue();
  return new Boolconst(value);
}

Node* Anycopy::visit(Integerconst* node) {
  const int64_t value = node->getValue();
  return new Integerconst(value);
}

Node* Anycopy::visit(Realconst* node) {
  const int64_t num = node->getNumerator();
  const int64_t den = node->getDenominator();
  if (den == 0) {
    // An unbounded side (+-1/0) has no fraction to rebuild an interval
    // from: copy the fields and the interval as they are.
    Realconst* copy = new Realconst();
    copy->setNumerator(num);
    copy->setDenominator(den);
    if (node->getBV() != nullptr) copy->setBV(new MpfrBoundValue(node->getBV()));
    return copy;
  }
  // The constructor reduces the fraction, so 4/6 becomes 2/3, and builds the interval from the
  // reduced value; a negative denominator stops the run.
  return new Realconst(num, den);
}

// Each variable and each coefficient is copied by its own visit. The casts check that a variable
// copies to a Realvar and a constant to a Realconst. The three copies are then handed to a new
// polynomial.
Node* Anycopy::visit(Polynomexp* node) {
  auto* vars = new std::vector<Realvar*>();
  for (Realvar* v : *node->getVarList()) {
    vars->push_back(dynamic_cast<Realvar*>(v->accept(this)));
    assert(vars->back() != nullptr && "var_vec->back() != __null");
  }
  auto* coeffs = new std::vector<Realconst*>();
  for (Realconst* c : *node->getCoeffList()) {
    coeffs->push_back(dynamic_cast<Realconst*>(c->accept(this)));
    assert(coeffs->back() != nullptr && "const_vec->back() != __null");
  }
  auto* const_part = dynamic_cast<Realconst*>(node->getConstPart()->accept(this));
  assert(const_part != nullptr && "const_part != __null");
  return new Polynomexp(vars, coeffs, const_part);
}

}  // namespace tovi_frontend
