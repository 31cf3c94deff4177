// The normalization engine: the driver of the passes, the re-linking of
// children, the touched-node map, the cleanup that re-establishes a tree
// with fresh sharing ids, the sweep of unreachable nodes and nested passes.
// The rules themselves are in normalization_auto.cpp.
#include "normalization.h"

#include "sharing.h"

#include <cassert>
#include <cstdlib>
#include <iostream>
#include <type_traits>
#include <utility>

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

namespace {

// Stores the visit's result r of the child at position i of node in its
// place.
void relink(Node* node, size_t i, Node* r) {
  r->setParentNode(node);
  norm::kids(node)[i] = r;
  r->setChildPos(i);
}

}  // namespace

void Normalization::visitChildren(Node* node) {
  const size_t n = norm::kids(node).size();
  for (size_t i = 0; i < n; ++i) {
    Node* child = node->getChild(static_cast<unsigned>(i));
    const int32_t old_id = child->getSharingId();
    Node* r = child->accept(this);
    relink(node, i, r);
    if (r->getSharingId() != old_id) node->setSharingId(0);
  }
}

// --- chains of sums and of products --------------------------------------------
//
// The parser reads a sum of n summands as a chain of n - 1 sums of two
// operands, one inside the other, and so a product.  The visits below walk
// such a chain with lists of their own, so the passes take no stack down
// its length, and flatten it once, at its top.

// Walks the chain below top depth first, with chain_path_ as its stack.
// A node of class X is entered, except a clean one in nested mode; every
// other child goes to operand(node, i, child), in child order; a node whose
// children are done goes to leave(frame, is_top).  The callbacks may walk
// chains of their own on top of the path.
template <class X, class Operand, class Leave>
void Normalization::walkChain(X* top, const ChainFrame& top_frame, Operand operand, Leave leave) {
  const size_t bottom = chain_path_.size();
  chain_path_.push_back(top_frame);
  while (chain_path_.size() > bottom) {
    ChainFrame& frame = chain_path_.back();
    Node* node = frame.node;
    if (frame.next < node->getNodeSize()) {
      const size_t i = frame.next++;
      Node* child = node->getChild(static_cast<unsigned>(i));
      if (isKind<X>(child) && (!nested_ || child->isDirty()))
        chain_path_.push_back({child, 0, operands_.size(), sublists_.size(), child->getSharingId()});
      else
        operand(node, i, child);
      continue;
    }
    const ChainFrame done = frame;
    chain_path_.pop_back();
    leave(done, chain_path_.size() == bottom);
  }
  assert(top_frame.node == top);
}

// A pass without rules for X: every node of the chain has its children
// visited and re-linked, bottom-up, as the recursive visits do, and keeps
// its place.
template <class X>
Node* Normalization::visitChain(X* top) {
  if (nested_ && !top->isDirty()) return top;
  walkChain(
      top, {top, 0, operands_.size(), sublists_.size(), top->getSharingId()},
      [this](Node* node, size_t i, Node* child) {
        // In nested mode a clean node of the chain is returned as it is.
        if (isKind<X>(child)) return;
        const int32_t old_id = child->getSharingId();
        Node* r = child->accept(this);
        relink(node, i, r);
        if (r->getSharingId() != old_id) node->setSharingId(0);
      },
      [this](const ChainFrame& done, bool is_top) {
        if (!is_top && done.node->getSharingId() != done.old_id) chain_path_.back().node->setSharingId(0);
      });
  return top;
}

// Moves the operands and lists that the node on top of the path collected
// into a finished list; returns its index in flat_lists_.
size_t Normalization::finishFlatList(size_t operands_base, size_t sublists_base) {
  FlatList list;
  list.operands_begin = list_operands_.size();
  list_operands_.insert(list_operands_.end(), operands_.begin() + operands_base, operands_.end());
  list.operands_end = list_operands_.size();
  list.sublists_begin = list_sublists_.size();
  list_sublists_.insert(list_sublists_.end(), sublists_.begin() + sublists_base, sublists_.end());
  list.sublists_end = list_sublists_.size();
  for (size_t k = list.operands_begin; k < list.operands_end; ++k)
    list.ids.add(list_operands_[k]->getSharingId());
  for (size_t k = list.sublists_begin; k < list.sublists_end; ++k)
    list.ids.add(flat_lists_[list_sublists_[k]].ids);
  operands_.resize(operands_base);
  sublists_.resize(sublists_base);
  flat_lists_.push_back(list);
  return flat_lists_.size() - 1;
}

