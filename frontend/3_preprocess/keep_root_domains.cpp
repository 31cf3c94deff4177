// Conjuncts that keep the domains of the even roots of a formula part.
//
// Which roots need a conjunct of their own.  The rewrites of the later passes
// compute with polynomials over the atoms of a term (variables and function
// terms), cancel only equal summands, and never put a term into a root's
// argument.  So a root r inside the argument of an even root R stands
// wherever R stands if, on the way down from R to r, every node keeps the
// summands that hold r:
// - a root, sin, cos, exp, an absolute value, a negation, min and max (folded
//   only where all operands are constants), and a power with an exponent of
//   at least 1 keep their operand;
// - a product keeps them where its other factors are polynomials that are not
//   0 (a product of polynomials that are not 0 is not 0);
// - a sum or difference keeps them where no other operand can hold a summand
//   equal to one that holds r.  Such a summand holds r's rewritten form, so
//   even roots nested at least as deep as that form surely has (the depth
//   `kept_depth` below); an operand whose even roots are nested less deep
//   than that holds none.
// Every other node (conditionals, quotients, a power to 0) may drop r.
#include "keep_root_domains.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "copyvisitor.h"
#include "norm_support.h"

namespace tovi_frontend {

namespace {

bool isEvenRoot(Node* node) {
  if (!isKind<Nrtexp>(node) || node->getNodeSize() != 2) return false;
  Node* index = node->getChild(1);
  return isKind<Integerconst>(index) && static_cast<Integerconst*>(index)->getValue() % 2 == 0;
}

bool positiveExponent(Node* power) {
  if (power->getNodeSize() != 2) return false;
  Node* exponent = power->getChild(1);
  return isKind<Integerconst>(exponent) && static_cast<Integerconst*>(exponent)->getValue() >= 1;
}

// What the walk knows of a term's polynomial, as bits.
enum : uint8_t {
  kNonZero = 1,         // the polynomial is not 0
  kNonConstant = 2,     // ... and no constant either: adding one keeps it apart from 0
  kNonZeroLiteral = 4,  // a numeric constant other than 0
};

// The children's depths of nested even roots, the greatest two.
struct TopTwo {
  uint32_t first = 0, second = 0;
  void add(uint32_t d) {
    if (d > first) {
      second = first;
      first = d;
    } else if (d > second) {
      second = d;
    }
  }
  // The greatest depth among the children other than one of depth d.
  uint32_t without(uint32_t d) const { return d == first ? second : first; }
};

// One node of the walk: where its parent and its children stand in the walk,
// and what is known of its subtree.
struct WalkNode {
  WalkNode(Node* n, int64_t p, uint32_t s) : node(n), parent(p), slot(s) {}

