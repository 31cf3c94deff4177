// The rewrite rules of the normalization, one visit per node class with
// rules, all running in the same frame (ruleVisit).
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <type_traits>

#include "exact_fold.h"
#include "normalization.h"
#include "pattern.h"

namespace tovi_frontend {

namespace {

typedef aux::Rational Q;

const Q kZero(0, 1);
const Q kOne(1, 1);

// Constants are folded exactly through exact_fold.h: an overflow ends the
// run with a message and status 1 instead of wrapping.

Q negated(const Q& v) { return exactNeg(v); }

// Relations: the node class built, its mirror (the relation that holds when
// the two sides are exchanged), the test of pass 8 on two constants, whether
// pass 6 moves a constant out of a difference, whether dividing by a
// negative factor reverses the relation, and the invariant of pass 7.
template <class X>
struct RelationTraits;

#define OSPREL_RELATION(C, MIRROR, OP, DIFF, ORDER, LINE, FACTORS)          \
  template <>                                                               \
  struct RelationTraits<C> {                                                \
    typedef MIRROR Mirror;                                                  \
    static bool test(const Q& a, const Q& b) { return a OP b; }             \
    static const bool kDifferenceRule = DIFF;                               \
    static const bool kOrder = ORDER;                                       \
    static const int kFactorsLine = LINE;                                   \
    static constexpr const char* kFactorsText = FACTORS;                    \
  };
OSPREL_RELATION(EQexp, EQexp, ==, true, false, 411, "[size(factors_88[]) >= 2/1]")
OSPREL_RELATION(GTexp, LTexp, >, true, true, 444, "[size(factors_93[]) >= 2/1]")
OSPREL_RELATION(GTEexp, LTEexp, >=, true, true, 500, "[size(factors_98[]) >= 2/1]")
OSPREL_RELATION(LTexp, GTexp, <, true, true, 555, "[size(factors_103[]) >= 2/1]")
OSPREL_RELATION(LTEexp, GTEexp, <=, true, true, 610, "[size(factors_108[]) >= 2/1]")
OSPREL_RELATION(NEQexp, NEQexp, !=, false, false, 665, "[size(factors_113[]) >= 2/1]")
#undef OSPREL_RELATION

// Conjunction and disjunction: the constant that decides the whole node, the
// one that drops out, and the invariants of pass 12.
template <class X>
struct ConnectiveTraits;

template <>
struct ConnectiveTraits<Orexp> {
  static const bool kAbsorbing = true;  // also the value of x or not x
  static const bool kNeutral = false;
  static const int kNeutralLine = 1052;
  static constexpr const char* kNeutralText = "[size(falses_215[]) >= 1/1]";
  static const int kOneLine = 1071;
  static constexpr const char* kOneText = "[size(new_children_221[]) = 1/1]";
  static const int kRestLine = 1073;
  static constexpr const char* kRestText = "[size(ignore_223[]) = 0/1]";
};

template <>
struct ConnectiveTraits<Andexp> {
  static const bool kAbsorbing = false;
  static const bool kNeutral = true;
  static const int kNeutralLine = 1016;
  static constexpr const char* kNeutralText = "[size(trues_205[]) >= 1/1]";
  static const int kOneLine = 1035;
  static constexpr const char* kOneText = "[size(new_children_211[]) = 1/1]";
  static const int kRestLine = 1037;
  static constexpr const char* kRestText = "[size(ignore_213[]) = 0/1]";
};

bool isBoolConst(Node* n, bool value) {
  return isKind<Boolconst>(n) && static_cast<Boolconst*>(n)->getValue() == value;
}

// Sums and products: neutral element, fold operation and invariants.
template <class X>
struct ChainTraits;

template <>
struct ChainTraits<Addexp> {
  static Q neutral() { return kZero; }
  static Q combine(const Q& a, const Q& b) { return exactAdd(a, b); }
  static const int kSingleLine = 808;
  static constexpr const char* kSingleText = "[size(empty_168[]) = 0/1]";
  static const int kOrderLine = 1082;
  static constexpr const char* kOrderText = "[size(others_227[]) >= 1/1]";
};

template <>
struct ChainTraits<Multexp> {
  static Q neutral() { return kOne; }
  static Q combine(const Q& a, const Q& b) { return exactMul(a, b); }
  static const int kSingleLine = 836;
  static constexpr const char* kSingleText = "[size(empty_174[]) = 0/1]";
  static const int kOrderLine = 1096;
  static constexpr const char* kOrderText = "[size(others_233[]) >= 1/1]";
};

// Whether `n` is of the class and value of the constant node made for v.
bool isConstNodeFor(Node* n, const Q& v) {
  if (v.getDenominator() == 1)
    return isKind<Integerconst>(n) && static_cast<Integerconst*>(n)->getValue() == v.getNumerator();
  if (!isKind<Realconst>(n)) return false;
  auto* r = static_cast<Realconst*>(n);
  return r->getNumerator() == v.getNumerator() && r->getDenominator() == v.getDenominator();
}

// What the folding of a sum or product with `others` operands that are no
// constants, and constants that make `acc`, may give in place of a new node:
// the node itself, when the new node would have the very same operands (no
// operand is a constant and there are at least two, or only the last one is
// and is the constant for acc); or, when only constants fold, one of them
// that is the constant for acc.  Null when neither.
template <class X>
Node* foldedInPlace(X* node, size_t others, const Q& acc) {
  const std::vector<Node*>& operands = norm::kids(node);
  if (others == operands.size()) return others >= 2 ? node : nullptr;
  if (others == 0) {
    for (Node* c : operands)
      if (isConstNodeFor(c, acc)) return c;
    return nullptr;
  }
  if (others + 1 == operands.size() && !(acc == ChainTraits<X>::neutral()) &&
      isConstNodeFor(operands.back(), acc))
    return node;
  return nullptr;
}

void assertDirty(Node* n) { assert(n->isDirty() && "an operand taken by a rule is part of the rewrite"); }

}  // namespace

// --- frame --------------------------------------------------------------------

template <class X>
X* Normalization::build(size_t children) {
  X* n = new X();
  // The children vector is sized once for the children the rule attaches.
  if (children > 0) norm::kids(n).reserve(children);
  enter(n, true);
  return n;
}

template <class X>
X* Normalization::make2(Node* lhs, Node* rhs) {
  X* n = build<X>(2);
  adopt(n, lhs);
  adopt(n, rhs);
  return n;
}

template <class X>
X* Normalization::makeN(const std::vector<Node*>& children) {
  X* n = build<X>(children.size());
  for (Node* c : children) adopt(n, c);
  return n;
}

template <class X>
Node* Normalization::ruleVisit(X* node, unsigned arity, Rule<X> rule) {
  if (nested_ && !node->isDirty()) return node;
  visitChildren(node);
  if (rule == nullptr) return node;
  const size_t n = node->getNodeSize();
  if (arity != 0) {
    if (n != arity) return node;
  } else {
    assert(n >= 1 && "argit != children.end()");
  }
  assert(nested_ || map_.empty());
  enter(node, true);
  for (Node* c : norm::kids(node)) enter(c);
  Node* result = (this->*rule)(node);
  if (result == nullptr) {
    // No rule applied: the node is replaced by a fresh one over the same
    // children, which gets its sharing id in the cleanup.
    if (nested_) {
      result = readopt(node);
    } else {
      X* rebuilt = build<X>(n);
      for (Node* c : norm::kids(node)) rebuilt->addChild(c);
      result = rebuilt;
    }
  }
  if (!nested_) {
    cleanup(result);
    sweep();
  }
  return result;
}

// Sums and products: pass 1 flattens a chain once at its top, a pass
// without rules walks it with a list of its own; the rule visits of the
// other passes meet chains only as short as the flattening leaves them.
template <class X>
Node* Normalization::chainVisit(X* node, Rule<X> rule) {
  if (pass_ == kFlatten) return flattenChain(node);
  if (rule == nullptr) return visitChain(node);
  return ruleVisit<X>(node, 0, rule);
}

// --- relations (passes 0, 6, 7, 8, 9, 10) --------------------------------------

template <class X>
Node* Normalization::relationRule(X* node) {
  typedef RelationTraits<X> T;
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  switch (pass_) {
    case kRelationToDifference: {
      // a R b  ->  (a - b) R 0
      Subexp* diff = make2<Subexp>(a, b);
      Q zero = kZero;
      assert(zero.getDenominator() == 1);
      return make2<X>(diff, constNode(zero));
    }
    case kConstantToRight: {
      if (!T::kDifferenceRule) return nullptr;
      HasType<Subexp> is_sub;
      HasConstValue is_zero(HasConstValue::EQUAL, kZero);
      if (!(is_sub.match(a) && is_zero.match(b))) return nullptr;
      assert(a->getNodeSize() >= 1);
      assert(a->getNodeSize() == 2);
      Node* x = a->getChild(0);
      Node* y = a->getChild(1);
      enter(a, true);
      enter(x);
      enter(y);
      if (norm::isConstNode(x)) return make2<typename T::Mirror>(y, x);
      if (norm::isConstNode(y)) return make2<X>(x, y);
      return make2<X>(a, b);
    }
    case kNormalizeCoefficient: {
      HasType<Multexp> is_product;
      if (!(is_product.match(a) && norm::isConstNode(b))) return nullptr;
      enter(a, true);
      std::vector<Node*> factors = norm::kids(a);
      for (Node* f : factors) enter(f);
      if (!(factors.size() >= 2)) ruleInvariantFailed(T::kFactorsLine, T::kFactorsText);
      size_t k = 0;
      while (k < factors.size() && !norm::isConstNode(factors[k])) ++k;
      if (k == factors.size()) return make2<X>(a, b);
      const Q factor = norm::constValue(factors[k]);
      if (factor == kZero) return make2<X>(a, b);
      Node* q = constNode(exactDiv(norm::constValue(b), factor));
      std::vector<Node*> others;
      for (size_t i = 0; i < factors.size(); ++i)
        if (i != k) others.push_back(factors[i]);
      Node* lhs = others.size() > 1 ? makeN<Multexp>(others) : others[0];
      if (T::kOrder && factor < kZero) return make2<typename T::Mirror>(lhs, q);
      return make2<X>(lhs, q);
    }
    case kDecideConstantRelations: {
      if (!(norm::isConstNode(a) && norm::isConstNode(b))) return nullptr;
      return boolNode(T::test(norm::constValue(a), norm::constValue(b)));
    }
    case kSplitDisequations: {
      if constexpr (std::is_same<X, NEQexp>::value) {
        // a != b  ->  a < b or a > b; the greater-than keeps a and b, the
        // cleanup gives the less-than copies.
        Orexp* o = build<Orexp>(2);
        LTexp* lt = make2<LTexp>(a, b);
        GTexp* gt = make2<GTexp>(a, b);
        adopt(o, lt);
        adopt(o, gt);
        return o;
      }
      return nullptr;
    }
    case kSplitVariableEquations: {
      if constexpr (std::is_same<X, EQexp>::value) {
        if (!norm::isConstNode(b)) ruleInvariantFailed(997, "satisfies(b_203, is_const)");
        HasType<Boolvar> bv;
        HasType<Integervar> iv;
        HasType<Realvar> rv;
        PatternOr bool_or_int(&bv, &iv);
        PatternOr any_var(&bool_or_int, &rv);
        if (!any_var.match(a)) return nullptr;
        Andexp* conj = build<Andexp>(2);
        GTEexp* lower = make2<GTEexp>(a, b);
        LTEexp* upper = make2<LTEexp>(a, b);
        adopt(conj, lower);
        adopt(conj, upper);
        return conj;
      }
      return nullptr;
    }
    default:
      return nullptr;
  }
}

namespace {
bool relationHasRules(int32_t pass, bool eq, bool neq) {
  typedef Normalization N;
  return pass == N::kRelationToDifference || pass == N::kConstantToRight ||
         pass == N::kNormalizeCoefficient || pass == N::kDecideConstantRelations ||
         (eq && pass == N::kSplitVariableEquations) || (neq && pass == N::kSplitDisequations);
}
}  // namespace

#define OSPREL_RELATION_VISIT(C, EQ, NEQ)                                             \
  Node* Normalization::visit(C* node) {                                               \
    return ruleVisit<C>(node, 2,                                                      \
                        relationHasRules(pass_, EQ, NEQ) ? &Normalization::relationRule<C> \
                                                         : nullptr);                  \
  }
OSPREL_RELATION_VISIT(EQexp, true, false)
OSPREL_RELATION_VISIT(NEQexp, false, true)
OSPREL_RELATION_VISIT(GTexp, false, false)
OSPREL_RELATION_VISIT(GTEexp, false, false)
OSPREL_RELATION_VISIT(LTexp, false, false)
OSPREL_RELATION_VISIT(LTEexp, false, false)
#undef OSPREL_RELATION_VISIT

// --- shared helpers of the n-ary classes -----------------------------------------

// Operands of the node's own class are replaced by their operands, which
// follow the other operands: a + (b + c) + d  ->  a + d + b + c.
template <class X>
Node* Normalization::flatten(X* node) {
  std::vector<Node*> others;
  std::vector<Node*> lifted;
  std::vector<Node*> inner;
  others.reserve(node->getNodeSize());
  for (Node* c : norm::kids(node)) {
    assertDirty(c);
    (isKind<X>(c) ? inner : others).push_back(c);
  }
  size_t n_lifted = 0;
  for (Node* in : inner) n_lifted += in->getNodeSize();
  lifted.reserve(n_lifted);
  for (Node* in : inner) {
    enter(in, true);
    for (Node* c : norm::kids(in)) {
      lifted.push_back(c);
      enter(c);
    }
  }
  X* result = build<X>(others.size() + lifted.size());
  for (Node* c : others) adopt(result, c);
  for (Node* c : lifted) adopt(result, c);
  return result;
}

// All constant operands of a sum or product become one exact constant, the
// last operand.
template <class X>
Node* Normalization::fold(X* node) {
  typedef ChainTraits<X> T;
  const bool is_product = std::is_same<X, Multexp>::value;
  std::vector<Node*> others;
  others.reserve(node->getNodeSize());
  Q acc = T::neutral();
  for (Node* c : norm::kids(node)) {
    assertDirty(c);
    if (norm::isConstNode(c))
      acc = T::combine(acc, norm::constValue(c));
    else
      others.push_back(c);
  }
  if (is_product && acc == kZero) return constNode(kZero);
  if (nested_) {
    // The nested passes of the factoring fold every summand at each of its
    // levels: no new node where an old one will do.
    Node* same = foldedInPlace(node, others.size(), acc);
    if (same == node) return readopt(node);
    if (same != nullptr) return same;
  }
  if (acc == T::neutral()) {
    if (others.size() >= 2) return makeN<X>(others);
    if (others.size() == 1) {
      if (!(others.size() - 1 == 0)) ruleInvariantFailed(T::kSingleLine, T::kSingleText);
      return others[0];
    }
    if (is_product && !others.empty())
      ruleInvariantFailed(839, "[size(others_171[]) = 0/1]");
    return constNode(T::neutral());
  }
  if (others.empty()) return constNode(acc);
  X* result = build<X>(others.size() + 1);
  for (Node* c : others) adopt(result, c);
  adopt(result, constNode(acc));
  return result;
}

// Operands in ascending order of sharing id (stable), as a right-nested
// chain of two-operand nodes.
template <class X>
Node* Normalization::order(X* node) {
  typedef ChainTraits<X> T;
  std::vector<Node*> sorted = norm::kids(node);
  for (Node* c : sorted) {
    assertDirty(c);
    c->accept(sharer_);
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](Node* l, Node* r) {
    return l->getSharingId() < r->getSharingId();
  });
  if (sorted.size() < 2) ruleInvariantFailed(T::kOrderLine, T::kOrderText);
  // The rule orders the operands after the first again by a nested pass on
  // a node of them, and so on down the chain: quadratic in the length.  The
  // operands are in order already, their ids stay as they are, and the rest
  // of a chain always has a higher id than the operand before it (its key
  // holds the id of the next operand, which is no lower), so the nested
  // passes would give this same chain.
  Node* chain = sorted.back();
  for (size_t k = sorted.size() - 1; k-- > 0;) chain = make2<X>(sorted[k], chain);
  return chain;
}

