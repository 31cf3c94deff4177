// Brute-force truth of a formula, shared by the tests that compare a pass's
// result with its input under every assignment.  The connectives are
// evaluated here; every other node (Boolean variables, comparisons) is a
// leaf whose truth the caller's `leaf` gives.
#ifndef OSPREL_TEST_BOOL_EVAL_H
#define OSPREL_TEST_BOOL_EVAL_H

#include "nodes.h"

namespace booltest {

template <typename Leaf>
bool evalFormula(tovi_frontend::Node* n, const Leaf& leaf) {
  using namespace tovi_frontend;
  auto kid = [&](unsigned i) { return evalFormula(n->getChild(i), leaf); };
  if (auto* c = dynamic_cast<Boolconst*>(n)) return c->getValue();
  if (dynamic_cast<Andexp*>(n)) {
    for (unsigned i = 0; i < n->getNodeSize(); ++i)
      if (!kid(i)) return false;
    return true;
  }
  if (dynamic_cast<Orexp*>(n)) {
    for (unsigned i = 0; i < n->getNodeSize(); ++i)
      if (kid(i)) return true;
    return false;
  }
  if (dynamic_cast<Notexp*>(n)) return !kid(0);
  if (dynamic_cast<R_Implexp*>(n)) return !kid(0) || kid(1);
  if (dynamic_cast<L_Implexp*>(n)) return kid(0) || !kid(1);
  if (dynamic_cast<Bi_Implexp*>(n)) return kid(0) == kid(1);
  if (dynamic_cast<Xorexp*>(n)) return kid(0) != kid(1);
  return leaf(n);
}

}  // namespace booltest

#endif
