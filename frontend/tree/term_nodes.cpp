/*
 * Builds and compares the constant and operator nodes of arithmetic. Each constant gets its
 * interval when built; a `Realconst` first reduces its fraction by the gcd. The four `Realconst`
 * operations compute through `aux::Rational` and return a new heap constant. Operator constructors
 * adopt their children and check the children's kinds only by assertions, which are gone in builds
 * without them. `Polynomexp` holds parallel vectors of variables and coefficients plus a constant
 * part, and deletes the vectors and the constant part when deleted.
 */
#include <cassert>
#include <cstdlib>
#include <iostream>

#include "nodes.h"
#include "rational.h"

namespace tovi_frontend {

// The interval of an integer is the fraction value/1.
Integerconst::Integerconst(const int64_t& value) : value_(value) { bv_ = new MpfrBoundValue(value_, 1); }

Realconst::Realconst(const int64_t& numerator, const int64_t& denominator) {
  // Reducing here keeps equal fractions in one form, which isEqualTo depends on: 6/4 and 3/2 are
  // both stored as 3/2.
  const int64_t g = aux::computeGcd(denominator, numerator);
  numerator_ = numerator / g;
  denominator_ = denominator / g;
  bv_ = new MpfrBoundValue(numerator_, denominator_);
}

bool Realconst::isEqualTo(const Realconst* other) const {
  return numerator_ == other->numerator_ && denominator_ == other->denominator_;
}

// Cross products in 128 bits are exact for every pair of 64-bit fractions.
bool Realconst::isGreaterThan(const Realconst* other) const {
  // With positive denominators, a/b > c/d exactly when a*d > c*b; 1/3 against 2/5 gives 5 > 6,
  // which is false.
  return static_cast<aux::int128>(numerator_) * other->denominator_ >
         static_cast<aux::int128>(other->numerator_) * denominator_;
}

bool Realconst::isLessThan(const Realconst* other) const {
  return static_cast<aux::int128>(numerator_) * other->denominator_ <
         static_cast<aux::int128>(other->numerator_) * denominator_;
}

namespace {

aux::Rational value(const Realconst* c) {
  return aux::Rational::genRational(c->getNumerator(), c->getDenominator());
}

Realconst* make(const aux::Rational& r) { return new Realconst(r.getNumerator(), r.getDenominator()); }

}  // namespace

Realconst* addRealconst(const Realconst* x, const Realconst* y) { return make(value(x) + value(y)); }
Realconst* subRealconst(const Realconst* x, const Realconst* y) { return make(value(x) - value(y)); }
Realconst* multRealconst(const Realconst* x, const Realconst* y) { return make(value(x) * value(y)); }
Realconst* divRealconst(const Realconst* x, const Realconst* y) { return make(value(x) / value(y)); }

Integerconst* Nrtexp::getExponent() const {
  // Only builds with assertions check that the second child is an integer constant; in others the
  // static cast just assumes it.
  assert(dynamic_cast<Integerconst*>(getChild(1)));
  return static_cast<Integerconst*>(getChild(1));
}

Lnexp::Lnexp(Node* child) : Function(child) { assert(dynamic_cast<Term*>(child)); }
Expexp::Expexp(Node* child) : Function(child) { assert(dynamic_cast<Term*>(child)); }
Absexp::Absexp(Node* child) : Function(child) { assert(dynamic_cast<Term*>(child)); }

Minexp::Minexp(Node* lhs, Node* rhs) : Function(lhs, rhs) {
  assert(dynamic_cast<Term*>(lhs));
  assert(dynamic_cast<Term*>(rhs));
}

Maxexp::Maxexp(Node* lhs, Node* rhs) : Function(lhs, rhs) {
  assert(dynamic_cast<Term*>(lhs));
  assert(dynamic_cast<Term*>(rhs));
}

Odeexp::Odeexp(Node* var, Node* rhs) : Function(var, rhs) {
  assert(dynamic_cast<Variable*>(var));
  // Checks that adoption put the variable in slot 0 and the right side in slot 1.
  assert(getChild(0) == var);
  assert(getChild(1) == rhs);
}

Flowinvarexp::Flowinvarexp(Node* var, rel_op rel, Node* rhs) : Function(var, rhs), rel_(rel) {
  assert(dynamic_cast<Variable*>(var));
  assert(getChild(0) == var);
  assert(getChild(1) == rhs);
}

Polynomexp::Polynomexp(std::vector<Realvar*>* vars, std::vector<Realconst*>* coeffs, Realconst* const_part)
    : vars_(vars), coeffs_(coeffs), const_part_(const_part) {
  assert(vars_->size() == coeffs_->size());
}

Polynomexp::Polynomexp(Node* node)
    : vars_(new std::vector<Realvar*>()), coeffs_(new std::vector<Realconst*>()), const_part_(nullptr) {
  // A constant becomes the constant part with no variable terms; a variable x becomes 1*x + 0.
  if (Realconst* c = dynamic_cast<Realconst*>(node)) {
    const_part_ = c;
  } else if (Realvar* x = dynamic_cast<Realvar*>(node)) {
    vars_->push_back(x);
    coeffs_->push_back(new Realconst(1, 1));
    const_part_ = new Realconst(0, 1);
  } else {
    std::cout << "You can not create a polynom expression out of a node"
              << "\n"
              << "which is not of type realconst or realvar!!!"
              << "\n";
    // The flush makes sure the message is written before the program stops; the assertion stops
    // builds with assertions and abort stops the rest.
    std::cout.flush();
    delete vars_;
    delete coeffs_;
    assert(false);
    std::abort();
  }
}

Polynomexp::~Polynomexp() {
  delete vars_;
  delete coeffs_;
  delete const_part_;
}

bool Polynomexp::isEqualTo(const Polynomexp* other) const {
  // Terms are matched by position, so equal sums listed in different orders compare unequal;
  // variables match by name and priming, not by node id.
  if (getSize() != other->getSize()) return false;
  if (!const_part_->isEqualTo(other->const_part_)) return false;
  for (std::size_t i = 0; i < getSize(); ++i) {
    const Realvar* a = (*vars_)[i];
    const Realvar* b = (*other->vars_)[i];
    if (a->getName() != b->getName() || a->isPrimed() != b->isPrimed()) return false;
    if (!(*coeffs_)[i]->isEqualTo((*other->coeffs_)[i])) return false;
  }
  return true;
}

}  // namespace tovi_frontend
