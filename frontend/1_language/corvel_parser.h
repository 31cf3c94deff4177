// Reading a model file: the parser's process-wide tables, the operations its
// actions share, and the parse-tree container `CORVELParseTree` that owns the
// result for the whole run.
//
// There is one set of tables per process, so at most one container exists at
// a time; its destructor empties the tables so that a new one can parse
// another model.
#ifndef OSPREL_CORVEL_PARSER_H
#define OSPREL_CORVEL_PARSER_H

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <vector>

#include "nodes.h"
#include "parser_quant_domain.h"
#include "variable_cnode_map.h"
#include "variable_id_map.h"
#include "prettyprinter.h"
#include "deleter.h"
#include "collect_vars_in_formula_part.h"
#include "propagateboundinformation.h"
#include "simplifyconstraints.h"
#include "simplifytruefalse.h"
#include "create_multinodes.h"
#include "createcorvelclauses.h"
#include "eliminate_eqexp.h"
#include "eliminate_impl.h"
#include "generatelinconstraints.h"
#include "negatednormalform.h"
#include "parsetree2smt.h"

// --- the parser's tables ---------------------------------------------------
// The formula parts: one, two ("A_FORMULA"/"B_FORMULA") or three (initial
// states, transition relation, target).
extern std::vector<tovi_frontend::Node*> corvel_parse_tree;
// Bound constraints, a (lower, upper) pair of `LTEexp` per integer or real
// variable: lower <= v, then v <= upper.  An unbounded side has an infinite
// constant (see isInfiniteBound).
extern std::vector<tovi_frontend::Node*> bounds;
// Linking constraints of auxiliary variables, waiting for the formula part
// being read.
extern std::vector<tovi_frontend::Node*> help_nodes;
extern tovi_frontend::VariableCNodeMap CorvelDefineMap;
extern tovi_frontend::Variable_id_map CorvelBooleVarmap;
extern tovi_frontend::Variable_id_map CorvelFloatVarmap;
extern tovi_frontend::Variable_id_map CorvelIntVarmap;
extern tovi_frontend::parser_quant_domain last_quant_domain;
// One quantifier domain per entry of `bounds`, at the same index.
extern std::vector<tovi_frontend::parser_quant_domain> bounds_var_type_info;

// Parser scalars.
extern bool direct_mode;        // pseudo-Boolean summands stay Boolean
extern uint64_t help_counter;   // running number of auxiliary names
extern tovi_frontend::Realconst* last_lower_bound;  // pending bounds; null: unbounded
extern tovi_frontend::Realconst* last_upper_bound;
extern bool p_keyword_mode;     // the scanner delivers "p" as a keyword

// --- operations shared by the parser's actions -------------------------------
// Enters a new name into its map and advances the other two counters; a name
// already in one of the three maps ends the program with status 1.
void declareVariableName(const char* name, tovi_frontend::Variable_id_map& map);
void addRealVarBound(const char* name);
void addIntVarBound(const char* name);
std::string newHelpVariable();

int corvel_bison_parse();
int yylex();
// The error report: the message, then the line and the current token; ends
// the program with status 1.
[[noreturn]] void yyerror(const char* message);

// Every end of the program because of the model file goes through here.  The
// hook (null by default) lets a harness that parses many inputs in one
// process regain control; it must not return normally.
extern void (*corvel_exit_hook)(int status);
[[noreturn]] void corvel_exit(int status);

// The scanner's line counter.
extern int yylineno;
// The lines of the last two names the scanner delivered, the later one
// second: an action on a name may run after the parser has read the token
// that follows it, which may stand on a later line or be a name itself.
extern int name_lines[2];

// The scanner's input: an open file, read whole and closed at once (a read
// error ends the program with flex's message on standard error and status
// 2), or a copy of a text; released (the buffers freed, the state reset)
// after the parse result is gone.
void corvel_scanner_set_file(std::FILE* file);
void corvel_scanner_set_text(const char* text);
void corvel_scanner_release();
// The text of the current token as messages show it (see printableBytes);
// empty at the end of the input and before the first token.
std::string corvel_scanner_token_text();

// Input bytes as a message shows them: printable ASCII (blank to tilde) as it
// is, every other byte as "\x" and two upper-case hex digits, so that a
// control character or a byte of another encoding never reaches the
// terminal raw.
std::string printableBytes(const char* bytes, size_t length);

namespace tovi_frontend {

// The most constraints a formula part may hold, of any kind.  One more ends
// the parse with "The formula part has more than ... constraints at line N."
// (the line of the constraint too many) and status 1.
constexpr uint64_t kMaxConstraints = 2000000;

// The deepest constraint a model may have, counted in levels of its tree
// (each connective, comparison and operator one level above its operands).
// A deeper one ends the parse with "The formula is nested too deeply ..."
// and status 1.  The constraints of a part hang in a chain, one level per
// constraint, so the tree of a part is at most kMaxConstraints +
// kMaxFormulaDepth levels deep: every pass over the tree recurses once per
// level, and this depth fits the stack of a run (see large_stack.h).
constexpr uint64_t kMaxFormulaDepth = 2000000;

// The deepest arithmetic term, counted the same way (a sum of n variables is
// n levels deep as read, a sum of n products 2 * x n + 1): one level less
// than a constraint, since every term stands below a comparison, so a term
// this deep still fits.  A deeper term ends the parse with "The term is
// nested too deeply ..." and status 1.  The normalization flattens a chain
// of sums or products once, at its top, and walks it with lists of its own,
// so a long sum costs time linear in its length; the passes that recurse
// once per level of a term (the rules below the chains, the later
// preprocessing passes, the translation) take less than 200 bytes of the
// run's stack per level, some 400 MB at this depth.
constexpr uint64_t kMaxTermDepth = kMaxFormulaDepth - 1;

// A constant standing for an unbounded side of a declared range: a `Realconst`
// of numerator -1 (lower side) or 1 (upper side) over denominator 0, carrying
// the interval [-inf, -inf] or [inf, inf].  Read as numerator over
// denominator, it gives the infinite end.
Realconst* newInfiniteBound(bool upper);
// True for a constant made by newInfiniteBound.
bool isInfiniteBound(const Node* node);

// --- the container --------------------------------------------------------
class ParseTree {
 public:
  virtual ~ParseTree() {}
  virtual void generateClauses(bool multinodes, bool both_directions) = 0;
  virtual void printFormula(unsigned int index) = 0;
  virtual void printTree(bool with_ids) = 0;
  virtual void printClauses() = 0;
  virtual void write2SMT(const std::string& file_name) = 0;
  virtual void write2CORVEL() = 0;
};

class CORVELParseTree : public ParseTree {
 public:
  // Parses the model: `input` is a file name when `from_file` is set and the
  // model text otherwise.  Only the file road hands `direct` to the parser.
  CORVELParseTree(const char* input, bool from_file, bool direct);
  // A container that parses nothing.
  CORVELParseTree();
  CORVELParseTree(const CORVELParseTree&) = delete;
  CORVELParseTree& operator=(const CORVELParseTree&) = delete;
  ~CORVELParseTree() override;

