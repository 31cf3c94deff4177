/*
 * Copies a formula tree bottom-up through a stack. Each visit first copies the node's children,
 * whose visits push one copy each onto node_stack_. It then pops them in reverse order, builds a
 * new node of the same class from them, copies what that class keeps (ids, interval, linear flag)
 * and pushes the result. copy() empties the stack, starts the walk at the root and takes the
 * single copy left. Exponents of powers and roots and the parts of polynomials are rebuilt from
 * their values rather than visited.
 */
#include "copyvisitor.h"

#include <cassert>
#include <iostream>

namespace tovi_frontend {

namespace {

// Only the node id and instance id are copied; sharing ids and dirty marks stay as the new node's
// constructor set them.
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

// The stack is emptied first so a call never sees copies left by an earlier one.
Node* Copyvisitor::copy(Node* node) {
  node_stack_.clear();
  if (node == nullptr) {
    std::cout << "node is null!!!" << std::endl;
    return nullptr;
  }
  node->accept(this);
  // Every visit pushes exactly one copy and pops exactly its children's, so after the walk of a
  // well-formed tree only the root's copy remains.
  assert(node_stack_.size() == 1);
  return node_stack_.back();
}

// Children are copied in list order, so the last child's copy ends up on top of the stack.
void Copyvisitor::visitChildren(Node* node) {
  for (Node* child : *node->getChildrenList()) child->accept(this);
}

Node* Copyvisitor::pop() {
  assert(!node_stack_.empty());
  Node* n = node_stack_.back();
  node_stack_.pop_back();
  return n;
}

Node* Copyvisitor::push(Node* copy) {
  node_stack_.push_back(copy);
  return copy;
}

// Every node has a concrete class, so these abstract overloads are never reached.
Node* Copyvisitor::visit(Node*) { assert(false); return nullptr; }
Node* Copyvisitor::visit(Boolexp*) { assert(false); return nullptr; }
Node* Copyvisitor::visit(Term*) { assert(false); return nullptr; }
Node* Copyvisitor::visit(Variable*) { assert(false); return nullptr; }

// Pops fill the vector from the back. For an Andexp over a, b, c the stack ends ..., a', b', c',
// so index 2 gets c', 1 gets b' and 0 gets a', keeping the order.
#define OSPREL_COPY_NARY(T)                                             \
  Node* Copyvisitor::visit(T* node) {                                   \
    visitChildren(node);                                                \
    const std::size_t n = node->getNodeSize();                          \
    std::vector<Node*> children(n);                                     \
    for (std::size_t k = n; k-- > 0;) children[k] = pop();              \
    T* copy = new T(&children);                                         \
    copyIds(node, copy);                                                \
    return push(copy);                                                  \
  }
OSPREL_COPY_NARY(Andexp)
OSPREL_COPY_NARY(Orexp)
#undef OSPREL_COPY_NARY

Node* Copyvisitor::visit(Notexp* node) {
  assert(node->getNodeSize() == 1);
  visitChildren(node);
  Node* copy = new Notexp(pop());
  copyIds(node, copy);
  return push(copy);
}

// The right operand was pushed last, so it is popped first.
#define OSPREL_COPY_BOOL2(T)                  \
  Node* Copyvisitor::visit(T* node) {         \
    assert(node->getNodeSize() == 2);         \
    visitChildren(node);                      \
    Node* rhs = pop();                        \
    Node* lhs = pop();                        \
    Node* copy = new T(lhs, rhs);             \
    copyIds(node, copy);                      \
    return push(copy);                        \
  }
OSPREL_COPY_BOOL2(Xorexp)
OSPREL_COPY_BOOL2(Bi_Implexp)
OSPREL_COPY_BOOL2(L_Implexp)
OSPREL_COPY_BOOL2(R_Implexp)
#undef OSPREL_COPY_BOOL2

// The copy's linear constraint stays empty; only the flag is copied.
#define OSPREL_COPY_COMP(T)                   \
  Node* Copyvisitor::visit(T* node) {         \
    assert(node->getNodeSize() == 2);         \
    visitChildren(node);                      \
    Node* rhs = pop();                        \
    Node* lhs = pop();                        \
    T* copy = new T(lhs, rhs);                \
    copyIds(node, copy);                      \
    copy->setIsLinCon(node->isLinCon());      \
    return push(copy);                        \
  }
OSPREL_COPY_COMP(EQexp)
OSPREL_COPY_COMP(NEQexp)
OSPREL_COPY_COMP(GTexp)
OSPREL_COPY_COMP(GTEexp)
OSPREL_COPY_COMP(LTexp)
OSPREL_COPY_COMP(LTEexp)
#undef OSPREL_COPY_COMP

Node* Copyvisitor::visit(Fiteexp* node) {
  // Condition, then and else are popped in reverse order; no ids are copied, so the copy keeps the
  // ones its constructor gives.
  assert(node->getNodeSize() == 3);
  visitChildren(node);
  Node* else_part = pop();
  Node* then_part = pop();
  Node* cond = pop();
  return push(new Fiteexp(cond, then_part, else_part));
}

Node* Copyvisitor::visit(Iteexp* node) {
  // As for Fiteexp, the arithmetic if-then-else gets neither ids nor the source's interval.
  assert(node->getNodeSize() == 3);
  visitChildren(node);
  Node* else_part = pop();
  Node* then_part = pop();
  Node* cond = pop();
  return push(new Iteexp(cond, then_part, else_part));
}

// Two-operand arithmetic, min and max included, keeps its ids and gets its own copy of the
// interval.
#define OSPREL_COPY_FUN2(T)                   \
  Node* Copyvisitor::visit(T* node) {         \
    assert(node->getNodeSize() == 2);         \
    visitChildren(node);                      \
    Node* rhs = pop();                        \
    Node* lhs = pop();                        \
    T* copy = new T(lhs, rhs);                \
    copyIds(node, copy);                      \
    copyInterval(node, copy);                 \
    return push(copy);                        \
  }
OSPREL_COPY_FUN2(Addexp)
OSPREL_COPY_FUN2(Subexp)
OSPREL_COPY_FUN2(Multexp)
OSPREL_COPY_FUN2(Divexp)
OSPREL_COPY_FUN2(Minexp)
OSPREL_COPY_FUN2(Maxexp)
#undef OSPREL_COPY_FUN2

#define OSPREL_COPY_FUN1(T)                   \
  Node* Copyvisitor::visit(T* node) {         \
    assert(node->getNodeSize() == 1);         \
    visitChildren(node);                      \
    T* copy = new T(pop());                   \
    copyIds(node, copy);                      \
    copyInterval(node, copy);                 \
    return push(copy);                        \
  }
OSPREL_COPY_FUN1(Sinusexp)
OSPREL_COPY_FUN1(Cosinusexp)
OSPREL_COPY_FUN1(Minusexp)
OSPREL_COPY_FUN1(Lnexp)
OSPREL_COPY_FUN1(Expexp)
OSPREL_COPY_FUN1(Absexp)
#undef OSPREL_COPY_FUN1

// Only the base is visited; the exponent or index is rebuilt from its value.
#define OSPREL_COPY_POW(T)                                                 \
  Node* Copyvisitor::visit(T* node) {                                      \
    assert(node->getNodeSize() == 2);                                      \
    assert(dynamic_cast<Integerconst*>(node->getChild(1)));                \
    node->getChild(0)->accept(this);                                       \
    Node* base = pop();                                                    \
    Integerconst* n =                                                      \
        new Integerconst(static_cast<Integerconst*>(node->getChild(1))->getValue()); \
    T* copy = new T(base, n);                                              \
    copyIds(node, copy);                                                   \
    copyInterval(node, copy);                                              \
    return push(copy);                                                     \
  }
OSPREL_COPY_POW(Powerexp)
OSPREL_COPY_POW(Nrtexp)
#undef OSPREL_COPY_POW

Node* Copyvisitor::visit(Odeexp* node) {
  // The first child must be a Realvar; the derivative's copy gets no ids.
  assert(node->getNodeSize() == 2);
  visitChildren(node);
  Node* rhs = pop();
  Node* child0 = pop();
  assert(dynamic_cast<Realvar*>(child0));
  return push(new Odeexp(child0, rhs));
}

Node* Copyvisitor::visit(Flowinvarexp* node) {
  assert(node->getNodeSize() == 2);
  visitChildren(node);
  Node* rhs = pop();
  Node* child0 = pop();
  assert(dynamic_cast<Realvar*>(child0));
  // The relation is taken over from the source; the ids are not.
  return push(new Flowinvarexp(child0, node->getRelation(), rhs));
}

Node* Copyvisitor::visit(Boolvar* node) {
  // A Boolean variable has no interval; only name, prime and ids are kept.
  Node* copy = new Boolvar(node->getName(), node->isPrimed());
  copyIds(node, copy);
  return push(copy);
}

Node* Copyvisitor::visit(Integervar* node) {
  Integervar* copy = new Integervar(node->getName(), node->isPrimed());
  copyIds(node, copy);
  copyInterval(node, copy);
  return push(copy);
}

Node* Copyvisitor::visit(Realvar* node) {
  Realvar* copy = new Realvar(node->getName(), node->isPrimed());
  copyIds(node, copy);
  copyInterval(node, copy);
  return push(copy);
}

// Boolean constants are rebuilt from their value alone, with no ids.
Node* Copyvisitor::visit(Boolconst* node) { return push(new Boolconst(node->getValue())); }

// Integer constants keep their ids but have no interval to copy.
Node* Copyvisitor::visit(Integerconst* node) {
  Node* copy = new Integerconst(node->getValue());
  copyIds(node, copy);
  return push(copy);
}

namespace {

// A constant known only by its interval (0/0) is copied with a copy of that
// interval; any other is rebuilt from numerator and denominator.
Realconst* copyConst(Realconst* node) {
  // For 3/4 the copy is Realconst(3, 4), and any interval is left to that constructor.
  if (node->getDenominator() != 0) return new Realconst(node->getNumerator(), node->getDenominator());
  Realconst* copy = new Realconst();
  // The numerator is kept even here, alongside the copied interval.
  copy->setNumerator(node->getNumerator());
  copyInterval(node, copy);
  return copy;
}

}  // namespace

// copyConst serves polynomial coefficients too; only here are ids added.
Node* Copyvisitor::visit(Realconst* node) {
  Realconst* copy = copyConst(node);
  copyIds(node, copy);
  return push(copy);
}

// Variables are rebuilt from name and prime flag only, so they lose ids and intervals, and the
// node's own ids are not copied. The two new vectors and the constant part go to the constructor.
Node* Copyvisitor::visit(Polynomexp* node) {
  auto* vars = new std::vector<Realvar*>();
  auto* coeffs = new std::vector<Realconst*>();
  // Reserving the known size spares reallocation as the lists fill.
  vars->reserve(node->getSize());
  coeffs->reserve(node->getSize());
  for (std::size_t i = 0; i < node->getSize(); ++i) {
    Realvar* v = (*node->getVarList())[i];
    Realconst* c = (*node->getCoeffList())[i];
    vars->push_back(new Realvar(v->getName(), v->isPrimed()));
    coeffs->push_back(copyConst(c));
  }
  return push(new Polynomexp(vars, coeffs, copyConst(node->getConstPart())));
}

}  // namespace tovi_frontend
