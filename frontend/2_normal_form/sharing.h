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

  // The multiset of the operand ids of a sum or product, as an order-free
  // 128-bit hash grown one operand, or one other multiset, at a time.
  struct OperandSet {
    uint64_t first = 0;
    uint64_t second = 0;
    void add(int32_t id);
    void add(const OperandSet& other) {
      first += other.first;
      second += other.second;
    }
    bool operator==(const OperandSet& other) const {
      return first == other.first && second == other.second;
    }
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

  // Counts a sum (t is ADD) or product (MULT) over the operands whose ids
  // make up `operands` as if it were identified now, without entering its
  // key: a key met before keeps its id, a new one takes the next id, which
  // the key gets when it is met later (until then it is in neither the table
  // nor its dump).  The normalization flattens a chain
  // of sums once at its top instead of level by level; counting the sum of
  // every level it passes over keeps the ids of everything after it, and so
  // every operand order, as the levels would have made them, with one small
  // entry per level instead of a key as long as the level.  Which id a key
  // gets is all that the hash decides: a key that meets a counted sum of
  // another multiset with the same hash merely takes that id, and ids of
  // entered keys stay distinct.
  int32_t countSumOrProduct(SharableObj::Type t, const OperandSet& operands);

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

  // Sums and products by kind and operand multiset, once countSumOrProduct
  // was first called (before that nothing was counted, and a run without
  // long chains never pays for it): the id and whether the key is in
  // table_ or was only counted.
  struct CountedKey {
    int32_t type;
    OperandSet operands;
    bool operator==(const CountedKey& other) const {
      return type == other.type && operands == other.operands;
    }
  };
  struct CountedKeyHash {
    size_t operator()(const CountedKey& k) const {
      return static_cast<size_t>(k.operands.first ^ (k.operands.second >> 7) ^
                                 static_cast<uint64_t>(k.type));
    }
  };
  struct Counted {
    int32_t id;
    bool entered;
  };
  std::unordered_map<CountedKey, Counted, CountedKeyHash> by_operands_;
  bool counting_ = false;
  // Per id: ADD or MULT when the id is a sum's or a product's, else 0.  A
  // flattened chain never has an operand of its own kind, so a key that holds
  // such an id (the parsed chain's levels, the ordered chain's links) is
  // never counted and stays out of by_operands_.
  std::vector<uint8_t> kind_of_id_{0};
  // Nodes of the walk in identifyBelow with whether their children are
  // queued.
  std::vector<std::pair<Node*, bool>> walk_;

  // The id of scratch_ (hash not yet computed), added when new.
  int32_t lookupScratch();
  // The id a new key of the table gets.
  int32_t newId();
  // Hands out the next id, for a key of kind t.
  int32_t nextId(SharableObj::Type t);
  // Whether a sum or product key of kind t over these ids holds an id of
  // its own kind.
  bool holdsItsKind(SharableObj::Type t, const std::vector<int32_t>& ids) const;
  // Identifies every node below `node` that needs it, children before
  // parents and in child order, with a list of its own: a chain of sums
  // read from a long model is as deep as it is long.
  void identifyBelow(Node* node);
  bool needsId(Node* node) const {
    return mode_ == 1 || node->getSharingId() <= 0 || node->isDirty();
  }
};

// The kind's text in the table dump; "<invalid nodetype>" for other codes.
const char* sharingTypeName(int32_t type);

}  // namespace tovi_frontend

#endif
