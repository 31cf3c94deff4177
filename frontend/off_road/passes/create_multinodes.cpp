// Multi-operand nodes.  Children are flattened before their parent, so a
// dissolved child brings only operands of the other class (or atoms) along,
// and one left-to-right scan of the parent suffices.
#include "create_multinodes.h"

#include <cassert>

namespace tovi_frontend {

Node* Create_Multinodes::do_it(Node* root) {
  result_ = nullptr;
  root->accept(this);
  return result_;
}

template <class Same>
Node* Create_Multinodes::flatten(Node* node) {
  if (node->getNodeSize() == 0) {
    result_ = node;
    return node;
  }
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned int>(i))->accept(this);
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) {
    Same* inner = dynamic_cast<Same*>(node->getChild(static_cast<unsigned int>(i)));
    if (inner == nullptr) continue;
    node->setChild(inner->getChild(0), static_cast<unsigned int>(i));
    for (std::size_t k = 1; k < inner->getNodeSize(); ++k) node->addChild(inner->getChild(static_cast<unsigned int>(k)));
    delete inner;
  }
  result_ = node;
  return node;
}

Node* Create_Multinodes::visit(Andexp* node) { return flatten<Andexp>(node); }
Node* Create_Multinodes::visit(Orexp* node) { return flatten<Orexp>(node); }

// Atoms; the child of a negation and the operands of a comparison are not
// entered.
#define OSPREL_ATOM(C)                       \
  Node* Create_Multinodes::visit(C* node) { \
    result_ = node;                          \
    return node;                             \
  }
OSPREL_ATOM(Notexp)
OSPREL_ATOM(EQexp)
OSPREL_ATOM(NEQexp)
OSPREL_ATOM(GTEexp)
OSPREL_ATOM(GTexp)
OSPREL_ATOM(LTEexp)
OSPREL_ATOM(LTexp)
OSPREL_ATOM(Boolvar)
OSPREL_ATOM(Boolconst)
#undef OSPREL_ATOM

#define OSPREL_REFUSED(C) \
  Node* Create_Multinodes::visit(C*) { assert(false); return nullptr; }
OSPREL_ABSTRACT_NODES(OSPREL_REFUSED)
OSPREL_REFUSED(L_Implexp)
OSPREL_REFUSED(R_Implexp)
OSPREL_REFUSED(Bi_Implexp)
OSPREL_REFUSED(Fiteexp)
OSPREL_REFUSED(Xorexp)
OSPREL_ARITHMETIC_NODES(OSPREL_REFUSED)
#undef OSPREL_REFUSED

Node* Create_Multinodes::visit(Flowinvarexp* node) { return Visitor::visit(node); }

}  // namespace tovi_frontend
