// The preprocessing road of the parse-tree container: the fixed sequence of
// passes that brings the parsed formula parts into the form the translation
// into the solver expects.
#include <cassert>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analyzevartypes.h"
#include "corvel_parser.h"
#include "detect_const_terms.h"
#include "eliminate_equals.h"
#include "generate_safe_simp_bounds.h"
#include "giveidtoconstraints.h"
#include "keep_root_domains.h"
#include "normalization.h"
#include "putconsttorhs.h"
#include "sharing.h"

namespace tovi_frontend {

namespace {

typedef Sharing::SharableObj SharedKind;

// The sharing kind of a Boolean connective, as the sharing pass keys it;
// false for any other node.
bool connectiveKind(Node* node, SharedKind::Type* type, bool* commutative) {
  switch (kindOf(node)) {
    case NodeKind::Andexp: *type = SharedKind::AND; *commutative = true; return true;
    case NodeKind::Orexp: *type = SharedKind::OR; *commutative = true; return true;
    case NodeKind::Notexp: *type = SharedKind::NOT; *commutative = false; return true;
    case NodeKind::R_Implexp: *type = SharedKind::R_IMPL; *commutative = false; return true;
    case NodeKind::L_Implexp: *type = SharedKind::L_IMPL; *commutative = false; return true;
    case NodeKind::Bi_Implexp: *type = SharedKind::BI_IMPL; *commutative = true; return true;
    case NodeKind::Xorexp: *type = SharedKind::XOR; *commutative = true; return true;
    default: return false;
  }
}

// The folding of Boolean constants changes only the Boolean connectives: it
// shortens them, puts an operand in their place or a new negation over one.
// Comparisons, Boolean variables and terms keep the sharing ids the table
// gave them, so recomputing the connectives' ids from the same table,
// operands first, makes equal subformulas share one id again.
void reshareConnectives(Node* node, Sharing* sharing) {
  SharedKind::Type type;
  bool commutative;
  if (!connectiveKind(node, &type, &commutative)) return;
  for (Node* child : *node->getChildrenList()) reshareConnectives(child, sharing);
  node->setSharingId(sharing->node2sharingId(type, commutative, node->getChildrenList(), std::string(),
                                             std::pair<int64_t, int64_t>(0, 0)));
}

}  // namespace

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

  for (std::size_t i = 0; i < parts.size(); ++i) parts[i] = keepRootDomains(parts[i]);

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
      // The connectives changed by the folding of Boolean constants get
      // their structural ids anew first, so equal subformulas still get one
      // identifier.
      reshareConnectives(part, &sharing);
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