// --- Boolean connectives (passes 11, 12) -----------------------------------------

template <class X>
Node* Normalization::connectiveRule(X* node) {
  typedef ConnectiveTraits<X> T;
  if (pass_ == kFlattenConnectives) return flatten(node);

  const std::vector<Node*> operands = norm::kids(node);
  for (Node* c : operands)
    if (isBoolConst(c, T::kAbsorbing)) return boolNode(T::kAbsorbing);

  std::vector<Node*> neutral;
  std::vector<Node*> rest;
  for (Node* c : operands) {
    assertDirty(c);
    (isBoolConst(c, T::kNeutral) ? neutral : rest).push_back(c);
  }
  if (rest.empty()) {
    if (!(neutral.size() >= 1)) ruleInvariantFailed(T::kNeutralLine, T::kNeutralText);
    return boolNode(T::kNeutral);
  }

  std::vector<Node*> positives;
  std::vector<Node*> negated;
  for (Node* c : rest) {
    if (isKind<Notexp>(c)) {
      enter(c, true);
      for (Node* g : norm::kids(c)) {
        negated.push_back(g);
        enter(g);
      }
    } else {
      positives.push_back(c);
    }
  }
  HasSharingIDfromList is_positive(sharer_, positives);
  for (Node* g : negated)
    if (is_positive.match(g)) return boolNode(T::kAbsorbing);

  // Of equal operands the last one survives; the survivors in ascending
  // order of sharing id.
  std::vector<std::pair<int32_t, Node*>> by_id;
  by_id.reserve(rest.size());
  for (Node* c : rest) {
    assertDirty(c);
    c->accept(sharer_);
    by_id.emplace_back(c->getSharingId(), c);
  }
  std::stable_sort(by_id.begin(), by_id.end(),
                   [](const std::pair<int32_t, Node*>& l, const std::pair<int32_t, Node*>& r) {
                     return l.first < r.first;
                   });
  size_t kept = 0;
  for (size_t i = 0; i < by_id.size(); ++i) {
    if (i + 1 < by_id.size() && by_id[i + 1].first == by_id[i].first) continue;
    by_id[kept++] = by_id[i];
  }
  by_id.resize(kept);
  if (by_id.size() > 1) {
    X* result = build<X>(by_id.size());
    for (const auto& e : by_id) adopt(result, e.second);
    return result;
  }
  if (!(by_id.size() == 1)) ruleInvariantFailed(T::kOneLine, T::kOneText);
  if (!(by_id.size() - 1 == 0)) ruleInvariantFailed(T::kRestLine, T::kRestText);
  Node* only = by_id.begin()->second;
  assertDirty(only);
  return only;
}

