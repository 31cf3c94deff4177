/*
 * Builds a linear constraint from a list of monomials, a rational right-hand side and a relation.
 * It also owns heap-allocated `MpfrBoundValue` objects: one list per monomial, a constant list,
 * partial sums and an optional right-hand-side bound. Copying makes new bound objects for every
 * non-null entry. Assignment, the destructor and `freeBounds` each release the bounds the object
 * owns, so no two `LPConstraint` objects share a bound.
 */
#include "lin_constraints.h"

#include <cassert>

#include "nodes.h"
#include "rational.h"

namespace tovi_frontend {

// Starts with a right-hand side of 0/1 and relation `TOVI_EQU`, marked invalid until `setRelation`
// runs; no bounds are held yet.
LPConstraint::LPConstraint()
    : rhs_(0, 1), rel_valid_(false), relation_(TOVI_EQU), rhs_bound_(nullptr), bounds_computed_(false) {}

LPConstraint::LPConstraint(const Fraction& constant) : LPConstraint() { rhs_ = constant; }

LPConstraint::LPConstraint(const Monomial& monom) : LPConstraint() {
  // The monomial's node id and its `second.second` part must both be at least 1.
  assert(monom.first->getNodeId() >= 1);
  assert(monom.second.second >= 1);
  sum_.push_back(monom);
}

namespace {

// Each non-null entry is replaced by a new object built from it; null entries stay null, so
// positions still line up with the source.
std::vector<MpfrBoundValue*> copyBounds(const std::vector<MpfrBoundValue*>& src) {
  std::vector<MpfrBoundValue*> out;
  out.reserve(src.size());
  for (MpfrBoundValue* b : src) out.push_back(b ? new MpfrBoundValue(b) : nullptr);
  return out;
}

}  // namespace

LPConstraint::LPConstraint(const LPConstraint& other)
    : sum_(other.sum_),
      rhs_(other.rhs_),
      rel_valid_(other.rel_valid_),
      relation_(other.relation_),
      monom_bounds_(copyBounds(other.monom_bounds_)),
      const_bounds_(copyBounds(other.const_bounds_)),
      partial_sums_(copyBounds(other.partial_sums_)),
      rhs_bound_(other.rhs_bound_ ? new MpfrBoundValue(other.rhs_bound_) : nullptr),
      bounds_computed_(other.bounds_computed_) {}

// The copy is made into `tmp` before the old bounds are freed. The fresh vectors are then swapped
// in, and `tmp.rhs_bound_` is nulled so that `tmp`'s destructor does not free the pointer now held
// here.
LPConstraint& LPConstraint::operator=(const LPConstraint& other) {
  if (this == &other) return *this;
  LPConstraint tmp(other);
  freeBounds();
  sum_.swap(tmp.sum_);
  rhs_ = tmp.rhs_;
  rel_valid_ = tmp.rel_valid_;
  relation_ = tmp.relation_;
  monom_bounds_.swap(tmp.monom_bounds_);
  const_bounds_.swap(tmp.const_bounds_);
  partial_sums_.swap(tmp.partial_sums_);
  rhs_bound_ = tmp.rhs_bound_;
  tmp.rhs_bound_ = nullptr;
  bounds_computed_ = tmp.bounds_computed_;
  return *this;
}

LPConstraint::~LPConstraint() { freeBounds(); }

void LPConstraint::freeBounds() {
  for (MpfrBoundValue* b : monom_bounds_) delete b;
  for (MpfrBoundValue* b : const_bounds_) delete b;
  for (MpfrBoundValue* b : partial_sums_) delete b;
  delete rhs_bound_;
  monom_bounds_.clear();
  const_bounds_.clear();
  partial_sums_.clear();
  rhs_bound_ = nullptr;
}

void LPConstraint::setRelation(int32_t rel) {
  relation_ = rel;
  rel_valid_ = true;
  // The overflow check runs before the sign flip. Example: a right-hand side of 3/4 becomes -3/4,
  // and each further call flips the sign again.
  aux::check_overflow_mul(rhs_.first, -1);
  rhs_.first = -rhs_.first;
}

}  // namespace tovi_frontend
