// The formula parts of the parse-tree container and the bounds of its real
// variables as one SMT-LIB version 1 benchmark (":logic QF_LRA").
//
// Every formula part is one ":assumption", every bound pair of a real
// variable one more, and the ":formula" is "(not false)", so the benchmark is
// satisfiable exactly when the conjunction of the parts and the bounds is.
// Products are written as products: nothing is linearized.  A primed
// variable is a symbol of its own (x and x' are different values in a
// transition relation); version 1 symbols may end in "'".
//
// Expects: every variable node carries the id of its name.  Leaves the tree
// unchanged.
#ifndef OSPREL_PARSETREE2SMT_H
#define OSPREL_PARSETREE2SMT_H

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nodes.h"
#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class CORVELParseTree;

class Parsetree2smt : public Visitor {
 public:
  Parsetree2smt() {}
  ~Parsetree2smt() override {}

  // Writes the benchmark of the container's parts and bound list into
  // `file`.  A file that cannot be written is reported on standard error and
  // gives false.  A construct the format cannot express (integer variables,
  // functions other than + - * /) ends the run with a message and status 1,
  // and no file is written.  One object makes one benchmark: a second call
  // appends to the text of the first.
  bool do_it(CORVELParseTree* tree, const char* file);
  // The same for a list of formulas, without bound assumptions.
  bool writeFormulas(const std::vector<Node*>& formulas, const char* file);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  std::ostringstream header_;   // opening lines and declarations
  std::ostringstream formula_;  // ":formula", the assumptions, the closing ")"
  std::set<std::string> declared_;  // symbols declared so far

  void begin(const char* file);
  void writeParts(const std::vector<Node*>& parts);
  bool finish(const char* file);
  void writeBoundPair(Node* lower, Node* upper);
  void declareReal(const std::string& symbol);
  void writeChildren(Node* node, const char* open, std::size_t arity);
};

}  // namespace tovi_frontend

#endif
