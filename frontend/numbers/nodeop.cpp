/*
 * Assigns the ids that later stages use to name nodes, and does exact arithmetic on linear
 * polynomials whose monomials are kept sorted by variable name. Both give_id overloads record the
 * id on the node itself, and a node id of 0 means none yet. addPolynom and subPolynom share one
 * merge of the two sorted monomial lists, multPolynom and divPolynom scale by a constant side, and
 * negation changes coefficients in place. The comparison helpers classify pairs of comparisons
 * whose right sides are Realconst nodes.
 */
#include "nodeop.h"

#include <cassert>
#include <typeinfo>

#include "rational.h"
#include "norm_support.h"

namespace tovi_frontend {
namespace nodeop {

uint64_t give_id(Variable_id_map* blook_up, Variable_id_map* ilook_up, Variable_id_map* rlook_up, Node* node) {
  // The three maps share one counter for non-variable nodes, so all three must stand at the same
  // value before one is read and all three are advanced.
  assert(blook_up->getMaxVarId() == ilook_up->getMaxVarId());
  assert(blook_up->getMaxVarId() == rlook_up->getMaxVarId());
  uint64_t id;
  const NodeKind kind = kindOf(node);
  if (kind == NodeKind::Boolvar) {
    Boolvar* bvar = static_cast<Boolvar*>(node);
    assert(blook_up->isInserted(bvar->getName()));
    id = blook_up->getId(bvar->getName());
  } else if (kind == NodeKind::Realvar) {
    Realvar* rvar = static_cast<Realvar*>(node);
    assert(rlook_up->isInserted(rvar->getName()));
    id = rlook_up->getId(rvar->getName());
  } else if (kind == NodeKind::Integervar) {
    Integervar* ivar = static_cast<Integervar*>(node);
    assert(ilook_up->isInserted(ivar->getName()));
    id = ilook_up->getId(ivar->getName());
  } else if (node->getNodeId() != 0) {
    id = node->getNodeId();
  } else {
    // Fresh id from the shared counter: with every counter at 7 the node gets 7 and all three
    // counters move to 8, so the next fresh node gets 8.
    id = blook_up->getMaxVarId();
    blook_up->incrementMaxVarId();
    ilook_up->incrementMaxVarId();
    rlook_up->incrementMaxVarId();
  }
  node->setNodeId(id);
  return id;
}

uint64_t give_id(Variable_id_map* look_up, Node* node) {
  uint64_t id;
  // Any Variable subclass takes the id of its name, and one map serves every kind.
  if (Variable* var = dynamic_cast<Variable*>(node)) {
    assert(look_up->isInserted(var->getName()));
    id = look_up->getId(var->getName());
  } else if (node->getNodeId() != 0) {
    id = node->getNodeId();
  } else {
    id = look_up->getMaxVarId();
    look_up->incrementMaxVarId();
  }
  node->setNodeId(id);
  return id;
}

namespace {

// Negates a constant in place and keeps its interval in step with its value.
void negateConst(Realconst* c) {
  // Stops the run when the numerator is -2^63, whose negation leaves the symmetric 64-bit range.
  aux::check_overflow_mul(c->getNumerator(), -1);
  c->setNumerator(-c->getNumerator());
  // With a positive denominator the interval is rebuilt, rounded outward, from the new fraction;
  // otherwise an existing interval is negated as an interval, and a missing one stays missing.
  if (c->getDenominator() > 0) {
    c->setBV(new MpfrBoundValue(c->getNumerator(), c->getDenominator()));
  } else if (c->getBV() != nullptr) {
    c->setBV(mpfrboundop::minusBound(c->getBV()));
  }
}

typedef Realconst* (*const_op)(const Realconst*, const Realconst*);

// The merge of addPolynom and subPolynom.
Polynomexp* mergePolynoms(Polynomexp* p1, Polynomexp* p2, const_op op, bool negate_second) {
  // The constant part is computed first, from the still intact inputs, because p1 and p2 are
  // deleted at the end.
  Realconst* const_part = op(p1->getConstPart(), p2->getConstPart());
  std::vector<Realvar*>& v1 = *p1->getVarList();
  std::vector<Realconst*>& c1 = *p1->getCoeffList();
  std::vector<Realvar*>& v2 = *p2->getVarList();
  std::vector<Realconst*>& c2 = *p2->getCoeffList();
  auto* vars = new std::vector<Realvar*>();
  auto* coeffs = new std::vector<Realconst*>();
  // Reserves the size the result has when no monomials merge.
  vars->reserve(v1.size() + v2.size());
  coeffs->reserve(v1.size() + v2.size());

  // For subtraction, a monomial taken only from p2 has its coefficient negated in place before it
  // moves into the result; merged monomials need no such step because op is then the subtraction
  // itself.
  auto take_second = [&](std::size_t i) {
    if (negate_second) negateConst(c2[i]);
    vars->push_back(v2[i]);
    coeffs->push_back(c2[i]);
  };

  std::size_t j = 0, i = 0;
  // Two-way merge of the name-sorted lists: the smaller name goes first, equal names with equal
  // primedness combine, and in every other case p2's monomial is taken.
  while (j < v1.size() && i < v2.size()) {
    const int cmp = v1[j]->getName().compare(v2[i]->getName());
    if (cmp < 0) {
      vars->push_back(v1[j]);
      coeffs->push_back(c1[j]);
      ++j;
    } else if (cmp == 0 && v1[j]->isPrimed() == v2[i]->isPrimed()) {
      // The combined coefficient replaces both input coefficients and p2's variable; when it is
      // zero the monomial cancels and p1's variable is deleted too. For example, 2x + 3y minus 2x
      // + z gives 3y - z.
      Realconst* coeff = op(c1[j], c2[i]);
      delete c1[j];
      delete c2[i];
      delete v2[i];
      if (coeff->getNumerator() == 0) {
        delete coeff;
        delete v1[j];
      } else {
        vars->push_back(v1[j]);
        coeffs->push_back(coeff);
      }
      ++i;
      ++j;
    } else {
      take_second(i);
      ++i;
    }
  }
  // Whatever remains of either list is appended unchanged, with p2's coefficients negated for
  // subtraction.
  for (; j < v1.size(); ++j) {
    vars->push_back(v1[j]);
    coeffs->push_back(c1[j]);
  }
  for (; i < v2.size(); ++i) take_second(i);

  delete p1;
  delete p2;
  return new Polynomexp(vars, coeffs, const_part);
}

}  // namespace

Polynomexp* negPolynom(Polynomexp* p) {
  // Negates in place and returns the same object, unlike the consuming operators below.
  negateConst(p->getConstPart());
  for (Realconst* c : *p->getCoeffList()) negateConst(c);
  return p;
}

Polynomexp* addPolynom(Polynomexp* p1, Polynomexp* p2) { return mergePolynoms(p1, p2, addRealconst, false); }

Polynomexp* subPolynom(Polynomexp* p1, Polynomexp* p2) { return mergePolynoms(p1, p2, subRealconst, true); }

Polynomexp* multPolynom(Polynomexp* p1, Polynomexp* p2) {
  // Only a product with a constant side stays linear, so one factor must have no monomials; when
  // both are constant, p2 is taken as the polynomial and p1's constant as the factor.
  assert(p1->getSize() == 0 || p2->getSize() == 0);
  Realconst* const_part = multRealconst(p1->getConstPart(), p2->getConstPart());
  Polynomexp* poly = p1->getSize() == 0 ? p2 : p1;
  Realconst* factor = p1->getSize() == 0 ? p1->getConstPart() : p2->getConstPart();
  // The variables move to the result as they are, while each coefficient is replaced by its
  // product with the factor: (2x + 1) * 3 gives 6x + 3.
  auto* vars = new std::vector<Realvar*>(*poly->getVarList());
  auto* coeffs = new std::vector<Realconst*>();
  coeffs->reserve(vars->size());
  for (Realconst* c : *poly->getCoeffList()) {
    coeffs->push_back(multRealconst(c, factor));
    delete c;
  }
  delete p1;
  delete p2;
  return new Polynomexp(vars, coeffs, const_part);
}

Polynomexp* divPolynom(Polynomexp* p1, Polynomexp* p2) {
  // The divisor must be a non-zero constant; each coefficient and the constant part are divided by
  // it, so (4x + 2) / 2 gives 2x + 1.
  assert(p2->getSize() == 0);
  assert(p2->getConstPart()->getNumerator() != 0);
  Realconst* divisor = p2->getConstPart();
  Realconst* const_part = divRealconst(p1->getConstPart(), divisor);
  auto* vars = new std::vector<Realvar*>(*p1->getVarList());
  auto* coeffs = new std::vector<Realconst*>();
  coeffs->reserve(vars->size());
  for (Realconst* c : *p1->getCoeffList()) {
    coeffs->push_back(divRealconst(c, divisor));
    delete c;
  }
  delete p1;
  delete p2;
  return new Polynomexp(vars, coeffs, const_part);
}

bool isCompRhsequal(Node* first, Node* second) {
  assert(dynamic_cast<Compexp*>(first));
  assert(dynamic_cast<Compexp*>(second));
  assert(dynamic_cast<Realconst*>(first->getChild(1)));
  assert(dynamic_cast<Realconst*>(second->getChild(1)));
  assert((dynamic_cast<Polynomexp*>(first->getChild(0))) && (dynamic_cast<Polynomexp*>(second->getChild(0))));
  const Realconst* c1 = static_cast<Realconst*>(first->getChild(1));
  const Realconst* c2 = static_cast<Realconst*>(second->getChild(1));
  // Fractions are stored reduced with a positive denominator, so equal numerators and denominators
  // mean equal values; typeid also requires the same comparison class.
  return c1->getDenominator() == c2->getDenominator() && c1->getNumerator() == c2->getNumerator() &&
         typeid(*first) == typeid(*second);
}

namespace {

enum class Cmp { eq, neq, lt, lte, gt, gte };

Cmp kind(Node* n) {
  if (dynamic_cast<EQexp*>(n)) return Cmp::eq;
  if (dynamic_cast<NEQexp*>(n)) return Cmp::neq;
  if (dynamic_cast<LTexp*>(n)) return Cmp::lt;
  if (dynamic_cast<LTEexp*>(n)) return Cmp::lte;
  if (dynamic_cast<GTexp*>(n)) return Cmp::gt;
  // Any other node counts as a greater-or-equal comparison.
  return Cmp::gte;
}

}  // namespace

bool isCompContradiction(Node* first_comp, Node* second_comp) {
  assert(dynamic_cast<Compexp*>(first_comp));
  assert(dynamic_cast<Compexp*>(second_comp));
  assert((dynamic_cast<Polynomexp*>(first_comp->getChild(0))) &&
         (dynamic_cast<Polynomexp*>(second_comp->getChild(0))));
  const Realconst* c1 = dynamic_cast<Realconst*>(first_comp->getChild(1));
  const Realconst* c2 = dynamic_cast<Realconst*>(second_comp->getChild(1));
  assert(c1 && c2);
  const Cmp a = kind(first_comp), b = kind(second_comp);
  // A comparison bounds the shared left side from above (eq, lte, lt) or from below (eq, gte, gt);
  // neq does neither.
  const bool upper_a = a == Cmp::eq || a == Cmp::lte || a == Cmp::lt;
  const bool lower_a = a == Cmp::eq || a == Cmp::gte || a == Cmp::gt;
  const bool upper_b = b == Cmp::eq || b == Cmp::lte || b == Cmp::lt;
  const bool lower_b = b == Cmp::eq || b == Cmp::gte || b == Cmp::gt;
  // Equal right sides: the table decides. For example, p = 5 and p > 5 contradict, as do p >= 5
  // and p < 5, while p >= 5 and p <= 5 can hold together.
  if (c1->isEqualTo(c2) || (!c1->isGreaterThan(c2) && !c1->isLessThan(c2))) {
    switch (a) {
      case Cmp::eq: return b == Cmp::gt || b == Cmp::lt || b == Cmp::neq;
      case Cmp::gte: return b == Cmp::lt;
      case Cmp::lte: return b == Cmp::gt;
      case Cmp::neq: return b == Cmp::eq;
      case Cmp::lt: return b == Cmp::eq || b == Cmp::gte || b == Cmp::gt;
      case Cmp::gt: return b == Cmp::lte || b == Cmp::eq || b == Cmp::lt;
    }
    // Every enumerator returns inside the switch.
    return false;
  }
  // With c1 > c2, a lower bound of at least c1 clashes with an upper bound of at most c2, as in p
  // >= 5 against p < 3; the reverse case mirrors it, and neq never clashes with a different
  // constant.
  if (c1->isGreaterThan(c2)) return lower_a && upper_b;
  return upper_a && lower_b;
}

}  // namespace nodeop
}  // namespace tovi_frontend
