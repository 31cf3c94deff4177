// Bound propagation: declared ranges become intervals on every term, and the
// comparisons that those intervals decide become Boolean constants.
#include "propagateboundinformation.h"

#include <cassert>
#include <cstdlib>
#include <iostream>

#include "deleter.h"
#include "nodeop.h"
#include "nodes.h"
#include "norm_support.h"
#include "pass_refusal.h"
#include "corvel_parser.h"

namespace tovi_frontend {

namespace {

// Outcome of a comparison under the intervals of its two sides.
enum class Verdict { kOpen, kTrue, kFalse };

// The ends of the two sides of a comparison l op r, compared exactly.
struct Sides {
  const MpfrBoundValue& l;
  const MpfrBoundValue& r;

  // l lies entirely below r: l.hi < r.lo, or they touch at an excluded end.
  bool lBelowR() const {
    return mpfr_less_p(l.getUpper(), r.getLower()) ||
           (mpfr_equal_p(l.getUpper(), r.getLower()) && (l.isUbStrict() || r.isLbStrict()));
  }
  // l lies entirely above r.
  bool lAboveR() const {
    return mpfr_greater_p(l.getLower(), r.getUpper()) ||
           (mpfr_equal_p(l.getLower(), r.getUpper()) && (l.isLbStrict() || r.isUbStrict()));
  }
  bool lAtMostR() const { return mpfr_lessequal_p(l.getUpper(), r.getLower()); }
  bool lAtLeastR() const { return mpfr_greaterequal_p(l.getLower(), r.getUpper()); }
  // Both sides are the same single point.
  bool samePoint() const {
    return mpfr_equal_p(l.getLower(), l.getUpper()) && mpfr_equal_p(r.getLower(), r.getUpper()) &&
           mpfr_equal_p(l.getLower(), r.getUpper());
  }
};

Verdict verdictOf(bool holds, bool fails) {
  return holds ? Verdict::kTrue : (fails ? Verdict::kFalse : Verdict::kOpen);
}

// The decision rule of each comparison class.  Not-a-number ends never reach
// here (setInterval widens them); every rule only decides what holds for all
// members of both intervals.
template <class X>
struct DecisionRule;

template <>
struct DecisionRule<LTexp> {
  static Verdict decide(const Sides& s) { return verdictOf(s.lBelowR(), s.lAtLeastR()); }
};
template <>
struct DecisionRule<GTexp> {
  static Verdict decide(const Sides& s) { return verdictOf(s.lAboveR(), s.lAtMostR()); }
};
template <>
struct DecisionRule<LTEexp> {
  static Verdict decide(const Sides& s) { return verdictOf(s.lAtMostR(), s.lAboveR()); }
};
template <>
struct DecisionRule<GTEexp> {
  static Verdict decide(const Sides& s) { return verdictOf(s.lAtLeastR(), s.lBelowR()); }
};
template <>
struct DecisionRule<EQexp> {
  static Verdict decide(const Sides& s) {
    if (s.lBelowR() || s.lAboveR()) return Verdict::kFalse;
    return s.samePoint() ? Verdict::kTrue : Verdict::kOpen;
  }
};
template <>
struct DecisionRule<NEQexp> {
  // Strict ends are not consulted, and a disequation is never decided false.
  static Verdict decide(const Sides& s) {
    const bool apart = mpfr_less_p(s.l.getUpper(), s.r.getLower()) ||
                       mpfr_greater_p(s.l.getLower(), s.r.getUpper());
    return apart ? Verdict::kTrue : Verdict::kOpen;
  }
};

// One side of a declared range as numerator and denominator; an unbounded
// side is n/0 with n = -1 or 1.
struct DeclaredEnd {
  int64_t numerator;
  int64_t denominator;
};

bool readDeclaredEnd(Node* node, DeclaredEnd* end) {
  if (Realconst* c = dynamic_cast<Realconst*>(node)) {
    *end = {c->getNumerator(), c->getDenominator()};
    // 0/0 is a constant known only by an interval: no declared side.
    return c->getDenominator() != 0 || c->getNumerator() != 0;
  }
  if (Integerconst* c = dynamic_cast<Integerconst*>(node)) {
    *end = {c->getValue(), 1};
    return true;
  }
  return false;
}

Node* declaredVariable(Node* node) {
  if (dynamic_cast<Realvar*>(node) != nullptr) return node;
  if (dynamic_cast<Integervar*>(node) != nullptr) return node;
  assert(false && "a declared range bounds an integer or real variable");
  std::abort();
}

}  // namespace

PropagateBoundInformation::PropagateBoundInformation()
    : bounds_(nullptr),
      parts_(nullptr),
      current_part_(0),
      blook_up_(nullptr),
      ilook_up_(nullptr),
      rlook_up_(nullptr),
      keep_variable_bounds_(false),
      keep_constant_bounds_(false) {}

PropagateBoundInformation::~PropagateBoundInformation() {
  clearBoundInfo();
  mpfr_free_cache();
}

void PropagateBoundInformation::clearBoundInfo() {
  for (auto& entry : bound_info_) delete entry.second;
  bound_info_.clear();
}

Node* PropagateBoundInformation::do_it(std::vector<Node*>* bounds, std::vector<Node*>* parts,
                                       Variable_id_map* blook_up, Variable_id_map* ilook_up,
                                       Variable_id_map* rlook_up) {
  bounds_ = bounds;
  parts_ = parts;
  blook_up_ = blook_up;
  ilook_up_ = ilook_up;
  rlook_up_ = rlook_up;
  current_part_ = 0;
  keep_variable_bounds_ = false;
  keep_constant_bounds_ = false;
  partial_terms_.clear();
  // A second run (another road of the container) reads the ranges anew.
  clearBoundInfo();
  if (bounds_->empty() && parts_->empty()) return nullptr;
  readDeclaredRanges();
  for (std::size_t i = 0; i < parts_->size(); ++i) {
    current_part_ = i;
    (*parts_)[i]->accept(this);
  }
  return parts_->empty() ? nullptr : (*parts_)[0];
}

void PropagateBoundInformation::readDeclaredRanges() {
  assert(bounds_->size() % 2 == 0 && "declared ranges come in (lower, upper) pairs");
  for (std::size_t k = 0; k + 1 < bounds_->size(); k += 2) {
    Node* lower_cmp = (*bounds_)[k];
    Node* upper_cmp = (*bounds_)[k + 1];
    const uint64_t id = giveId(declaredVariable(lower_cmp->getChild(1)));
    const uint64_t upper_id = giveId(declaredVariable(upper_cmp->getChild(0)));
    assert(id == upper_id && "id == bounds->at(i+1)->getChild(0)->getNodeId()");
    (void)upper_id;
    DeclaredEnd lo, hi;
    if (!readDeclaredEnd(lower_cmp->getChild(0), &lo) || !readDeclaredEnd(upper_cmp->getChild(1), &hi)) {
      std::cerr << "Error in propagateboundinfo\n";
      std::cerr.flush();
      corvel_exit(1);
    }
    // A zero denominator gives the infinite end of the side.
    addBoundInfo(id, new MpfrBoundValue(lo.numerator, lo.denominator, hi.numerator, hi.denominator));
  }
}

void PropagateBoundInformation::addBoundInfo(uint64_t id, MpfrBoundValue* bound) {
  const bool inserted = bound_info_.emplace(id, bound).second;
  assert(inserted && "a variable has one declared range");
  (void)inserted;
}

MpfrBoundValue* PropagateBoundInformation::getMpfrBound(uint64_t id) {
  auto it = bound_info_.find(id);
  assert(it != bound_info_.end() && "every integer and real variable has a declared range");
  return it->second;
}

Node* PropagateBoundInformation::evaluate(Node* formula) {
  std::vector<Node*>* saved_parts = parts_;
  const uint64_t saved_part = current_part_;
  std::vector<Node*> single{formula};
  parts_ = &single;
  current_part_ = 0;
  keep_variable_bounds_ = true;
  keep_constant_bounds_ = true;
  partial_terms_.clear();
  formula->accept(this);
  Node* result = single[0];
  keep_variable_bounds_ = false;
  keep_constant_bounds_ = false;
  parts_ = saved_parts;
  current_part_ = saved_part;
  return result;
}

uint64_t PropagateBoundInformation::giveId(Node* node) {
  return nodeop::give_id(blook_up_, ilook_up_, rlook_up_, node);
}

void PropagateBoundInformation::visitChildren(Node* node) {
  // A visit may replace the child in its slot, so each slot is read afresh.
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned>(i))->accept(this);
}

