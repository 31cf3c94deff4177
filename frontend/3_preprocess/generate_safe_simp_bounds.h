// Makes every comparison with a constant compare against a value that a
// double holds exactly: t ~ k stays when k's outward-rounded interval gives
// one double; when t takes only whole values, k is rounded to the whole
// number that keeps the meaning (t < 1/3 becomes t < 1, t <= 1/3 becomes
// t <= 0); an integer variable beyond that keeps k, which the translation
// rounds to the integers; otherwise t ~ k becomes (t - k) ~ 0.
//
// Runs after the normalization, the constraint simplification and the move
// of constants to the right-hand side, so every comparison it meets has a
// constant right-hand child and no equation or disequation is left; meeting
// one of those ends the run with status 1.  Works in place and returns the
// visited node from every visit.
#ifndef OSPREL_GENERATE_SAFE_SIMP_BOUNDS_H
#define OSPREL_GENERATE_SAFE_SIMP_BOUNDS_H

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class GenSafeSimpBound : public Visitor {
 public:
  GenSafeSimpBound() {}
  ~GenSafeSimpBound() override {}

  // Visits the part; the part's root is never replaced.
  Node* do_it(Node* part);

  // Whether the constant's value is exactly one double (its interval's ends
  // rounded outward to doubles meet).
  static bool isExactDouble(Node* constant);
  // Whether the term takes only whole values: integer variables and whole
  // constants under sums, differences, products, negation, abs, min, max and
  // powers with a natural exponent.
  static bool isIntegerValued(Node* term);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  void visitChildren(Node* node);
  Node* safeBound(Node* comparison);
  // Rounds the right-hand constant of a comparison of a whole-valued term
  // to a whole number a double holds; false (and the comparison unchanged)
  // when the term is not whole-valued or the number is too large.
  bool integralBound(Node* comparison);
  [[noreturn]] void refuse(Node* comparison, const char* kind);
};

}  // namespace tovi_frontend

#endif
