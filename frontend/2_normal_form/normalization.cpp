// The normalization engine: the driver of the passes, the re-linking of
// children, the touched-node map, the cleanup that re-establishes a tree
// with fresh sharing ids, the sweep of unreachable nodes and nested passes.
// The rules themselves are in normalization_auto.cpp.
#include "normalization.h"

#include "sharing.h"

#include <cassert>
#include <cstdlib>
#include <iostream>

namespace tovi_frontend {

void ruleInvariantFailed(int line, const char* condition) {
  std::cerr << "Assertion on line #" << line << " failed: " << condition << std::endl;
  assert(!"rewrite rule invariant");
  std::abort();
}

Normalization::Normalization(Visitor* sharer)
    : sharer_(sharer), sharing_(dynamic_cast<Sharing*>(sharer)), nested_(false),
      touched_(nullptr), pass_(0) {}

Normalization::~Normalization() {}

namespace {

// Appends to `out`, in the order in which pass 11 lifts them, the operands
// of the connective `node` of class X once every X directly below an X is
// dissolved: first the operands that are no X, then those of each X operand
// in turn.  The X operands dissolved are collected in `dissolved`.  Works
// with its own stack, since a chain of constraints can be very deep.
template <class X>
void liftOperands(Node* node, std::vector<Node*>* out, std::vector<Node*>* dissolved) {
  std::vector<Node*> pending{node};
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    const std::vector<Node*>& kids = norm::kids(n);
    for (Node* c : kids) {
      if (!isKind<X>(c)) out->push_back(c);
    }
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (isKind<X>(*it)) {
        pending.push_back(*it);
        dissolved->push_back(*it);
      }
    }
  }
}

template <class X>
bool hasOperandOfItsClass(Node* node) {
  for (Node* c : norm::kids(node)) {
    if (isKind<X>(c)) return true;
  }
  return false;
}

template <class X>
void dissolveInto(Node* node, std::vector<Node*>* lifted, std::vector<Node*>* dissolved) {
  lifted->clear();
  dissolved->clear();
  liftOperands<X>(node, lifted, dissolved);
  std::vector<Node*>& kids = norm::kids(node);
  kids.clear();
  for (Node* c : *lifted) node->addChild(c);
  for (Node* d : *dissolved) {
    norm::kids(d).clear();
    delete d;
  }
  node->setSharingId(0);
}

// Dissolves every conjunction directly below a conjunction, and every
// disjunction directly below a disjunction, into its parent.  The parser
// reads a part of n constraints as a chain of n - 1 nested two-child
// conjunctions; pass 11 would flatten it level by level, building and
// identifying a conjunction of every length from 2 to n: quadratic in time
// and in the size of the sharing table.  No pass before 11 has a rule for
// conjunctions or disjunctions, and pass 11 meets the operands in the order
// in which it would have lifted them, so the result is the same.
void flattenConnectives(Node* root) {
  std::vector<Node*> stack{root};
  std::vector<Node*> lifted;
  std::vector<Node*> dissolved;
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    const NodeKind kind = kindOf(n);
    if (kind == NodeKind::Andexp && hasOperandOfItsClass<Andexp>(n)) {
      dissolveInto<Andexp>(n, &lifted, &dissolved);
    } else if (kind == NodeKind::Orexp && hasOperandOfItsClass<Orexp>(n)) {
      dissolveInto<Orexp>(n, &lifted, &dissolved);
    }
    for (Node* c : norm::kids(n)) stack.push_back(c);
  }
}

}  // namespace

Node* Normalization::normalize(Node* root) {
  flattenConnectives(root);
  return runPasses(root, kRelationToDifference, kLastPass);
}

Node* Normalization::runPasses(Node* root, int32_t first, int32_t last) {
  assert(root != nullptr);
  assert(0 <= first && first <= last && last <= kLastPass);
  for (pass_ = first; pass_ <= last; ++pass_) {
    root = root->accept(this);
    // A pass may return a node that was reused from below (one surviving
    // operand, a double negation); it is now the root and no longer anybody's
    // child.
    root->setParentNode(nullptr);
    root->setChildPos(0);
  }
  pass_ = 0;
  return root;
}

void Normalization::visitChildren(Node* node) {
  std::vector<Node*>& children = norm::kids(node);
  const size_t n = children.size();
  for (size_t i = 0; i < n; ++i) {
    Node* child = node->getChild(static_cast<unsigned>(i));
    const int32_t old_id = child->getSharingId();
    Node* r = child->accept(this);
    r->setParentNode(node);
    children[i] = r;
    r->setChildPos(i);
    if (r->getSharingId() != old_id) node->setSharingId(0);
  }
}

Node* Normalization::passThrough(Node* node) {
  if (!nested_ || node->isDirty()) visitChildren(node);
  return node;
}

void Normalization::cleanup(Node* node) {
  if (node->isDirty()) cleanupDirty(node);
}