MpfrBoundValue* PropagateBoundInformation::operandBV(Node* node, unsigned pos) {
  Node* operand = node->getChild(pos);
  assert(operand != nullptr && isTermKind(kindOf(operand)) && "an operand carries its interval");
  Term* t = static_cast<Term*>(operand);
  assert(t->getBV() != nullptr && "an operand carries its interval");
  return t->getBV();
}

void PropagateBoundInformation::setInterval(Node* term, MpfrBoundValue* bv, bool undefined_here) {
  Term* t = static_cast<Term*>(term);
  // Without any even root of a possibly negative argument so far, no term
  // is partial and the set stays empty: models without one pay nothing.
  if (undefined_here || !partial_terms_.empty()) {
    bool partial = undefined_here;
    for (std::size_t i = 0; i < term->getNodeSize() && !partial; ++i)
      partial = isPartial(term->getChild(static_cast<unsigned>(i)));
    // Every term visited gets its entry set either way, so no entry of a
    // deleted node survives under a term's address.
    if (partial)
      partial_terms_.insert(term);
    else
      partial_terms_.erase(term);
  }
  const bool nan_lower = mpfr_nan_p(bv->getLower()) != 0;
  const bool nan_upper = mpfr_nan_p(bv->getUpper()) != 0;
  if (nan_lower || nan_upper) {
    // inf - inf and the like: no information, so the whole side is possible.
    mpfr_t lo, hi;
    mpfr_init2(lo, MpfrBoundValue::kPrecision);
    mpfr_init2(hi, MpfrBoundValue::kPrecision);
    if (nan_lower) mpfr_set_inf(lo, -1); else mpfr_set(lo, bv->getLower(), MPFR_RNDN);
    if (nan_upper) mpfr_set_inf(hi, 1); else mpfr_set(hi, bv->getUpper(), MPFR_RNDN);
    MpfrBoundValue* widened = new MpfrBoundValue(lo, hi, !nan_lower && bv->isLbStrict(),
                                                 !nan_upper && bv->isUbStrict());
    mpfr_clear(lo);
    mpfr_clear(hi);
    delete bv;
    bv = widened;
  }
  t->setBV(bv);
}

