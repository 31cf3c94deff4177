// An Asymptote script that plots a disjunctive normal form over the real
// variables "x", "y" and "z" (the form the disjunctive normal form pass
// leaves): one blue box per conjunction, cut out of the declared ranges by
// its bounds, and three axes over the declared ranges.
//
// Expects: a single bound, a conjunction of bounds, or a disjunction of
// bounds and conjunctions of bounds; bounds on other variables draw nothing.
// Anything else ends the run with a message and status 1.  Leaves the tree
// unchanged.
#ifndef OSPREL_DNF2ASY_H
#define OSPREL_DNF2ASY_H

#include <list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "nodes.h"
#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Dnf2Asy : public Visitor {
 public:
  Dnf2Asy() {}
  ~Dnf2Asy() override {}

  // Writes the script of `root` over the ranges of the bound list into
  // `file`; a file that cannot be written is reported on standard error and
  // gives false.
  bool do_it(Node* root, const std::vector<Node*>* bounds, const char* file);

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

 private:
  // A pending bound of the conjunction being drawn.
  struct Pending {
    std::string name;
    double lower;
    double upper;
  };

  std::ostringstream out_;  // the whole script, copied to the file at the end
  // Declared ranges of x, y, z; a name looked up but not declared has [0, 0].
  std::map<std::string, std::pair<double, double>> ranges_;
  std::list<Pending> stack_;  // bounds of the conjunction being drawn

  Node* pushBound(Node* comparison);
  // Draws the box of the pending bounds and empties them.
  void writeBox();
  void writeAxis(const char* axis, const char* plane, const char* name);
};

}  // namespace tovi_frontend

#endif
