// The disjunctive normal form over x, y and z, computed on boxes.
#include "disjunctivenormalform.h"

#include <cassert>
#include <cmath>

#include "copyvisitor.h"
#include "deleter.h"
#include "norm_support.h"
#include "writer_support.h"

namespace tovi_frontend {

namespace {

// Rewrites a negation-normal formula of simple bounds into a disjunction of boxes over x, y and z.
// Each visit of a conjunction or disjunction first rewrites its children and then combines them.
// conjoin distributes conjunctions over disjunctions. computeSimpAnd narrows a copy of declared_
// by every bound of a monomial through updateValues and turns the box back into bounds with
// boxToConjunction. computeSimpOr drops constants and any monomial whose box lies inside
// another's. Results are built as new trees and each visit deletes the node it replaced, so copies
// are taken wherever a child must outlive its parent.
const char* const kName = "Disjunctivenormalform";
const char* const kAxisNames[3] = {"x", "y", "z"};

// a lies at or above b as a lower end (every point above a is above b).
bool lowerAtOrAbove(const BoxEnd& a, const BoxEnd& b) {
  // Example: a = {2, strict} and b = {2, non-strict} gives true, since x > 2 implies x >= 2;
  // swapped it gives false, as only b keeps the point 2.
  return a.value > b.value || (a.value == b.value && (a.strict || !b.strict));
}
bool upperAtOrBelow(const BoxEnd& a, const BoxEnd& b) {
  // Mirror of lowerAtOrAbove for upper ends: x < 5 lies at or below x <= 5, not the other way
  // round.
  return a.value < b.value || (a.value == b.value && (a.strict || !b.strict));
}
// a cuts off more than b.
bool lowerTighter(const BoxEnd& a, const BoxEnd& b) {
  // Equal ends count as tighter only when a is strict and b is not, so two equal ends never
  // replace each other.
  return a.value > b.value || (a.value == b.value && a.strict && !b.strict);
}
bool upperTighter(const BoxEnd& a, const BoxEnd& b) {
  return a.value < b.value || (a.value == b.value && a.strict && !b.strict);
}

// A constant known by the point interval [v, v].
Realconst* pointConstant(double v) {
  // A point interval, so updateValues reads the written bound back with both ends equal to v.
  auto* c = new Realconst();
  c->setBV(new MpfrBoundValue(static_cast<long double>(v), static_cast<long double>(v)));
  return c;
}

Node* copyOf(Node* n) {
  Copyvisitor copier;
  return copier.copy(n);
}

void deleteTree(Node* n) {
  Deleter deleter;
  deleter.deleteTree(n);
}

// The interval of a bound-list constant.
MpfrBoundValue* constantInterval(Node* c) {
  auto* t = dynamic_cast<Constant*>(c);
  assert(t != nullptr && t->getBV() != nullptr && "false");
  return t->getBV();
}

}  // namespace

bool Box::isEmpty() const {
  for (int a = 0; a < 3; ++a) {
    // Example: x >= 3 with x <= 2 is empty, x > 2 with x <= 2 is empty, and x >= 2 with x <= 2
    // keeps the point 2.
    if (lower[a].value > upper[a].value) return true;
    if (lower[a].value == upper[a].value && (lower[a].strict || upper[a].strict)) return true;
  }
  return false;
}

bool Box::isInside(const Box& other) const {
  for (int a = 0; a < 3; ++a) {
    // Inclusion is checked per axis with strictness: [0, 5) lies inside [0, 5], but [0, 5] does
    // not lie inside [0, 5).
    if (!lowerAtOrAbove(lower[a], other.lower[a]) || !upperAtOrBelow(upper[a], other.upper[a])) return false;
  }
  return true;
}

int axisOf(const std::string& name) {
  for (int a = 0; a < 3; ++a) {
    if (name == kAxisNames[a]) return a;
  }
  return -1;
}

Box declaredBox(const std::vector<Node*>* bounds) {
  Box box;
  for (int a = 0; a < 3; ++a) {
    // Axes start unbounded and non-strict, so an undeclared axis never forces a bound into the
    // output.
    box.lower[a] = {-INFINITY, false};
    box.upper[a] = {INFINITY, false};
  }
  assert(bounds->size() % 2 == 0 && "bounds come in pairs");
  // Each pair is lower <= v followed by v <= upper; the variable is read from the first element of
  // the pair.
  for (std::size_t i = 0; i + 1 < bounds->size(); i += 2) {
    auto* v = dynamic_cast<Variable*>((*bounds)[i]->getChild(1));
    if (v == nullptr) continue;
    const int a = axisOf(v->getName());
    if (a < 0) continue;
    // Outward: the lower constant's lower end and the upper constant's upper end, both non-strict.
    box.lower[a] = {constantInterval((*bounds)[i]->getChild(0))->getLowerDouble(), false};
    box.upper[a] = {constantInterval((*bounds)[i + 1]->getChild(1))->getUpperDouble(), false};
  }
  return box;
}

Disjunctivenormalform::Disjunctivenormalform(const std::vector<Node*>* bounds)
    : result_(nullptr), declared_(declaredBox(bounds)) {}

Node* Disjunctivenormalform::apply(Node* node) {
  // The returned tree may differ from node, because the visits of conjunctions and disjunctions
  // delete their own node.
  result_ = node->accept(this);
  return result_;
}

void Disjunctivenormalform::updateValues(Box& box, Node* comparison) {
  auto* v = dynamic_cast<Variable*>(comparison->getChild(0));
  auto* c = dynamic_cast<Constant*>(comparison->getChild(1));
  if (v == nullptr || c == nullptr || c->getBV() == nullptr) {
    writer::refuse(kName, "comparisons other than simple bounds");
  }
  const int a = axisOf(v->getName());
  // A bound on another variable leaves the box as it is, which projects that variable away.
  if (a < 0) return;
  // Outward: the lower end of the constant for a lower bound, the upper end
  // for an upper bound.
  const double lo = c->getBV()->getLowerDouble();
  const double hi = c->getBV()->getUpperDouble();
  auto raise = [&](BoxEnd e) {
    // raise and cut only narrow the box and ignore a looser end, so the order of the atoms does
    // not change the box.
    if (lowerTighter(e, box.lower[a])) box.lower[a] = e;
  };
  auto cut = [&](BoxEnd e) {
    if (upperTighter(e, box.upper[a])) box.upper[a] = e;
  };
  if (dynamic_cast<GTEexp*>(comparison)) {
    raise({lo, false});
  } else if (dynamic_cast<GTexp*>(comparison)) {
    raise({lo, true});
  } else if (dynamic_cast<LTEexp*>(comparison)) {
    cut({hi, false});
  } else if (dynamic_cast<LTexp*>(comparison)) {
    cut({hi, true});
  } else if (dynamic_cast<EQexp*>(comparison)) {
    // An equation whose constant has the interval [lo, hi] keeps the axis within [lo, hi]; a point
    // constant c pins it to c.
    raise({lo, false});
    cut({hi, false});
  } else {
    writer::refuse(kName, "!= comparisons");
  }
}

Node* Disjunctivenormalform::boxToConjunction(const Box& box) {
  if (box.isEmpty()) return new Boolconst(false);
  std::vector<Node*> bounds;
  for (int a = 0; a < 3; ++a) {
    const BoxEnd& lo = box.lower[a];
    const BoxEnd& hi = box.upper[a];
    // Only ends tighter than the declared range are written: with x declared in [0, 10], a lower
    // end {0, non-strict} is dropped, while {0, strict} yields x > 0.
    if (lowerTighter(lo, declared_.lower[a])) {
      Node* var = new Realvar(kAxisNames[a], false);
      Node* k = pointConstant(lo.value);
      bounds.push_back(lo.strict ? static_cast<Node*>(new GTexp(var, k)) : new GTEexp(var, k));
    }
    if (upperTighter(hi, declared_.upper[a])) {
      Node* var = new Realvar(kAxisNames[a], false);
      Node* k = pointConstant(hi.value);
      bounds.push_back(hi.strict ? static_cast<Node*>(new LTexp(var, k)) : new LTEexp(var, k));
    }
  }
  // A box equal to the declared ranges states nothing beyond them, so it is true.
  if (bounds.empty()) return new Boolconst(true);
  if (bounds.size() == 1) return bounds[0];
  return new Andexp(&bounds);
}

Node* Disjunctivenormalform::computeSimpAnd(const std::vector<Node*>& atoms) {
  Box box = declared_;
  for (Node* atom : atoms) {
    if (auto* b = dynamic_cast<Boolconst*>(atom)) {
      // A false atom makes the whole conjunction false; a true one is skipped.
      if (!b->getValue()) return new Boolconst(false);
      continue;
    }
    if (dynamic_cast<Boolvar*>(atom) || dynamic_cast<Notexp*>(atom)) writer::refuse(kName, "Boolean variables");
    if (!dynamic_cast<Compexp*>(atom)) writer::refuse(kName, "formulas that are not in negation normal form");
    // Atoms are only read; the result is built anew from the box, so the caller keeps ownership of
    // them.
    updateValues(box, atom);
  }
  return boxToConjunction(box);
}

Node* Disjunctivenormalform::computeSimpAnd(Node* a, Node* b) {
  std::vector<Node*> atoms;
  for (Node* arg : {a, b}) {
    // A conjunction contributes its children, so conjunction inputs flatten one level into a
    // single box.
    if (dynamic_cast<Andexp*>(arg)) {
      atoms.insert(atoms.end(), arg->getChildrenList()->begin(), arg->getChildrenList()->end());
    } else {
      atoms.push_back(arg);
    }
  }
  return computeSimpAnd(atoms);
}

Box Disjunctivenormalform::boxOf(Node* monomial) {
  Box box = declared_;
  if (dynamic_cast<Andexp*>(monomial)) {
    // No constant or type checks here, because computeSimpOr has already filtered the monomials.
    for (Node* c : *monomial->getChildrenList()) updateValues(box, c);
  } else {
    updateValues(box, monomial);
  }
  return box;
}

void Disjunctivenormalform::removeEqualMonomials(std::vector<Node*>& monomials) {
  assert(monomials.size() >= 2 && "simp_children.size() >= 2");
  // Removed monomials become nullptr so the indices stay stable; each box is recomputed from its
  // tree.
  for (std::size_t t = 0; t < monomials.size(); ++t) {
    if (monomials[t] == nullptr) continue;
    Box box_t = boxOf(monomials[t]);
    for (std::size_t i = t + 1; i < monomials.size(); ++i) {
      if (monomials[i] == nullptr) continue;
      const Box box_i = boxOf(monomials[i]);
      // Tested first, so of two equal boxes the later monomial is deleted and the earlier kept.
      if (box_i.isInside(box_t)) {
        deleteTree(monomials[i]);
        monomials[i] = nullptr;
      } else if (box_t.isInside(box_i)) {
        // The larger monomial takes the earlier position.
        deleteTree(monomials[t]);
        monomials[t] = monomials[i];
        monomials[i] = nullptr;
        // Later monomials are now compared with the larger box moved into t. Example: with x boxes
        // [0,1], [0,2], [0,3], position 0 takes the second monomial, then the third, and ends
        // holding the third alone.
        box_t = box_i;
      }
    }
  }
}

Node* Disjunctivenormalform::computeSimpOr(const std::vector<Node*>& owned) {
  std::vector<Node*> kept;
  bool is_true = false;
  for (Node* m : owned) {
    auto* b = dynamic_cast<Boolconst*>(m);
    // Constants are removed; once a true one is seen, every later monomial is deleted without
    // being checked.
    if (b != nullptr || is_true) {
      if (b != nullptr && b->getValue()) is_true = true;
      deleteTree(m);
      continue;
    }
    if (dynamic_cast<Boolvar*>(m) || dynamic_cast<Notexp*>(m)) writer::refuse(kName, "Boolean variables");
    if (!dynamic_cast<Compexp*>(m) && !dynamic_cast<Andexp*>(m)) {
      writer::refuse(kName, "formulas that are not in negation normal form");
    }
    kept.push_back(m);
  }
  // A true disjunct makes the disjunction true, and the monomials kept before it are freed.
  if (is_true) {
    for (Node* m : kept) deleteTree(m);
    return new Boolconst(true);
  }
  if (kept.empty()) return new Boolconst(false);
  if (kept.size() == 1) return kept[0];
  removeEqualMonomials(kept);
  std::vector<Node*> survivors;
  for (Node* m : kept) {
    if (m != nullptr) survivors.push_back(m);
  }
  if (survivors.size() == 1) return survivors[0];
  return new Orexp(&survivors);
}

Node* Disjunctivenormalform::conjoin(Node* a, Node* b) {
  for (Node* arg : {a, b}) {
    auto* c = dynamic_cast<Boolconst*>(arg);
    if (c != nullptr && !c->getValue()) return new Boolconst(false);
  }
  const bool a_or = dynamic_cast<Orexp*>(a) != nullptr;
  const bool b_or = dynamic_cast<Orexp*>(b) != nullptr;
  if (!a_or && !b_or) return computeSimpAnd(a, b);
  std::vector<Node*> monomials;
  if (a_or && b_or) {
    for (Node* d1 : *a->getChildrenList()) {
      // Every pair of disjuncts forms one monomial, so 2 and 3 disjuncts give 6 before
      // computeSimpOr prunes them.
      for (Node* d2 : *b->getChildrenList()) monomials.push_back(computeSimpAnd(d1, d2));
    }
  } else {
    Node* d = a_or ? a : b;
    Node* e = a_or ? b : a;
    // When only one side is a disjunction, the other side is conjoined with each of its disjuncts.
    for (Node* di : *d->getChildrenList()) monomials.push_back(computeSimpAnd(di, e));
  }
  return computeSimpOr(monomials);
}

// ---------------------------------------------------------------------------
// Connectives

Node* Disjunctivenormalform::visit(Andexp* node) {
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) {
    Node* child = node->getChild(static_cast<unsigned>(i));
    Node* r = child->accept(this);
    // Children are normalized first; a child's visit may delete the old child, so the new tree is
    // stored in its place.
    if (r != child) node->setChild(r, static_cast<unsigned>(i));
  }
  // Folded from the left: for two children the conjunction of both.
  Boolconst unit(true);
  // With one child, the stack-local true stands in as the second operand, so that child still
  // passes through computeSimpAnd; conjoin only reads it, so it is never deleted.
  Node* acc = conjoin(node->getChild(0), node->getNodeSize() > 1 ? node->getChild(1) : &unit);
  for (std::size_t i = 2; i < node->getNodeSize(); ++i) {
    Node* next = conjoin(acc, node->getChild(static_cast<unsigned>(i)));
    // Each intermediate result is freed once the next fold step has read it.
    deleteTree(acc);
    acc = next;
  }
  // conjoin builds its result from new nodes, so deleting the conjunction with its children leaves
  // acc intact.
  deleteTree(node);
  return acc;
}

