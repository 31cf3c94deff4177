/*
 * Builds the parse-tree container on top of the parser's process-wide tables. The constructor
 * points the scanner at a file or a text and runs the parse, which fills those tables. The getters
 * hand out pointers into the tables, and clearTables, also run by the destructor, deletes the
 * trees and resets every table so that another parse can follow. The print methods show the
 * defined constants, the bounds and the formula parts through the container's printer.
 */
#include <cassert>
#include <cstdio>
#include <iostream>

#include <mpfr.h>

#include "corvel_parser.h"

namespace tovi_frontend {

CORVELParseTree::CORVELParseTree(const char* input, bool from_file, bool direct)
    : printer_(&std::cout), direct_(direct) {
  // A file that cannot be opened ends the program with status 1 before the scanner is set up.
  if (from_file) {
    std::FILE* file = std::fopen(input, "r");
    if (file == nullptr) {
      std::cout << "Couldn't open input file." << std::endl;
      corvel_exit(1);
    }
    corvel_scanner_set_file(file);
    // direct_mode is set only on the file road; the text road leaves the parser's global as it
    // was.
    direct_mode = direct_;
  } else {
    corvel_scanner_set_text(input);
  }
  // Every error in the model ends the program inside the parse, so the
  // result carries no information.
  (void)corvel_bison_parse();
}

CORVELParseTree::CORVELParseTree() : printer_(&std::cout), direct_(false) {}

// The tables are global, so destroying the container is what frees the trees and empties the maps
// the getters pointed into.
CORVELParseTree::~CORVELParseTree() { clearTables(); }

void CORVELParseTree::clearTables() {
  Deleter deleter;
  // Each tree is deleted through the Deleter before its table is cleared, so no table keeps
  // pointers to freed nodes.
  for (std::vector<Node*>* table : {&corvel_parse_tree, &bounds, &help_nodes}) {
    for (Node* n : *table) deleter.deleteTree(n);
    table->clear();
  }
  CorvelDefineMap.clear();
  CorvelBooleVarmap.clear();
  CorvelFloatVarmap.clear();
  CorvelIntVarmap.clear();
  // Resets the numbering of auxiliary names, so the next parse numbers its helpers from zero
  // again.
  help_counter = 0;
  // A pending bound only survives an aborted parse; it is owned here then.
  if (last_lower_bound != nullptr) deleter.deleteTree(last_lower_bound);
  if (last_upper_bound != nullptr) deleter.deleteTree(last_upper_bound);
  last_lower_bound = nullptr;
  last_upper_bound = nullptr;
  p_keyword_mode = false;
  last_quant_domain.clear();
  // Swapping with an empty temporary releases the vector's storage, which clear() would keep.
  std::vector<parser_quant_domain>().swap(bounds_var_type_info);
  corvel_scanner_release();
  mpfr_free_cache();
}

Variable_id_map* CORVELParseTree::getIntVarmap() const { return &CorvelIntVarmap; }
Variable_id_map* CORVELParseTree::getBooleVarmap() const { return &CorvelBooleVarmap; }
Variable_id_map* CORVELParseTree::getFloatVarmap() const { return &CorvelFloatVarmap; }
VariableCNodeMap* CORVELParseTree::getDefineMap() const { return &CorvelDefineMap; }
std::vector<Node*>* CORVELParseTree::getTree() const { return &corvel_parse_tree; }
std::vector<Node*>* CORVELParseTree::getBounds() const { return &bounds; }
std::vector<parser_quant_domain>* CORVELParseTree::getBoundsQuantInfos() const {
  return &bounds_var_type_info;
}

// The three maps share one id counter, since declaring a name advances all three, so any one of
// them gives the next id. The asserts check this only in builds with assertions enabled.
uint64_t CORVELParseTree::getMaxId() const {
  assert(CorvelIntVarmap.getMaxVarId() == CorvelBooleVarmap.getMaxVarId());
  assert(CorvelIntVarmap.getMaxVarId() == CorvelFloatVarmap.getMaxVarId());
  return CorvelIntVarmap.getMaxVarId();
}

void CORVELParseTree::printFormula(unsigned int index) {
  // The index must be below the number of formula parts.
  assert(index < corvel_parse_tree.size());
  std::cout << "######## " << index << ". formula #######" << "\n";
  printer_.print(corvel_parse_tree[index]);
  std::cout << "\n\n";
}

void CORVELParseTree::printTree(bool with_ids) {
  std::cout << "######## VariableCNodeMap: #########\n";
  printVariableCNodeMap(std::cout, CorvelDefineMap);
  std::cout << "\n";
  std::cout << "######## Bounds #######" << "\n";
  for (Node* b : bounds) {
    if (with_ids) {
      printer_.printWithIds(b);
    } else {
      printer_.print(b);
    }
    std::cout << "\n";
  }
  // Without ids, an extra blank line separates the bounds from the parts.
  if (!with_ids) std::cout << "\n";
  // One part is a plain formula; three parts are the initial states, the transition relation and
  // the target. Any other count, such as the two-part form, ends the program with status 1.
  if (corvel_parse_tree.size() == 1) {
    std::cout << "######## EXPR #########\n";
    printer_.print(corvel_parse_tree[0]);
    std::cout << "\n";
  } else if (corvel_parse_tree.size() == 3) {
    static const char* const kTitles[3] = {"######## INIT #########\n",
                                           "######## TRANS #########\n",
                                           "######## TARGET #########\n"};
    for (int i = 0; i < 3; ++i) {
      std::cout << kTitles[i];
      if (with_ids) {
        printer_.printWithIds(corvel_parse_tree[i]);
      } else {
        printer_.print(corvel_parse_tree[i]);
      }
      std::cout << "\n";
    }
  } else {
    std::cout << "Something went wrong!!!!!!!!!\n" << "Terminating\n";
    corvel_exit(1);
  }
}

void CORVELParseTree::write2CORVEL() {
  std::cout << "Method write2CORVEL is not supported at the moment!\n";
}

// Writes each defined name with its constant: a rational as "( num / den )", an integer as it is,
// and a negated rational or integer with a leading minus. Any other term ends the program, while a
// negation of something else prints only the name and " = ".
std::ostream& CORVELParseTree::printVariableCNodeMap(std::ostream& os, const VariableCNodeMap& map) {
  for (const auto& entry : map) {
    os << entry.first << " = ";
    const Term* term = entry.second;
    if (const Realconst* r = dynamic_cast<const Realconst*>(term)) {
      os << "( " << r->getNumerator() << " / " << r->getDenominator() << " )\n";
    } else if (const Integerconst* i = dynamic_cast<const Integerconst*>(term)) {
      os << i->getValue() << "\n";
    } else if (const Minusexp* m = dynamic_cast<const Minusexp*>(term)) {
      const Node* inner = m->getChild(0);
      if (const Realconst* ri = dynamic_cast<const Realconst*>(inner)) {
        os << "( -" << ri->getNumerator() << " / " << ri->getDenominator() << " )\n";
      } else if (const Integerconst* ii = dynamic_cast<const Integerconst*>(inner)) {
        os << "-" << ii->getValue() << "\n";
      }
    } else {
      os << "ERROR in VariableCNodeMap\n";
      corvel_exit(1);
    }
  }
  return os;
}

}  // namespace tovi_frontend
