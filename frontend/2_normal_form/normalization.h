// Rewrites a formula part into the canonical form that the later passes and
// the translation expect, by fourteen fixed passes of rewrite rules (0 to
// 13); every rewritten node is re-identified with the sharing visitor.
//
// What the passes leave: no NEQexp and no Minusexp; every comparison has a
// constant right-hand side (zero when its left side is a difference without
// a constant side); the constants of every sum and product are folded into
// at most one exact constant; sums and products are right-nested chains of
// two-child nodes with operands in ascending order of sharing id;
// conjunctions and disjunctions are flat, without Boolean constants or
// repeated operands, in ascending order of sharing id.
#ifndef OSPREL_NORMALIZATION_H
#define OSPREL_NORMALIZATION_H

#include <cstdint>
#include <vector>

#include "anycopy.h"
#include "anydel.h"
#include "norm_support.h"
#include "printSharedTree.h"
#include "sharing.h"
#include "visitor.h"

namespace tovi_frontend {

// Writes "Assertion on line #<line> failed: <condition>" on standard error
// and stops the run: the report of a violated rewrite-rule invariant.
[[noreturn]] void ruleInvariantFailed(int line, const char* condition);

class Normalization : public Visitor {
 public:
  // Nodes a rule visit touched, with how each is freed if it ends up
  // unreachable: a node ever entered "alone" frees the node object alone,
  // one entered only without that mark frees its whole subtree.  While a
  // rewrite runs, a node is dirty exactly when it is in the map (every node
  // outside a running rule visit is clean), so the dirty flag answers "is it
  // in the map yet" and entering costs no look-up.
  struct TouchedMap {
    std::vector<Node*> alone;
    std::vector<Node*> whole;
    bool empty() const { return alone.empty() && whole.empty(); }
  };

  // The fourteen passes, in the order normalize runs them; `pass_` holds
  // one of them.
  enum Pass : int32_t {
    kRelationToDifference = 0,     // a R b becomes (a - b) R 0
    kFlatten = 1,                  // sums and products flattened, a double minus dropped
    kDistribute = 2,               // products multiplied out over sums, sums flattened again
    kMinusToProduct = 3,           // a minus becomes a constant or a product with -1
    kFoldConstants = 4,            // exact constant folding; max, min, power and abs
    kCollectLikeTerms = 5,         // like terms of a sum collected
    kConstantToRight = 6,          // the constant side of a relation moved to the right
    kNormalizeCoefficient = 7,     // a relation divided by the constant factor of its product
    kDecideConstantRelations = 8,  // a relation between two constants becomes true or false
    kSplitDisequations = 9,        // a != b becomes a < b or a > b
    kSplitVariableEquations = 10,  // x = c becomes x >= c and x <= c
    kFlattenConnectives = 11,      // a double negation dropped, and / or flattened
    kSimplifyConnectives = 12,     // and / or: truth values, complements, duplicates, order
    kOrderOperands = 13,           // canonical operand order of sums and products
  };
  static const int32_t kLastPass = kOrderOperands;

  explicit Normalization(Visitor* sharer);
  ~Normalization() override;

  // Runs all passes over the tree under root and returns the new root; the
  // old root may have been freed.
  Node* normalize(Node* root);

  // Runs only the passes first..last (for testing single passes).
  Node* runPasses(Node* root, int32_t first, int32_t last);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

  // Visits every child and stores the results back in place.
  void visitChildren(Node* node);
  // Makes the dirty subtree under a rewritten node a tree again (a child
  // adopted elsewhere later is deep-copied) and re-shares it.
  void cleanup(Node* node);

 private:
  Visitor* sharer_;
  // sharer_ as a Sharing, when it is one: lets the cleanup identify a node
  // without verifying again the children it has just identified.
  Sharing* sharing_;
  // Per child of the nodes on the cleanup's path: 1 when the cleanup has
  // just identified the child itself.
  std::vector<unsigned char> fresh_;
  // The cleanup's path: each node with the next child to clean, its number
  // of children and where its children's entries of fresh_ begin.
  struct CleanupFrame {
    Node* node;
    size_t next;
    size_t size;
    size_t base;
  };
  std::vector<CleanupFrame> cleanup_path_;