template <class X>
Node* PropagateBoundInformation::decide(X* comparison) {
  assert(comparison->getNodeSize() == 2);
  visitChildren(comparison);
  const Sides sides{*operandBV(comparison, 0), *operandBV(comparison, 1)};
  const bool partial = isPartial(comparison->getChild(0)) || isPartial(comparison->getChild(1));
  switch (DecisionRule<X>::decide(sides)) {
    case Verdict::kTrue:
      // The intervals speak only for the points where every root exists.
      // The comparison may be the domain conjunct of its root
      // (keep_root_domains.h), the one constraint that makes the other
      // points fail: it stays for the solver.
      if (partial) break;
      return replaceByConstant(comparison, true);
    case Verdict::kFalse:
      return replaceByConstant(comparison, false);
    case Verdict::kOpen:
      break;
  }
  return comparison;
}

Node* PropagateBoundInformation::replaceByConstant(Node* comparison, bool value) {
  Node* parent = comparison->getParentNode();
  const uint64_t pos = comparison->getChildPos();
  Deleter().deleteTree(comparison);
  Boolconst* constant = new Boolconst(value);
  if (parent != nullptr) {
    assert(pos < parent->getNodeSize());
    parent->setChild(constant, static_cast<unsigned>(pos));
  } else {
    (*parts_)[current_part_] = constant;
  }
  return constant;
}

