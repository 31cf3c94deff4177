// What the translation into the solver relies on after
// `CORVELParseTree::preprocess`, checked on a container's formula parts.
// `preprocessProblems` returns an empty text when every guarantee holds and
// otherwise one line per violation, so a test shows all of them at once.
//
// The guarantees:
// - no `EQexp`, `NEQexp` or `Divexp` is left;
// - every comparison has two children, the second a numeric constant whose
//   interval, rounded outward to doubles, is exactly one double, unless the
//   first is an integer variable (the translation bounds it by the constant
//   rounded to the integers);
// - a Boolean constant stands only as a whole part;
// - every arithmetic term carries an interval with ordered, non-NaN ends, and the
//   constant-term flag of a function term says whether its operands are all
//   constant terms;
// - every node has a non-zero id, except Boolean constants and the exponent
//   of a power or root; a variable has the id of its name, any other node an
//   id that names no variable;
// - structurally equal subterms (operands of commutative operators taken as
//   a multiset), in one part or in several, have one id, and one id names one
//   structure;
// - the trees are proper: every child names its parent and position, no
//   node is reachable twice, no root has a parent.
#ifndef OSPREL_TESTS_PREPROCESS_CHECKER_H
#define OSPREL_TESTS_PREPROCESS_CHECKER_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corvel_parser.h"
#include "nodes.h"
#include "prettyprinter.h"

namespace preprocess_check {

using namespace tovi_frontend;

inline std::string text(Node* n) {
  std::ostringstream s;
  Prettyprinter printer(&s);
  printer.print(n);
  return s.str();
}

inline const char* kindName(Node* n) {
#define OSPREL_KIND(C) \
  if (dynamic_cast<C*>(n)) return #C;
  OSPREL_KIND(Andexp) OSPREL_KIND(Orexp) OSPREL_KIND(L_Implexp) OSPREL_KIND(R_Implexp)
  OSPREL_KIND(Bi_Implexp) OSPREL_KIND(Notexp) OSPREL_KIND(EQexp) OSPREL_KIND(NEQexp)
  OSPREL_KIND(GTEexp) OSPREL_KIND(GTexp) OSPREL_KIND(LTEexp) OSPREL_KIND(LTexp)
  OSPREL_KIND(Fiteexp) OSPREL_KIND(Xorexp) OSPREL_KIND(Boolvar) OSPREL_KIND(Integervar)
  OSPREL_KIND(Realvar) OSPREL_KIND(Addexp) OSPREL_KIND(Subexp) OSPREL_KIND(Multexp)
  OSPREL_KIND(Divexp) OSPREL_KIND(Sinusexp) OSPREL_KIND(Cosinusexp) OSPREL_KIND(Minusexp)
  OSPREL_KIND(Iteexp) OSPREL_KIND(Polynomexp) OSPREL_KIND(Powerexp) OSPREL_KIND(Nrtexp)
  OSPREL_KIND(Lnexp) OSPREL_KIND(Expexp) OSPREL_KIND(Minexp) OSPREL_KIND(Maxexp)
  OSPREL_KIND(Odeexp) OSPREL_KIND(Flowinvarexp) OSPREL_KIND(Absexp) OSPREL_KIND(Boolconst)
  OSPREL_KIND(Integerconst) OSPREL_KIND(Realconst)
#undef OSPREL_KIND
  return "?";
}

// Operators whose operands form a multiset.
inline bool isCommutative(Node* n) {
  return dynamic_cast<Andexp*>(n) || dynamic_cast<Orexp*>(n) || dynamic_cast<Bi_Implexp*>(n) ||
         dynamic_cast<Xorexp*>(n) || dynamic_cast<Addexp*>(n) || dynamic_cast<Multexp*>(n) ||
         dynamic_cast<Minexp*>(n) || dynamic_cast<Maxexp*>(n) || dynamic_cast<EQexp*>(n) ||
         dynamic_cast<NEQexp*>(n);
}

// A structural key: kind, name and primed flag, or constant value, and the
// children's keys (sorted for commutative operators).
inline std::string structureKey(Node* n) {
  std::string key = kindName(n);
  if (auto* v = dynamic_cast<Variable*>(n)) return key + ":" + v->getName() + (v->isPrimed() ? "'" : "");
  if (auto* b = dynamic_cast<Boolconst*>(n)) return key + (b->getValue() ? ":1" : ":0");
  if (auto* i = dynamic_cast<Integerconst*>(n)) return key + ":" + std::to_string(i->getValue());
  if (auto* r = dynamic_cast<Realconst*>(n))
    return key + ":" + std::to_string(r->getNumerator()) + "/" + std::to_string(r->getDenominator());
  std::vector<std::string> kids;
  for (Node* c : *n->getChildrenList()) kids.push_back(structureKey(c));
  if (isCommutative(n)) std::sort(kids.begin(), kids.end());
  key += "(";
  for (const std::string& k : kids) key += k + ",";
  return key + ")";
}

inline bool isExponent(Node* n) {
  Node* p = n->getParentNode();
  return p != nullptr && n->getChildPos() == 1 && (dynamic_cast<Powerexp*>(p) || dynamic_cast<Nrtexp*>(p));
}

class Checker {
 public:
  explicit Checker(CORVELParseTree& tree) : tree_(tree) {
    for (const Variable_id_map* m : {tree.getBooleVarmap(), tree.getIntVarmap(), tree.getFloatVarmap()}) {
      for (const auto& entry : *m) variable_ids_.insert(entry.second);
    }
  }

