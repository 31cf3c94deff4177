// Names of declared variables mapped to 64-bit ids.
//
// The parser keeps one map each for Boolean, integer and float variables and
// drives their counters in step (a name added to one map is followed by
// `incrementMaxVarId` on the other two), so all ids come from one space and
// id 0 never names a variable.
#ifndef OSPREL_VARIABLE_ID_MAP_H
#define OSPREL_VARIABLE_ID_MAP_H

#include <cstdint>
#include <string>
#include <unordered_map>

namespace tovi_frontend {

class Variable_id_map {
 public:
  typedef std::unordered_map<std::string, uint64_t> map_type;
  typedef map_type::const_iterator const_iterator;

  Variable_id_map() : max_var_id_(1) {}

  // A new name gets the counter as its id and the counter grows; a known
  // name keeps its id.  Returns the name's id.
  uint64_t addVariable(const std::string& var_name);
  bool isInserted(const std::string& var_name) const {
    return var_to_id_.find(var_name) != var_to_id_.end();
  }
  // The id of a name in the map; a missing name stops the run.
  uint64_t getId(const std::string& var_name) const;
  // The next id to hand out.
  uint64_t getMaxVarId() const { return max_var_id_; }
  void incrementMaxVarId() { ++max_var_id_; }

  // Empties the map and sets the counter back to 1.
  void clear() {
    var_to_id_.clear();
    max_var_id_ = 1;
  }
  std::size_t size() const { return var_to_id_.size(); }
  // The (name, id) pairs in the map's own order.
  const_iterator begin() const { return var_to_id_.begin(); }
  const_iterator end() const { return var_to_id_.end(); }

 private:
  uint64_t max_var_id_;
  map_type var_to_id_;
};

}  // namespace tovi_frontend

#endif
