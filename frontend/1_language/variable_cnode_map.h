// The table of defined constants: a name maps to the constant term it stands
// for.  The table owns its terms.
#ifndef OSPREL_VARIABLE_CNODE_MAP_H
#define OSPREL_VARIABLE_CNODE_MAP_H

#include <string>
#include <unordered_map>

#include "nodes.h"

namespace tovi_frontend {

class VariableCNodeMap {
 public:
  typedef std::unordered_map<std::string, Term*> map_type;

  VariableCNodeMap() {}
  // Deep copies of every term of the source.
  VariableCNodeMap(const VariableCNodeMap& other);
  VariableCNodeMap& operator=(const VariableCNodeMap&) = delete;
  ~VariableCNodeMap();

  // Stores the term under the name unless the name is taken; returns the term
  // now stored under the name.  A term that is not stored stays the caller's.
  Term* addConstant(const std::string& name, Term* term);
  bool isInserted(const std::string& name) const { return map_.count(name) != 0; }
  // A new deep copy of the term stored under the name, which must be present.
  Term* getConstantCopy(const std::string& name) const;
  // The stored term itself (still owned by the table), or null.
  const Term* getConstant(const std::string& name) const;
  // Deletes every term and removes every entry.
  void clear();

  map_type::const_iterator begin() const { return map_.begin(); }
  map_type::const_iterator end() const { return map_.end(); }
  size_t size() const { return map_.size(); }

 private:
  map_type map_;
};

}  // namespace tovi_frontend

#endif
