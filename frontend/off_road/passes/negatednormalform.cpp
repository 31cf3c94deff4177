// Negation normal form.  Negative polarity only arises below a `Notexp`, so a
// node visited under it always has a parent slot to be replaced in.
#include "negatednormalform.h"

#include <cassert>
#include <cstdlib>
#include <iostream>

#include "copyvisitor.h"
#include "tree_edit.h"
#include "corvel_parser.h"

namespace tovi_frontend {

namespace {

// A refused construct: the text stays exactly as it is; the run ends with
// status 1 so that a caller can tell the refusal from a success.
[[noreturn]] void refuse(const char* text) {
  // Writes to standard output, not to the error stream. The text is flushed before the exit call,
  // so all of it is written first.
  std::cout << text;
  std::cout.flush();
  corvel_exit(1);
}

}  // namespace

// Polarity, splitting and the result are reset on each call. The returned node can differ from
// `root` when the root was replaced, for example a root `Notexp` that deletes itself, so callers
// must use the return value.
Node* Negatednormalform::do_it(Node* root, bool split_neq) {
  negative_ = false;
  split_ = split_neq;
  return_node_ = nullptr;
  root->accept(this);
  // Every formula visit ends in `keep` or `replace`, so the result is set once the root's visit is
  // over.
  assert(return_node_ != 0);
  return return_node_;
}

// `putInPlaceOf` needs the node still linked to its parent, so it runs before the delete. Only
// `node` is deleted, because its children already belong to the replacement.
Node* Negatednormalform::replace(Node* node, Node* replacement) {
  putInPlaceOf(node, replacement);
  delete node;
  return_node_ = replacement;
  return replacement;
}

Node* Negatednormalform::keep(Node* node) {
  return_node_ = node;
  return node;
}

Node* Negatednormalform::visit(Notexp* node) {
  assert(node->getNodeSize()==1);
  // The polarity is flipped for the child and restored afterwards, so siblings visited later see
  // the old polarity. Trace for not(not p): the outer flip makes it negative, the inner flip makes
  // it positive, p is kept, the inner `Notexp` is replaced by p and then the outer one is replaced
  // by p.
  negative_ = !negative_;
  node->getChild(0)->accept(this);
  negative_ = !negative_;
  // The child slot now holds the child or its replacement.
  return replace(node, node->getChild(0));
}

// Children are rewritten first, under the same polarity, so their replacements already sit in this
// node's slots when they are moved. Under negation, and(a, b) becomes or(a', b') with each child
// already negated.
template <class Dual>
Node* Negatednormalform::connective(Node* node) {
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned int>(i))->accept(this);
  if (!negative_) return keep(node);
  Dual* dual = new Dual();
  for (Node* child : *node->getChildrenList()) dual->addChild(child);
  return replace(node, dual);
}

Node* Negatednormalform::visit(Andexp* node) { return connective<Orexp>(node); }
Node* Negatednormalform::visit(Orexp* node) { return connective<Andexp>(node); }

// Under negation, the variable is wrapped in a new `Notexp` placed in its parent's slot, and the
// variable itself is kept. For not(p), the wrapper takes the outer `Notexp`'s child slot, and that
// `Notexp` is then replaced by its child, the wrapper.
Node* Negatednormalform::visit(Boolvar* node) {
  if (!negative_) return keep(node);
  Node* parent = node->getParentNode();
  const unsigned int pos = static_cast<unsigned int>(node->getChildPos());
  Notexp* neg = new Notexp(node);
  if (parent != nullptr) {
    parent->setChild(neg, pos);
  }
  return keep(neg);
}

Node* Negatednormalform::visit(Boolconst* node) {
  if (!negative_) return keep(node);
  // not(true) becomes false. The old constant is deleted.
  return replace(node, new Boolconst(!node->getValue()));
}

Node* Negatednormalform::visit(Odeexp* node) {
  if (!negative_) return keep(node);
  std::cerr << "**** ERROR: " << "\n"
            << "ODE expressions may not occur negated to avoid unclear semantics." << "\n"
            << "Please reformulate the problem, e.g. by introducing an auxilliary" << "\n"
            << "variable that states that a variable  may not be equal to the" << "\n"
            << "endpoints of a flow." << "\n";
  std::cerr.flush();
  corvel_exit(1);
}

template <class Complement>
Node* Negatednormalform::inequality(Node* node) {
  assert(node->getNodeSize()==2);
  if (!negative_) return keep(node);
  return replace(node, new Complement(node->getChild(0), node->getChild(1)));
}

