// Brings the comparisons of a formula part, whose sides are linear terms over
// real variables and numeric constants, into the form polynomial, relation,
// constant.
//
// Leaves behind: every comparison with a variable reads P rel c, where P is
// a `Polynomexp` with constant part 0 and c a `Realconst`; a comparison
// without variables is replaced by its truth value (a `Boolconst`, and the
// part's flag is set); a disequation with variables becomes the disjunction
// of a less-than and a greater-than comparison.  An integer constant counts
// as the fraction v/1.  Every number stays exact: an overflow ends the run
// with a message.  Terms outside sums, differences, negations, products with
// a constant factor and divisions by a non-zero constant are refused with a
// message and status 1.
//
// `normalizeCompExp` then scales each produced comparison so that its first
// non-zero coefficient is 1 (reversing the relation when it divided by a
// negative number); it runs at most once, after the last `normalize`.
#ifndef OSPREL_NORMALIZELPCONSTARINTS_H
#define OSPREL_NORMALIZELPCONSTARINTS_H

#include <cstdint>
#include <deque>
#include <vector>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Normalizelpconstraints : public Visitor {
 public:
  Normalizelpconstraints() : result_(nullptr), folded_parts_(nullptr), part_index_(0) {}
  // Deletes no node.
  ~Normalizelpconstraints() override {}
  Normalizelpconstraints(const Normalizelpconstraints&) = delete;
  Normalizelpconstraints& operator=(const Normalizelpconstraints&) = delete;

  // Normalizes one part and returns its new root; the flag at `part_index`
  // is set when a comparison was decided on the spot.
  Node* normalize(Node* root, std::vector<bool>* folded_parts, uint64_t part_index);
  // Rescales the collected comparisons.  A reversed comparison takes the old
  // one's place in its parent, or, for the root of a part, in `roots` (the
  // caller's part list), which must then hold it.
  void normalizeCompExp(std::vector<Node*>* roots = nullptr);

  // The comparisons with a variable produced so far, in the order produced.
  const std::vector<Node*>& getCompExps() const { return compexp_; }

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  Node* result_;                      // stands for the last visited Boolean node or comparison
  std::vector<bool>* folded_parts_;   // the caller's flags, one per part; not owned
  std::vector<Node*> compexp_;        // comparisons with a variable, in the order produced
  uint64_t part_index_;               // the part being normalized
  std::deque<Polynomexp*> lifo_queue_;  // polynomials of visited terms not yet combined; empty between comparisons

  Polynomexp* pop();
  Node* comparison(Node* node);
  Node* splitDisequation(Node* node, Node* lhs, Node* rhs);
  Node* decide(Node* node, bool value);
  Node* booleanNode(Node* node);
};

}  // namespace tovi_frontend

#endif
