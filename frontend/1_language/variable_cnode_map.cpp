/*
 * Keeps the table's ownership of its terms. The copy constructor and getConstantCopy make deep
 * copies with a Copyvisitor. clear, which the destructor also runs, frees each stored term with a
 * Deleter before it empties the map.
 */
#include "variable_cnode_map.h"

#include <cassert>

#include "copyvisitor.h"
#include "deleter.h"

namespace tovi_frontend {

VariableCNodeMap::VariableCNodeMap(const VariableCNodeMap& other) {
  Copyvisitor copier;
  for (const auto& entry : other.map_) {
    // A null entry is copied as null.
    Term* copy = entry.second != nullptr ? dynamic_cast<Term*>(copier.copy(entry.second)) : nullptr;
    map_.emplace(entry.first, copy);
  }
}

VariableCNodeMap::~VariableCNodeMap() { clear(); }

void VariableCNodeMap::clear() {
  Deleter deleter;
  for (auto& entry : map_) {
    if (entry.second != nullptr) deleter.deleteTree(entry.second);
  }
  map_.clear();
}

Term* VariableCNodeMap::addConstant(const std::string& name, Term* term) {
  // emplace leaves an existing entry as it is, so a duplicate name returns the term already
  // stored.
  auto inserted = map_.emplace(name, term);
  return inserted.first->second;
}

Term* VariableCNodeMap::getConstantCopy(const std::string& name) const {
  auto it = map_.find(name);
  assert(it != map_.end());
  Copyvisitor copier;
  return dynamic_cast<Term*>(copier.copy(it->second));
}

const Term* VariableCNodeMap::getConstant(const std::string& name) const {
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : it->second;
}

}  // namespace tovi_frontend
