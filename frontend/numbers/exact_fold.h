// Exact folding of the formula's constants, shared by every pass that folds.
//
// Each fold is computed exactly on 128 bits and reduced.  A result that does
// not fit the symmetric 64-bit range comes from the model's own constants, so
// the run ends with one message and status 1, whichever pass folded: never a
// wrapped value, never a failed internal check.
#ifndef OSPREL_EXACT_FOLD_H
#define OSPREL_EXACT_FOLD_H

#include <cstdint>

#include "rational.h"

namespace tovi_frontend {

// Writes "The exact value of <a><op><b> in the formula does not fit in 64-bit
// integers." on standard output and ends the run with status 1.  The text is
// matched by users' scripts: keep it as it is.
[[noreturn]] void constantOverflow(const aux::Rational& a, const char* op, const aux::Rational& b);

aux::Rational exactAdd(const aux::Rational& a, const aux::Rational& b);
aux::Rational exactSub(const aux::Rational& a, const aux::Rational& b);
aux::Rational exactMul(const aux::Rational& a, const aux::Rational& b);
// `b` must not be 0.
aux::Rational exactDiv(const aux::Rational& a, const aux::Rational& b);
// base^k for an integer k >= 0 (0^0 = 1), by repeated squaring.
aux::Rational exactPow(const aux::Rational& base, int64_t k);
// -v, reported as the product (-1) * v.
aux::Rational exactNeg(const aux::Rational& v);

}  // namespace tovi_frontend

#endif
