/*
 * Copies a subtree without recursion. copyTree walks the tree with the pending_ stack, and once a
 * node's children are copied, build makes that node's copy from the copies on top of the copies_
 * stack. Most copies keep the source's node id and instance id, and terms get their own copy of
 * the interval. Comparisons keep their linear flag but not their linear constraint. Both stacks
 * are members, shared by every visit and reset at the start of each copy.
 */
#include "copyvisitor.h"

#include <cassert>
#include <iostream>

namespace tovi_frontend {

namespace {

void copyIds(Node* from, Node* to) {
  to->setNodeId(from->getNodeId());
  to->setInstanceId(from->getInstanceId());
}

// The copy gets its own copy of the source's interval; a source without one
// leaves the copy's as its constructor made it.
void copyInterval(Term* from, Term* to) {
  if (from->getBV() != nullptr) to->setBV(new MpfrBoundValue(from->getBV()));
}

}  // namespace

// Only this entry point checks for null; every visit goes straight to copyTree.
Node* Copyvisitor::copy(Node* node) {
  if (node == nullptr) {
    std::cout << "node is null!!!" << std::endl;
    return nullptr;
  }
  return copyTree(node);
}

namespace {

// The children a copy is built from: an exponent or a root index is rebuilt
// from its value and a polynomial from its own lists.
std::size_t copiedChildren(Node* node) {
  // These counts must match the pops in each class's build, or copies_ would be left holding
  // copies that no build consumes. A power or root queues only its base, child 0, and a polynomial
  // queues nothing.
  switch (kindOf(node)) {
    case NodeKind::Powerexp:
    case NodeKind::Nrtexp:
      return 1;
    case NodeKind::Polynomexp:
      return 0;
    default:
      return node->getNodeSize();
  }
}

}  // namespace

// A post-order walk with an explicit stack, so a deep tree does not deepen the call stack. For
// Addexp(x, 3): Addexp is marked and 3 then x are queued, leaving x on top. x is built first, then
// 3. Addexp's build then pops 3 as rhs and x as lhs, leaving one copy.
Node* Copyvisitor::copyTree(Node* node) {
  // Whatever an earlier copy left behind is discarded first.
  pending_.clear();
  copies_.clear();
  pending_.emplace_back(node, false);
  while (!pending_.empty()) {
    Node* next = pending_.back().first;
    // On the second visit of a node, the copies of all its children lie on top of copies_, with
    // the last child topmost.
    if (pending_.back().second) {
      pending_.pop_back();
      copies_.push_back(build(next));
      continue;
    }
    // The flag is set before the children are queued, because afterwards back() is a child's entry
    // and emplace_back may move the vector.
    pending_.back().second = true;
    // Queued last to first, so the children are copied first to last.
    for (std::size_t k = copiedChildren(next); k-- > 0;) pending_.emplace_back(next->getChild(k), false);
  }
  // Each build pops exactly the copies of its queued children and pushes one, so only the root's
  // copy remains.
  assert(copies_.size() == 1);
  Node* copy = copies_.back();
  copies_.clear();
  return copy;
}

// Chooses the typed overload by node kind; any other kind trips the assertion.
Node* Copyvisitor::build(Node* node) {
  switch (kindOf(node)) {
#define OSPREL_BUILD_CASE(C) \
    case NodeKind::C:        \
      return build(static_cast<C*>(node));
    OSPREL_CONCRETE_NODES(OSPREL_BUILD_CASE)
#undef OSPREL_BUILD_CASE
  }
  assert(false);
  return nullptr;
}

// The newest copy belongs to the last child not yet popped, which is why builds take their
// operands from right to left.
Node* Copyvisitor::pop() {
  assert(!copies_.empty());
  Node* n = copies_.back();
  copies_.pop_back();
  return n;
}

OSPREL_ABSTRACT_VISITS_UNREACHABLE(Copyvisitor)

#define OSPREL_COPY_VISIT(C) \
  Node* Copyvisitor::visit(C* node) { return copyTree(node); }
OSPREL_CONCRETE_NODES(OSPREL_COPY_VISIT)
#undef OSPREL_COPY_VISIT

#define OSPREL_COPY_NARY(T)                                \
  Node* Copyvisitor::build(T* node) {                      \
    const std::size_t n = node->getNodeSize();             \
    std::vector<Node*> children(n);                        \
    for (std::size_t k = n; k-- > 0;) children[k] = pop(); \
    T* copy = new T(&children);                            \
    copyIds(node, copy);                                   \
    return copy;                                           \
  }
OSPREL_COPY_NARY(Andexp)
OSPREL_COPY_NARY(Orexp)
#undef OSPREL_COPY_NARY

Node* Copyvisitor::build(Notexp* node) {
  assert(node->getNodeSize() == 1);
  Node* copy = new Notexp(pop());
  copyIds(node, copy);
  return copy;
}

// A copy of a two-operand node from its operands' copies, the right one on
// top of the stack.
template <class T>
T* Copyvisitor::copyBinary(T* node) {
  // Used by the connectives and the comparisons: both ids are copied, but no interval.
  assert(node->getNodeSize() == 2);
  Node* rhs = pop();
  Node* lhs = pop();
  T* copy = new T(lhs, rhs);
  copyIds(node, copy);
  return copy;
}

#define OSPREL_COPY_BOOL2(T) \
  Node* Copyvisitor::build(T* node) { return copyBinary(node); }
OSPREL_COPY_BOOL2(Xorexp)
OSPREL_COPY_BOOL2(Bi_Implexp)
OSPREL_COPY_BOOL2(L_Implexp)
OSPREL_COPY_BOOL2(R_Implexp)
#undef OSPREL_COPY_BOOL2

// The copy's linear constraint stays empty; only the flag is copied.
#define OSPREL_COPY_COMP(T)              \
  Node* Copyvisitor::build(T* node) {    \
    T* copy = copyBinary(node);          \
    copy->setIsLinCon(node->isLinCon()); \
    return copy;                         \
  }
OSPREL_COPY_COMP(EQexp)
OSPREL_COPY_COMP(NEQexp)
OSPREL_COPY_COMP(GTexp)
OSPREL_COPY_COMP(GTEexp)
OSPREL_COPY_COMP(LTexp)
OSPREL_COPY_COMP(LTEexp)
#undef OSPREL_COPY_COMP

Node* Copyvisitor::build(Fiteexp* node) {
  // Else, then and cond come off in reverse order of queueing; unlike the other connectives, this
  // copy carries no ids.
  assert(node->getNodeSize() == 3);
  Node* else_part = pop();
  Node* then_part = pop();
  Node* cond = pop();
  return new Fiteexp(cond, then_part, else_part);
}

// Same pop order as Fiteexp; this copy carries neither ids nor an interval.
Node* Copyvisitor::build(Iteexp* node) {
  assert(node->getNodeSize() == 3);
  Node* else_part = pop();
  Node* then_part = pop();
  Node* cond = pop();
  return new Iteexp(cond, then_part, else_part);
}

// A two-operand arithmetic node keeps both ids and, when the source has one, a copy of its
// interval.
#define OSPREL_COPY_FUN2(T)           \
  Node* Copyvisitor::build(T* node) { \
    assert(node->getNodeSize() == 2); \
    Node* rhs = pop();                \
    Node* lhs = pop();                \
    T* copy = new T(lhs, rhs);        \
    copyIds(node, copy);              \
    copyInterval(node, copy);         \
    return copy;                      \
  }
OSPREL_COPY_FUN2(Addexp)
OSPREL_COPY_FUN2(Subexp)
OSPREL_COPY_FUN2(Multexp)
OSPREL_COPY_FUN2(Divexp)
OSPREL_COPY_FUN2(Minexp)
OSPREL_COPY_FUN2(Maxexp)
#undef OSPREL_COPY_FUN2

#define OSPREL_COPY_FUN1(T)           \
  Node* Copyvisitor::build(T* node) { \
    assert(node->getNodeSize() == 1); \
    T* copy = new T(pop());           \
    copyIds(node, copy);              \
    copyInterval(node, copy);         \
    return copy;                      \
  }
OSPREL_COPY_FUN1(Sinusexp)
OSPREL_COPY_FUN1(Cosinusexp)
OSPREL_COPY_FUN1(Minusexp)
OSPREL_COPY_FUN1(Lnexp)
OSPREL_COPY_FUN1(Expexp)
OSPREL_COPY_FUN1(Absexp)
#undef OSPREL_COPY_FUN1

// The exponent or index is rebuilt from its value.
#define OSPREL_COPY_POW(T)                                                           \
  Node* Copyvisitor::build(T* node) {                                                \
    assert(node->getNodeSize() == 2);                                                \
    assert(dynamic_cast<Integerconst*>(node->getChild(1)));                          \
    Node* base = pop();                                                              \
    Integerconst* n =                                                                \
        new Integerconst(static_cast<Integerconst*>(node->getChild(1))->getValue()); \
    T* copy = new T(base, n);                                                        \
    copyIds(node, copy);                                                             \
    copyInterval(node, copy);                                                        \
    return copy;                                                                     \
  }
OSPREL_COPY_POW(Powerexp)
OSPREL_COPY_POW(Nrtexp)
#undef OSPREL_COPY_POW

Node* Copyvisitor::build(Odeexp* node) {
  // Child 0 must be a real variable; the copy carries no ids.
  assert(node->getNodeSize() == 2);
  Node* rhs = pop();
  Node* child0 = pop();
  assert(dynamic_cast<Realvar*>(child0));
  return new Odeexp(child0, rhs);
}

// The relation is taken from the source, and, as with Odeexp, no ids are copied.
Node* Copyvisitor::build(Flowinvarexp* node) {
  assert(node->getNodeSize() == 2);
  Node* rhs = pop();
  Node* child0 = pop();
  assert(dynamic_cast<Realvar*>(child0));
  return new Flowinvarexp(child0, node->getRelation(), rhs);
}

Node* Copyvisitor::build(Boolvar* node) {
  Node* copy = new Boolvar(node->getName(), node->isPrimed());
  copyIds(node, copy);
  return copy;
}

Node* Copyvisitor::build(Integervar* node) {
  Integervar* copy = new Integervar(node->getName(), node->isPrimed());
  copyIds(node, copy);
  copyInterval(node, copy);
  return copy;
}

Node* Copyvisitor::build(Realvar* node) {
  Realvar* copy = new Realvar(node->getName(), node->isPrimed());
  copyIds(node, copy);
  copyInterval(node, copy);
  return copy;
}

Node* Copyvisitor::build(Boolconst* node) { return new Boolconst(node->getValue()); }

// The interval comes from the constructor, as the point of the value, not from the source.
Node* Copyvisitor::build(Integerconst* node) {
  Node* copy = new Integerconst(node->getValue());
  copyIds(node, copy);
  return copy;
}

namespace {

// A constant known only by its interval (0/0) is copied with a copy of that
// interval; any other is rebuilt from numerator and denominator.
Realconst* copyConst(Realconst* node) {
  // A nonzero denominator is reduced again and the interval is rebuilt from the value. For 0/0
  // only the numerator is set, since the constructor's denominator is already 0, and the source's
  // interval is copied.
  if (node->getDenominator() != 0) return new Realconst(node->getNumerator(), node->getDenominator());
  Realconst* copy = new Realconst();
  copy->setNumerator(node->getNumerator());
  copyInterval(node, copy);
  return copy;
}

}  // namespace

Node* Copyvisitor::build(Realconst* node) {
  Realconst* copy = copyConst(node);
  copyIds(node, copy);
  return copy;
}

// Variables are rebuilt from name and primed flag alone, so unlike Realvar copies they carry no
// ids and no interval. The coefficients and the constant part go through copyConst without ids.
// Both lists are read at every index below getSize().
Node* Copyvisitor::build(Polynomexp* node) {
  auto* vars = new std::vector<Realvar*>();
  auto* coeffs = new std::vector<Realconst*>();
  vars->reserve(node->getSize());
  coeffs->reserve(node->getSize());
  for (std::size_t i = 0; i < node->getSize(); ++i) {
    Realvar* v = (*node->getVarList())[i];
    Realconst* c = (*node->getCoeffList())[i];
    vars->push_back(new Realvar(v->getName(), v->isPrimed()));
    coeffs->push_back(copyConst(c));
  }
  return new Polynomexp(vars, coeffs, copyConst(node->getConstPart()));
}

}  // namespace tovi_frontend
