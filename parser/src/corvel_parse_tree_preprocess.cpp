// The preprocessing road of the parse-tree container: the fixed sequence of
// passes that brings the parsed formula parts into the form the translation
// into the solver expects.
#include <cassert>

#include "corvel_parser.h"

namespace tovi_frontend {

void CORVELParseTree::collectVariableIds() {
  for (const Variable_id_map* map : {&CorvelBooleVarmap, &CorvelIntVarmap, &CorvelFloatVarmap}) {
    for (const auto& entry : *map) {
      // Defined constants sit in the float map; they are no variables.
      if (CorvelDefineMap.isInserted(entry.first)) continue;
      const uint64_t id = entry.second;
      if (declared_var_ids_.size() <= id) declared_var_ids_.resize(id + 1, false);
      declared_var_ids_[id] = true;
    }
  }
}

}  // namespace tovi_frontend