  // A chain is a node of a class X (a sum or a product) with the nodes of
  // class X below it that the passes reach through nodes of class X only.
  // The walks over a chain keep their own lists, used as stacks: an operand
  // visited on the way may hold a chain of its own.
  //
  // The walk's path: each node of the chain with the next child to visit,
  // where its operands and its lists of lifted operands begin in operands_
  // and sublists_, and its sharing id before the walk.
  struct ChainFrame {
    Node* node;
    size_t next;
    size_t operands_base;
    size_t sublists_base;
    int32_t old_id;
  };
  std::vector<ChainFrame> chain_path_;
  // A node of the chain after pass 1, as it would be flattened: its own
  // operands in order, then the operands of each of its lists in order.
  struct FlatList {
    size_t operands_begin, operands_end;
    size_t sublists_begin, sublists_end;
    Sharing::OperandSet ids;
  };
  std::vector<FlatList> flat_lists_;
  std::vector<Node*> operands_;        // operands of the nodes on the path
  std::vector<size_t> sublists_;       // lists of the nodes on the path
  std::vector<Node*> list_operands_;   // operands of finished lists
  std::vector<size_t> list_sublists_;  // lists of finished lists
  std::vector<Node*> chain_nodes_;     // nodes dissolved by the flattening
  // The flattened operands of the chain being built and the walk over its
  // lists that collects them.
  std::vector<Node*> flat_scratch_;
  std::vector<std::pair<size_t, size_t>> pending_scratch_;
  Anydel anydel_;
  Anycopy anycopy_;
  PrintSharedTree shared_printer_;
  bool nested_;
  TouchedMap* touched_;
  int32_t pass_;
  // Only one rule visit outside nested mode is in its rewrite at any time
  // (children are visited before the map is used, nested passes share the
  // outer map), so one map serves all of them.
  TouchedMap map_;

  // --- frame ------------------------------------------------------------
  template <class X>
  using Rule = Node* (Normalization::*)(X*);
  // A rule returns the replacing node, or null to have the node rebuilt.
  template <class X>
  Node* ruleVisit(X* node, unsigned arity, Rule<X> rule);
  Node* passThrough(Node* node);
  void cleanupDirty(Node* node);
  // The visit of a sum or product: see flattenChain and visitChain.
  template <class X>
  Node* chainVisit(X* node, Rule<X> rule);
  template <class X>
  Node* flattenChain(X* top);
  template <class X>
  Node* visitChain(X* top);
  template <class X, class Operand, class Leave>
  void walkChain(X* top, const ChainFrame& top_frame, Operand operand, Leave leave);
  size_t finishFlatList(size_t operands_base, size_t sublists_base);
  size_t liftAsItIs(Node* node);

  TouchedMap& map() { return nested_ ? *touched_ : map_; }
  void enter(Node* n, bool freeAlone);
  void enter(Node* n) { enter(n, false); }
  // A new node of class X, entered; room for `children` children.
  template <class X>
  X* build(size_t children = 0);
  void adopt(Node* parent, Node* child);
  template <class X>
  X* make2(Node* lhs, Node* rhs);
  template <class X>
  X* makeN(const std::vector<Node*>& children);
  Node* constNode(const aux::Rational& value);
  Node* readopt(Node* node);
  Node* boolNode(bool value);
  Node* nestedPass(Node* node, int32_t pass);
  void sweep();

  // --- rules --------------------------------------------------------------
  template <class X>
  Node* relationRule(X* node);
  template <class X>
  Node* connectiveRule(X* node);
  template <class X>
  Node* flatten(X* node);
  template <class X>
  Node* fold(X* node);
  template <class X>
  Node* order(X* node);
  template <class X>
  Node* extremumRule(X* node);
  Node* notRule(Notexp* node);
  Node* powerRule(Powerexp* node);
  Node* absRule(Absexp* node);
  Node* sumRule(Addexp* node);
  Node* productRule(Multexp* node);
  Node* minusRule(Minusexp* node);
  Node* factorOut(Addexp* node);
  Node* multiplyOut(Multexp* node);
};

}  // namespace tovi_frontend

#endif