// A node of class X that the flattening dissolves without walking it (a
// clean one in nested mode, or one an operand's visit returned): its
// children are lifted as they are.
size_t Normalization::liftAsItIs(Node* node) {
  chain_nodes_.push_back(node);
  const size_t operands_base = operands_.size();
  const size_t sublists_base = sublists_.size();
  for (Node* c : norm::kids(node)) operands_.push_back(c);
  return finishFlatList(operands_base, sublists_base);
}

// Pass 1 on the top of a chain.  Level by level, each node of the chain is
// replaced by a new flat node: its operands that are no X in order, then
// the operands of each X operand in turn (a + (b + c) + d -> a + d + b + c),
// and outside nested mode identified by its cleanup.  For a sum of n
// summands that builds and identifies a sum of every length up to n:
// quadratic in time and in the size of the sharing table.  Here every
// operand is visited in the same order, the operands come out in the same
// order, and the sum of each inner level is only counted in the sharing
// table where the cleanup would have identified it (after its own operands),
// so the ids of all later keys, and every operand order that depends on
// them, stay as the levels make them.
template <class X>
Node* Normalization::flattenChain(X* top) {
  if (nested_ && !top->isDirty()) return top;
  const bool count = !nested_ && sharing_ != nullptr;
  const Sharing::SharableObj::Type type =
      std::is_same<X, Addexp>::value ? Sharing::SharableObj::ADD : Sharing::SharableObj::MULT;
  const size_t nodes_bottom = chain_nodes_.size();
  const size_t lists_bottom = flat_lists_.size();
  const size_t list_operands_bottom = list_operands_.size();
  const size_t list_sublists_bottom = list_sublists_.size();
  size_t top_list = 0;
  walkChain(
      top, {top, 0, operands_.size(), sublists_.size(), 0},
      [this](Node* node, size_t i, Node* child) {
        if (isKind<X>(child)) {
          sublists_.push_back(liftAsItIs(child));
          return;
        }
        Node* r = child->accept(this);
        relink(node, i, r);
        if (isKind<X>(r))
          sublists_.push_back(liftAsItIs(r));
        else
          operands_.push_back(r);
      },
      [&](const ChainFrame& done, bool is_top) {
        Node* node = done.node;
        assert(node->getNodeSize() >= 1 && "argit != children.end()");
        chain_nodes_.push_back(node);
        if (count && !is_top) {
          // The level's cleanup identifies its own operands before the level.
          for (size_t k = done.operands_base; k < operands_.size(); ++k) operands_[k]->accept(sharer_);
        }
        const size_t list = finishFlatList(done.operands_base, done.sublists_base);
        if (count && !is_top) sharing_->countSumOrProduct(type, flat_lists_[list].ids);
        if (is_top)
          top_list = list;
        else
          sublists_.push_back(list);
      });

  // The operands in flattened order: a list's own operands, then those of
  // each of its lists in turn.
  // Scratch lists of the object: no visit runs from here to their last use,
  // so no other flattening can be using them.
  std::vector<Node*>& flat = flat_scratch_;
  std::vector<std::pair<size_t, size_t>>& pending = pending_scratch_;
  flat.clear();
  pending.clear();
  auto open = [&](size_t list) {
    const FlatList& l = flat_lists_[list];
    flat.insert(flat.end(), list_operands_.begin() + l.operands_begin,
                list_operands_.begin() + l.operands_end);
    pending.emplace_back(list, l.sublists_begin);
  };
  open(top_list);
  while (!pending.empty()) {
    const size_t list = pending.back().first;
    const size_t next = pending.back().second;
    if (next == flat_lists_[list].sublists_end) {
      pending.pop_back();
      continue;
    }
    ++pending.back().second;
    open(list_sublists_[next]);
  }

  assert(nested_ || map_.empty());
  for (size_t k = nodes_bottom; k < chain_nodes_.size(); ++k) enter(chain_nodes_[k], true);
  for (Node* o : flat) enter(o);
  Node* result;
  if (nested_ && flat_lists_[top_list].sublists_begin == flat_lists_[top_list].sublists_end) {
    // Nothing to lift: the top keeps its operands.
    result = readopt(top);
  } else {
    result = build<X>(flat.size());
    for (Node* o : flat) {
      assert(o->isDirty() && "an operand taken by a rule is part of the rewrite");
      result->addChild(o);
    }
  }
  chain_nodes_.resize(nodes_bottom);
  flat_lists_.resize(lists_bottom);
  list_operands_.resize(list_operands_bottom);
  list_sublists_.resize(list_sublists_bottom);
  if (!nested_) {
    cleanup(result);
    sweep();
  }
  return result;
}