// The children are cleaned before their parent, so the parent's identity is
// computed from the fresh identities of its children.  The sharing visitor
// would verify each child again when it identifies the parent; for a child
// identified a moment ago by this cleanup that check is void, so only the
// other children (clean subtrees and copies) are visited, in child order,
// which keeps the order in which new keys reach the table.
void Normalization::cleanupDirty(Node* node) {
  std::vector<Node*>& children = norm::kids(node);
  const size_t n = children.size();
  const size_t base = fresh_.size();
  fresh_.resize(base + n, 0);
  for (size_t i = 0; i < n; ++i) {
    Node* child = node->getChild(static_cast<unsigned>(i));
    if (child->getParentNode() == node && child->getChildPos() == i) {
      if (child->isDirty()) {
        cleanupDirty(child);
        fresh_[base + i] = sharing_ != nullptr;
      }
    } else {
      // The child also hangs elsewhere (the last node that adopted it is its
      // parent): this slot gets a fresh, clean copy, so the formula stays a
      // tree.
      Node* copy = child->accept(&anycopy_);
      copy->setParentNode(node);
      children[i] = copy;
      copy->setChildPos(i);
      assert(node->getChild(static_cast<unsigned>(i))->getParentNode() == node &&
             "toBeCleanedUp->getChild(i)->getParentNode() == toBeCleanedUp");
    }
  }
  node->setSharingId(0);
  node->setDirty(false);
  if (sharing_ == nullptr) {
    fresh_.resize(base);
    node->accept(sharer_);
    return;
  }
  for (size_t i = 0; i < n; ++i)
    if (!fresh_[base + i]) children[i]->accept(sharer_);
  fresh_.resize(base);
  sharing_->identifyFromChildren(node);
}

void Normalization::enter(Node* n, bool freeAlone) {
  TouchedMap& m = map();
  if (freeAlone)
    m.alone.push_back(n);
  else if (!n->isDirty())
    m.whole.push_back(n);
  n->setDirty(true);
}

void Normalization::adopt(Node* parent, Node* child) {
  assert(child->isDirty() && "a node attached by a rule is part of the rewrite");
  parent->addChild(child);
}

Node* Normalization::constNode(const aux::Rational& value) {
  Node* n;
  if (value.getDenominator() == 1)
    n = new Integerconst(value.getNumerator());
  else
    n = new Realconst(value.getNumerator(), value.getDenominator());
  enter(n);
  return n;
}

Node* Normalization::boolNode(bool value) {
  Node* n = new Boolconst(value);
  enter(n);
  return n;
}

Node* Normalization::nestedPass(Node* node, int32_t pass) {
  const bool switched = !nested_;
  if (switched) {
    nested_ = true;
    touched_ = &map_;
  }
  const int32_t saved = pass_;
  pass_ = pass;
  Node* result = node->accept(this);
  pass_ = saved;
  assert(result->isDirty() && "a nested pass returns a node of the rewrite");
  if (switched) {
    nested_ = false;
    touched_ = nullptr;
  }
  return result;
}

void Normalization::sweep() {
  // Decide everything before freeing anything: a node still dirty after the
  // cleanup is unreachable from the result.  Clearing the flag of a node
  // taken for freeing makes every node count once.  The lists are compacted
  // in place, so their storage serves the next rule visit again.
  std::vector<Node*>& alone = map_.alone;
  std::vector<Node*>& whole = map_.whole;
  size_t n_alone = 0;
  for (Node* n : alone) {
    if (!n->isDirty()) continue;
    n->setDirty(false);
    alone[n_alone++] = n;
  }
  size_t n_whole = 0;
  for (Node* n : whole) {
    if (!n->isDirty()) continue;
    n->setDirty(false);
    whole[n_whole++] = n;
  }
  for (size_t i = 0; i < n_alone; ++i) delete alone[i];
  for (size_t i = 0; i < n_whole; ++i) whole[i]->accept(&anydel_);
  alone.clear();
  whole.clear();
}

// --- visits without rules ---------------------------------------------------

Node* Normalization::visit(Node*) { assert(false); return nullptr; }
Node* Normalization::visit(Boolexp*) { assert(false); return nullptr; }
Node* Normalization::visit(Term*) { assert(false); return nullptr; }
Node* Normalization::visit(Variable*) { assert(false); return nullptr; }

#define OSPREL_PASS_THROUGH(C) \
  Node* Normalization::visit(C* node) { return passThrough(node); }
OSPREL_PASS_THROUGH(L_Implexp)
OSPREL_PASS_THROUGH(R_Implexp)
OSPREL_PASS_THROUGH(Bi_Implexp)
OSPREL_PASS_THROUGH(Fiteexp)
OSPREL_PASS_THROUGH(Xorexp)
OSPREL_PASS_THROUGH(Boolvar)
OSPREL_PASS_THROUGH(Integervar)
OSPREL_PASS_THROUGH(Realvar)
OSPREL_PASS_THROUGH(Subexp)
OSPREL_PASS_THROUGH(Divexp)
OSPREL_PASS_THROUGH(Sinusexp)
OSPREL_PASS_THROUGH(Cosinusexp)
OSPREL_PASS_THROUGH(Iteexp)
OSPREL_PASS_THROUGH(Polynomexp)
OSPREL_PASS_THROUGH(Nrtexp)
OSPREL_PASS_THROUGH(Lnexp)
OSPREL_PASS_THROUGH(Expexp)
OSPREL_PASS_THROUGH(Odeexp)
OSPREL_PASS_THROUGH(Flowinvarexp)
OSPREL_PASS_THROUGH(Boolconst)
OSPREL_PASS_THROUGH(Integerconst)
OSPREL_PASS_THROUGH(Realconst)
#undef OSPREL_PASS_THROUGH

}  // namespace tovi_frontend
