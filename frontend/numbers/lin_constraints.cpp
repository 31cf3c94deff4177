// The linear constraint record.  Its arithmetic is exact: every sum and
// product is formed in 128 bits and reduced, and a result that does not fit
// 64 bits ends the run with a message instead of wrapping.
#include "lin_constraints.h"

#include <cassert>
#include <iostream>

#include "nodes.h"
#include "rational.h"

namespace tovi_frontend {

// relation_ starts as TOVI_EQU, but it only counts once setRelation sets rel_valid_. Bounds
// pointers start null, so freeBounds has nothing to delete.
LPConstraint::LPConstraint()
    : rhs_(0, 1), rel_valid_(false), relation_(TOVI_EQU), rhs_bound_(nullptr), bounds_computed_(false) {}

LPConstraint::LPConstraint(const Fraction& constant) : LPConstraint() { rhs_ = constant; }

LPConstraint::LPConstraint(const Monomial& monom) : LPConstraint() {
  assert(monom.first->getNodeId() >= 1);
  assert(monom.second.second >= 1);
  sum_.push_back(monom);
}

namespace {

// Makes a deep copy in which null entries stay null, so each record deletes only the values it
// allocated.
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

LPConstraint& LPConstraint::operator=(const LPConstraint& other) {
  if (this == &other) return *this;
  // The copy is made before anything of this record is freed. After freeBounds clears the vectors,
  // the swaps leave them empty in tmp, so tmp's destructor frees nothing of this record.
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
  // Without this line, tmp's destructor would delete the rhs_bound_ that this record now owns.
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
  // The overflow check runs before the negation, because negating the smallest 64-bit numerator
  // does not fit. For example, the record sum + 3/2 becomes sum rel -3/2.
  aux::check_overflow_mul(rhs_.first, -1);
  rhs_.first = -rhs_.first;
}

namespace {

typedef LPConstraint::Fraction Fraction;

// n/d in lowest terms with the sign on the numerator (0 is 0/1); a result
// outside the 64-bit range ends the run.
Fraction reduced(aux::int128 n, aux::int128 d) {
  const aux::Rational r = aux::Rational::genRational128(n, d);
  return Fraction(r.getNumerator(), r.getDenominator());
}

// u/v + sign * s/t, exact.  |u*t| and |s*v| stay below 2^126.
Fraction combine(const Fraction& a, const Fraction& b, int sign) {
  // 1/2 + (-1) * 1/3 gives (1*3 - 1*2) / (2*3) = 1/6.
  return reduced(static_cast<aux::int128>(a.first) * b.second + sign * static_cast<aux::int128>(b.first) * a.second,
                 static_cast<aux::int128>(a.second) * b.second);
}

Fraction product(const Fraction& a, const Fraction& b) {
  // 2/3 * 3/4 gives 6/12, which reduces to 1/2.
  return reduced(static_cast<aux::int128>(a.first) * b.first, static_cast<aux::int128>(a.second) * b.second);
}

// The order of sums: (node id, instance id), lexicographic.
bool lessVar(const Realvar* a, const Realvar* b) { return a->isLessThan(b); }

}  // namespace

// Scaling keeps the variable order, so the sum stays sorted. A factor of 0 leaves every monomial
// in place with the coefficient 0/1. The result's relation is not valid.
LPConstraint LPConstraint::mulitplyWithConst(const Fraction& factor) const {
  assert(!rel_valid_);
  LPConstraint result;
  result.sum_.reserve(sum_.size());
  for (const Monomial& m : sum_) result.sum_.push_back(Monomial(m.first, product(m.second, factor)));
  result.rhs_ = product(rhs_, factor);
  return result;
}

LPConstraint LPConstraint::addCons(const LPConstraint& second) const {
  assert(!rel_valid_ && !second.rel_valid_);
  return merge(second, 1);
}

LPConstraint LPConstraint::subCons(const LPConstraint& second) const {
  assert(!rel_valid_ && !second.rel_valid_);
  return merge(second, -1);
}

// A merge of two sorted sums; equal variables combine, and a combined
// coefficient of zero stays in the sum as 0/1.
LPConstraint LPConstraint::merge(const LPConstraint& second, int sign) const {
  // Both sums must be sorted by lessVar and hold each variable at most once. For example, [x:1/2,
  // y:1] minus [y:1, z:2] gives x:1/2, y:0/1, z:-2/1.
  LPConstraint result;
  result.sum_.reserve(sum_.size() + second.sum_.size());
  auto take_second = [&](const Monomial& m) {
    if (sign > 0) {
      result.sum_.push_back(m);
    } else {
      aux::check_overflow_mul(m.second.first, -1);
      // Only the numerator is negated; the denominator keeps its positive sign.
      result.sum_.push_back(Monomial(m.first, Fraction(-m.second.first, m.second.second)));
    }
  };
  std::size_t i = 0, j = 0;
  while (i < sum_.size() && j < second.sum_.size()) {
    const Monomial& a = sum_[i];
    const Monomial& b = second.sum_[j];
    if (lessVar(a.first, b.first)) {
      result.sum_.push_back(a);
      ++i;
    } else if (lessVar(b.first, a.first)) {
      take_second(b);
      ++j;
    } else {
      result.sum_.push_back(Monomial(a.first, combine(a.second, b.second, sign)));
      ++i;
      ++j;
    }
  }
  // At most one of these two tail loops has entries left to copy.
  for (; j < second.sum_.size(); ++j) take_second(second.sum_[j]);
  for (; i < sum_.size(); ++i) result.sum_.push_back(sum_[i]);
  result.rhs_ = combine(rhs_, second.rhs_, sign);
  return result;
}

void LPConstraint::computeBounds() {
  // The flag makes repeated calls do nothing. The values allocated here are owned by the record
  // and freed by freeBounds.
  if (bounds_computed_) return;
  assert(rel_valid_);
  assert(const_bounds_.empty());
  const std::size_t n = sum_.size();
  const_bounds_.assign(n, nullptr);
  monom_bounds_.assign(n, nullptr);
  // partial_sums_[i-1] encloses monomials 0 through i, so its last entry encloses the whole sum.
  // With n = 3 it holds m0+m1 and then (m0+m1)+m2. With n = 1 it is empty, and the sum is
  // monom_bounds_[0].
  partial_sums_.assign(n == 0 ? 0 : n - 1, nullptr);
  MpfrBoundValue* running = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    // Each variable must already carry an interval.
    MpfrBoundValue* var_bound = sum_[i].first->getBV();
    assert(var_bound != __null);
    const_bounds_[i] = new MpfrBoundValue(sum_[i].second.first, sum_[i].second.second);
    monom_bounds_[i] = mpfrboundop::multBound(var_bound, const_bounds_[i]);
    if (i == 0) {
      running = monom_bounds_[0];
    } else {
      partial_sums_[i - 1] = mpfrboundop::addBound(running, monom_bounds_[i]);
      running = partial_sums_[i - 1];
    }
  }
  rhs_bound_ = new MpfrBoundValue(rhs_.first, rhs_.second);
  bounds_computed_ = true;
}

// Texts stay exactly as they are: the blanks around the relation and the
// "+ " before a non-negative coefficient are part of the format.
void LPConstraint::print(std::ostream& os) const {
  assert(rel_valid_);
  for (std::size_t i = 0; i < sum_.size(); ++i) {
    const Monomial& m = sum_[i];
    // A negative coefficient prints its own minus. Each monomial ends in a blank, so the output
    // reads "1/2 * bmc_var(3,0) + 2/1 * bmc_var(4,1)  <= -3/2".
    if (i > 0 && m.second.first >= 0) os << "+ ";
    os << m.second.first << "/" << m.second.second << " * bmc_var(" << m.first->getNodeId() << ","
       << m.first->getInstanceId() << ") ";
  }
  switch (relation_) {
    case TOVI_GRE: os << " > "; break;
    case TOVI_GEQ: os << " >= "; break;
    case TOVI_LES: os << " < "; break;
    case TOVI_LEQ: os << " <= "; break;
    default:
      assert(relation_ == TOVI_EQU);
      os << " = ";
      break;
  }
  os << rhs_.first << "/" << static_cast<uint64_t>(rhs_.second);
}

}  // namespace tovi_frontend