  Node* node;
  int64_t parent;               // position of the parent, -1 for the part's root
  uint32_t slot;                // which child of the parent it is
  size_t first_child = 0;       // the children stand together, in order, from here
  uint32_t children = 0;        // number of children
  bool even_root = false;       // the node is an even root
  uint32_t root_depth = 0;      // most even roots nested in each other in the subtree
  uint32_t kept_depth = 0;      // even roots nested in each other that every rewrite keeps
  TopTwo child_depths;          // the children's root_depth, the greatest two
  uint8_t polynomial = 0;       // kNonZero | kNonConstant | kNonZeroLiteral
  bool kept_by_parent = false;  // keepsChild(parent, this node)
  bool kept_way = false;        // see keepRootDomains
  uint32_t sibling_bar = 0;     // see keepRootDomains
};

bool isNumericVariable(Node* node) { return isKind<Realvar>(node) || isKind<Integervar>(node); }

// The variable of a term that is a variable times a constant other than 0
// (y, -y, 2*y, y*3), or null.
Variable* loneVariable(const WalkNode& w, const std::vector<WalkNode>& walk) {
  Node* node = w.node;
  switch (kindOf(node)) {
    case NodeKind::Integervar:
    case NodeKind::Realvar:
      return static_cast<Variable*>(node);
    case NodeKind::Minusexp:
      return w.children == 1 ? loneVariable(walk[w.first_child], walk) : nullptr;
    case NodeKind::Multexp: {
      if (w.children != 2) return nullptr;
      const WalkNode& a = walk[w.first_child];
      const WalkNode& b = walk[w.first_child + 1];
      if ((a.polynomial & kNonZeroLiteral) != 0) return isNumericVariable(b.node) ? static_cast<Variable*>(b.node) : nullptr;
      if ((b.polynomial & kNonZeroLiteral) != 0) return isNumericVariable(a.node) ? static_cast<Variable*>(a.node) : nullptr;
      return nullptr;
    }
    default:
      return nullptr;
  }
}

// Two different variables, or two instances of one variable (x and x').
bool differentVariables(const Variable* a, const Variable* b) {
  return a->isPrimed() != b->isPrimed() || a->getName() != b->getName();
}

// The polynomial facts of a node from its kind and its children's facts, for
// the terms whose polynomials are simple to judge: a variable; a constant
// other than 0; an exponential; negations and absolute values; products of
// polynomials that are not 0 (not constant as soon as one factor is not);
// powers; a sum or difference of a constant other than 0 and a polynomial
// that is not constant (y + 1, 1 - 2*y); and one of multiples of two
// different variables (y - z, 2*y + z).  Anything else may be 0 as far as
// the walk knows.
uint8_t polynomialFacts(const WalkNode& w, const std::vector<WalkNode>& walk) {
  Node* node = w.node;
  const WalkNode* first = w.children > 0 ? &walk[w.first_child] : nullptr;
  uint32_t zero = 0, non_constant = 0, literals = 0;
  for (uint32_t i = 0; i < w.children; ++i) {
    const uint8_t p = first[i].polynomial;
    zero += (p & kNonZero) == 0;
    non_constant += (p & kNonConstant) != 0;
    literals += (p & kNonZeroLiteral) != 0;
  }
  switch (kindOf(node)) {
    case NodeKind::Integervar:
    case NodeKind::Realvar:
      return kNonZero | kNonConstant;
    case NodeKind::Integerconst:
      return static_cast<Integerconst*>(node)->getValue() != 0 ? kNonZero | kNonZeroLiteral : 0;
    case NodeKind::Realconst: {
      auto* c = static_cast<Realconst*>(node);
      return c->getNumerator() != 0 && c->getDenominator() != 0 ? kNonZero | kNonZeroLiteral : 0;
    }
    case NodeKind::Expexp:
      return w.children == 1 ? kNonZero | (first->polynomial & kNonConstant) : 0;
    case NodeKind::Minusexp:
    case NodeKind::Absexp:
      return w.children == 1 ? first->polynomial & (kNonZero | kNonConstant) : 0;
    case NodeKind::Multexp:
      if (w.children == 0 || zero > 0) return 0;
      return non_constant > 0 ? kNonZero | kNonConstant : kNonZero;
    case NodeKind::Powerexp: {
      // The exponent is a constant: 0 gives 1, anything else keeps the base's
      // facts.
      if (w.children != 2) return 0;
      const uint8_t base = first->polynomial & (kNonZero | kNonConstant);
      return positiveExponent(node) ? base : base & kNonZero;
    }
    case NodeKind::Addexp:
    case NodeKind::Subexp: {
      if (w.children != 2) return 0;
      if (literals == 1 && non_constant == 1) return kNonZero | kNonConstant;
      const Variable* a = loneVariable(first[0], walk);
      const Variable* b = loneVariable(first[1], walk);
      return a != nullptr && b != nullptr && differentVariables(a, b) ? kNonZero | kNonConstant : 0;
    }
    default:
      return 0;
  }
}

bool isSum(Node* node) { return isKind<Addexp>(node) || isKind<Subexp>(node); }

// Whether every rewrite that keeps `parent` keeps, in its child `child`, the
// summands that hold an even root, sums aside (their test depends on the
// root, see keepRootDomains).
bool keepsChild(const WalkNode& parent, const WalkNode& child, const std::vector<WalkNode>& walk) {
  Node* p = parent.node;
  switch (kindOf(p)) {
    case NodeKind::Nrtexp:
    case NodeKind::Sinusexp:
    case NodeKind::Cosinusexp:
    case NodeKind::Expexp:
    case NodeKind::Absexp:
    case NodeKind::Minusexp:
      return child.slot == 0;
    case NodeKind::Minexp:
    case NodeKind::Maxexp:
    case NodeKind::Addexp:
    case NodeKind::Subexp:
      return true;
    case NodeKind::Powerexp:
      return child.slot == 0 && positiveExponent(p);
    case NodeKind::Multexp:
      for (uint32_t i = 0; i < parent.children; ++i) {
        if (i != child.slot && (walk[parent.first_child + i].polynomial & kNonZero) == 0) return false;
      }
      return true;
    default:
      return false;
  }
}

// kept_depth of a node from its children's: how deep the even roots of its
// rewritten form surely nest, wherever the node itself stands.
uint32_t keptDepth(const WalkNode& w, const std::vector<WalkNode>& walk) {
  const WalkNode* first = w.children > 0 ? &walk[w.first_child] : nullptr;
  if (w.even_root) return 1 + first->kept_depth;
  const bool sum = isSum(w.node);
  uint32_t deepest = 0;
  for (uint32_t i = 0; i < w.children; ++i) {
    const WalkNode& c = first[i];
    if (!c.kept_by_parent) continue;
    // A summand's deepest roots stay where no other operand nests as deep.
    if (sum && w.child_depths.without(c.root_depth) >= c.kept_depth) continue;
    deepest = std::max(deepest, c.kept_depth);
  }
  return deepest;
}

bool holdsEvenRoot(Node* part) {
  std::vector<Node*> pending{part};
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    if (isEvenRoot(node)) return true;
    for (Node* child : *node->getChildrenList()) pending.push_back(child);
  }
  return false;
}

}  // namespace

