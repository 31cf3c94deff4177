// Bound propagation: the declared ranges of the integer and real variables
// become intervals on the formula.
//
// For every formula part the pass
// - gives every variable and constant leaf its node id (a variable the id of
//   its name, a constant without id a fresh one from the common counter);
// - attaches to every arithmetic term an outward-rounded interval enclosing
//   every value the term takes while each variable ranges over its declared
//   range (an unbounded side gives an infinite end; an end that overflows
//   becomes infinite; no end is ever not-a-number);
// - replaces every comparison that the two intervals of its sides decide by
//   the Boolean constant true or false, in the parent's child slot or, for a
//   part's root, in the part list.  A comparison over an even root whose
//   argument may be negative is decided false when the points where the root
//   exists all fail it, but never true: the points where it does not exist
//   fail the part through the root's domain conjunct
//   (keep_root_domains.h), which must reach the solver.
// Logarithms, differential equations and divisions by an interval that
// contains 0 are refused with a message and status 1.
#ifndef OSPREL_PROPAGATEBOUNDINFORMATION_H
#define OSPREL_PROPAGATEBOUNDINFORMATION_H

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mpfr_bound_value.h"
#include "norm_support.h"
#include "variable_id_map.h"
#include "visitor.h"

namespace tovi_frontend {

class PropagateBoundInformation : public Visitor {
 public:
  PropagateBoundInformation();
  ~PropagateBoundInformation() override;

  PropagateBoundInformation(const PropagateBoundInformation&) = delete;
  PropagateBoundInformation& operator=(const PropagateBoundInformation&) = delete;

  // Runs the pass: reads the declared ranges from `bounds` (a (lower <= v,
  // v <= upper) pair of comparisons per variable), then visits every part.
  // Every change is made in place, in the trees and in `parts`.  Returns the
  // root of the first part afterwards, or null when both lists are empty.
  // May run again: the ranges of an earlier run are dropped first.
  Node* do_it(std::vector<Node*>* bounds, std::vector<Node*>* parts, Variable_id_map* blook_up,
              Variable_id_map* ilook_up, Variable_id_map* rlook_up);

  // The declared range of a variable id; the map owns it.  Storing an id
  // twice, or reading one that was never stored, stops the run.
  void addBoundInfo(uint64_t id, MpfrBoundValue* bound);
  MpfrBoundValue* getMpfrBound(uint64_t id);

  // Recomputes the term intervals of one formula from the intervals its
  // leaves already carry (leaves get no ids), replaces the comparisons they
  // decide and returns what stands in the root's place afterwards.
  Node* evaluate(Node* formula);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  std::vector<Node*>* bounds_;  // the declared ranges, not owned
  std::vector<Node*>* parts_;   // the parts visited; a decided root is replaced here
  // Declared range of each integer and real variable, by id; owns the intervals.
  std::unordered_map<uint64_t, MpfrBoundValue*> bound_info_;
  uint64_t current_part_;       // index in parts_ of the part being visited
  Variable_id_map* blook_up_;   // the Boolean, integer and real maps, not owned
  Variable_id_map* ilook_up_;
  Variable_id_map* rlook_up_;
  bool keep_variable_bounds_;   // variables keep their interval and get no id
  bool keep_constant_bounds_;   // numeric constants keep their interval and get no id
  // The terms of the current run whose value is undefined somewhere in their
  // interval's box: an even root of a term that may be negative, and every
  // term above one.  Their intervals enclose the defined values only, so a
  // comparison over such a term is never decided true.
  std::unordered_set<const Node*> partial_terms_;

  void clearBoundInfo();
  void readDeclaredRanges();
  uint64_t giveId(Node* node);
  // Gives the variable its id and a copy of its declared range.
  void setDeclaredRange(Variable* node);
  void visitChildren(Node* node);
  // The interval of an operand, which the visit of that operand has set.
  static MpfrBoundValue* operandBV(Node* node, unsigned pos);
  // Stores a new interval in the term, a not-a-number end widened to the
  // infinite end of its side, and records whether the term is partial: when
  // `undefined_here` or when an operand is.
  void setInterval(Node* term, MpfrBoundValue* bv, bool undefined_here = false);
  bool isPartial(const Node* term) const { return partial_terms_.count(term) != 0; }
  template <class X>
  Node* decide(X* comparison);
  Node* replaceByConstant(Node* comparison, bool value);
};

}  // namespace tovi_frontend

#endif
