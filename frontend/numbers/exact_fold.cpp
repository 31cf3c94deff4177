/*
 * Each fold calls a try-operation of aux::Rational that returns false when the reduced result does
 * not fit, and on that failure hands the operands and operator text to constantOverflow, which
 * prints them and ends the run. exactSub does its own 128-bit cross-multiplication before
 * reducing. exactPow reports any overflow as base^k, not as the intermediate product that failed.
 */
#include "exact_fold.h"
#include "corvel_parser.h"

#include <cassert>
#include <cstdlib>
#include <iostream>

namespace tovi_frontend {

namespace {

typedef aux::Rational Q;

// Negative values are wrapped in parentheses and a denominator of 1 is omitted, so -3/4 prints
// "(-3/4)" and 5/1 prints "5".
void writeValue(std::ostream& os, const Q& v) {
  if (v.getNumerator() < 0) os << "(";
  os << v.getNumerator();
  if (v.getDenominator() != 1) os << "/" << v.getDenominator();
  if (v.getNumerator() < 0) os << ")";
}

}  // namespace

void constantOverflow(const Q& a, const char* op, const Q& b) {
  std::cout << "The exact value of ";
  writeValue(std::cout, a);
  std::cout << op;
  writeValue(std::cout, b);
  std::cout << " in the formula does not fit in 64-bit integers." << std::endl;
  corvel_exit(1);
}

Q exactAdd(const Q& a, const Q& b) {
  Q r;
  if (!Q::trySum(a, b, &r)) constantOverflow(a, " + ", b);
  return r;
}

// a + (-b) exactly: -b of a 64-bit numerator always fits 128 bits, so the
// only possible overflow is the reduced result's.
Q exactSub(const Q& a, const Q& b) {
  Q r;
  if (!Q::tryReduce128(static_cast<aux::int128>(a.getNumerator()) * b.getDenominator() -
                           static_cast<aux::int128>(b.getNumerator()) * a.getDenominator(),
                       static_cast<aux::int128>(a.getDenominator()) * b.getDenominator(), &r)) {
    constantOverflow(a, " - ", b);
  }
  return r;
}

Q exactMul(const Q& a, const Q& b) {
  Q r;
  if (!Q::tryProduct(a, b, &r)) constantOverflow(a, " * ", b);
  return r;
}

Q exactDiv(const Q& a, const Q& b) {
  assert(b.getNumerator() != 0);
  Q r;
  if (!Q::tryQuotient(a, b, &r)) constantOverflow(a, " / ", b);
  return r;
}

Q exactPow(const Q& base, int64_t k) {
  assert(k >= 0 && "an exponent is not negative");
  Q result(1, 1);
  Q square = base;
  const Q exponent(k, 1);
  // For k = 5 (binary 101), result picks up base, square becomes base^2 and then base^4, and
  // result becomes base^5. The k > 0 test skips a final squaring whose value would never be used
  // and could overflow on its own.
  while (k > 0) {
    if (k & 1) {
      if (!Q::tryProduct(result, square, &result)) constantOverflow(base, "^", exponent);
    }
    k >>= 1;
    if (k > 0 && !Q::tryProduct(square, square, &square)) constantOverflow(base, "^", exponent);
  }
  return result;
}

Q exactNeg(const Q& v) { return exactMul(Q(-1, 1), v); }

}  // namespace tovi_frontend
