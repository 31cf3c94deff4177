// Boolean-constant propagation through the connectives of a formula part.
#include "simplifytruefalse.h"

#include <cassert>
#include <vector>

namespace tovi_frontend {

namespace {

// What an operand is once its own visit is done.
enum Operand { kOther = 0, kTrue = 1, kFalse = 2 };

Operand operandOf(Node* node) {
  const Boolconst* b = dynamic_cast<Boolconst*>(node);
  if (b == nullptr) return kOther;
  return b->getValue() ? kTrue : kFalse;
}

// What replaces a two-operand connective a op b.
enum class Fold { kUnchanged, kA, kB, kNotA, kNotB, kTrue, kFalse };

// kFolds[connective][a][b], operands indexed by Operand.  One table for all
// four connectives keeps each rule next to its neighbours, where a wrong
// entry stands out.
const Fold kFolds[4][3][3] = {
    // a -> b
    {{Fold::kUnchanged, Fold::kTrue, Fold::kNotA},
     {Fold::kB, Fold::kTrue, Fold::kFalse},
     {Fold::kTrue, Fold::kTrue, Fold::kTrue}},
    // a <- b (b implies a)
    {{Fold::kUnchanged, Fold::kA, Fold::kTrue},
     {Fold::kTrue, Fold::kTrue, Fold::kTrue},
     {Fold::kNotB, Fold::kFalse, Fold::kTrue}},
    // a <-> b
    {{Fold::kUnchanged, Fold::kA, Fold::kNotA},
     {Fold::kB, Fold::kTrue, Fold::kFalse},
     {Fold::kNotB, Fold::kFalse, Fold::kTrue}},
    // a xor b
    {{Fold::kUnchanged, Fold::kNotA, Fold::kA},
     {Fold::kNotB, Fold::kFalse, Fold::kTrue},
     {Fold::kB, Fold::kTrue, Fold::kFalse}},
};

}  // namespace

Node* Simplifytruefalse::simplify(Node* root) {
  result = nullptr;
  root->accept(this);
  assert(result != 0);
  result->setParentNode(nullptr);
  return result;
}

Node* Simplifytruefalse::replace(Node* node, Node* replacement) {
  Node* parent = node->getParentNode();
  if (parent != nullptr) {
    parent->setChild(replacement, static_cast<unsigned int>(node->getChildPos()));
  } else {
    replacement->setParentNode(nullptr);
  }
  result = replacement;
  return replacement;
}

Node* Simplifytruefalse::leaf(Node* node) {
  result = node;
  return node;
}

// A conjunction (absorbing false) or disjunction (absorbing true) of any
// number of operands.
Node* Simplifytruefalse::junction(Node* node, bool absorbing) {
  std::vector<Node*>& kids = *node->getChildrenList();
  if (kids.empty()) return leaf(node);
  // A child that replaced itself is found in its slot; the size is re-read.
  for (std::size_t i = 0; i < kids.size(); ++i) kids[i]->accept(this);

  for (Node* child : kids) {
    if (operandOf(child) == (absorbing ? kTrue : kFalse)) {
      Node* constant = replace(node, new Boolconst(absorbing));
      deleter_.deleteTree(node);
      return constant;
    }
  }
  std::size_t kept = 0;
  bool dropped = false;
  for (Node* child : kids) {
    if (operandOf(child) != kOther) {
      delete child;  // the neutral constant
      dropped = true;
    } else {
      kids[kept] = child;
      child->setChildPos(kept);
      ++kept;
    }
  }
  if (!dropped) return leaf(node);
  kids.resize(kept);
  if (kept >= 2) return leaf(node);
  Node* replacement = kept == 1 ? kids[0] : new Boolconst(!absorbing);
  replace(node, replacement);
  delete node;  // its child list only; a kept child moved up
  return replacement;
}

Node* Simplifytruefalse::binary(Node* node, Connective connective) {
  assert(node->getNodeSize() == 2);
  node->getChild(0)->accept(this);
  node->getChild(1)->accept(this);
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  const Fold fold = kFolds[static_cast<int>(connective)][operandOf(a)][operandOf(b)];
  if (fold == Fold::kUnchanged) return leaf(node);
  if (fold == Fold::kTrue || fold == Fold::kFalse) {
    Node* constant = replace(node, new Boolconst(fold == Fold::kTrue));
    deleter_.deleteTree(node);
    return constant;
  }
  const bool keep_a = fold == Fold::kA || fold == Fold::kNotA;
  Node* survivor = keep_a ? a : b;
  Node* constant = keep_a ? b : a;
  Node* replacement = survivor;
  if (fold == Fold::kNotA || fold == Fold::kNotB) replacement = new Notexp(survivor);
  replace(node, replacement);
  delete constant;
  delete node;
  return replacement;
}

Node* Simplifytruefalse::visit(Andexp* node) { return junction(node, false); }
Node* Simplifytruefalse::visit(Orexp* node) { return junction(node, true); }
Node* Simplifytruefalse::visit(R_Implexp* node) { return binary(node, Connective::kRImpl); }
Node* Simplifytruefalse::visit(L_Implexp* node) { return binary(node, Connective::kLImpl); }
Node* Simplifytruefalse::visit(Bi_Implexp* node) { return binary(node, Connective::kBiImpl); }
Node* Simplifytruefalse::visit(Xorexp* node) { return binary(node, Connective::kXor); }

// A double negation stays: only a constant operand is folded.
Node* Simplifytruefalse::visit(Notexp* node) {
  assert(node->getNodeSize() == 1);
  node->getChild(0)->accept(this);
  const Boolconst* b = dynamic_cast<Boolconst*>(node->getChild(0));
  if (b == nullptr) return leaf(node);
  Node* constant = replace(node, new Boolconst(!b->getValue()));
  deleter_.deleteTree(node);
  return constant;
}

Node* Simplifytruefalse::visit(Boolvar* node) { return leaf(node); }
Node* Simplifytruefalse::visit(Boolconst* node) { return leaf(node); }
Node* Simplifytruefalse::visit(EQexp* node) { return leaf(node); }
Node* Simplifytruefalse::visit(NEQexp* node) { return leaf(node); }
Node* Simplifytruefalse::visit(GTEexp* node) { return leaf(node); }
Node* Simplifytruefalse::visit(GTexp* node) { return leaf(node); }
Node* Simplifytruefalse::visit(LTEexp* node) { return leaf(node); }
Node* Simplifytruefalse::visit(LTexp* node) { return leaf(node); }

// Arithmetic occurs only inside comparisons, which this pass never enters.
#define OSPREL_REFUSED(C) \
  Node* Simplifytruefalse::visit(C* node) { assert(false); return node; }
OSPREL_REFUSED(Node)
OSPREL_REFUSED(Boolexp)
OSPREL_REFUSED(Term)
OSPREL_REFUSED(Variable)
OSPREL_REFUSED(Fiteexp)
OSPREL_ARITHMETIC_NODES(OSPREL_REFUSED)
#undef OSPREL_REFUSED

Node* Simplifytruefalse::visit(Flowinvarexp* node) { return Visitor::visit(node); }

}  // namespace tovi_frontend
