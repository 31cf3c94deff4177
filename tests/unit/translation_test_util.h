// Helpers for the translation tests: a parsed model brought into the form
// the translation expects without the preprocessing road (every term gets
// the interval its declared ranges give, the id sets of the container are
// filled), and small readers of what the solver received.
//
// Models written for this form keep comparisons as term relation constant
// and use no equation; an equation is written as two inequalities.
#ifndef OSPREL_TESTS_TRANSLATION_TEST_UTIL_H
#define OSPREL_TESTS_TRANSLATION_TEST_UTIL_H

#include <cassert>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "add_tree_to_tovi.h"
#include "corvel_parser.h"
#include "nodeop.h"

namespace translation_test {

using namespace tovi_frontend;

// Intervals of a term bottom-up from the declared ranges, the container's
// id sets, and the ids of every node.
class HandPreprocess {
 public:
  explicit HandPreprocess(CORVELParseTree* tree) : tree_(tree) {
    std::vector<Node*>& bounds = *tree->getBounds();
    for (std::size_t i = 0; i + 1 < bounds.size(); i += 2) {
      Variable* v = static_cast<Variable*>(bounds[i]->getChild(1));
      Term* lo = static_cast<Term*>(bounds[i]->getChild(0));
      Term* hi = static_cast<Term*>(bounds[i + 1]->getChild(1));
      MpfrBoundValue* r = new MpfrBoundValue(lo->getBV()->getLower(), hi->getBV()->getUpper());
      ranges_[v->getName()].reset(r);
    }
    auto mark = [](std::vector<bool>& set, uint64_t id) {
      if (set.size() <= id) set.resize(id + 1, false);
      set[id] = true;
    };
    for (const auto& e : *tree->getBooleVarmap()) mark(tree->declared_var_ids_, e.second);
    for (const auto& e : *tree->getIntVarmap()) mark(tree->declared_var_ids_, e.second);
    for (const auto& e : *tree->getFloatVarmap())
      if (!tree->getDefineMap()->isInserted(e.first)) mark(tree->declared_var_ids_, e.second);
    std::vector<Node*>& parts = *tree->getTree();
    for (std::size_t p = 0; p < parts.size(); ++p) walk(parts[p], parts.size() == 3 && p == 1);
  }

 private:
  void walk(Node* n, bool in_trans) {
    for (Node* c : *n->getChildrenList()) walk(c, in_trans);
    nodeop::give_id(tree_->getBooleVarmap(), tree_->getIntVarmap(), tree_->getFloatVarmap(), n);
    if (auto* v = dynamic_cast<Variable*>(n)) {
      if (in_trans && v->isPrimed()) {
        std::vector<bool>& set = tree_->primed_var_ids_;
        if (set.size() <= v->getNodeId()) set.resize(v->getNodeId() + 1, false);
        set[v->getNodeId()] = true;
      }
      auto r = ranges_.find(v->getName());
      if (r != ranges_.end()) v->setBV(new MpfrBoundValue(r->second.get()));
      return;
    }
    Term* t = dynamic_cast<Term*>(n);
    if (t == nullptr || dynamic_cast<Constant*>(n) != nullptr) return;
    auto bv = [&](int i) { return static_cast<Term*>(n->getChild(i))->getBV(); };
    MpfrBoundValue* r = nullptr;
    if (dynamic_cast<Addexp*>(n)) r = mpfrboundop::addBound(bv(0), bv(1));
    else if (dynamic_cast<Subexp*>(n)) r = mpfrboundop::subBound(bv(0), bv(1));
    else if (dynamic_cast<Multexp*>(n)) r = mpfrboundop::multBound(bv(0), bv(1));
    else if (dynamic_cast<Minexp*>(n)) r = mpfrboundop::minBound(bv(0), bv(1));
    else if (dynamic_cast<Maxexp*>(n)) r = mpfrboundop::maxBound(bv(0), bv(1));
    else if (dynamic_cast<Minusexp*>(n)) r = mpfrboundop::minusBound(bv(0));
    else if (dynamic_cast<Absexp*>(n)) r = mpfrboundop::absBound(bv(0));
    else if (dynamic_cast<Expexp*>(n)) r = mpfrboundop::expBound(bv(0));
    else if (dynamic_cast<Sinusexp*>(n)) r = mpfrboundop::sinBound(bv(0));
    else if (dynamic_cast<Cosinusexp*>(n)) r = mpfrboundop::cosBound(bv(0));
    else if (dynamic_cast<Powerexp*>(n))
      r = mpfrboundop::powBound(bv(0), static_cast<uint64_t>(static_cast<Integerconst*>(n->getChild(1))->getValue()));
    else if (dynamic_cast<Nrtexp*>(n))
      r = mpfrboundop::nrtBound(bv(0), static_cast<uint64_t>(static_cast<Integerconst*>(n->getChild(1))->getValue()));
    assert(r != nullptr && "an operator the hand preprocessing knows");
    t->setBV(r);
  }

  CORVELParseTree* tree_;
  std::map<std::string, std::unique_ptr<MpfrBoundValue>> ranges_;
};

// A parsed model in hand-preprocessed form.
struct Model {
  std::unique_ptr<CORVELParseTree> tree;
  explicit Model(const std::string& text) : tree(new CORVELParseTree(text.c_str(), false, false)) {
    HandPreprocess hp(tree.get());
  }
  Node* part(std::size_t i) const { return (*tree->getTree())[i]; }
};

inline uint64_t idOf(CORVELParseTree* tree, const std::string& name) {
  if (tree->getBooleVarmap()->isInserted(name)) return tree->getBooleVarmap()->getId(name);
  if (tree->getIntVarmap()->isInserted(name)) return tree->getIntVarmap()->getId(name);
  return tree->getFloatVarmap()->getId(name);
}

// The unwinding of the driver for a three-part model: start depth S, then
// deepening up to `max_depth`; the probability interval of every depth.
inline std::vector<prob_interval> deepen(const std::string& text, int64_t start, int64_t max_depth) {
  Model m(text);
  tovi_solver s;
  s._approx_solutions_true = true;  // as the driver sets it
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  tr.addProblemVariables(0, static_cast<uint64_t>(start));
  tr.addInitial(0);
  tr.addTrans(0, static_cast<uint64_t>(start));
  tr.addTarget(start, 1);
  std::vector<prob_interval> out;
  for (int64_t k = start;; ++k) {
    tr.setVariableNames();
    s.solve();
    out.push_back(s.get_probability_of_satisfaction());
    if (k == max_depth) break;
    s.reset_BMC();
    s.delete_conflict_clauses(0);
    tr.addProblemVariables(k, 1);
    tr.addTrans(k, 1);
    tr.addTarget(k + 1, 1);
  }
  return out;
}

// A one-part model: its probability.
inline prob_interval solveOnce(const std::string& text) {
  Model m(text);
  tovi_solver s;
  s._approx_solutions_true = true;  // as the driver sets it
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  tr.addProblemVariables(0, 1);
  tr.addInitial(0);
  tr.setVariableNames();
  s.solve();
  return s.get_probability_of_satisfaction();
}

}  // namespace translation_test

#endif
