// The linear-constraint normalization of the container's clause generation
// for linear problems: terms are evaluated into polynomials on a stack, and
// each comparison becomes polynomial, relation, constant.
#include "normalizelpconstarints.h"

#include <cassert>
#include <iostream>

#include "copyvisitor.h"
#include "corvel_parser.h"
#include "deleter.h"
#include "nodeop.h"
#include "rational.h"

namespace tovi_frontend {

namespace {

// A term the pass cannot turn into a polynomial.  The texts stay as they
// are; scripts match them.
[[noreturn]] void unsupported(const char* text) {
  // The refusal text goes to standard output with the suffix appended and is flushed before the
  // exit with status 1.
  std::cout << text << "=> Terminating\n";
  std::cout.flush();
  corvel_exit(1);
}

aux::Rational valueOf(const Realconst* c) {
  // An exact rational built from the constant's numerator and denominator.
  return aux::Rational::genRational(c->getNumerator(), c->getDenominator());
}

// Returns a new node that belongs to whoever places it in the tree.
Realconst* constOf(const aux::Rational& r) { return new Realconst(r.getNumerator(), r.getDenominator()); }

// Puts `replacement` where `old` stands in old's parent; false without one.
bool replaceInParent(Node* old, Node* replacement) {
  // The old node is neither detached nor deleted here. A root has no parent, so the caller must
  // carry the replacement through `result_` or the part list.
  Node* parent = old->getParentNode();
  if (parent == nullptr) return false;
  parent->setChild(replacement, static_cast<unsigned>(old->getChildPos()));
  return true;
}

}  // namespace

// The stack must be empty. The result is whatever now stands for `root`: the root itself, or a
// `Boolconst` when a root comparison was decided.
Node* Normalizelpconstraints::normalize(Node* root, std::vector<bool>* folded_parts, uint64_t part_index) {
  assert(lifo_queue_.empty());
  result_ = nullptr;
  folded_parts_ = folded_parts;
  part_index_ = part_index;
  root->accept(this);
  return result_;
}

Polynomexp* Normalizelpconstraints::pop() {
  assert(!lifo_queue_.empty());
  Polynomexp* p = lifo_queue_.back();
  lifo_queue_.pop_back();
  return p;
}

// ---------------------------------------------------------------------------
// Terms: every visit leaves exactly one polynomial on the stack.

Node* Normalizelpconstraints::visit(Realvar* node) {
  // The variable moves into a new polynomial, so its link to the old term node, which is deleted
  // afterwards, is cleared.
  node->setParentNode(nullptr);
  lifo_queue_.push_back(new Polynomexp(node));
  return node;
}

Node* Normalizelpconstraints::visit(Realconst* node) {
  node->setParentNode(nullptr);
  lifo_queue_.push_back(new Polynomexp(node));
  return node;
}

// The passes before this one make integer constants (the 0 of l - r op 0):
// an integer v is read as v/1.
Node* Normalizelpconstraints::visit(Integerconst* node) {
  // The integer node is replaced by a new v/1 constant and deleted. Its caller's subtree is
  // consumed anyway.
  lifo_queue_.push_back(new Polynomexp(new Realconst(node->getValue(), 1)));
  delete node;
  return nullptr;
}

Node* Normalizelpconstraints::visit(Addexp* node) {
  assert(node->getNodeSize() == 2);
  node->getChild(0)->accept(this);
  node->getChild(1)->accept(this);
  // Pops the right operand (top) first, then the left.
  Polynomexp* q = pop();
  Polynomexp* p = pop();
  lifo_queue_.push_back(nodeop::addPolynom(q, p));
  delete node;
  return nullptr;
}

Node* Normalizelpconstraints::visit(Subexp* node) {
  assert(node->getNodeSize() == 2);
  node->getChild(0)->accept(this);
  node->getChild(1)->accept(this);
  Polynomexp* q = pop();
  Polynomexp* p = pop();
  // Left minus right, hence `p` before `q` despite the reversed pop order.
  lifo_queue_.push_back(nodeop::subPolynom(p, q));
  delete node;
  return nullptr;
}

Node* Normalizelpconstraints::visit(Multexp* node) {
  assert(node->getNodeSize() == 2);
  node->getChild(0)->accept(this);
  node->getChild(1)->accept(this);
  Polynomexp* q = pop();
  Polynomexp* p = pop();
  // A polynomial of size zero has no variable terms. So 2 * x or x * 2 pass, and x * y is refused.
  if (p->getSize() != 0 && q->getSize() != 0) {
    unsupported("Visitorm Normalizelpconstraints is not supporting products of terms with variables!!\n");
  }
  lifo_queue_.push_back(nodeop::multPolynom(p, q));
  delete node;
  return nullptr;
}

Node* Normalizelpconstraints::visit(Divexp* node) {
  assert(node->getNodeSize() == 2);
  node->getChild(0)->accept(this);
  node->getChild(1)->accept(this);
  Polynomexp* q = pop();
  Polynomexp* p = pop();
  // The divisor must be a constant, and a non-zero one: x / 0 is refused, x / 2 is divided.
  if (q->getSize() != 0) {
    unsupported("Visitorm Normalizelpconstraints is not supporting divisions by terms with variables!!\n");
  }
  if (q->getConstPart()->getNumerator() == 0) {
    unsupported("Visitorm Normalizelpconstraints is not supporting divisions by zero!!\n");
  }
  lifo_queue_.push_back(nodeop::divPolynom(p, q));
  delete node;
  return nullptr;
}

Node* Normalizelpconstraints::visit(Minusexp* node) {
  assert(node->getNodeSize() == 1);
  node->getChild(0)->accept(this);
  // The negated polynomial replaces the operand's one, so the stack size is unchanged.
  lifo_queue_.push_back(nodeop::negPolynom(pop()));
  delete node;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Comparisons

Node* Normalizelpconstraints::comparison(Node* node) {
  assert(node->getNodeSize() == 2);
  // Comparisons only stand below Boolean nodes, so no polynomial may be pending when one starts.
  assert(lifo_queue_.empty());
  node->getChild(0)->accept(this);
  node->getChild(1)->accept(this);
  Polynomexp* r = pop();
  Polynomexp* l = pop();
  Polynomexp* d = nodeop::subPolynom(l, r);
  Realconst* k = d->getConstPart();
  Realconst* rhs = constOf(-valueOf(k));
  k->setNumerator(0);
  k->setDenominator(1);
  k->setBV(new MpfrBoundValue(int64_t(0), int64_t(1)));
  // The old operands now live in the polynomials or have been deleted, so the new sides replace
  // them in place.
  node->setChild(d, 0);
  node->setChild(rhs, 1);
  // Without variables the comparison reads 0 rel v. The visit decides it: 3 < 5 gives v = 2, and 0
  // < 2 is true.
  if (d->getSize() == 0) return nullptr;  // decided by the caller
  // A disequation with variables is split at once rather than kept.
  if (dynamic_cast<NEQexp*>(node)) return splitDisequation(node, d, rhs);
  result_ = node;
  compexp_.push_back(node);
  return node;
}

// 0 rel v, read from the new right side v.
Node* Normalizelpconstraints::decide(Node* node, bool value) {
  // Sets the part's flag, puts the truth value in the comparison's slot and deletes the whole
  // comparison tree. For a root comparison, `result_` carries the constant back to `normalize`.
  folded_parts_->at(part_index_) = true;
  Boolconst* truth = new Boolconst(value);
  result_ = truth;
  replaceInParent(node, truth);
  Deleter deleter;
  deleter.deleteTree(node);
  return truth;
}

// The less-than takes the original sides and the greater-than the copies. Both are recorded for
// rescaling. Only the old node is deleted, because its sides now belong to the less-than.
Node* Normalizelpconstraints::splitDisequation(Node* node, Node* lhs, Node* rhs) {
  Copyvisitor copier;
  Node* lhs_copy = copier.copy(lhs);
  Node* rhs_copy = copier.copy(rhs);
  Node* less = new LTexp(lhs, rhs);
  Node* greater = new GTexp(lhs_copy, rhs_copy);
  Node* either = new Orexp(less, greater);
  replaceInParent(node, either);
  delete node;
  result_ = either;
  compexp_.push_back(less);
  compexp_.push_back(greater);
  return either;
}

namespace {

int64_t decidedRhs(Node* node) {
  // With the denominator positive, the fraction's sign is the numerator's sign: -3/4 reads as -3,
  // which is negative.
  Realconst* rhs = static_cast<Realconst*>(node->getChild(1));
  assert(rhs->getDenominator() > 0);
  return rhs->getNumerator();
}

}  // namespace

// Each relation is read as 0 rel v. For less-than that holds when v > 0; `GTexp` below holds when
// v < 0.
Node* Normalizelpconstraints::visit(LTexp* node) {
  if (Node* kept = comparison(node)) return kept;
  return decide(node, decidedRhs(node) > 0);
}

Node* Normalizelpconstraints::visit(LTEexp* node) {
  if (Node* kept = comparison(node)) return kept;
  return decide(node, decidedRhs(node) >= 0);
}

Node* Normalizelpconstraints::visit(GTexp* node) {
  if (Node* kept = comparison(node)) return kept;
  return decide(node, decidedRhs(node) < 0);
}

Node* Normalizelpconstraints::visit(GTEexp* node) {
  if (Node* kept = comparison(node)) return kept;
  return decide(node, decidedRhs(node) <= 0);
}

Node* Normalizelpconstraints::visit(EQexp* node) {
  if (Node* kept = comparison(node)) return kept;
  // 0 = v holds exactly when the numerator is zero.
  return decide(node, static_cast<Realconst*>(node->getChild(1))->getNumerator() == 0);
}

Node* Normalizelpconstraints::visit(NEQexp* node) {
  if (Node* kept = comparison(node)) return kept;
  return decide(node, static_cast<Realconst*>(node->getChild(1))->getNumerator() != 0);
}

// ---------------------------------------------------------------------------
// Boolean nodes: children by position, so a comparison that replaces itself
// is replaced in place.

Node* Normalizelpconstraints::booleanNode(Node* node) {
  // Children are revisited by index, so a comparison that replaced itself, even with an `Orexp`,
  // sits in the same slot. `result_` is set after the children, so the outermost Boolean node ends
  // as the result.
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned>(i))->accept(this);
  result_ = node;
  return node;
}

Node* Normalizelpconstraints::visit(Andexp* node) { return booleanNode(node); }
Node* Normalizelpconstraints::visit(Orexp* node) { return booleanNode(node); }
Node* Normalizelpconstraints::visit(L_Implexp* node) { return booleanNode(node); }
Node* Normalizelpconstraints::visit(R_Implexp* node) { return booleanNode(node); }
Node* Normalizelpconstraints::visit(Bi_Implexp* node) { return booleanNode(node); }
Node* Normalizelpconstraints::visit(Notexp* node) { return booleanNode(node); }

Node* Normalizelpconstraints::visit(Boolvar* node) {
  // Sets the result for a part that is just this atom.
  result_ = node;
  return node;
}

Node* Normalizelpconstraints::visit(Boolconst* node) {
  result_ = node;
  return node;
}

// ---------------------------------------------------------------------------
// Refusals

#define OSPREL_LP_UNSUPPORTED(C, TEXT)                  \
  Node* Normalizelpconstraints::visit(C* node) {        \
    unsupported(TEXT);                                  \
    return node;                                        \
  }
OSPREL_LP_UNSUPPORTED(Powerexp, "Visitorm Normalizelpconstraints is not supporting power() expressions!!\n")
OSPREL_LP_UNSUPPORTED(Nrtexp, "Visitorm Normalizelpconstraints is not supporting nrt() expressions!!\n")
OSPREL_LP_UNSUPPORTED(Lnexp, "Visitorm Normalizelpconstraints is not supporting ln() expressions!!\n")
OSPREL_LP_UNSUPPORTED(Expexp, "Visitorm Normalizelpconstraints is not supporting exp() expressions!!\n")
OSPREL_LP_UNSUPPORTED(Minexp, "Visitorm Normalizelpconstraints is not supporting min(a,b) expressions!!\n")
OSPREL_LP_UNSUPPORTED(Maxexp, "Visitorm Normalizelpconstraints is not supporting max(a,b) expressions!!\n")
OSPREL_LP_UNSUPPORTED(Absexp, "Visitorm Normalizelpconstraints is not supporting abs() expressions!!\n")
OSPREL_LP_UNSUPPORTED(Odeexp, "Visitorm Normalizelpconstraints is not supporting ODE expressions!!\n")
OSPREL_LP_UNSUPPORTED(Sinusexp, "Visitorm Normalizelpconstraints is not supporting sin() expressions!!\n")
OSPREL_LP_UNSUPPORTED(Cosinusexp, "Visitorm Normalizelpconstraints is not supporting cos() expressions!!\n")
OSPREL_LP_UNSUPPORTED(Integervar, "Visitorm Normalizelpconstraints is not supporting integer variables!!\n")
#undef OSPREL_LP_UNSUPPORTED

Node* Normalizelpconstraints::visit(Xorexp* node) { assert(false); return node; }
// These constructs are not expected in a part reaching this pass, and reaching one trips the
// assertion.
Node* Normalizelpconstraints::visit(Fiteexp* node) { assert(false); return node; }
Node* Normalizelpconstraints::visit(Iteexp* node) { assert(false); return node; }
Node* Normalizelpconstraints::visit(Polynomexp* node) { assert(false); return node; }
Node* Normalizelpconstraints::visit(Node* node) { assert(false); return node; }
Node* Normalizelpconstraints::visit(Boolexp* node) { assert(false); return node; }
Node* Normalizelpconstraints::visit(Term* node) { assert(false); return node; }
Node* Normalizelpconstraints::visit(Variable* node) { assert(false); return node; }
Node* Normalizelpconstraints::visit(Flowinvarexp* node) { return Visitor::visit(node); }

// ---------------------------------------------------------------------------
// Rescaling

namespace {

// The comparison of the turned class over the given sides; null for an
// equation, which keeps its class.
Node* reversed(Node* old, Node* lhs, Node* rhs) {
  // The new comparison takes the given sides and the turned relation. An equation gives null and
  // keeps its class.
  if (dynamic_cast<GTEexp*>(old)) return new LTEexp(lhs, rhs);
  if (dynamic_cast<GTexp*>(old)) return new LTexp(lhs, rhs);
  if (dynamic_cast<LTexp*>(old)) return new GTexp(lhs, rhs);
  if (dynamic_cast<LTEexp*>(old)) return new GTEexp(lhs, rhs);
  if (dynamic_cast<EQexp*>(old)) return nullptr;
  std::cerr << "Something went wrong!!!\n";
  assert(false);
  return nullptr;
}

}  // namespace

void Normalizelpconstraints::normalizeCompExp(std::vector<Node*>* roots) {
  // The entry is taken by reference, so a turned comparison also replaces its own entry in the
  // list.
  for (Node*& entry : compexp_) {
    assert(dynamic_cast<Compexp*>(entry));
    assert(dynamic_cast<Realconst*>(entry->getChild(1)));
    Polynomexp* p = dynamic_cast<Polynomexp*>(entry->getChild(0));
    assert(p != nullptr);
    Realconst* r = static_cast<Realconst*>(entry->getChild(1));
    if (p->getSize() == 0) continue;
    // Only zero coefficients: no first coefficient to scale by; the
    // comparison stays as it is.
    const Realconst* first = nullptr;
    for (const Realconst* c : *p->getCoeffList()) {
      if (c->getNumerator() != 0) {
        first = c;
        break;
      }
    }
    if (first == nullptr) continue;
    // A first coefficient of 1 needs no scaling.
    if (first->getNumerator() == 1 && first->getDenominator() == 1) continue;
    const aux::Rational k = valueOf(first);
    // Example: -2x + 4y <= 6 has k = -2 and s = -1/2. It scales to x - 2y with right side -3, and
    // because k is negative the relation turns, giving x - 2y >= -3.
    const aux::Rational s = aux::Rational(1, 1) / k;
    Polynomexp* scaled = nodeop::multPolynom(p, new Polynomexp(constOf(s)));
    Realconst* factor = constOf(s);
    // The right side is multiplied by the same factor. The temporary factor node and the old right
    // side are then deleted.
    Realconst* rhs = multRealconst(r, factor);
    delete factor;
    delete r;
    // A positive divisor keeps the relation, so the sides are replaced in place.
    if (k > aux::Rational()) {
      entry->setChild(scaled, 0);
      entry->setChild(rhs, 1);
      continue;
    }
    Node* turned = reversed(entry, scaled, rhs);
    if (turned == nullptr) {
      entry->setChild(scaled, 0);
      entry->setChild(rhs, 1);
      continue;
    }
    // A comparison without a parent is the root of a part, so every entry of `roots` that points
    // to it is replaced instead.
    if (!replaceInParent(entry, turned)) {
      bool found = false;
      if (roots != nullptr) {
        for (Node*& root : *roots) {
          if (root == entry) {
            root = turned;
            found = true;
          }
        }
      }
      assert(found && "a reversed root comparison reaches the part list");
    }
    // Only the old comparison is deleted, because its sides were already replaced by the new ones
    // held in `turned`.
    delete entry;
    entry = turned;
  }
}

}  // namespace tovi_frontend