Node* keepRootDomains(Node* part) {
  // Most parts hold no even root: they cost one look at each node and no
  // record of it.
  if (!holdsEvenRoot(part)) return part;
  // Every node stands after its parent, and the children of a node stand
  // together: a backward sweep sees the children before their parent, a
  // forward sweep the parent before its children.
  std::vector<WalkNode> walk;
  std::vector<int64_t> pending{0};
  walk.emplace_back(part, -1, 0);
  while (!pending.empty()) {
    const int64_t at = pending.back();
    pending.pop_back();
    // The appends below may move the walk: no reference into it is held.
    Node* node = walk[static_cast<size_t>(at)].node;
    const uint32_t n = static_cast<uint32_t>(node->getNodeSize());
    walk[static_cast<size_t>(at)].even_root = isEvenRoot(node);
    walk[static_cast<size_t>(at)].children = n;
    walk[static_cast<size_t>(at)].first_child = walk.size();
    for (uint32_t i = 0; i < n; ++i) {
      pending.push_back(static_cast<int64_t>(walk.size()));
      walk.emplace_back(node->getChild(i), at, i);
    }
  }
  // Children before parents: polynomial facts, depths, which children the
  // node keeps, kept depths.
  for (size_t i = walk.size(); i-- > 0;) {
    WalkNode& w = walk[i];
    w.polynomial = polynomialFacts(w, walk);
    w.root_depth = w.child_depths.first + (w.even_root ? 1 : 0);
    for (uint32_t c = 0; c < w.children; ++c) {
      WalkNode& child = walk[w.first_child + c];
      child.kept_by_parent = keepsChild(w, child, walk);
    }
    w.kept_depth = keptDepth(w, walk);
    if (w.parent >= 0) walk[static_cast<size_t>(w.parent)].child_depths.add(w.root_depth);
  }

  // Parents before children.  Below the nearest even root above a node,
  // `kept_way` says that every node on the way down keeps the child the way
  // goes through (sums aside), and `sibling_bar` is the deepest nesting of
  // even roots in the other operands of the sums on the way.  An even root
  // whose way is kept and whose own kept depth exceeds the bar stands wherever
  // the root above stands, and with it its domain; every other even root gets
  // a conjunct with a copy of itself.  Nested roots then cost one copy of the
  // outermost, not one per level.
  //
  // The part's own conjuncts come first; the normalization flattens and
  // orders the conjunction and drops repeated domains.
  Andexp* conj = new Andexp();
  conj->addChild(part);
  Copyvisitor copier;
  for (size_t i = 0; i < walk.size(); ++i) {
    WalkNode& w = walk[i];
    if (w.parent >= 0) {
      const WalkNode& p = walk[static_cast<size_t>(w.parent)];
      w.kept_way = w.kept_by_parent && (p.even_root || p.kept_way);
      if (p.even_root)
        w.sibling_bar = 0;
      else
        w.sibling_bar = isSum(p.node) ? std::max(p.sibling_bar, p.child_depths.without(w.root_depth)) : p.sibling_bar;
    }
    if (w.even_root && !(w.kept_way && w.kept_depth > w.sibling_bar)) {
      conj->addChild(new GTEexp(copier.copy(w.node), new Integerconst(0)));
    }
  }
  return conj;
}

}  // namespace tovi_frontend