Node* Normalization::visit(Orexp* node) {
  const bool rules = pass_ == kFlattenConnectives || pass_ == kSimplifyConnectives;
  return ruleVisit<Orexp>(node, 0, rules ? &Normalization::connectiveRule<Orexp> : nullptr);
}

Node* Normalization::visit(Andexp* node) {
  const bool rules = pass_ == kFlattenConnectives || pass_ == kSimplifyConnectives;
  return ruleVisit<Andexp>(node, 0, rules ? &Normalization::connectiveRule<Andexp> : nullptr);
}

// --- negation (pass 11) ------------------------------------------------------------

Node* Normalization::notRule(Notexp* node) {
  Node* a = node->getChild(0);
  if (!isKind<Notexp>(a)) return nullptr;
  assert(a->getNodeSize() >= 1);
  enter(a, true);
  for (Node* g : norm::kids(a)) enter(g);
  return a->getChild(0);
}

Node* Normalization::visit(Notexp* node) {
  return ruleVisit<Notexp>(node, 1,
                           pass_ == kFlattenConnectives ? &Normalization::notRule : nullptr);
}

// --- maximum, minimum, power, absolute value (pass 4) ---------------------------------

template <class X>
Node* Normalization::extremumRule(X* node) {
  Node* l = node->getChild(0);
  Node* r = node->getChild(1);
  if (!(norm::isConstNode(l) && norm::isConstNode(r))) return nullptr;
  const Q x = norm::constValue(l);
  const Q y = norm::constValue(r);
  if (std::is_same<X, Maxexp>::value) return x > y ? l : r;
  return x < y ? l : r;
}

