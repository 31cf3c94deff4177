// Exact fractions of two 64-bit integers.
//
// The front end keeps every number exact until it becomes an interval bound.
// A value that does not fit 64 bits is never wrapped: every product, sum,
// quotient and power is computed exactly in 128 bits, reduced, and the run
// stops with a failed check when the reduced result leaves the 64-bit range.
// Comparisons cross-multiply in 128 bits, so they are exact for every pair of
// fractions.
//
// The representable range is symmetric: -2^63 is refused as a result, so that
// every value can be negated.
#ifndef OSPREL_RATIONAL_H
#define OSPREL_RATIONAL_H

#include <cassert>
#include <cstdint>
#include <limits>

namespace aux {

typedef __int128 int128;

// Greatest common divisor of |a| and |b|; gcd(a, 0) = |a|, gcd(0, 0) = 1, so
// the result is always at least 1.  gcd(-2^63, 0) and gcd(-2^63, -2^63) do not
// fit and stop the run.
int64_t computeGcd(int64_t a, int64_t b);

// Stops the run when a * b, or a + b, is not a value of the symmetric 64-bit
// range [-(2^63-1), 2^63-1].  Nothing is checked when a factor is 0.
void check_overflow_mul(const int64_t& a, const int64_t& b);
void check_overflow_add(const int64_t& a, const int64_t& b);

// Integer power by repeated squaring; exponent 0 gives 1 (also for base 0),
// a negative exponent stops the run ("exponent >= 1"); every product is
// checked.
int64_t pow(int64_t base, int64_t exponent);

class Rational {
 public:
  // Zero, 0/1.
  Rational() : numerator(0), denominator(1) {}
  // Stores both unchanged; the pair must already be reduced with a positive
  // denominator.
  Rational(int64_t numerator, int64_t denominator);

  // The reduced fraction n/d with the sign on the numerator; d must not be 0
  // ("new_denominator != 0").
  static Rational genRational(int64_t n, int64_t d);
  // The same for an exact 128-bit pair; a reduced value outside the 64-bit
  // range stops the run.
  static Rational genRational128(int128 n, int128 d);

  // Exact operations that report, instead of stopping the run, when the
  // reduced result leaves the symmetric 64-bit range (callers that can name
  // the offending expression use these).  `d` must not be 0.
  static bool tryReduce128(int128 n, int128 d, Rational* out);
  static bool trySum(const Rational& a, const Rational& b, Rational* out);
  static bool tryProduct(const Rational& a, const Rational& b, Rational* out);
  static bool tryQuotient(const Rational& a, const Rational& b, Rational* out);

  int64_t getNumerator() const { return numerator; }
  int64_t getDenominator() const { return denominator; }

  bool operator==(const Rational& other) const;
  bool operator!=(const Rational& other) const;
  bool operator<(const Rational& other) const;
  bool operator<=(const Rational& other) const;
  bool operator>(const Rational& other) const;
  bool operator>=(const Rational& other) const;

  Rational operator*(const Rational& other) const;
  Rational operator/(const Rational& other) const;
  Rational operator+(const Rational& other) const;
  Rational operator-(const Rational& other) const;
  Rational operator-() const;

  bool isZero() const { return numerator == 0; }
  bool isInteger() const { return denominator == 1; }

 private:
  int64_t numerator;
  int64_t denominator;
  // Sign of p/q - r/s, exact.
  int compare(const Rational& other) const;
};

}  // namespace aux

#endif
