// Constant leaves: `Boolconst`, `Integerconst`, `Realconst`.
#ifndef OSPREL_CONSTANTS_H
#define OSPREL_CONSTANTS_H

#include <cstdint>

#include "term.h"

namespace tovi_frontend {

class Boolconst : public Constant {
 public:
  explicit Boolconst(const bool& value) : value_(value) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
  bool getValue() const { return value_; }

 private:
  bool value_;
};

// An integer constant with the point interval of its value.
class Integerconst : public Constant {
 public:
  explicit Integerconst(const int64_t& value);
  Node* accept(Visitor* v) override { return v->visit(this); }
  int64_t getValue() const { return value_; }

 private:
  int64_t value_;
};

// A rational constant, reduced at construction, with the outward-rounded
// interval of its value.  The constant built without arguments is 0/0 and is
// known only by the interval a pass gives it later.
class Realconst : public Constant {
 public:
  Realconst() : numerator_(0), denominator_(0) {}
  // Reduces by the greatest common divisor; a denominator that is not
  // positive stops the run.
  Realconst(const int64_t& numerator, const int64_t& denominator);
  Node* accept(Visitor* v) override { return v->visit(this); }

  int64_t getNumerator() const { return numerator_; }
  int64_t getDenominator() const { return denominator_; }
  // Overwrite one field, without reduction; the interval stays as it was.
  void setNumerator(int64_t n) { numerator_ = n; }
  void setDenominator(int64_t d) { denominator_ = d; }

  // Same stored numerator and denominator.
  bool isEqualTo(const Realconst* other) const;
  // Exact comparisons of the values (positive denominators).
  bool isGreaterThan(const Realconst* other) const;
  bool isLessThan(const Realconst* other) const;

 private:
  int64_t numerator_;
  int64_t denominator_;
};

// Exact arithmetic on rational constants: a new reduced constant owned by the
// caller; the operands are unchanged.  A result that does not fit 64 bits, or
// a division by zero, stops the run.
Realconst* addRealconst(const Realconst* x, const Realconst* y);
Realconst* subRealconst(const Realconst* x, const Realconst* y);
Realconst* multRealconst(const Realconst* x, const Realconst* y);
Realconst* divRealconst(const Realconst* x, const Realconst* y);

}  // namespace tovi_frontend

#endif