Node* Normalization::visit(Maxexp* node) {
  return ruleVisit<Maxexp>(node, 2,
                           pass_ == kFoldConstants ? &Normalization::extremumRule<Maxexp> : nullptr);
}

Node* Normalization::visit(Minexp* node) {
  return ruleVisit<Minexp>(node, 2,
                           pass_ == kFoldConstants ? &Normalization::extremumRule<Minexp> : nullptr);
}

Node* Normalization::powerRule(Powerexp* node) {
  Node* base = node->getChild(0);
  Node* exponent = node->getChild(1);
  if (!norm::isConstNode(exponent))
    ruleInvariantFailed(868, "satisfies(exponent_178, is_const)");
  const Q k = norm::constValue(exponent);
  if (k == kZero) return constNode(kOne);
  if (k == kOne) return base;
  if (norm::isConstNode(base)) {
    assert(k.getDenominator() == 1 && "an exponent is an integer");
    return constNode(exactPow(norm::constValue(base), k.getNumerator()));
  }
  auto* e = dynamic_cast<Integerconst*>(exponent);
  assert(e != nullptr && "a power keeps an Integerconst exponent");
  Powerexp* rebuilt = new Powerexp(base, e);
  enter(rebuilt, true);
  return rebuilt;
}

Node* Normalization::visit(Powerexp* node) {
  return ruleVisit<Powerexp>(node, 2,
                             pass_ == kFoldConstants ? &Normalization::powerRule : nullptr);
}

