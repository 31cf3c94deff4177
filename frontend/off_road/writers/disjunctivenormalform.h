// The disjunctive normal form of a formula of simple bounds, as boxes over
// the three real variables named "x", "y" and "z".
//
// Expects: a formula part in negation normal form whose atoms are simple
// bounds (a variable compared with a constant that carries its interval),
// combined by conjunctions and disjunctions.  Leaves behind: the constant
// true or false, one bound, a conjunction of bounds, or a disjunction of
// bounds and conjunctions of bounds.
//
// Every conjunction is reduced to the box its bounds cut out of the declared
// ranges and written back as at most six bounds (x, y, z; lower end before
// upper end), strict where the box's end is strict; an empty box gives false.
// A box is empty only when an axis's lower end lies above its upper end, or
// both ends meet and one of them is strict: x >= c and x <= c keep the point
// c.  An axis that no declaration bounds is unbounded.  Bounds on other
// variables do not survive inside a conjunction (the form is a projection on
// x, y and z); a disjunction keeps of two monomials whose boxes lie one
// inside the other only the larger one, the earlier of two equal ones.
// Ends are rounded outward: a lower end of a bound constant's interval
// rounded down, an upper end rounded up.
//
// A construct outside this form (Boolean variables, comparisons that are not
// simple bounds, arithmetic, implications) ends the run with a message and
// status 1.
#ifndef OSPREL_DISJUNCTIVENORMALFORM_H
#define OSPREL_DISJUNCTIVENORMALFORM_H

#include <string>
#include <vector>

#include "nodes.h"
#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

// One end of a box side: its value and whether the end itself is excluded.
struct BoxEnd {
  double value;
  bool strict;
};

// The ranges of x, y and z (axis 0, 1, 2).
struct Box {
  BoxEnd lower[3];
  BoxEnd upper[3];

  bool isEmpty() const;
  // Every point of this box lies in `other`.
  bool isInside(const Box& other) const;
};

// The declared ranges of x, y and z in a bound list (pairs of lower <= v,
// v <= upper); an axis without a declaration, or an unbounded side, is
// infinite.  Shared with the plot writer.
Box declaredBox(const std::vector<Node*>* bounds);
// The axis of a variable name: 0, 1, 2 for "x", "y", "z", else -1.
int axisOf(const std::string& name);

class Disjunctivenormalform : public Visitor {
 public:
  explicit Disjunctivenormalform(const std::vector<Node*>* bounds);
  ~Disjunctivenormalform() override {}

  // The normal form of `node`; the caller stores it in place of `node`,
  // which is deleted unless it is returned itself.
  Node* apply(Node* node);

  // Narrows a box by one simple bound; a bound on a variable other than x,
  // y and z leaves it unchanged.
  static void updateValues(Box& box, Node* comparison);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  Node* result_;  // the result of the last apply
  Box declared_;  // the declared ranges

  // The conjunction of the atoms (each a comparison or a Boolean constant)
  // in canonical form: true, false, one bound or a conjunction of bounds.
  Node* computeSimpAnd(const std::vector<Node*>& atoms);
  // The conjunction of two normal forms that are not disjunctions.
  Node* computeSimpAnd(Node* a, Node* b);
  // The disjunction of monomials (each a comparison, a conjunction or a
  // Boolean constant), with the monomials inside another dropped.
  Node* computeSimpOr(const std::vector<Node*>& monomials);
  void removeEqualMonomials(std::vector<Node*>& monomials);
  // The conjunction of two normal forms.
  Node* conjoin(Node* a, Node* b);
  Node* boxToConjunction(const Box& box);
  Box boxOf(Node* monomial);
};

}  // namespace tovi_frontend

#endif
