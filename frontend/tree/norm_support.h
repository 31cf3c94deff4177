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

// The concrete class of a node as a number, found by one double dispatch.
// Every concrete node class is a leaf of the class tree, so "is the node an
// X" for a concrete X is "is its kind X"; this costs two virtual calls where
// a failing dynamic_cast walks the class tree and compares type names.
enum class NodeKind : uint8_t {
#define OSPREL_KIND_ENUM(C) C,
  OSPREL_CONCRETE_NODES(OSPREL_KIND_ENUM)
#undef OSPREL_KIND_ENUM
};

NodeKind kindOf(Node* node);

template <class X>
struct KindOfClass;
#define OSPREL_KIND_OF_CLASS(C)                    \
  template <>                                      \
  struct KindOfClass<C> {                          \
    static constexpr NodeKind value = NodeKind::C; \
  };
OSPREL_CONCRETE_NODES(OSPREL_KIND_OF_CLASS)
#undef OSPREL_KIND_OF_CLASS

// Whether the node is of the concrete class X (false for null).
template <class X>
bool isKind(Node* node) {
  return node != nullptr && kindOf(node) == KindOfClass<X>::value;
}

// A Boolconst, an Integerconst or a Realconst.
inline bool isConstantKind(NodeKind k) {
  return k == NodeKind::Boolconst || k == NodeKind::Integerconst || k == NodeKind::Realconst;
}

// A class below Term: a variable, a constant or a function, Iteexp or
// Polynomexp; not a connective or a comparison.
inline bool isTermKind(NodeKind k) {
  switch (k) {
    case NodeKind::Andexp: case NodeKind::Orexp: case NodeKind::L_Implexp:
    case NodeKind::R_Implexp: case NodeKind::Bi_Implexp: case NodeKind::Notexp:
    case NodeKind::Fiteexp: case NodeKind::Xorexp: case NodeKind::EQexp:
    case NodeKind::NEQexp: case NodeKind::GTEexp: case NodeKind::GTexp:
    case NodeKind::LTEexp: case NodeKind::LTexp:
      return false;
    default:
      return true;
  }
}

namespace norm {

// The node's own child vector, for in-place reading and editing.
inline std::vector<Node*>& kids(Node* n) { return *n->getChildrenList(); }

// A Boolconst, an Integerconst or a Realconst (the classes below Constant).
inline bool isConstNode(const Node* n) {
  return n != nullptr && isConstantKind(kindOf(const_cast<Node*>(n)));
}

// The exact value of a constant node: true counts 1, false 0, a Realconst
// its reduced fraction.
inline aux::Rational constValue(Node* n) {
  assert(n != nullptr && "constant node is a Realconst");
  const NodeKind kind = kindOf(n);
  if (kind == NodeKind::Boolconst)
    return aux::Rational(static_cast<Boolconst*>(n)->getValue() ? 1 : 0, 1);
  if (kind == NodeKind::Integerconst)
    return aux::Rational(static_cast<Integerconst*>(n)->getValue(), 1);
  assert(kind == NodeKind::Realconst && "constant node is a Realconst");
  auto* r = static_cast<Realconst*>(n);
  return aux::Rational::genRational(r->getNumerator(), r->getDenominator());
}

}  // namespace norm
}  // namespace tovi_frontend

#endif
