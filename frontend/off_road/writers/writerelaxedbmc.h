// The transition system of three formula parts unrolled to a depth, as one
// SMT-LIB version 1 benchmark (":logic QF_LRA") with linear relaxations of
// products and squares.
//
// Expects: every variable node carries the id of its name, every term its
// interval (bound propagation), every comparison its linear flag (linearity
// classification).  Leaves behind: the tree unchanged except for the node id
// given to a subterm that had none, and the interval of its operands given to
// a sum, difference, negation, product or power that had none (the
// constraint simplification, which runs after the bound propagation, builds
// such terms).
//
// The benchmark is a relaxation: initial states at step 0, the transition
// from every step below the depth to the next, and the target at one of the
// steps 0 to depth.  Every variable instance and every named subterm at every
// step is an identifier of its own, bounded by its interval rounded outward
// to integers.  Inside a nonlinear comparison every sum, difference and
// negation becomes a defined identifier and every product and square an
// identifier enclosed by the McCormick envelopes of the cells of its factors'
// ranges (sample points 1/2 apart next to zero, then 3 apart).  Every model
// of the unrolled system gives a model of the benchmark, so "unsat" is a
// proof; "sat" proves nothing.
#ifndef OSPREL_WRITERELAXEDBMC_H
#define OSPREL_WRITERELAXEDBMC_H

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "nodes.h"
#include "norm_support.h"
#include "rational.h"
#include "visitor.h"

namespace tovi_frontend {

class WriteRelaxedBmc : public Visitor {
 public:
  WriteRelaxedBmc();
  ~WriteRelaxedBmc() override {}

  // Writes the three parts (initial states, transition relation, target)
  // unrolled to `depth` into `file`; subterms without an id are numbered from
  // `next_id` + 1.  A negative depth, a number of parts other than three or a
  // file that cannot be opened is reported on standard error and gives
  // false; nothing is written then.  A construct the benchmark cannot express
  // ends the run with a message and status 1.
  bool do_it(const std::vector<Node*>& parse_tree, const char* file, int64_t depth, int64_t next_id);

  // The identifier of `node` at the current step; declared, with its range
  // assumption, on first use.
  std::string getUnrolledId(Node* node);

  // Sample points of [start, end] (start < end) in ascending order: from the
  // end nearest to zero (or from zero when the range holds it) outward in
  // steps of 1/2, 1/2, 3, 3, ..., the far end last.
  static std::vector<aux::Rational> computeValues(int64_t start, int64_t end);
  // The identifier of a product (square) after its definition or relaxation
  // went to the assumptions; a, b (x) are the factor texts.
  std::string getMultApprox(Multexp* node, const std::string& a, const std::string& b);
  std::string getPowerApprox(Powerexp* node, const std::string& x);
  // The envelope of z = x*y on the cell [xl, xu] x [yl, yu].
  static std::string addMultToAdditionals(const std::string& x, const std::string& y, const std::string& z,
                                          const aux::Rational& xl, const aux::Rational& xu,
                                          const aux::Rational& yl, const aux::Rational& yu);
  // "(/ n d)", a negative n as "(~ |n| )".
  static std::string getRationalString(const aux::Rational& r);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  // (low 32 bits of the node id, step plus instance id).
  typedef std::pair<uint32_t, int32_t> UnrolledKey;

  std::ostringstream header_;       // opening lines and declarations
  std::ostringstream formula_;      // the ":formula" section
  std::ostringstream assumptions_;  // ranges, definitions, relaxations
  std::map<UnrolledKey, uint32_t> unrolled_ids_;  // instance to identifier number
  uint32_t id_count_;               // identifiers handed out
  uint32_t depth_;                  // unwinding depth
  uint32_t step_;                   // step of the part being written
  bool in_linear_;                  // linear flag of the comparison being written
  Node* part_;                      // root of the part being written
  std::vector<std::string> term_stack_;  // texts of the visited subterms
  int64_t next_node_id_;            // last id given to a subterm without one

  void writePart(Node* root, uint32_t step);
  Node* writeComparison(Node* node, const char* open, const char* close);
  // Visits the node's operands and pops their texts (first operand first).
  std::vector<std::string> operandTexts(Node* node, std::size_t count);
  // A sum, difference or negation outside a linear comparison becomes an
  // identifier defined by `op` over the operand texts.
  Node* writeLinearOp(Node* node, const char* op, std::size_t count);
  void writeRangeAssumption(Node* node, const std::string& id);
};

}  // namespace tovi_frontend

#endif