  Variable_id_map* getIntVarmap() const;
  Variable_id_map* getBooleVarmap() const;
  Variable_id_map* getFloatVarmap() const;
  VariableCNodeMap* getDefineMap() const;
  std::vector<Node*>* getTree() const;
  std::vector<Node*>* getBounds() const;
  std::vector<parser_quant_domain>* getBoundsQuantInfos() const;
  // The next id of the three variable maps (their counters agree).
  uint64_t getMaxId() const;

  void printFormula(unsigned int index) override;
  void printTree(bool with_ids) override;
  void write2CORVEL() override;
  static std::ostream& printVariableCNodeMap(std::ostream& os, const VariableCNodeMap& map);

  // Deletes the trees and empties every parser table, the variable maps and
  // the scanner's state.  The destructor does this; a harness that regains
  // control from an aborted parse calls it directly.
  static void clearTables();

 private:
  Prettyprinter printer_;
  Deleter deleter_;

  // --- preprocessing road -------------------------------------------------
 public:
  // Brings the formula parts into the form the translation expects (run
  // once, after the parse): no equation, disequation or division is left;
  // every comparison has a constant right-hand side that is exactly one
  // double; Boolean constants occur only as a whole part; every arithmetic
  // term has its interval and constant-term flag; with give_ids every node
  // but a Boolean constant and an exponent has an id, equal subterms of all
  // parts sharing one.  Fills the two bit vectors and the variable sets of
  // `collectvars_`.
  void preprocess(bool give_ids);
  // Sets the bit of every declared variable that is not a defined constant
  // in `declared_var_ids_`; bits are never cleared.
  void collectVariableIds();

  // Passes of the road whose results later readers need, or which other
  // pipelines share.
  Simplifytruefalse simplifytruefalse_;
  PropagateBoundInformation propagate_bound_information_;
  SimplifyConstraints simplify_constraints_;
  // The variable instances of each part; read by the translation.
  Collectvars collectvars_;

  // --- clause-generation, linear and side pipelines ------------------------
  // None of these is on the driver's road; each rewrites the formula parts
  // in place (part i replaced by what its pass returns) and never adds or
  // removes a part.  A pass that refuses its input ends the run itself.
  //
  // Implications eliminated, negation normal form with split disequations,
  // normalization, bound propagation, Boolean constants propagated and, with
  // `multinodes`, flat conjunctions and disjunctions; then the Tseitin
  // clause lists (`createcorvelclauses_`), with sharing ids and node ids
  // given to its atoms; with three parts the primed-variable bits.
  void generateClauses(bool multinodes, bool both_directions) override;
  // Implications eliminated, negation normal form, constraint
  // simplification, linear normalization, Boolean constants propagated, then
  // the clause lists in one direction.  Gives no ids and fills no bit vector.
  void generateLpClauses();
  // The clause lists and atoms of the last generation, on standard output.
  void printClauses() override;
  // Variable ids by name, then the SMT-LIB benchmark of the parts.
  void write2SMT(const std::string& file_name) override;
  // Ids by name, bounds propagated, constraints simplified and classified;
  // then the unwinding of the three parts to `depth` with linear
  // relaxations, new identifiers numbered from the common counter.
  void write_unrolled_bmc(const std::string& file_name, int32_t depth);
  // The Asymptote plot of the boxes of the one part's disjunctive normal
  // form.
  void plotSimpleBoundDnf(const std::string& file_name);
  // Every part in negation normal form, bounds propagated, Boolean constants
  // propagated, then as a flat disjunctive normal form on standard output
  // (progress texts on standard error).
  void printDnf();

  Eliminate_Impl eliminate_impl_;
  Negatednormalform negatednormalform_;
  // Polynomial normal form; no pipeline runs it, callers may.
  Eliminate_Eqexp eliminate_eqexp_;
  Create_Multinodes create_multinodes_;
  // The clause lists; `generateClauses` reads its atom list.
  Createcorvelclauses createcorvelclauses_;
  Parsetree2smt parsetree2smt_;
  // Linear constraint records; no pipeline runs it, callers may.
  GenerateLinConstraints generatelinconstraints_;

  bool direct_;
  // Ids of the variables that occur primed in the transition relation.
  std::vector<bool> primed_var_ids_;
  // Ids of the declared variables that are not defined constants.
  std::vector<bool> declared_var_ids_;
};

}  // namespace tovi_frontend

#endif
