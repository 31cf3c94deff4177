// Safe simple bounds: a comparison keeps a constant right-hand side only when
// the solver's doubles hold that constant exactly.  A term that takes only
// whole values is compared with a whole number instead, which keeps the
// meaning exactly and leaves the solver a bound it decides as soon as the
// term's variables have their values.  Any other constant moves into the
// term, t ~ k becoming (t - k) ~ 0, so the rounding of k happens in an
// outward-rounded interval operation instead of in a bound.
#include "generate_safe_simp_bounds.h"

#include <cassert>
#include <iostream>
#include <memory>
#include <vector>

#include "corvel_parser.h"
#include "deleter.h"
#include "prettyprinter.h"

namespace tovi_frontend {

Node* GenSafeSimpBound::do_it(Node* part) {
  part->accept(this);
  return part;
}

void GenSafeSimpBound::visitChildren(Node* node) {
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(i)->accept(this);
}

bool GenSafeSimpBound::isExactDouble(Node* constant) {
  const MpfrBoundValue* bv = static_cast<Constant*>(constant)->getBV();
  // A constant made without an interval (the road builds none) is read
  // exactly; a rational known only by its interval has one.
  std::unique_ptr<MpfrBoundValue> own;
  if (bv == nullptr) {
    const aux::Rational value = norm::constValue(constant);
    own.reset(new MpfrBoundValue(value.getNumerator(), value.getDenominator()));
    bv = own.get();
  }
  // Not-a-number compares unequal, so such an end is never taken as exact.
  return bv->getLowerDouble() == bv->getUpperDouble();
}

bool GenSafeSimpBound::isIntegerValued(Node* term) {
  // An explicit list of the nodes still to look at: a term may be nested as
  // deeply as a model is long.
  std::vector<Node*> pending(1, term);
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    switch (kindOf(node)) {
      case NodeKind::Integervar:
      case NodeKind::Integerconst:
        break;
      case NodeKind::Realconst:
        // A constant known only by its interval (denominator 0) is not read.
        if (static_cast<Realconst*>(node)->getDenominator() != 1) return false;
        break;
      case NodeKind::Powerexp: {
        // A natural exponent keeps an integral base integral.
        Node* exponent = node->getChild(1);
        if (!isKind<Integerconst>(exponent) || static_cast<Integerconst*>(exponent)->getValue() < 0) return false;
        pending.push_back(node->getChild(0));
        break;
      }
      case NodeKind::Addexp:
      case NodeKind::Subexp:
      case NodeKind::Multexp:
      case NodeKind::Minusexp:
      case NodeKind::Absexp:
      case NodeKind::Minexp:
      case NodeKind::Maxexp:
        for (Node* child : *node->getChildrenList()) pending.push_back(child);
        break;
      default:
        return false;
    }
  }
  return true;
}

namespace {

// floor(n / d) and ceil(n / d) for d > 0, exact.
int64_t floorQuotient(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}
int64_t ceilQuotient(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && n > 0) ? q + 1 : q;
}

}  // namespace

bool GenSafeSimpBound::integralBound(Node* comparison) {
  Node* constant = comparison->getChild(1);
  if (!isIntegerValued(comparison->getChild(0))) return false;
  if (isKind<Realconst>(constant) && static_cast<Realconst*>(constant)->getDenominator() <= 0) return false;
  const aux::Rational k = norm::constValue(constant);
  // An integral t satisfies t < k and t >= k exactly when it satisfies them
  // with k rounded up, and t <= k and t > k with k rounded down, so the
  // relation stays as it is.
  const NodeKind rel = kindOf(comparison);
  const bool round_up = rel == NodeKind::LTexp || rel == NodeKind::GTEexp;
  const int64_t n = round_up ? ceilQuotient(k.getNumerator(), k.getDenominator())
                             : floorQuotient(k.getNumerator(), k.getDenominator());
  // The solver compares with doubles: only a whole number a double holds
  // exactly may replace k.
  const int64_t exact_limit = int64_t(1) << 53;
  if (n > exact_limit || n < -exact_limit) return false;
  comparison->setChild(new Integerconst(n), 1);
  Deleter().deleteTree(constant);
  return true;
}

