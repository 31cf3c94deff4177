// Conjuncts that keep the domains of the even roots of a formula part.
#include "keep_root_domains.h"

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

// The per-node facts the walk reads, as bits of one byte.  The rewrites
// compute with polynomials over the term's atoms (variables and function
// terms) and cancel only equal summands, so a polynomial that is not 0 never
// becomes 0.
enum : uint8_t {
  kHoldsEvenRoot = 1,   // an even root stands in the node's subtree
  kNonZero = 2,         // the node's polynomial is not 0
  kNonConstant = 4,     // ... and not a constant either: adding one keeps it apart from 0
  kNonZeroLiteral = 8,  // a numeric constant other than 0
};

// One node of the walk: where its parent and its children stand in the
// walk, the facts of its subtree and counts of its children's facts.
struct WalkNode {
  Node* node;
  int64_t parent;        // position of the parent, -1 for the part's root
  size_t first_child;    // the children stand together, in order, from here
  uint32_t slot;         // which child of the parent it is
  uint32_t children;     // number of children
  uint32_t holding;      // children with kHoldsEvenRoot
  uint32_t zeroish;      // children without kNonZero
  uint32_t non_constant; // children with kNonConstant
  uint32_t literals;     // children with kNonZeroLiteral
  uint8_t facts;         // kHoldsEvenRoot | kNonZero | kNonConstant | kNonZeroLiteral
  bool kept;             // kept below an even root (see keepsChild)
};

// kNonZero, kNonConstant and kNonZeroLiteral of a node from its kind and its
// children's facts, for the terms whose polynomials are simple to judge: a
// variable; a constant other than 0; an exponential; negations and absolute
// values; products of polynomials that are not 0 (not constant as soon as
// one factor is not); powers; and a sum or difference of a constant other
// than 0 and a polynomial that is not constant (y + 1, 1 - 2*y).  Anything
// else may be 0 as far as this walk knows.
uint8_t polynomialFacts(const WalkNode& w, const std::vector<WalkNode>& walk) {
  Node* node = w.node;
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
      return w.children == 1 ? kNonZero | (walk[w.first_child].facts & kNonConstant) : 0;
    case NodeKind::Minusexp:
    case NodeKind::Absexp:
      return w.children == 1 ? walk[w.first_child].facts & (kNonZero | kNonConstant) : 0;
    case NodeKind::Multexp:
      if (w.children == 0 || w.zeroish > 0) return 0;
      return w.non_constant > 0 ? kNonZero | kNonConstant : kNonZero;
    case NodeKind::Powerexp: {
      // The exponent is a constant: 0 gives 1, anything else keeps the base's
      // facts.
      if (w.children != 2) return 0;
      const uint8_t base = walk[w.first_child].facts & (kNonZero | kNonConstant);
      Node* exponent = node->getChild(1);
      const bool positive = isKind<Integerconst>(exponent) && static_cast<Integerconst*>(exponent)->getValue() >= 1;
      return positive ? base : base & kNonZero;
    }
    case NodeKind::Addexp:
    case NodeKind::Subexp:
      return w.children == 2 && w.literals == 1 && w.non_constant == 1 ? kNonZero | kNonConstant : 0;
    default:
      return 0;
  }
}

// Whether every rewrite that keeps `parent` keeps its child in `slot`, as far
// as an even root inside the child goes: the root then stands wherever the
// parent stands.  True for the argument of a root, of sin, cos, exp, an
// absolute value and a negation, for the operands of min and max, and for
// the base of a power with an exponent of at least 1; for an operand of a sum or difference whose other
// operands hold no even root (summands cancel only where they are equal, and
// an equal summand would hold an even root too); and for a factor of a
// product whose other factors stay apart from 0.  False for everything else
// (conditionals, quotients, a power to 0, ...).
bool keepsChild(const WalkNode& parent, const WalkNode& child) {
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
      // Folded only where both operands are constants.
      return true;
    case NodeKind::Powerexp: {
      if (child.slot != 0 || p->getNodeSize() != 2) return false;
      Node* exponent = p->getChild(1);
      return isKind<Integerconst>(exponent) && static_cast<Integerconst*>(exponent)->getValue() >= 1;
    }
    case NodeKind::Addexp:
    case NodeKind::Subexp:
      return parent.holding == ((child.facts & kHoldsEvenRoot) != 0 ? 1u : 0u);
    case NodeKind::Multexp:
      return parent.zeroish == ((child.facts & kNonZero) != 0 ? 0u : 1u);
    default:
      return false;
  }
}

}  // namespace

Node* keepRootDomains(Node* part) {
  // Every node stands after its parent, and the children of a node stand
  // together: a backward sweep sees the children's facts before their
  // parent's, a forward sweep the parent's verdict before its children's.
  std::vector<WalkNode> walk;
  std::vector<int64_t> pending{0};
  walk.push_back(WalkNode{part, -1, 0, 0, 0, 0, 0, 0, 0, 0, false});
  while (!pending.empty()) {
    const int64_t at = pending.back();
    pending.pop_back();
    Node* node = walk[static_cast<size_t>(at)].node;
    const uint32_t n = static_cast<uint32_t>(node->getNodeSize());
    walk[static_cast<size_t>(at)].children = n;
    walk[static_cast<size_t>(at)].first_child = walk.size();
    for (uint32_t i = 0; i < n; ++i) {
      pending.push_back(static_cast<int64_t>(walk.size()));
      walk.push_back(WalkNode{node->getChild(i), at, 0, i, 0, 0, 0, 0, 0, 0, false});
    }
  }
  bool any_even_root = false;
  for (size_t i = walk.size(); i-- > 0;) {
    WalkNode& w = walk[i];
    const bool even = isEvenRoot(w.node);
    any_even_root = any_even_root || even;
    if (even || w.holding > 0) w.facts |= kHoldsEvenRoot;
    w.facts |= polynomialFacts(w, walk);
    if (w.parent < 0) continue;
    WalkNode& p = walk[static_cast<size_t>(w.parent)];
    if ((w.facts & kHoldsEvenRoot) != 0) ++p.holding;
    if ((w.facts & kNonZero) == 0) ++p.zeroish;
    if ((w.facts & kNonConstant) != 0) ++p.non_constant;
    if ((w.facts & kNonZeroLiteral) != 0) ++p.literals;
  }
  if (!any_even_root) return part;

  // A root needs a domain conjunct of its own unless it is kept below an
  // even root: on the way down from the nearest even root above it, every
  // node keeps the child the way goes through.  Wherever that root stands,
  // in the part or in its own conjunct, this one stands too, and so does its
  // domain.  Nested roots then cost one copy of the outermost, not one copy
  // per level.
  //
  // The part's own conjuncts come first; the normalization flattens and
  // orders the conjunction and drops repeated domains.
  Andexp* conj = new Andexp();
  conj->addChild(part);
  Copyvisitor copier;
  for (size_t i = 1; i < walk.size(); ++i) {
    WalkNode& w = walk[i];
    const WalkNode& p = walk[static_cast<size_t>(w.parent)];
    w.kept = isEvenRoot(p.node) ? w.slot == 0 : p.kept && keepsChild(p, w);
  }
  for (size_t i = 0; i < walk.size(); ++i) {
    const WalkNode& w = walk[i];
    if (isEvenRoot(w.node) && !w.kept) conj->addChild(new GTEexp(copier.copy(w.node), new Integerconst(0)));
  }
  return conj;
}

}  // namespace tovi_frontend
