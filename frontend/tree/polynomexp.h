// A linear polynomial term: the sum of coefficient i times variable i plus a
// constant part.  Its variables and coefficients are not children (the node
// has none); it owns its two vectors and its constant part, while the nodes
// inside the vectors are freed by the delete visitor.
#ifndef OSPREL_POLYNOMEXP_H
#define OSPREL_POLYNOMEXP_H

#include <cstddef>
#include <vector>

#include "constants.h"
#include "term.h"
#include "variables.h"

namespace tovi_frontend {

class Polynomexp : public Term {
 public:
  // Adopts the two vectors and the constant part.
  Polynomexp(std::vector<Realvar*>* vars, std::vector<Realconst*>* coeffs, Realconst* const_part);
  // A `Realconst` becomes the constant part, a `Realvar` x the polynomial
  // 1/1 * x + 0/1; any other node stops the run.
  explicit Polynomexp(Node* node);
  ~Polynomexp() override;
  Node* accept(Visitor* v) override { return v->visit(this); }

  std::size_t getSize() const { return vars_->size(); }
  std::vector<Realvar*>* getVarList() const { return vars_; }
  std::vector<Realconst*>* getCoeffList() const { return coeffs_; }
  Realconst* getConstPart() const { return const_part_; }
  // Stores the pointer; the old vector stays the caller's.
  void setCoeffList(std::vector<Realconst*>* coeffs) { coeffs_ = coeffs; }

  // Same monomials (names, primed flags and coefficients, position by
  // position) and the same constant part.
  bool isEqualTo(const Polynomexp* other) const;

 private:
  std::vector<Realvar*>* vars_;
  std::vector<Realconst*>* coeffs_;
  Realconst* const_part_;
};

}  // namespace tovi_frontend

#endif