Node* Negatednormalform::visit(LTexp* node) { return inequality<GTEexp>(node); }
Node* Negatednormalform::visit(LTEexp* node) { return inequality<GTexp>(node); }
Node* Negatednormalform::visit(GTexp* node) { return inequality<LTEexp>(node); }
Node* Negatednormalform::visit(GTEexp* node) { return inequality<LTexp>(node); }

Node* Negatednormalform::splitDisequation(Node* node) {
  // The less-than side gets the copies and the greater-than side the original operands, so each
  // subtree has exactly one parent. Example: a != b becomes or(a' < b', a > b).
  Copyvisitor copier;
  Node* l = node->getChild(0);
  Node* r = node->getChild(1);
  Node* l_copy = copier.copy(l);
  Node* r_copy = copier.copy(r);
  return replace(node, new Orexp(new LTexp(l_copy, r_copy), new GTexp(l, r)));
}

Node* Negatednormalform::visit(EQexp* node) {
  assert(node->getNodeSize()==2);
  // A positive equation is kept even with splitting on. Only its negation becomes a disequation,
  // which may then be split.
  if (!negative_) return keep(node);
  if (split_) return splitDisequation(node);
  return replace(node, new NEQexp(node->getChild(0), node->getChild(1)));
}

Node* Negatednormalform::visit(NEQexp* node) {
  assert(node->getNodeSize()==2);
  // A negated disequation becomes an equation and is never split. A positive one is split only
  // when splitting is on.
  if (negative_) return replace(node, new EQexp(node->getChild(0), node->getChild(1)));
  if (split_) return splitDisequation(node);
  return keep(node);
}

// The exact refusal texts of the constructs that must be eliminated first.
Node* Negatednormalform::visit(L_Implexp*) {
  refuse("Not yet implemented. \n Before you can create negated normalform\nyou have to use the eliminate_impl visitor!!!\n");
}
Node* Negatednormalform::visit(R_Implexp*) {
  refuse("Not yet implemented. \n Before you can create negated normalform\nyou have to use the eliminate_impl visitor!!!\n");
}
Node* Negatednormalform::visit(Bi_Implexp*) {
  refuse("Not yet implemented. \n Before you can create negated normalform\nyou have to use the eliminate_impl visitor!!!\n");
}
Node* Negatednormalform::visit(Xorexp*) {
  refuse("You can not produce nnf while your parsetree\nstill contains xor nodes!!\nSolution: eliminate xor nodes first\n");
}
Node* Negatednormalform::visit(Fiteexp*) {
  refuse("You can not produce nnf while your parsetree\nstill contains if_then_else (fite) nodes!!\n");
}
Node* Negatednormalform::visit(Iteexp*) {
  refuse("You can not produce nnf while your parsetree\nstill contains if_then_else (ite) nodes!!\n");
}

// Abstract node classes are never visited as such.
Node* Negatednormalform::visit(Node*) { assert(false); return nullptr; }
Node* Negatednormalform::visit(Boolexp*) { assert(false); return nullptr; }
Node* Negatednormalform::visit(Term*) { assert(false); return nullptr; }
Node* Negatednormalform::visit(Variable*) { assert(false); return nullptr; }
Node* Negatednormalform::visit(Flowinvarexp* node) { return Visitor::visit(node); }

// Terms: comparisons are not entered, so no formula leads here.
#define OSPREL_TERM(C) \
  Node* Negatednormalform::visit(C* node) { return node; }
// Terms keep the node and leave `return_node_` untouched.
OSPREL_TERM(Integervar)
OSPREL_TERM(Realvar)
OSPREL_TERM(Addexp)
OSPREL_TERM(Subexp)
OSPREL_TERM(Multexp)
OSPREL_TERM(Divexp)
OSPREL_TERM(Sinusexp)
OSPREL_TERM(Cosinusexp)
OSPREL_TERM(Minusexp)
OSPREL_TERM(Polynomexp)
OSPREL_TERM(Powerexp)
OSPREL_TERM(Nrtexp)
OSPREL_TERM(Lnexp)
OSPREL_TERM(Expexp)
OSPREL_TERM(Minexp)
OSPREL_TERM(Maxexp)
OSPREL_TERM(Absexp)
OSPREL_TERM(Integerconst)
OSPREL_TERM(Realconst)
#undef OSPREL_TERM

}  // namespace tovi_frontend