Node* GenSafeSimpBound::safeBound(Node* comparison) {
  assert(comparison->getNodeSize() == 2);
  assert(dynamic_cast<Constant*>(comparison->getChild(1)));
  if (isExactDouble(comparison->getChild(1))) return comparison;
  if (integralBound(comparison)) return comparison;
  Node* term = comparison->getChild(0);
  // An integer variable takes the constant rounded to the integers on the
  // side the relation asks, which the translation does exactly for any
  // constant (one beyond the 32-bit range decides the bound for every value
  // alike); the difference would instead make the constant a term of its
  // own, which the solver's integers may not hold.
  if (dynamic_cast<Integervar*>(term) != nullptr) return comparison;
  Node* constant = comparison->getChild(1);
  Subexp* difference = new Subexp(term, constant);
  comparison->setChild(difference, 0);
  comparison->setChild(new Realconst(0, 1), 1);
  return comparison;
}

// The texts are matched by users' scripts: keep them as they are.
void GenSafeSimpBound::refuse(Node* comparison, const char* kind) {
  std::cout.flush();
  std::cerr << "At expression: ";
  Prettyprinter printer(&std::cerr);
  printer.print(comparison);
  std::cerr << std::endl;
  std::cerr << "Visitor GenSafeSimpBound is not supporting " << kind << "\n";
  std::cerr.flush();
  corvel_exit(1);
}

Node* GenSafeSimpBound::visit(EQexp* node) { refuse(node, "EQexp"); }
Node* GenSafeSimpBound::visit(NEQexp* node) { refuse(node, "NEQexp"); }
Node* GenSafeSimpBound::visit(GTEexp* node) { return safeBound(node); }
Node* GenSafeSimpBound::visit(GTexp* node) { return safeBound(node); }
Node* GenSafeSimpBound::visit(LTEexp* node) { return safeBound(node); }
Node* GenSafeSimpBound::visit(LTexp* node) { return safeBound(node); }

Node* GenSafeSimpBound::visit(Andexp* node) { visitChildren(node); return node; }
Node* GenSafeSimpBound::visit(Orexp* node) { visitChildren(node); return node; }
Node* GenSafeSimpBound::visit(Xorexp* node) { visitChildren(node); return node; }

#define OSPREL_VISIT_BINARY(C)              \
  Node* GenSafeSimpBound::visit(C* node) {  \
    assert(node->getNodeSize()==2);         \
    node->getChild(0)->accept(this);        \
    node->getChild(1)->accept(this);        \
    return node;                            \
  }
OSPREL_VISIT_BINARY(L_Implexp)
OSPREL_VISIT_BINARY(R_Implexp)
OSPREL_VISIT_BINARY(Bi_Implexp)
#undef OSPREL_VISIT_BINARY

Node* GenSafeSimpBound::visit(Notexp* node) {
  assert(node->getNodeSize()==1);
  node->getChild(0)->accept(this);
  return node;
}

Node* GenSafeSimpBound::visit(Node* node) { assert(false); return node; }
Node* GenSafeSimpBound::visit(Boolexp* node) { assert(false); return node; }
Node* GenSafeSimpBound::visit(Term* node) { assert(false); return node; }
Node* GenSafeSimpBound::visit(Variable* node) { assert(false); return node; }
Node* GenSafeSimpBound::visit(Fiteexp* node) { assert(false); return node; }

#define OSPREL_UNCHANGED(C) \
  Node* GenSafeSimpBound::visit(C* node) { return node; }
OSPREL_UNCHANGED(Boolvar)
OSPREL_UNCHANGED(Boolconst)
OSPREL_ARITHMETIC_NODES(OSPREL_UNCHANGED)
#undef OSPREL_UNCHANGED

Node* GenSafeSimpBound::visit(Flowinvarexp* node) { return Visitor::visit(node); }

}  // namespace tovi_frontend
