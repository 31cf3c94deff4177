/*
 * Implements exact fractions. Each operation forms its exact numerator and denominator in 128 bits
 * and reduces them in tryReduce128; the try functions then report a result outside the range, and
 * the operators stop the run through overflow_stop. Every 64-bit check uses one symmetric range
 * test, so -2^63 is never a result.
 */
#include "rational.h"
#include "corvel_parser.h"

#include <cstdlib>
#include <iostream>

namespace aux {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The symmetric range leaves out -2^63, so every accepted value can be negated.
inline bool fits(int128 v) { return v <= kMax && v >= -static_cast<int128>(kMax); }

typedef unsigned __int128 uint128;

// Negating the most negative int128 would overflow, so v+1 is negated first and 1 is added back in
// unsigned arithmetic: -5 gives 4 + 1 = 5.
uint128 abs128(int128 v) { return v < 0 ? static_cast<uint128>(-(v + 1)) + 1 : static_cast<uint128>(v); }

// Exact arithmetic that leaves 64 bits ends the run: the value cannot be
// represented, and wrapping would silently change the model.
[[noreturn]] void overflow_stop(const char* what) {
  // Flushing first keeps earlier standard output ahead of the message.
  std::cout.flush();
  std::cout << "Arithmetic overflow: " << what << " does not fit in 64 bits." << std::endl;
  corvel_exit(1);
}

uint128 gcd128(uint128 a, uint128 b) {
  while (b != 0) {
    uint128 t = a % b;
    a = b;
    b = t;
  }
  // Returning 1 for gcd(0, 0) keeps the later division by g defined.
  return a == 0 ? 1 : a;
}

}  // namespace

int64_t computeGcd(int64_t a, int64_t b) {
  // Unsigned subtraction gives |a| even for -2^63, which has no positive int64. For example,
  // gcd(-12, 18) steps 12,18 → 18,12 → 12,6 → 6,0 and returns 6.
  uint64_t x = a < 0 ? static_cast<uint64_t>(0) - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
  uint64_t y = b < 0 ? static_cast<uint64_t>(0) - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
  while (y != 0) {
    uint64_t t = x % y;
    x = y;
    y = t;
  }
  if (x == 0) return 1;
  assert(x <= static_cast<uint64_t>(kMax) && "greatest common divisor fits in 64 bits");
  return static_cast<int64_t>(x);
}

void check_overflow_mul(const int64_t& a, const int64_t& b) {
  // A zero factor makes the product zero, which always fits.
  if (a == 0 || b == 0) return;
  // Two int64 factors always multiply exactly in 128 bits.
  const int128 product = static_cast<int128>(a) * b;
  if (!fits(product)) overflow_stop("a product of constants");
}

void check_overflow_add(const int64_t& a, const int64_t& b) {
  const int128 sum = static_cast<int128>(a) + b;
  if (!fits(sum)) overflow_stop("a sum of constants");
}

int64_t pow(int64_t base, int64_t exponent) {
  if (exponent == 0) return 1;
  assert(exponent >= 1);
  int64_t result = 1;
  // Right-to-left binary exponentiation: the low bit picks the first factor, then each pass
  // squares the base and halves the exponent. For 3^5: result 3; base 9 with exponent 2; base 81
  // with exponent 1, giving result 243.
  if (exponent & 1) {
    check_overflow_mul(result, base);
    result = result * base;
  }
  while (exponent > 1) {
    check_overflow_mul(base, base);
    base = base * base;
    exponent /= 2;
    if (exponent & 1) {
      check_overflow_mul(result, base);
      result = result * base;
    }
  }
  return result;
}

Rational::Rational(int64_t n, int64_t d) : numerator(n), denominator(d) {
  assert(denominator > 0);
  assert(computeGcd(numerator, denominator) == 1 && "gcd(numerator, denominator) == 1");
}

// Widening to 128 bits lets -2^63 inputs be reduced and sign-moved without overflow.
Rational Rational::genRational(int64_t n, int64_t d) { return genRational128(n, d); }

