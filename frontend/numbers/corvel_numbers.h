// Exact conversion of the numeric literals of a model file.
//
// The scanner never sees a sign (a minus is a token of its own), so every
// literal here is non-negative.  Numbers stay exact: an integer literal is a
// 64-bit value and a decimal literal an unreduced fraction.
#ifndef OSPREL_CORVEL_NUMBERS_H
#define OSPREL_CORVEL_NUMBERS_H

#include <cstdint>

namespace tovi_frontend {

// The owned value of a decimal literal: numerator over denominator, not reduced.
struct CorvelRational {
  int64_t numerator;
  int64_t denominator;
};

enum class NumberStatus {
  ok,
  integer_too_large,   // an integer literal reaching 2^63 - 1
  decimal_too_large,   // numerator or denominator digits reaching 2^63 - 1
  not_representable    // the exponent moves the value out of 64 bits
};

// Reads the digits of an integer literal.
NumberStatus convertIntegerLiteral(const char* text, int64_t& value);

// Reads a decimal literal ("1.25", "1.", "3e-2", "1.5E3") into an exact
// fraction: 1.5e3 gives 15000/10, 3.e-2 gives 3/100.
NumberStatus convertDecimalLiteral(const char* text, CorvelRational& value);

}  // namespace tovi_frontend

#endif
