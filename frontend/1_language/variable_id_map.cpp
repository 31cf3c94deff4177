/*
 * Hands out ids from the shared counter to new names and looks up the ids of known names.
 */
#include "variable_id_map.h"

#include <cassert>

namespace tovi_frontend {

uint64_t Variable_id_map::addVariable(const std::string& var_name) {
  auto inserted = var_to_id_.emplace(var_name, max_var_id_);
  // A duplicate name gets its first id back and leaves the counter unchanged.
  if (inserted.second) ++max_var_id_;
  return inserted.first->second;
}

uint64_t Variable_id_map::getId(const std::string& var_name) const {
  auto it = var_to_id_.find(var_name);
  assert(var_to_id_.find(var_name) != var_to_id_.end());
  return it->second;
}

}  // namespace tovi_frontend
