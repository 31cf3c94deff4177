// The exact form of one linear constraint over real variables: monomials
// (a real variable with a rational coefficient), a relation code and a
// rational right-hand side, with interval enclosures of its parts once they
// are computed.  Every comparison node embeds one.
#ifndef OSPREL_LIN_CONSTRAINTS_H
#define OSPREL_LIN_CONSTRAINTS_H

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "mpfr_bound_value.h"

namespace tovi_frontend {

class Realvar;

class LPConstraint {
 public:
  // (numerator, denominator)
  typedef std::pair<int64_t, int64_t> Fraction;
  // A variable (not owned) with its coefficient.
  typedef std::pair<Realvar*, Fraction> Monomial;

  // The empty record: no monomials, right-hand side 0/1, relation 4 (not
  // yet valid), no bounds.
  LPConstraint();
  // A constant record; the pair is kept unreduced.
  explicit LPConstraint(const Fraction& constant);
  // A record of one monomial; the variable must have an id and the
  // denominator must be at least 1.
  explicit LPConstraint(const Monomial& monom);
  // Copies own their interval values: a copy of a record with computed
  // bounds gets its own copies of them.
  LPConstraint(const LPConstraint& other);
  LPConstraint& operator=(const LPConstraint& other);
  ~LPConstraint();

  const std::vector<Monomial>& getSum() const { return sum_; }
  bool isConst() const { return sum_.empty(); }
  const Fraction& getRhs() const { return rhs_; }
  bool isRelationValid() const { return rel_valid_; }
  int32_t getRelation() const { return relation_; }
  bool areBoundsComputed() const { return bounds_computed_; }
  const std::vector<MpfrBoundValue*>& getMonomBounds() const { return monom_bounds_; }
  const std::vector<MpfrBoundValue*>& getConstBounds() const { return const_bounds_; }
  const std::vector<MpfrBoundValue*>& getPartialSums() const { return partial_sums_; }
  MpfrBoundValue* getRhsBound() const { return rhs_bound_; }

  // Sets the relation and turns sum + k rel 0 into sum rel -k.
  void setRelation(int32_t rel);

  // Arithmetic on records whose relation is not set; fresh results in
  // lowest terms with positive denominators.  Exact: a result that does not
  // fit 64 bits ends the run with a message.
  LPConstraint mulitplyWithConst(const Fraction& factor) const;
  LPConstraint addCons(const LPConstraint& second) const;
  LPConstraint subCons(const LPConstraint& second) const;
  // Encloses every part from the variables' current intervals.
  void computeBounds();
  // One line, without a line end.
  void print(std::ostream& os) const;

 private:
  void freeBounds();
  // receiver + sign * second, for sign 1 or -1.
  LPConstraint merge(const LPConstraint& second, int sign) const;

  std::vector<Monomial> sum_;
  Fraction rhs_;
  bool rel_valid_;
  int32_t relation_;
  std::vector<MpfrBoundValue*> monom_bounds_;
  std::vector<MpfrBoundValue*> const_bounds_;
  std::vector<MpfrBoundValue*> partial_sums_;
  MpfrBoundValue* rhs_bound_;
  bool bounds_computed_;
};

}  // namespace tovi_frontend

#endif