Node* Normalization::absRule(Absexp* node) {
  Node* x = node->getChild(0);
  if (!norm::isConstNode(x)) return nullptr;
  const Q v = norm::constValue(x);
  if (v >= kZero) return x;
  return constNode(negated(v));
}

Node* Normalization::visit(Absexp* node) {
  return ruleVisit<Absexp>(node, 1, pass_ == kFoldConstants ? &Normalization::absRule : nullptr);
}

// --- sums (passes 1, 2, 4, 5, 13) ---------------------------------------------------

// Pass 1 is flattenChain's.
Node* Normalization::sumRule(Addexp* node) {
  switch (pass_) {
    case kDistribute: return nestedPass(makeN<Addexp>(norm::kids(node)), kFlatten);
    case kFoldConstants: return fold(node);
    case kCollectLikeTerms: return factorOut(node);
    case kOrderOperands: return order(node);
    default: return nullptr;
  }
}

Node* Normalization::visit(Addexp* node) {
  const bool rules = pass_ == kDistribute || pass_ == kFoldConstants || pass_ == kCollectLikeTerms ||
                     pass_ == kOrderOperands;
  return chainVisit<Addexp>(node, rules ? &Normalization::sumRule : nullptr);
}

// Every summand is read as a product (s stands for s * 1); the factor that
// occurs in most summands is taken out once, and the rest is factored again
// by nested passes.  x + x -> x * 2, x*y + x*z -> x * (y + z).
Node* Normalization::factorOut(Addexp* node) {
  const std::vector<Node*> summands = norm::kids(node);
  std::vector<Node*> products;
  std::vector<Node*> rest;
  for (Node* s : summands) {
    assertDirty(s);
    (isKind<Multexp>(s) ? products : rest).push_back(s);
  }
  std::vector<Node*> wrappers;
  for (Node* s : rest) {
    Multexp* w = build<Multexp>(2);
    adopt(w, s);
    wrappers.push_back(w);
  }
  Node* const_one = constNode(kOne);
  for (Node* w : wrappers) adopt(w, const_one);

  std::vector<Node*> plist;
  plist.reserve(products.size() + wrappers.size());
  plist.insert(plist.end(), products.begin(), products.end());
  plist.insert(plist.end(), wrappers.begin(), wrappers.end());
  size_t n_factors = 0;
  for (Node* p : plist) n_factors += p->getNodeSize();
  std::vector<Node*> factors;
  factors.reserve(n_factors);
  for (Node* p : plist) {
    enter(p, true);
    for (Node* f : norm::kids(p)) {
      factors.push_back(f);
      enter(f);
    }
  }

  HasConstValue is_one(HasConstValue::EQUAL, kOne);
  PatternNot not_one(&is_one);
  std::vector<Node*> candidates;
  candidates.reserve(factors.size());
  for (Node* f : factors)
    if (not_one.match(f)) candidates.push_back(f);
  HasSharingID most_frequent(sharer_, candidates);
  Node* common = nullptr;
  for (Node* f : candidates) {
    if (f->getSharingId() == most_frequent.id()) {
      common = f;
      break;
    }
  }
  assert(common != nullptr && "a sum has a factor other than 1");

  HasChildThatIs has_common(&most_frequent);
  std::vector<Node*> with_mc;
  std::vector<Node*> wo_mc;
  for (Node* p : plist) (has_common.match(p) ? with_mc : wo_mc).push_back(p);

  if (with_mc.size() == 1) return makeN<Addexp>(summands);
  if (!(with_mc.size() > 1)) ruleInvariantFailed(750, "[size(with_mc_142[]) > 1/1]");

  for (Node* p : with_mc) {
    enter(p, true);
    std::vector<Node*>& children = norm::kids(p);
    for (Node* c : children) enter(c);
    for (auto it = children.begin(); it != children.end(); ++it) {
      if (most_frequent.match(*it)) {
        children.erase(it);
        break;
      }
    }
  }
  for (Node* p : with_mc) adopt(p, const_one);

  std::vector<Node*> coefficients;
  for (Node* p : with_mc) coefficients.push_back(nestedPass(p, kFoldConstants));
  Node* mc_coefficient = makeN<Addexp>(coefficients);
  mc_coefficient = nestedPass(mc_coefficient, kFlatten);
  mc_coefficient = nestedPass(mc_coefficient, kFoldConstants);
  mc_coefficient = nestedPass(mc_coefficient, kCollectLikeTerms);

  if (wo_mc.size() > 1) {
    std::vector<Node*> folded;
    for (Node* p : wo_mc) folded.push_back(nestedPass(p, kFoldConstants));
    Node* non_mc_summand = makeN<Addexp>(folded);
    non_mc_summand = nestedPass(non_mc_summand, kFlatten);
    non_mc_summand = nestedPass(non_mc_summand, kFoldConstants);
    non_mc_summand = nestedPass(non_mc_summand, kCollectLikeTerms);
    Node* sum = make2<Addexp>(make2<Multexp>(common, mc_coefficient), non_mc_summand);
    sum = nestedPass(sum, kFlatten);
    return nestedPass(sum, kFoldConstants);
  }
  if (wo_mc.size() == 1) {
    Node* sum = make2<Addexp>(make2<Multexp>(common, mc_coefficient), wo_mc[0]);
    return nestedPass(sum, kFoldConstants);
  }
  if (!wo_mc.empty()) ruleInvariantFailed(789, "[size(wo_mc_143[]) = 0/1]");
  return nestedPass(make2<Multexp>(common, mc_coefficient), kFoldConstants);
}

