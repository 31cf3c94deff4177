// Outward-rounded intervals of two 128-bit MPFR numbers.
//
// The lower end is always rounded toward minus infinity and the upper end
// toward plus infinity, so the interval holds every value the exact
// computation could take.  Each end carries a strict flag (the end itself is
// excluded).  Ends may be infinite: an unbounded side of a declaration, or a
// range that overflowed.  Every operator handles infinite ends; a product of a
// zero end and an infinite end counts as 0, because an infinite end is never
// a member of the interval.
#ifndef OSPREL_MPFR_BOUND_VALUE_H
#define OSPREL_MPFR_BOUND_VALUE_H

#include <cstdint>
#include <iosfwd>

#include <gmp.h>
#include <mpfr.h>

namespace tovi_frontend {

class MpfrBoundValue {
 public:
  static constexpr mpfr_prec_t kPrecision = 128;

  // Both ends not-a-number.
  MpfrBoundValue();
  // Exact copy of another interval, strict flags included.
  explicit MpfrBoundValue(const MpfrBoundValue* other);
  // Exact copy of two MPFR numbers of at most 128 bits; flags false.
  MpfrBoundValue(const mpfr_t lower, const mpfr_t upper);
  // The same with the given strict flags.
  MpfrBoundValue(const mpfr_t lower, const mpfr_t upper, bool lb_strict, bool ub_strict);
  // Rationals rounded outward; an end is strict when its conversion was
  // inexact.
  MpfrBoundValue(const mpq_t lower, const mpq_t upper);
  explicit MpfrBoundValue(const mpq_t value);
  // Long doubles (exact at 128 bits); flags false.
  MpfrBoundValue(long double lower, long double upper);
  explicit MpfrBoundValue(long double value);
  // [lnum/lden rounded down, unum/uden rounded up]; a zero denominator gives
  // an infinite end (not-a-number for 0/0).  Flags false.
  MpfrBoundValue(int64_t lnum, int64_t lden, int64_t unum, int64_t uden);
  // num/denom rounded outward; asserts "denom > 0".  Flags false.
  MpfrBoundValue(int64_t num, int64_t denom);

  ~MpfrBoundValue();

  MpfrBoundValue(const MpfrBoundValue&) = delete;
  MpfrBoundValue& operator=(const MpfrBoundValue&) = delete;

  const mpfr_t& getLower() const { return lower_; }
  const mpfr_t& getUpper() const { return upper_; }
  bool isLbStrict() const { return lb_strict_; }
  bool isUbStrict() const { return ub_strict_; }

  // The ends as doubles, the lower end rounded down and the upper end up.
  double getLowerDouble() const;
  double getUpperDouble() const;

  // Writes "checkRange() fails" and ends the run with status 1 when an end
  // lies outside [-2^40, 2^40].
  void checkRange() const;

  // Writes "[lo, hi]" (with "(" / ")" for strict ends), each end as the
  // double that encloses it, under round-to-nearest printing.
  void print(std::ostream& os) const;

 private:
  friend struct MpfrBoundAccess;
  mpfr_t lower_;
  mpfr_t upper_;
  bool lb_strict_;
  bool ub_strict_;
};

namespace mpfrboundop {

// Each operator takes its operands by pointer, leaves them unchanged and
// returns a new interval that the caller owns.
MpfrBoundValue* addBound(MpfrBoundValue* a, MpfrBoundValue* b);
MpfrBoundValue* subBound(MpfrBoundValue* a, MpfrBoundValue* b);
MpfrBoundValue* multBound(MpfrBoundValue* a, MpfrBoundValue* b);
// Whether 0 is a member of the interval (a strict end at 0 excludes it).
bool containsZero(const MpfrBoundValue* a);
// a / b for a divisor that does not contain 0 (checked); an end of the
// divisor that is a strict 0 makes the quotient unbounded on that side.
MpfrBoundValue* divBound(MpfrBoundValue* a, MpfrBoundValue* b);
MpfrBoundValue* minusBound(MpfrBoundValue* a);
MpfrBoundValue* expBound(MpfrBoundValue* a);
MpfrBoundValue* maxBound(MpfrBoundValue* a, MpfrBoundValue* b);
MpfrBoundValue* minBound(MpfrBoundValue* a, MpfrBoundValue* b);
MpfrBoundValue* absBound(MpfrBoundValue* a);
MpfrBoundValue* powBound(MpfrBoundValue* a, uint64_t exponent);
// An even root of an interval entirely below 0 writes "Argument of square
// root is negative!!!" and "terminating!!!" on standard error and ends the
// run with status 1.  Index 0 gives the whole real line.  An even root
// encloses its values over the members of `a` where it exists (a negative
// lower end counts as 0); whether some member has no root is
// rootMayBeUndefined's question.
MpfrBoundValue* nrtBound(MpfrBoundValue* a, uint64_t index);
MpfrBoundValue* sqrtBound(MpfrBoundValue* a);
// Whether the root of the given index is undefined at some member of a: an
// even index (0 included) and a member below 0.
bool rootMayBeUndefined(const MpfrBoundValue* a, uint64_t index);
MpfrBoundValue* cosBound(MpfrBoundValue* a);
MpfrBoundValue* sinBound(MpfrBoundValue* a);

}  // namespace mpfrboundop

}  // namespace tovi_frontend

// Callers outside the namespace write `mpfrboundop::addBound` as well.
namespace mpfrboundop = tovi_frontend::mpfrboundop;

#endif