bool Rational::tryReduce128(int128 n, int128 d, Rational* out) {
  // g is at least 1, so dividing by it is defined; with d = 0 the denominator stays 0 and the
  // assert fires.
  const int128 g = static_cast<int128>(gcd128(abs128(n), abs128(d)));
  int128 new_denominator = d / g;
  assert(new_denominator != 0);
  int128 new_numerator = n / g;
  // The sign moves to the numerator: 6/-4 gives g = 2, then 3/-2, then -3/2.
  if (new_denominator < 0) {
    new_numerator = -new_numerator;
    new_denominator = -new_denominator;
  }
  if (!fits(new_numerator) || !fits(new_denominator)) return false;
  *out = Rational(static_cast<int64_t>(new_numerator), static_cast<int64_t>(new_denominator));
  return true;
}

Rational Rational::genRational128(int128 n, int128 d) {
  Rational r;
  if (!tryReduce128(n, d, &r)) overflow_stop("a fraction");
  return r;
}

// |p*s| and |r*q| are below 2^126 each, so their sum and q*s fit 128 bits.
bool Rational::trySum(const Rational& a, const Rational& b, Rational* out) {
  return tryReduce128(static_cast<int128>(a.numerator) * b.denominator +
                          static_cast<int128>(b.numerator) * a.denominator,
                      static_cast<int128>(a.denominator) * b.denominator, out);
}

bool Rational::tryProduct(const Rational& a, const Rational& b, Rational* out) {
  return tryReduce128(static_cast<int128>(a.numerator) * b.numerator,
                      static_cast<int128>(a.denominator) * b.denominator, out);
}

bool Rational::tryQuotient(const Rational& a, const Rational& b, Rational* out) {
  // Division multiplies by the reciprocal. A zero divisor gives denominator 0 and fails the assert
  // in tryReduce128, and the reduction moves the divisor's sign: (1/2)/(-3/4) gives 4/-6, then
  // -2/3.
  return tryReduce128(static_cast<int128>(a.numerator) * b.denominator,
                      static_cast<int128>(a.denominator) * b.numerator, out);
}

int Rational::compare(const Rational& other) const {
  assert(denominator > 0);
  assert(other.denominator > 0);
  // Cross-multiplying keeps the order only because both denominators are positive; 128 bits hold
  // each product exactly.
  const int128 lhs = static_cast<int128>(numerator) * other.denominator;
  const int128 rhs = static_cast<int128>(other.numerator) * denominator;
  return lhs < rhs ? -1 : (lhs > rhs ? 1 : 0);
}

bool Rational::operator==(const Rational& other) const { return compare(other) == 0; }
bool Rational::operator!=(const Rational& other) const { return compare(other) != 0; }
bool Rational::operator<(const Rational& other) const { return compare(other) < 0; }
bool Rational::operator<=(const Rational& other) const { return compare(other) <= 0; }
bool Rational::operator>(const Rational& other) const { return compare(other) > 0; }
bool Rational::operator>=(const Rational& other) const { return compare(other) >= 0; }

Rational Rational::operator*(const Rational& other) const {
  Rational r;
  if (!tryProduct(*this, other, &r)) overflow_stop("a product of constants");
  return r;
}

Rational Rational::operator/(const Rational& other) const {
  Rational r;
  if (!tryQuotient(*this, other, &r)) overflow_stop("a quotient of constants");
  return r;
}

Rational Rational::operator+(const Rational& other) const {
  Rational r;
  if (!trySum(*this, other, &r)) overflow_stop("a sum of constants");
  return r;
}

Rational Rational::operator-(const Rational& other) const {
  Rational r;
  // The negation of other is checked on its own, before the sum.
  if (!trySum(*this, -other, &r)) overflow_stop("a difference of constants");
  return r;
}

Rational Rational::operator-() const {
  // Only a numerator of -2^63 fails this check.
  if (!fits(-static_cast<int128>(numerator))) overflow_stop("a negated constant");
  return Rational(-numerator, denominator);
}

}  // namespace aux