// --- leaves -------------------------------------------------------------------

Node* PropagateBoundInformation::visit(Boolvar* node) {
  assert(!keep_variable_bounds_ && "evaluate takes no Boolean variables");
  giveId(node);
  return node;
}

void PropagateBoundInformation::setDeclaredRange(Variable* node) {
  giveId(node);
  assert(node->getNodeId() != 0 && "node->getNodeId()!=0");
  const MpfrBoundValue* range = getMpfrBound(node->getNodeId());
  node->setBV(new MpfrBoundValue(range->getLower(), range->getUpper()));
}

Node* PropagateBoundInformation::visit(Integervar* node) {
  if (!keep_variable_bounds_) setDeclaredRange(node);
  return node;
}

Node* PropagateBoundInformation::visit(Realvar* node) {
  if (!keep_variable_bounds_) setDeclaredRange(node);
  return node;
}

Node* PropagateBoundInformation::visit(Integerconst* node) {
  if (keep_constant_bounds_) return node;
  giveId(node);
  node->setBV(new MpfrBoundValue(node->getValue(), 1));
  return node;
}

Node* PropagateBoundInformation::visit(Realconst* node) {
  if (keep_constant_bounds_) return node;
  giveId(node);
  if (node->getBV() == nullptr) node->setBV(new MpfrBoundValue(node->getNumerator(), node->getDenominator()));
  return node;
}

Node* PropagateBoundInformation::visit(Boolconst* node) { return node; }

// --- arithmetic -----------------------------------------------------------------

#define OSPREL_BINARY_INTERVAL(C, OP)                                                  \
  Node* PropagateBoundInformation::visit(C* node) {                                    \
    assert(node->getNodeSize() == 2);                                                  \
    visitChildren(node);                                                               \
    setInterval(node, mpfrboundop::OP(operandBV(node, 0), operandBV(node, 1)));        \
    return node;                                                                       \
  }
OSPREL_BINARY_INTERVAL(Addexp, addBound)
OSPREL_BINARY_INTERVAL(Subexp, subBound)
OSPREL_BINARY_INTERVAL(Multexp, multBound)
OSPREL_BINARY_INTERVAL(Minexp, minBound)
OSPREL_BINARY_INTERVAL(Maxexp, maxBound)
#undef OSPREL_BINARY_INTERVAL

#define OSPREL_UNARY_INTERVAL(C, OP)                                \
  Node* PropagateBoundInformation::visit(C* node) {                 \
    assert(node->getNodeSize() == 1);                               \
    visitChildren(node);                                            \
    setInterval(node, mpfrboundop::OP(operandBV(node, 0)));         \
    return node;                                                    \
  }
OSPREL_UNARY_INTERVAL(Minusexp, minusBound)
OSPREL_UNARY_INTERVAL(Absexp, absBound)
OSPREL_UNARY_INTERVAL(Expexp, expBound)
OSPREL_UNARY_INTERVAL(Sinusexp, sinBound)
OSPREL_UNARY_INTERVAL(Cosinusexp, cosBound)
#undef OSPREL_UNARY_INTERVAL

namespace {

// The exponent or root index of a power or root node: child 1, an integer
// constant that is not negative.
uint64_t exponentOf(Node* node) {
  assert(node->getNodeSize() == 2);
  Integerconst* n = dynamic_cast<Integerconst*>(node->getChild(1));
  assert(n != nullptr && "an exponent is an integer constant");
  assert(n->getValue() >= 0 && "an exponent is not negative");
  return static_cast<uint64_t>(n->getValue());
}

}  // namespace

