// The preprocessing road of the parse-tree container: the fixed sequence of
// passes that brings the parsed formula parts into the form the translation
// into the solver expects.
#include <cassert>
#include <vector>

#include "analyzevartypes.h"
#include "corvel_parser.h"
#include "detect_const_terms.h"
#include "eliminate_equals.h"
#include "generate_safe_simp_bounds.h"
#include "giveidtoconstraints.h"
#include "normalization.h"
#include "putconsttorhs.h"
#include "sharing.h"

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

void CORVELParseTree::preprocess(bool give_ids) {
  std::vector<Node*>& parts = corvel_parse_tree;
  collectVariableIds();

  EliminateEquals eliminate_equals;
  eliminate_equals.do_it(&parts);

  // The normalization consults this sharing table while it rewrites.
  Sharing normal_sharing(0);
  Normalization normalization(&normal_sharing);
  for (std::size_t i = 0; i < parts.size(); ++i) parts[i] = normalization.normalize(parts[i]);

  for (std::size_t i = 0; i < parts.size(); ++i) parts[i] = simplify_constraints_.simplify(parts[i]);

  PutConstToRhs put_const_to_rhs;
  for (std::size_t i = 0; i < parts.size(); ++i) parts[i] = put_const_to_rhs.do_it(parts[i]);

  GenSafeSimpBound safe_bounds;
  for (Node* part : parts) safe_bounds.do_it(part);

  // Structural ids of the final shapes, one table for all parts, so that
  // equal subterms of different parts get equal ids.
  Sharing sharing(1);
  for (Node* part : parts) part->accept(&sharing);

  propagate_bound_information_.do_it(&bounds, &parts, &CorvelBooleVarmap, &CorvelIntVarmap,
                                     &CorvelFloatVarmap);

  for (std::size_t i = 0; i < parts.size(); ++i) parts[i] = simplifytruefalse_.simplify(parts[i]);

  GiveIdToConstraints give_id_to_constraints;
  if (give_ids) {
    for (Node* part : parts) {
      // The folding of Boolean constants shortened connectives and made
      // negations after the structural ids were given: the same table
      // brings them up to date (unchanged subterms keep their ids), so
      // equal subterms still get one identifier.
      part->accept(&sharing);
      give_id_to_constraints.give_id(part, &CorvelBooleVarmap, &CorvelIntVarmap, &CorvelFloatVarmap);
    }
  }

  DetectConstTerms detect_const_terms;
  for (std::size_t i = 0; i < parts.size(); ++i) parts[i] = detect_const_terms.do_it(parts[i]);

  if (parts.size() == 3) {
    Analyzevartypes analyzevartypes;
    analyzevartypes.do_it(parts[1]);
    primed_var_ids_ = analyzevartypes.global_vars_;
  }

  for (std::size_t i = 0; i < parts.size(); ++i) collectvars_.do_it(parts[i], static_cast<unsigned>(i));
}

}  // namespace tovi_frontend