// --- products (passes 1, 2, 4, 13) ---------------------------------------------------

// Pass 1 is flattenChain's.
Node* Normalization::productRule(Multexp* node) {
  switch (pass_) {
    case kDistribute: return multiplyOut(node);
    case kFoldConstants: return fold(node);
    case kOrderOperands: return order(node);
    default: return nullptr;
  }
}

Node* Normalization::visit(Multexp* node) {
  const bool rules = pass_ == kDistribute || pass_ == kFoldConstants || pass_ == kOrderOperands;
  return chainVisit<Multexp>(node, rules ? &Normalization::productRule : nullptr);
}

// The first sum among the factors is multiplied out; nested passes flatten
// the products and multiply out the next sum: (a + b) * c -> a*c + b*c.
Node* Normalization::multiplyOut(Multexp* node) {
  const std::vector<Node*> factors = norm::kids(node);
  size_t s = 0;
  while (s < factors.size() && !isKind<Addexp>(factors[s])) ++s;
  if (s == factors.size()) return nullptr;
  Node* sum_child = factors[s];
  std::vector<Node*> others;
  for (size_t i = 0; i < factors.size(); ++i)
    if (i != s) others.push_back(factors[i]);
  enter(sum_child, true);
  for (Node* c : norm::kids(sum_child)) enter(c);

  std::vector<Node*> prods;
  for (Node* summand : norm::kids(sum_child)) {
    Multexp* p = build<Multexp>(1 + others.size());
    adopt(p, summand);
    prods.push_back(p);
  }
  for (Node* p : prods)
    for (Node* o : others) adopt(p, o);
  for (Node*& p : prods) p = nestedPass(p, kFlatten);
  for (Node*& p : prods) p = nestedPass(p, kDistribute);
  return nestedPass(makeN<Addexp>(prods), kFlatten);
}

// --- unary minus (passes 1, 3) --------------------------------------------------------

Node* Normalization::minusRule(Minusexp* node) {
  Node* x = node->getChild(0);
  if (pass_ == kFlatten) {
    if (!isKind<Minusexp>(x)) return nullptr;
    assert(x->getNodeSize() >= 1);
    enter(x, true);
    for (Node* c : norm::kids(x)) enter(c);
    return x->getChild(0);
  }
  // kMinusToProduct
  if (norm::isConstNode(x)) return constNode(negated(norm::constValue(x)));
  if (isKind<Multexp>(x)) {
    adopt(x, constNode(Q(-1, 1)));
    enter(x, true);
    for (Node* c : norm::kids(x)) enter(c);
    return x;
  }
  return make2<Multexp>(constNode(Q(-1, 1)), x);
}

Node* Normalization::visit(Minusexp* node) {
  const bool rules = pass_ == kFlatten || pass_ == kMinusToProduct;
  return ruleVisit<Minusexp>(node, 1, rules ? &Normalization::minusRule : nullptr);
}

}  // namespace tovi_frontend
