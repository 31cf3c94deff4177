// Small helpers shared by the normalization, the sharing pass and their
// copy, delete and dump visitors.
#ifndef OSPREL_NORM_SUPPORT_H
#define OSPREL_NORM_SUPPORT_H

#include <cassert>
#include <cstdint>
#include <vector>

#include "nodes.h"
#include "rational.h"

// Every concrete node class, in the order of the visitor interface.
#define OSPREL_CONCRETE_NODES(X)                                              \
  X(Andexp) X(Orexp) X(L_Implexp) X(R_Implexp) X(Bi_Implexp) X(Notexp)        \
  X(EQexp) X(NEQexp) X(GTEexp) X(GTexp) X(LTEexp) X(LTexp) X(Fiteexp)         \
  X(Xorexp) X(Boolvar) X(Integervar) X(Realvar) X(Addexp) X(Subexp)           \
  X(Multexp) X(Divexp) X(Sinusexp) X(Cosinusexp) X(Minusexp) X(Iteexp)        \
  X(Polynomexp) X(Powerexp) X(Nrtexp) X(Lnexp) X(Expexp) X(Minexp) X(Maxexp)  \
  X(Odeexp) X(Flowinvarexp) X(Absexp) X(Boolconst) X(Integerconst)            \
  X(Realconst)

// The abstract classes that have a visit overload of their own.
#define OSPREL_ABSTRACT_NODES(X) X(Node) X(Boolexp) X(Term) X(Variable)

// Defines the overloads of pass P for the abstract classes: every node has a
// concrete class, so they are never reached.
#define OSPREL_ABSTRACT_VISITS_UNREACHABLE(P)                                     \
  Node* P::visit(Node* node) { assert(false); return node; }                   \
  Node* P::visit(Boolexp* node) { assert(false); return node; }                \
  Node* P::visit(Term* node) { assert(false); return node; }                   \
  Node* P::visit(Variable* node) { assert(false); return node; }

// The arithmetic function classes other than sums, differences, products,
// quotients and negation: the ones that linear passes refuse.
#define OSPREL_OTHER_FUNCTION_NODES(X)                                           \
  X(Sinusexp) X(Cosinusexp) X(Iteexp) X(Polynomexp) X(Powerexp) X(Nrtexp)     \
  X(Lnexp) X(Expexp) X(Minexp) X(Maxexp) X(Odeexp) X(Absexp)

// Every arithmetic class: numeric variables and constants and every function
// (flow invariants aside, whose visit stops in the base class).
#define OSPREL_ARITHMETIC_NODES(X)                                               \
  X(Integervar) X(Realvar) X(Addexp) X(Subexp) X(Multexp) X(Divexp)           \
  X(Minusexp) OSPREL_OTHER_FUNCTION_NODES(X) X(Integerconst) X(Realconst)

namespace tovi_frontend {
namespace norm {

// The node's own child vector, for in-place reading and editing.
inline std::vector<Node*>& kids(Node* n) { return *n->getChildrenList(); }

// A Boolconst, an Integerconst or a Realconst (the classes below Constant).
inline bool isConstNode(const Node* n) {
  return n != nullptr && dynamic_cast<const Constant*>(n) != nullptr;
}

// The exact value of a constant node: true counts 1, false 0, a Realconst
// its reduced fraction.
inline aux::Rational constValue(Node* n) {
  if (auto* b = dynamic_cast<Boolconst*>(n)) return aux::Rational(b->getValue() ? 1 : 0, 1);
  if (auto* i = dynamic_cast<Integerconst*>(n)) return aux::Rational(i->getValue(), 1);
  auto* r = dynamic_cast<Realconst*>(n);
  assert(r != nullptr && "constant node is a Realconst");
  return aux::Rational::genRational(r->getNumerator(), r->getDenominator());
}

}  // namespace norm
}  // namespace tovi_frontend

#endif
