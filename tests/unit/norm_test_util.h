// Builders, a compact printer and a tree checker for the tests of the
// normalization and sharing visitors.
#ifndef OSPREL_NORM_TEST_UTIL_H
#define OSPREL_NORM_TEST_UTIL_H

#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "anydel.h"
#include "nodes.h"

namespace normtest {

using namespace tovi_frontend;

// Each builder returns a fresh heap node that the caller owns until it is added under a parent;
// primed defaults to false, and a primed variable prints with a trailing quote, as in x'.
inline Node* rv(const std::string& n, bool primed = false) { return new Realvar(n, primed); }
inline Node* iv(const std::string& n, bool primed = false) { return new Integervar(n, primed); }
inline Node* bv(const std::string& n, bool primed = false) { return new Boolvar(n, primed); }
inline Node* ic(int64_t v) { return new Integerconst(v); }
// The tests build rc(2, 4) and then see it printed as 1/2, so the fraction is stored reduced and
// not as it was passed.
inline Node* rc(int64_t n, int64_t d) { return new Realconst(n, d); }
inline Node* bc(bool v) { return new Boolconst(v); }

template <class X>
Node* mk(std::initializer_list<Node*> children) {
  X* n = new X();
  for (Node* c : children) n->addChild(c);
  return n;
}

inline Node* add(std::initializer_list<Node*> c) { return mk<Addexp>(c); }
inline Node* mul(std::initializer_list<Node*> c) { return mk<Multexp>(c); }
inline Node* sub(Node* a, Node* b) { return mk<Subexp>({a, b}); }
inline Node* neg(Node* a) { return mk<Minusexp>({a}); }
// The exponent is stored as an integer constant in child position 1, so pw(rv("y"), 2) prints as
// (^ y 2).
inline Node* pw(Node* a, int64_t k) { return mk<Powerexp>({a, ic(k)}); }
inline Node* mn(Node* a, Node* b) { return mk<Minexp>({a, b}); }
inline Node* mx(Node* a, Node* b) { return mk<Maxexp>({a, b}); }
inline Node* ab(Node* a) { return mk<Absexp>({a}); }
inline Node* lt(Node* a, Node* b) { return mk<LTexp>({a, b}); }
inline Node* le(Node* a, Node* b) { return mk<LTEexp>({a, b}); }
inline Node* gt(Node* a, Node* b) { return mk<GTexp>({a, b}); }
inline Node* ge(Node* a, Node* b) { return mk<GTEexp>({a, b}); }
inline Node* eq(Node* a, Node* b) { return mk<EQexp>({a, b}); }
inline Node* ne(Node* a, Node* b) { return mk<NEQexp>({a, b}); }
inline Node* conj(std::initializer_list<Node*> c) { return mk<Andexp>(c); }
inline Node* disj(std::initializer_list<Node*> c) { return mk<Orexp>(c); }
inline Node* no(Node* a) { return mk<Notexp>({a}); }
inline Node* impl(Node* a, Node* b) { return mk<R_Implexp>({a, b}); }

// Deletes the whole tree through the Anydel visitor; the node pointers passed in must not be used
// afterwards.
inline void freeTree(Node* n) {
  Anydel del;
  n->accept(&del);
}

// Compact prefix form: (+ x 2), (< x 1/2), (and a (not b)), x'.
inline void printInto(std::ostream& os, Node* n) {
  // A null pointer prints as NULL instead of being dereferenced, so broken trees can still show up
  // in failure messages.
  if (n == nullptr) { os << "NULL"; return; }
  // Constants and variables are tested before the operator chain, and their branches return
  // without brackets or children; rv("x") takes the Variable branch and prints as x.
  if (auto* b = dynamic_cast<Boolconst*>(n)) { os << (b->getValue() ? "true" : "false"); return; }
  if (auto* i = dynamic_cast<Integerconst*>(n)) { os << i->getValue(); return; }
  if (auto* r = dynamic_cast<Realconst*>(n)) {
    os << r->getNumerator() << "/" << r->getDenominator();
    return;
  }
  if (auto* v = dynamic_cast<Variable*>(n)) {
    os << v->getName() << (v->isPrimed() ? "'" : "");
    return;
  }
  // A node type missing from the chain below still prints its children, with ? as its operator.
  const char* op = "?";
  if (dynamic_cast<Addexp*>(n)) op = "+";
  else if (dynamic_cast<Multexp*>(n)) op = "*";
  else if (dynamic_cast<Subexp*>(n)) op = "-";
  else if (dynamic_cast<Divexp*>(n)) op = "/";
  else if (dynamic_cast<Minusexp*>(n)) op = "neg";
  else if (dynamic_cast<Powerexp*>(n)) op = "^";
  else if (dynamic_cast<Minexp*>(n)) op = "min";
  else if (dynamic_cast<Maxexp*>(n)) op = "max";
  else if (dynamic_cast<Absexp*>(n)) op = "abs";
  else if (dynamic_cast<Sinusexp*>(n)) op = "sin";
  else if (dynamic_cast<Cosinusexp*>(n)) op = "cos";
  else if (dynamic_cast<Expexp*>(n)) op = "exp";
  else if (dynamic_cast<Lnexp*>(n)) op = "ln";
  else if (dynamic_cast<Nrtexp*>(n)) op = "nrt";
  else if (dynamic_cast<LTexp*>(n)) op = "<";
  else if (dynamic_cast<LTEexp*>(n)) op = "<=";
  else if (dynamic_cast<GTexp*>(n)) op = ">";
  else if (dynamic_cast<GTEexp*>(n)) op = ">=";
  else if (dynamic_cast<EQexp*>(n)) op = "=";
  else if (dynamic_cast<NEQexp*>(n)) op = "!=";
  else if (dynamic_cast<Andexp*>(n)) op = "and";
  else if (dynamic_cast<Orexp*>(n)) op = "or";
  else if (dynamic_cast<Notexp*>(n)) op = "not";
  else if (dynamic_cast<R_Implexp*>(n)) op = "->";
  else if (dynamic_cast<L_Implexp*>(n)) op = "<-";
  else if (dynamic_cast<Bi_Implexp*>(n)) op = "<->";
  else if (dynamic_cast<Xorexp*>(n)) op = "xor";
  // add({rv("x"), ic(2)}) prints as (+ x 2): the operator, then a space before each child in
  // position order, then the closing bracket.
  os << "(" << op;
  for (size_t i = 0; i < n->getNodeSize(); ++i) {
    os << " ";
    printInto(os, n->getChild(static_cast<unsigned>(i)));
  }
  os << ")";
}

inline std::string str(Node* n) {
  std::ostringstream os;
  printInto(os, n);
  return os.str();
}

// Empty when the tree under root is a proper tree: every child names its
// parent and position, no node is reachable twice, no node is dirty, and
// the root has no parent.
inline std::string treeProblems(Node* root) {
  // Uses an explicit stack instead of recursion and keeps going after the first problem, so one
  // failure message lists every fault found.
  std::ostringstream problems;
  std::set<Node*> seen;
  std::vector<Node*> stack{root};
  if (root->getParentNode() != nullptr) problems << "root has a parent; ";
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    // A node shared by two parents is pushed once from each parent, so the second pop reports it
    // here.
    if (!seen.insert(n).second) problems << "reached twice: " << str(n) << "; ";
    if (n->isDirty()) problems << "dirty: " << str(n) << "; ";
    for (size_t i = 0; i < n->getNodeSize(); ++i) {
      Node* c = n->getChild(static_cast<unsigned>(i));
      // A null child is reported but not pushed, so the walk never dereferences it.
      if (c == nullptr) { problems << "null child; "; continue; }
      if (c->getParentNode() != n) problems << "wrong parent of " << str(c) << "; ";
      // The stored position must equal the index in the parent's child list, for example 1 for the
      // second operand.
      if (c->getChildPos() != i) problems << "wrong position of " << str(c) << "; ";
      stack.push_back(c);
    }
  }
  // An empty string means no problem was found; the tests compare the result with "".
  return problems.str();
}

// Counts the root plus all of its descendants recursively; a node reachable from two parents is
// counted each time it is reached, and there is no null check.
inline size_t countNodes(Node* root) {
  size_t n = 1;
  for (size_t i = 0; i < root->getNodeSize(); ++i)
    n += countNodes(root->getChild(static_cast<unsigned>(i)));
  return n;
}

}  // namespace normtest

#endif