template Node* Normalization::visitChain<Addexp>(Addexp*);
template Node* Normalization::visitChain<Multexp>(Multexp*);
template Node* Normalization::flattenChain<Addexp>(Addexp*);
template Node* Normalization::flattenChain<Multexp>(Multexp*);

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
//
// The path down the dirty nodes is a list of its own: the chain of a sum
// that pass 13 builds is as deep as the sum is long.
void Normalization::cleanupDirty(Node* root) {
  const size_t bottom = cleanup_path_.size();
  auto descend = [this](Node* node) {
    const size_t n = norm::kids(node).size();
    cleanup_path_.push_back({node, 0, n, fresh_.size()});
    fresh_.resize(fresh_.size() + n, 0);
  };
  descend(root);
  while (cleanup_path_.size() > bottom) {
    CleanupFrame& frame = cleanup_path_.back();
    Node* node = frame.node;
    if (frame.next < frame.size) {
      const size_t i = frame.next++;
      Node* child = node->getChild(static_cast<unsigned>(i));
      if (child->getParentNode() == node && child->getChildPos() == i) {
        if (child->isDirty()) {
          fresh_[frame.base + i] = sharing_ != nullptr;
          descend(child);
        }
      } else {
        // The child also hangs elsewhere (the last node that adopted it is
        // its parent): this slot gets a fresh, clean copy, so the formula
        // stays a tree.
        Node* copy = child->accept(&anycopy_);
        relink(node, i, copy);
        assert(node->getChild(static_cast<unsigned>(i))->getParentNode() == node &&
               "toBeCleanedUp->getChild(i)->getParentNode() == toBeCleanedUp");
      }
      continue;
    }
    const size_t base = frame.base;
    const size_t n = frame.size;
    cleanup_path_.pop_back();
    node->setSharingId(0);
    node->setDirty(false);
    if (sharing_ == nullptr) {
      fresh_.resize(base);
      node->accept(sharer_);
      continue;
    }
    std::vector<Node*>& children = norm::kids(node);
    for (size_t i = 0; i < n; ++i)
      if (!fresh_[base + i]) children[i]->accept(sharer_);
    fresh_.resize(base);
    sharing_->identifyFromChildren(node);
  }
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

// In nested mode a rule whose result has the class and the operands of the
// visited node returns the node itself, its operands adopted again, in
// place of a new node: nothing outside the rewrite can tell the two apart,
// and the nested passes go over the same operands many times (the factoring
// of pass 5 folds every summand left at each of its levels).
Node* Normalization::readopt(Node* node) {
  assert(nested_ && node->isDirty() && "a node of the rewrite");
  std::vector<Node*>& children = norm::kids(node);
  for (size_t i = 0; i < children.size(); ++i)
    node->setChild(children[i], static_cast<unsigned>(i));
  return node;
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