  std::string run(bool with_ids) {
    with_ids_ = with_ids;
    const std::vector<Node*>& parts = *tree_.getTree();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      Node* root = parts[i];
      if (root == nullptr) {
        problem("part " + std::to_string(i) + " is null");
        continue;
      }
      if (root->getParentNode() != nullptr) problem("root of part " + std::to_string(i) + " has a parent");
      walk(root);
    }
    return problems_.str();
  }

 private:
  CORVELParseTree& tree_;
  bool with_ids_ = true;
  std::set<uint64_t> variable_ids_;
  std::set<Node*> seen_;
  std::map<std::string, uint64_t> id_of_structure_;
  std::map<uint64_t, std::string> structure_of_id_;
  std::ostringstream problems_;

  void problem(const std::string& p) { problems_ << p << "\n"; }

  void walk(Node* n) {
    if (!seen_.insert(n).second) problem("reached twice: " + text(n));
    for (std::size_t i = 0; i < n->getNodeSize(); ++i) {
      Node* c = n->getChild(static_cast<unsigned>(i));
      if (c == nullptr) {
        problem(std::string("null child of ") + kindName(n));
        continue;
      }
      if (c->getParentNode() != n || c->getChildPos() != i) problem("wrong parent link of " + text(c));
      walk(c);
    }
    checkKind(n);
    checkInterval(n);
    if (with_ids_) checkId(n);
  }

  void checkKind(Node* n) {
    if (dynamic_cast<EQexp*>(n) || dynamic_cast<NEQexp*>(n) || dynamic_cast<Divexp*>(n)) {
      problem(std::string(kindName(n)) + " left: " + text(n));
    }
    if (dynamic_cast<Boolconst*>(n) && n->getParentNode() != nullptr) {
      problem("Boolean constant below " + text(n->getParentNode()));
    }
    if (dynamic_cast<Compexp*>(n)) {
      if (n->getNodeSize() != 2) {
        problem("comparison without two children: " + text(n));
        return;
      }
      Node* rhs = n->getChild(1);
      const Term* k = dynamic_cast<Integerconst*>(rhs) ? static_cast<Term*>(rhs)
                      : dynamic_cast<Realconst*>(rhs)  ? static_cast<Term*>(rhs)
                                                       : nullptr;
      if (k == nullptr) {
        problem("right-hand side is no numeric constant: " + text(n));
      } else if (k->getBV() == nullptr || (k->getBV()->getLowerDouble() != k->getBV()->getUpperDouble() &&
                                           dynamic_cast<Integervar*>(n->getChild(0)) == nullptr)) {
        problem("right-hand side is not exactly one double: " + text(n));
      }
    }
  }

  void checkInterval(Node* n) {
    Term* t = dynamic_cast<Term*>(n);
    // Boolean variables and constants are formulas, not arithmetic.
    if (t == nullptr || dynamic_cast<Boolconst*>(n) || dynamic_cast<Boolvar*>(n)) return;
    const MpfrBoundValue* bv = t->getBV();
    if (bv == nullptr) {
      problem("term without interval: " + text(n));
    } else if (mpfr_nan_p(bv->getLower()) || mpfr_nan_p(bv->getUpper()) ||
               mpfr_cmp(bv->getLower(), bv->getUpper()) > 0) {
      problem("term with a broken interval: " + text(n));
    }
    if (dynamic_cast<Function*>(n)) {
      bool operands_constant = true;
      const bool first_only = n->getNodeSize() == 1 || dynamic_cast<Powerexp*>(n) || dynamic_cast<Nrtexp*>(n);
      for (std::size_t i = 0; i < (first_only ? 1 : n->getNodeSize()); ++i) {
        const Term* c = dynamic_cast<Term*>(n->getChild(static_cast<unsigned>(i)));
        operands_constant = operands_constant && c != nullptr && c->isConstTerm();
      }
      if (operands_constant != t->isConstTerm()) problem("wrong constant-term flag: " + text(n));
    }
  }

  void checkId(Node* n) {
    if (dynamic_cast<Boolconst*>(n) || isExponent(n)) return;
    const uint64_t id = n->getNodeId();
    if (id == 0) {
      problem(std::string("no id: ") + kindName(n) + " " + text(n));
      return;
    }
    if (auto* v = dynamic_cast<Variable*>(n)) {
      const Variable_id_map* map = dynamic_cast<Boolvar*>(n)      ? tree_.getBooleVarmap()
                                   : dynamic_cast<Integervar*>(n) ? tree_.getIntVarmap()
                                                                  : tree_.getFloatVarmap();
      if (!map->isInserted(v->getName()) || map->getId(v->getName()) != id) {
        problem("variable without the id of its name: " + v->getName());
      }
      return;
    }
    if (variable_ids_.count(id) != 0) problem("id " + std::to_string(id) + " of a variable given to " + text(n));
    const std::string key = structureKey(n);
    auto by_key = id_of_structure_.emplace(key, id);
    if (by_key.first->second != id) problem("equal subterms with two ids: " + text(n));
    auto by_id = structure_of_id_.emplace(id, key);
    if (by_id.first->second != key) problem("id " + std::to_string(id) + " names two structures: " + text(n));
  }
};

// Empty when every guarantee holds after `preprocess(with_ids)`; without ids
// only the shape, the intervals and the flags are checked.
inline std::string preprocessProblems(CORVELParseTree& tree, bool with_ids = true) {
  Checker checker(tree);
  return checker.run(with_ids);
}

}  // namespace preprocess_check

#endif