Node* Disjunctivenormalform::visit(Orexp* node) {
  std::vector<Node*> monomials;
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) {
    Node* child = node->getChild(static_cast<unsigned>(i));
    Node* r = child->accept(this);
    if (r != child) node->setChild(r, static_cast<unsigned>(i));
    if (dynamic_cast<Orexp*>(r)) {
      // Nested disjunctions flatten into their disjuncts; copies are taken because deleting node
      // below frees the originals.
      for (Node* d : *r->getChildrenList()) monomials.push_back(copyOf(d));
    } else {
      monomials.push_back(copyOf(r));
    }
  }
  Node* result = computeSimpOr(monomials);
  deleteTree(node);
  return result;
}

Node* Disjunctivenormalform::visit(Notexp* node) {
  // A negated Boolean variable passes unchanged only at the top level; inside a conjunction or
  // disjunction it is refused by computeSimpAnd or computeSimpOr.
  if (!dynamic_cast<Boolvar*>(node->getChild(0))) writer::refuse(kName, "formulas that are not in negation normal form");
  return node;
}

#define OSPREL_DNF_SAME(C) \
  Node* Disjunctivenormalform::visit(C* node) { return node; }
// Comparisons, leaves and arithmetic are returned unchanged; atoms are checked only when a
// conjunction or disjunction reads them.
OSPREL_DNF_SAME(EQexp)
OSPREL_DNF_SAME(GTEexp)
OSPREL_DNF_SAME(GTexp)
OSPREL_DNF_SAME(LTEexp)
OSPREL_DNF_SAME(LTexp)
OSPREL_DNF_SAME(Boolvar)
OSPREL_DNF_SAME(Integervar)
OSPREL_DNF_SAME(Realvar)
OSPREL_DNF_SAME(Boolconst)
OSPREL_DNF_SAME(Integerconst)
OSPREL_DNF_SAME(Realconst)
OSPREL_DNF_SAME(Addexp)
OSPREL_DNF_SAME(Subexp)
OSPREL_DNF_SAME(Multexp)
OSPREL_DNF_SAME(Divexp)
OSPREL_DNF_SAME(Sinusexp)
OSPREL_DNF_SAME(Cosinusexp)
OSPREL_DNF_SAME(Minusexp)
OSPREL_DNF_SAME(Powerexp)
OSPREL_DNF_SAME(Nrtexp)
OSPREL_DNF_SAME(Lnexp)
OSPREL_DNF_SAME(Expexp)
OSPREL_DNF_SAME(Minexp)
OSPREL_DNF_SAME(Maxexp)
OSPREL_DNF_SAME(Odeexp)
OSPREL_DNF_SAME(Absexp)
#undef OSPREL_DNF_SAME

Node* Disjunctivenormalform::visit(L_Implexp*) { writer::refuse(kName, "<- expressions"); }
// Each of these ends the run through writer::refuse, so no value is returned.
Node* Disjunctivenormalform::visit(R_Implexp*) { writer::refuse(kName, "-> expressions"); }
Node* Disjunctivenormalform::visit(Bi_Implexp*) { writer::refuse(kName, "<-> expressions"); }
Node* Disjunctivenormalform::visit(NEQexp*) { writer::refuse(kName, "!= comparisons"); }
Node* Disjunctivenormalform::visit(Fiteexp*) { writer::refuse(kName, "if-then-else formulas"); }
Node* Disjunctivenormalform::visit(Xorexp*) { writer::refuse(kName, "xor expressions"); }
Node* Disjunctivenormalform::visit(Iteexp*) { writer::refuse(kName, "ite() expressions"); }
Node* Disjunctivenormalform::visit(Polynomexp*) { writer::refuse(kName, "polynomial expressions"); }
Node* Disjunctivenormalform::visit(Flowinvarexp* node) { return Visitor::visit(node); }

OSPREL_ABSTRACT_VISITS_UNREACHABLE(Disjunctivenormalform)

}  // namespace tovi_frontend
