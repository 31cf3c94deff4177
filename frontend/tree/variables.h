// Variable leaves: `Boolvar`, `Integervar`, `Realvar`.
#ifndef OSPREL_VARIABLES_H
#define OSPREL_VARIABLES_H

#include <string>

#include "term.h"

namespace tovi_frontend {

// Variable leaves of the three sorts; each `accept` sends the visitor to the overload for its own
// class, and `Realvar` adds an order by node id and then instance id.
class Boolvar : public Variable {
 public:
  Boolvar(const std::string& name, const bool& primed) : Variable(name, primed) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Integervar : public Variable {
 public:
  Integervar(const std::string& name, const bool& primed) : Variable(name, primed) {}
  Node* accept(Visitor* v) override { return v->visit(this); }
};

class Realvar : public Variable {
 public:
  Realvar() : Variable(std::string(), false) {}
  Realvar(const std::string& name, const bool& primed) : Variable(name, primed) {}
  Node* accept(Visitor* v) override { return v->visit(this); }

  // Same node id and instance id.
  bool isEqualTo(const Realvar* other) const {
    return node_id_ == other->node_id_ && instance_id_ == other->instance_id_;
  }
  // Lexicographic on (node id, instance id).
  bool isLessThan(const Realvar* other) const {
    // The name plays no part: (3,1) is less than (4,0), and (3,0) is less than (3,1).
    if (node_id_ != other->node_id_) return node_id_ < other->node_id_;
    return instance_id_ < other->instance_id_;
  }
  // Defined through isLessThan with the sides swapped, so the two never disagree.
  bool isGreaterThan(const Realvar* other) const { return other->isLessThan(this); }
};

}  // namespace tovi_frontend

#endif
