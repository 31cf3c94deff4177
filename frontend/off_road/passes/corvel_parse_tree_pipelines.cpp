// The parse-tree container's pipelines besides the preprocessing road: the
// clause-generation and linear pipelines that take the formula parts through
// negation normal form to the Tseitin clause lists, and the side operations
// that print or write the model in other forms.  No operation of the driver
// calls them.
#include <cassert>
#include <iostream>

#include "analyzevartypes.h"
#include "classifyconstraints.h"
#include "corvel_parser.h"
#include "disjunctivenormalform.h"
#include "dnf2asy.h"
#include "giveidtoconstraints.h"
#include "normalization.h"
#include "normalizelpconstarints.h"
#include "setvariableids.h"
#include "sharing.h"
#include "writerelaxedbmc.h"

namespace tovi_frontend {

namespace {

// Replaces every part by what `pass` returns for it.
template <class Pass>
void eachPart(Pass pass) {
  // Each result is written back by index, because a pass may return a different root for a part.
  for (std::size_t i = 0; i < corvel_parse_tree.size(); ++i) corvel_parse_tree[i] = pass(corvel_parse_tree[i]);
}

}  // namespace

// Each pass takes the output of the one before. Implications are removed before the negation
// normal form, which splits disequalities, and normalization runs before bound propagation and the
// true/false simplification that feed clause creation.
void CORVELParseTree::generateClauses(bool multinodes, bool both_directions) {
  collectVariableIds();
  eachPart([this](Node* part) { return eliminate_impl_.apply(part); });
  eachPart([this](Node* part) { return negatednormalform_.do_it(part, /*split_neq=*/true); });
  {
    Sharing sharing(0);
    Normalization normalization(&sharing);
    eachPart([&normalization](Node* part) { return normalization.normalize(part); });
  }
  propagate_bound_information_.do_it(&bounds, &corvel_parse_tree, &CorvelBooleVarmap, &CorvelIntVarmap,
                                     &CorvelFloatVarmap);
  eachPart([this](Node* part) { return simplifytruefalse_.simplify(part); });
  // Merging nested and/or nodes into multi-operand nodes is optional and happens just before
  // clause creation.
  if (multinodes) eachPart([this](Node* part) { return create_multinodes_.do_it(part); });
  createcorvelclauses_.do_it(&corvel_parse_tree, &bounds, &CorvelBooleVarmap, &CorvelIntVarmap, &CorvelFloatVarmap,
                             both_directions);
  // The atoms get the ids of their structure, so equal atoms of different
  // parts and clauses name one solver constraint.
  Sharing resharing(1);
  for (Node* atom : createcorvelclauses_.constraints_) atom->accept(&resharing);
  // Every atom is reshared before any atom gets an id.
  GiveIdToConstraints ids;
  for (Node* atom : createcorvelclauses_.constraints_)
    ids.give_id(atom, &CorvelBooleVarmap, &CorvelIntVarmap, &CorvelFloatVarmap);
  // Only for a three-part tree: part 1 is analyzed, and its global_vars_ become primed_var_ids_.
  if (corvel_parse_tree.size() == 3) {
    Analyzevartypes state_vars;
    state_vars.do_it(corvel_parse_tree[1]);
    primed_var_ids_ = state_vars.global_vars_;
  }
}

// Unlike generateClauses, this road collects no variable ids, propagates no bounds and builds no
// multinodes; it runs constraint simplification and linear normalization instead of normalization.
void CORVELParseTree::generateLpClauses() {
  eachPart([this](Node* part) { return eliminate_impl_.apply(part); });
  eachPart([this](Node* part) { return negatednormalform_.do_it(part, /*split_neq=*/true); });
  eachPart([this](Node* part) { return simplify_constraints_.simplify(part); });
  {
    Normalizelpconstraints linear;
    // One vector of flags, all false at the start, serves every call, and each call receives its
    // part's index.
    std::vector<bool> folded_parts(corvel_parse_tree.size(), false);
    for (std::size_t i = 0; i < corvel_parse_tree.size(); ++i)
      corvel_parse_tree[i] = linear.normalize(corvel_parse_tree[i], &folded_parts, i);
  }
  eachPart([this](Node* part) { return simplifytruefalse_.simplify(part); });
  // Clauses are created in one direction only.
  createcorvelclauses_.do_it(&corvel_parse_tree, &bounds, &CorvelBooleVarmap, &CorvelIntVarmap, &CorvelFloatVarmap,
                             /*both_directions=*/false);
}

void CORVELParseTree::printClauses() { createcorvelclauses_.printClauses(); }

void CORVELParseTree::write2SMT(const std::string& file_name) {
  // Ids are set on the tree before the SMT writer reads it.
  SetVariableIds ids;
  ids.do_it(&corvel_parse_tree, &CorvelBooleVarmap, &CorvelIntVarmap, &CorvelFloatVarmap);
  parsetree2smt_.do_it(this, file_name.c_str());
}

void CORVELParseTree::write_unrolled_bmc(const std::string& file_name, int32_t depth) {
  SetVariableIds ids;
  ids.do_it(&corvel_parse_tree, &CorvelBooleVarmap, &CorvelIntVarmap, &CorvelFloatVarmap);
  // Bounds are propagated, and constraints simplified and classified, before writing. The writer
  // receives the Boolean map's counter, which the asserts require to equal the other two.
  propagate_bound_information_.do_it(&bounds, &corvel_parse_tree, &CorvelBooleVarmap, &CorvelIntVarmap,
                                     &CorvelFloatVarmap);
  eachPart([this](Node* part) { return simplify_constraints_.simplify(part); });
  ClassifyConstraints classify;
  classify.do_it(&corvel_parse_tree);
  WriteRelaxedBmc writer;
  assert(CorvelBooleVarmap.getMaxVarId() == CorvelIntVarmap.getMaxVarId());
  assert(CorvelBooleVarmap.getMaxVarId() == CorvelFloatVarmap.getMaxVarId());
  writer.do_it(corvel_parse_tree, file_name.c_str(), depth, static_cast<int64_t>(CorvelBooleVarmap.getMaxVarId()));
}

void CORVELParseTree::plotSimpleBoundDnf(const std::string& file_name) {
  // Exactly one part is accepted.
  assert(corvel_parse_tree.size() == 1);
  Dnf2Asy plot;
  plot.do_it(corvel_parse_tree[0], &bounds, file_name.c_str());
}

void CORVELParseTree::printDnf() {
  // Here disequalities stay whole (split_neq false), unlike in the clause roads.
  eachPart([this](Node* part) { return negatednormalform_.do_it(part, /*split_neq=*/false); });
  {
    // A local propagation object is used instead of the member.
    PropagateBoundInformation propagation;
    propagation.do_it(&bounds, &corvel_parse_tree, &CorvelBooleVarmap, &CorvelIntVarmap, &CorvelFloatVarmap);
  }
  eachPart([this](Node* part) { return simplifytruefalse_.simplify(part); });
  // The progress messages go to standard error, so standard output carries only the printed
  // formulas.
  std::cerr << "Starting DNF construction ........";
  {
    Disjunctivenormalform dnf(&bounds);
    eachPart([&dnf](Node* part) { return dnf.apply(part); });
  }
  std::cerr << "...done\n";
  eachPart([this](Node* part) { return create_multinodes_.do_it(part); });
  // Parts are printed numbered from 0.
  for (std::size_t i = 0; i < corvel_parse_tree.size(); ++i) {
    std::cout << "######## " << i << ". formula #######" << "\n";
    printer_.print(corvel_parse_tree[i]);
    std::cout << "\n";
  }
  std::cout << "\n";
}

}  // namespace tovi_frontend
