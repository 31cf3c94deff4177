// Structural identity numbers of formula nodes.
//
// Two subtrees get the same sharing id exactly when they have the same node
// kind, the same name or constant value and children with the same ids (in
// the same order, or as the same multiset for commutative operators).  The
// visitor only stores ids in the nodes; it never merges or changes nodes.
#ifndef OSPREL_SHARING_H
#define OSPREL_SHARING_H

#include <cstdint>
#include <unordered_map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Sharing : public Visitor {
 public:
  struct SharableObj {
    // Node kinds, in the order of the node classes in the visitor interface.
    enum Type : int32_t {
      AND = 0, OR, L_IMPL, R_IMPL, BI_IMPL, NOT, EQ, NEQ, GTE, GT, LTE, LT, FITE, XOR,
      BOOLVAR, INTVAR, REALVAR, ADD, SUB, MULT, DIV, SIN, COS, MINUS, ITE, POLYNOM,
      POWER, NRT, LN, EXP, MIN, MAX, ODE, FLOWINVAR, ABS, BOOLCONST, INTCONST, REALCONST
    };

    SharableObj(Type t, std::vector<int32_t> ids, std::string nm,
                std::pair<int64_t, int64_t> value);
    // Recomputes `hash` from the other fields.
    void rehash();

    Type type;
    std::vector<int32_t> children;
    std::string name;
    std::pair<int64_t, int64_t> const_value;
    int32_t hash;

    // Hash first, then kind, child ids, name (bytes unsigned) and value.
    bool operator<(const SharableObj& other) const;
    bool operator==(const SharableObj& other) const;
  };

  // Bucket hash of the table: mixes every field, since the key's own hash
  // collides often (its repeated squaring loses the low bits).
  struct KeyHash {
    size_t operator()(const SharableObj& k) const;
  };

  // mode 0: a clean node that already has an id keeps it (verified);
  // mode 1: every id is recomputed.
  explicit Sharing(unsigned char mode);
  ~Sharing() override;

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

  Node* share(Node* node, SharableObj::Type t, bool commutative, std::vector<Node*>* children,
              const std::string& varname, std::pair<int64_t, int64_t> const_value);
  // Identifies the node alone from the ids its children already carry, as
  // a visit would after visiting the children; for a caller that has just
  // identified or verified every child itself.
  void identifyFromChildren(Node* node) {
    shallow_ = true;
    node->accept(this);
  }
  int32_t node2sharingId(SharableObj::Type t, bool commutative, std::vector<Node*>* children,
                         const std::string& varname, std::pair<int64_t, int64_t> const_value);
  int32_t node2sharingId(SharableObj::Type t, const std::vector<int32_t>& ids,
                         const std::string& varname, std::pair<int64_t, int64_t> const_value);

  void printSharingTable(std::ostream& os) const;

  // Number of distinct structures met so far.
  size_t tableSize() const { return table_.size(); }

 private:
  // Ids depend only on the order in which keys first occur; the dump sorts
  // the entries by the key order.
  std::unordered_map<SharableObj, int32_t, KeyHash> table_;
  unsigned char mode_;
  int32_t last_id_;
  // Set by identifyFromChildren for the next share() only: do not visit the
  // children.
  bool shallow_ = false;
  // Key under construction, reused so that a look-up allocates nothing.
  SharableObj scratch_;

  // The id of scratch_ (hash not yet computed), added when new.
  int32_t lookupScratch();
};

// The kind's text in the table dump; "<invalid nodetype>" for other codes.
const char* sharingTypeName(int32_t type);

}  // namespace tovi_frontend

#endif