Node* PropagateBoundInformation::visit(Powerexp* node) {
  const uint64_t n = exponentOf(node);
  node->getChild(0)->accept(this);
  setInterval(node, mpfrboundop::powBound(operandBV(node, 0), n));
  return node;
}

Node* PropagateBoundInformation::visit(Nrtexp* node) {
  const uint64_t n = exponentOf(node);
  node->getChild(0)->accept(this);
  MpfrBoundValue* argument = operandBV(node, 0);
  setInterval(node, mpfrboundop::nrtBound(argument, n), mpfrboundop::rootMayBeUndefined(argument, n));
  return node;
}

// Constraint simplification leaves no division; the other roads of the
// container run this pass without it, so a quotient gets its interval here.
Node* PropagateBoundInformation::visit(Divexp* node) {
  assert(node->getNodeSize() == 2);
  visitChildren(node);
  MpfrBoundValue* divisor = operandBV(node, 1);
  if (mpfrboundop::containsZero(divisor)) {
    refuseConstruct("Visitor PropagateBoundInformation is not supporting divisions by a term that may be 0!!\n");
  }
  setInterval(node, mpfrboundop::divBound(operandBV(node, 0), divisor));
  return node;
}

Node* PropagateBoundInformation::visit(Iteexp* node) {
  assert(node->getNodeSize() == 3);
  visitChildren(node);
  return node;
}

Node* PropagateBoundInformation::visit(Lnexp*) {
  refuseConstruct("Visitor PropagateBoundInformation is not supporting ln() expressions!!\n");
}

Node* PropagateBoundInformation::visit(Odeexp*) {
  refuseConstruct("Visitor PropagateBoundInformation is not supporting ODE expressions!!\n");
}

Node* PropagateBoundInformation::visit(Polynomexp*) {
  std::cout << "At the moment polynomexp can not propagate bound information!\n";
  std::cout.flush();
  corvel_exit(1);
}

Node* PropagateBoundInformation::visit(Flowinvarexp* node) { return Visitor::visit(node); }

// --- Boolean structure ------------------------------------------------------------

#define OSPREL_VISIT_CHILDREN(C, ARITY)                               \
  Node* PropagateBoundInformation::visit(C* node) {                   \
    assert(ARITY == 0 || node->getNodeSize() == ARITY);               \
    visitChildren(node);                                              \
    return node;                                                      \
  }
OSPREL_VISIT_CHILDREN(Andexp, 0)
OSPREL_VISIT_CHILDREN(Orexp, 0)
OSPREL_VISIT_CHILDREN(Notexp, 1)
OSPREL_VISIT_CHILDREN(L_Implexp, 2)
OSPREL_VISIT_CHILDREN(R_Implexp, 2)
OSPREL_VISIT_CHILDREN(Bi_Implexp, 2)
OSPREL_VISIT_CHILDREN(Xorexp, 2)
OSPREL_VISIT_CHILDREN(Fiteexp, 3)
#undef OSPREL_VISIT_CHILDREN

Node* PropagateBoundInformation::visit(LTexp* node) { return decide(node); }
Node* PropagateBoundInformation::visit(LTEexp* node) { return decide(node); }
Node* PropagateBoundInformation::visit(GTexp* node) { return decide(node); }
Node* PropagateBoundInformation::visit(GTEexp* node) { return decide(node); }
Node* PropagateBoundInformation::visit(EQexp* node) { return decide(node); }
Node* PropagateBoundInformation::visit(NEQexp* node) { return decide(node); }

// A node always dispatches to its concrete class.
#define OSPREL_ABSTRACT_VISIT(C)                      \
  Node* PropagateBoundInformation::visit(C* node) {   \
    assert(false && "visit of an abstract class");    \
    return node;                                      \
  }
OSPREL_ABSTRACT_NODES(OSPREL_ABSTRACT_VISIT)
#undef OSPREL_ABSTRACT_VISIT

}  // namespace tovi_frontend
