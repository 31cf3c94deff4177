// Grammar of the model files and the actions that build the parse result:
// formula parts, variable maps, defined constants, bound constraints and
// quantifier domains.
//
// The semantic value is a plain union of pointers and 64-bit integers: only a
// trivially copyable value lets the parser's stacks grow past their first 200
// entries.

%union {
  int64_t i_val;
  char* s_val;
  tovi_frontend::CorvelRational* r_val;
  tovi_frontend::Node* node;
  ProbabilityRecord* prob;
  int64_t rel;
}

%code requires {
#include <cstdint>
#include "corvel_numbers.h"
#include "nodes.h"
// A probability as read: lower numerator, lower denominator, upper numerator,
// upper denominator.
struct ProbabilityRecord {
  int64_t ln, ld, un, ud;
};
#define yyparse corvel_bison_parse
}

%code {
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "aux_constants.h"
#include "copyvisitor.h"
#include "corvel_numbers.h"
#include "corvel_parser.h"
#include "mpfr_bound_value.h"
#include "rational.h"

using namespace tovi_frontend;

// The stacks start at 200 entries and double up to this depth; a model that
// needs more ends with "memory exhausted".  The list of a formula part's
// constraints is right-recursive and takes an entry per constraint, a term
// nested to the right at most four per level (min(x, min(x, ...))): this
// depth holds the longest part (kMaxConstraints) with the deepest term the
// depth guard lets through (kMaxFormulaDepth levels) as its last constraint.
#define YYMAXDEPTH 12000000

// Frees what only the parser holds when an error ends the parse through the
// exit hook's exception; put into the parse function by the initial action.
#include "parse_stack_guard.h"

// --- the parser's tables, built in this order before the program starts -----
std::vector<Node*> corvel_parse_tree;
std::vector<Node*> bounds;
std::vector<Node*> help_nodes;
VariableCNodeMap CorvelDefineMap;
Variable_id_map CorvelBooleVarmap;
Variable_id_map CorvelFloatVarmap;
Variable_id_map CorvelIntVarmap;
parser_quant_domain last_quant_domain;
std::vector<parser_quant_domain> bounds_var_type_info;

bool direct_mode = false;
uint64_t help_counter = 0;
Realconst* last_lower_bound = nullptr;
Realconst* last_upper_bound = nullptr;
bool p_keyword_mode = false;
void (*corvel_exit_hook)(int) = nullptr;

namespace {

// The module's start-up work also fixes the interval constants of pi, which
// leaves upward rounding in force.
const double three_pi_lower = threePiRounded(true);
const double three_pi_upper = threePiRounded(false);

// Releases an identifier text handed over by the scanner.
void releaseText(char* text) { delete[] text; }

Realconst* copyConstant(const std::string& name) {
  Term* copy = CorvelDefineMap.getConstantCopy(name);
  Realconst* constant = dynamic_cast<Realconst*>(copy);
  assert(constant != nullptr);
  return constant;
}

// A name where a number is needed must be a defined constant.
Realconst* definedConstant(char* name, bool negate) {
  if (!CorvelDefineMap.isInserted(name)) yyerror("Only a number or a defined constant may stand here.");
  Realconst* constant = copyConstant(name);
  releaseText(name);
  if (!negate) return constant;
  Realconst* negated = new Realconst(-constant->getNumerator(), constant->getDenominator());
  Deleter().deleteTree(constant);
  return negated;
}

Realconst* newRationalConstant(CorvelRational* value, bool negate) {
  int64_t num = value->numerator;
  int64_t den = value->denominator;
  delete value;
  return new Realconst(negate ? -num : num, den);
}

void setPendingLower(Realconst* value) {
  if (last_lower_bound != nullptr) Deleter().deleteTree(last_lower_bound);
  last_lower_bound = value;
}

void setPendingUpper(Realconst* value) {
  if (last_upper_bound != nullptr) Deleter().deleteTree(last_upper_bound);
  last_upper_bound = value;
}

void clearPendingBounds() {
  setPendingLower(nullptr);
  setPendingUpper(nullptr);
}

void declareName(const char* name, Variable_id_map& map) { declareVariableName(name, map); }

void defineConstant(char* name, Realconst* value) {
  declareName(name, CorvelFloatVarmap);
  CorvelDefineMap.addConstant(name, value);
  releaseText(name);
}

void checkQuiet() {
  assert(last_lower_bound == nullptr && last_upper_bound == nullptr);
  assert(last_quant_domain.is_empty());
}

// The value of a quantifier entry; consumes the pending lower bound.
int64_t takeQuantifierValue() {
  if (last_lower_bound == nullptr) yyerror("Values of a quantified variable must be finite.");
  if (last_lower_bound->getDenominator() != 1) {
    yyerror("Values of a quantified variable must be integers");
  }
  int64_t value = last_lower_bound->getNumerator();
  if (value < std::numeric_limits<aux::integer>::min() ||
      value > std::numeric_limits<aux::integer>::max()) {
    yyerror("Values of a quantified variable must lie within the 32-bit integer range.");
  }
  setPendingLower(nullptr);
  return value;
}

ProbabilityRecord* takeProbability(bool interval) {
  Realconst* lower = last_lower_bound;
  Realconst* upper = interval ? last_upper_bound : last_lower_bound;
  if (lower == nullptr || upper == nullptr) yyerror("Probabilities must be finite.");
  ProbabilityRecord* p = new ProbabilityRecord{lower->getNumerator(), lower->getDenominator(),
                                               upper->getNumerator(), upper->getDenominator()};
  clearPendingBounds();
  return p;
}

void duplicateValue(int64_t value) {
  std::cout << "Value " << value << " of quantified variable occurs twice "
            << "at line " << yylineno << "." << std::endl;
  corvel_exit(1);
}

void addQuantifierValue(int64_t value) {
  if (!last_quant_domain.was_initialized()) {
    assert(!last_quant_domain.is_existential() && !last_quant_domain.is_universal() &&
           !last_quant_domain.is_random());
    last_quant_domain.set_initialized();
  }
  assert(!last_quant_domain.is_random());
  quant_value element(static_cast<aux::integer>(value), prob_interval(0.0L, 0.0L));
  element._address_activity = 0;
  if (!last_quant_domain.add_value(element)) duplicateValue(value);
}

// The randomized entry being read: the line of its name and the exact sums
// of its lower and of its upper probabilities.  A sum stops growing once the
// verdict on it is known (the lower sum above 1, the upper sum at least 1),
// so it stays below 2; every probability is a decimal whose reduced
// denominator divides 10^18, and so the exact sums always fit.
struct DistributionSums {
  int line = 0;
  aux::Rational lower, upper;
};
DistributionSums distribution_sums;

void startDistribution() { distribution_sums = DistributionSums{yylineno, aux::Rational(), aux::Rational()}; }

void addToDistributionSums(const ProbabilityRecord& p) {
  const aux::Rational one(1, 1);
  DistributionSums& sums = distribution_sums;
  if (sums.lower <= one) sums.lower = sums.lower + aux::Rational::genRational(p.ln, p.ld);
  if (sums.upper < one) sums.upper = sums.upper + aux::Rational::genRational(p.un, p.ud);
}

// Lower probabilities above 1 in total describe no distribution at all: the
// model is refused.  Upper probabilities below 1 in total leave mass to no
// value, which counts as failure: legal, but worth a warning.  The texts
// stay as they are; scripts match them.
void checkDistribution(const char* name) {
  const aux::Rational one(1, 1);
  if (distribution_sums.lower > one) {
    std::cout << "Distribution of randomized variable \"" << name << "\" at line " << distribution_sums.line
              << ": the lower probabilities add up to more than 1." << std::endl;
    corvel_exit(1);
  }
  if (distribution_sums.upper < one) {
    std::cerr << "Warning: distribution of randomized variable \"" << name << "\" at line "
              << distribution_sums.line
              << ": the upper probabilities add up to less than 1; the missing probability counts as failure."
              << std::endl;
  }
}

void addRandomValue(int64_t value, ProbabilityRecord* p) {
  if (!last_quant_domain.was_initialized()) {
    assert(!last_quant_domain.is_existential() && !last_quant_domain.is_universal() &&
           !last_quant_domain.is_random());
    last_quant_domain.set_initialized();
    last_quant_domain.set_random();
  }
  assert(last_quant_domain.is_random());
  if (p->ln < 0 || p->ld < 0 || p->un < 0 || p->ud < 0) {
    yyerror("Probabilities must be non-negative.");
  }
  if (p->ln > p->ld || p->un > p->ud) yyerror("Probabilities must be at most 1.");
  MpfrBoundValue interval(p->ln, p->ld, p->un, p->ud);
  long_real lower = interval.getLowerDouble();
  long_real upper = interval.getUpperDouble();
  if (lower > upper) yyerror("Lower probability must not be greater than upper probability.");
  quant_value element(static_cast<aux::integer>(value), prob_interval(lower, upper));
  element._address_activity = 0;
  if (!last_quant_domain.add_value(element)) duplicateValue(value);
  addToDistributionSums(*p);
  delete p;
}

// The randomized and universal variables of the model, each with the words
// a message uses for its kind and for how it gets its value.
struct DrawnKind {
  const char* kind;
  const char* participle;
  const char* verb;
};
std::map<std::string, DrawnKind> drawn_variables;

void finishQuantifierEntry(char* name) {
  if (last_quant_domain.is_random()) drawn_variables[name] = DrawnKind{"randomized", "drawn", "draws"};
  if (last_quant_domain.is_universal()) drawn_variables[name] = DrawnKind{"universal", "chosen", "chooses"};
  declareName(name, CorvelIntVarmap);
  addIntVarBound(name);
  clearPendingBounds();
  releaseText(name);
}

// The depth of every formula and term built and not yet taken into a larger
// one, with the node: a subsequence of the parser's value stack, so a
// reduction finds the depths of its operands on top, the last operand
// topmost.  A node not found there is a leaf, of depth 1.  Every pass over
// the tree recurses once per level; the depth guard keeps the deepest tree
// within the stack the run is given.
std::vector<std::pair<const Node*, uint64_t>> open_depths;

uint64_t takeDepth(const Node* node) {
  if (open_depths.empty() || open_depths.back().first != node) return 1;
  const uint64_t depth = open_depths.back().second;
  open_depths.pop_back();
  return depth;
}

[[noreturn]] void refuseDeepNesting() {
  std::cout << "The formula is nested too deeply (more than " << kMaxFormulaDepth << " levels) at line "
            << yylineno << "." << std::endl;
  corvel_exit(1);
}

[[noreturn]] void refuseDeepTerm() {
  std::cout << "The term is nested too deeply (more than " << kMaxTermDepth
            << " levels) at line " << yylineno << "." << std::endl;
  corvel_exit(1);
}

// Records the depth of a node just built from operands that are formulas or
// terms of the model (one level below the deepest of them).  A term has only
// terms below it, so its depth is the depth of the term alone; a term too
// deep is refused as a term.
Node* nested(Node* node) {
  const std::vector<Node*>& operands = *node->getChildrenList();
  uint64_t depth = 0;
  for (std::size_t k = operands.size(); k-- > 0;) depth = std::max(depth, takeDepth(operands[k]));
  ++depth;
  if (depth > kMaxTermDepth && dynamic_cast<Term*>(node) != nullptr) refuseDeepTerm();
  if (depth > kMaxFormulaDepth) refuseDeepNesting();
  open_depths.emplace_back(node, depth);
  return node;
}

// The constraints of the formula part being read, counted as each one ends,
// so that a refusal names the line of the first one too many.
uint64_t constraints_in_part = 0;

void countConstraint() {
  if (++constraints_in_part <= kMaxConstraints) return;
  std::cout << "The formula part has more than " << kMaxConstraints << " constraints at line " << yylineno << "."
            << std::endl;
  corvel_exit(1);
}

// Links a constraint to the constraints after it.  The chain stands for the
// list the model writes, not for a nesting: it takes the depth records of its
// operands without one of its own, so each constraint's nesting is bound
// alone and the length of the list by the count above.  The tree of a part is
// thus at most kMaxConstraints + kMaxFormulaDepth levels deep.
Node* chainConstraints(Node* constraint, Node* rest) {
  (void)takeDepth(rest);
  (void)takeDepth(constraint);
  return new Andexp(constraint, rest);
}

// Appends a finished formula part, conjoined with the linking constraints of
// the auxiliary variables made while it was read.
void appendFormulaPart(Node* part) {
  (void)takeDepth(part);
  // The operands of a long part's constraints all wait here until the end of
  // the part; the room they took is given back.
  if (open_depths.empty()) std::vector<std::pair<const Node*, uint64_t>>().swap(open_depths);
  if (help_nodes.empty()) {
    corvel_parse_tree.push_back(part);
    return;
  }
  help_nodes.push_back(part);
  corvel_parse_tree.push_back(new Andexp(&help_nodes));
  help_nodes.clear();
}

// The formula part being read, set by its keyword.
enum class FormulaPart { expr, a_formula, b_formula, init, trans, target };
FormulaPart part_being_read = FormulaPart::expr;
// The names whose primed instance was warned about in the part being read:
// one warning per name.
std::set<std::string> warned_primed_names;

void startPart(FormulaPart part) {
  part_being_read = part;
  warned_primed_names.clear();
  constraints_in_part = 0;
}

const char* keywordOf(FormulaPart part) {
  switch (part) {
    case FormulaPart::expr: return "EXPR";
    case FormulaPart::a_formula: return "A_FORMULA";
    case FormulaPart::b_formula: return "B_FORMULA";
    case FormulaPart::init: return "INIT";
    case FormulaPart::trans: return "TRANS";
    case FormulaPart::target: return "TARGET";
  }
  return "";
}

// A primed name stands for the instance of the next step, and only the
// transition relation ties that step to the current one.  In every other
// part but INIT such an instance is a variable that nothing constrains: in
// TARGET it names a step the unwinding has not reached yet, in a formula
// without steps it is just one more free variable.  Either way the answer
// would be wrong without a sign, so the model is refused.  In INIT it
// constrains step 1 together with TRANS, which a model may mean; it is read
// as written, with a warning.  A defined constant has one value at every
// step, primed or not, and is left alone.  The name stays with the caller
// (on the parser's stack, should the run end here).  The texts stay as they
// are; scripts match them.
void checkPrimedName(const char* name, int64_t line) {
  if (CorvelDefineMap.isInserted(name)) return;
  switch (part_being_read) {
    case FormulaPart::trans:
      return;
    case FormulaPart::init:
      if (warned_primed_names.insert(name).second) {
        std::cerr << "Warning: the primed variable " << name << "' at line " << line
                  << " in INIT constrains step 1, not the initial step." << std::endl;
      }
      return;
    default:
      std::cout << "The primed variable " << name << "' at line " << line
                << " stands for the next step, which only TRANS relates to the current one; it is not allowed in "
                << keywordOf(part_being_read) << "." << std::endl;
      corvel_exit(1);
  }
}

// The line of the name an action has just taken: the parser may have read
// the token after it already, and that token may be a name itself.
int64_t lineOfName(int lookahead) {
  switch (lookahead) {
    case IDENT:
    case BOOLVAR:
    case INTVAR:
    case FLOATVAR:
    case PKEY:
      return name_lines[0];
    default:
      return name_lines[1];
  }
}

// The quantifier prefix of a transition system is drawn once per transition,
// for the step the transition leaves; the deepest step of an unwinding leaves
// by no transition, so its instance of a randomized or universal variable has
// no quantifier: a plain variable, to which the search gives its best value.
// A primed name in TRANS and every name in TARGET stand for that instance at
// the deepest step, where the answer would count a draw that never happens
// (a coin that always falls right, an adversary that always helps); the
// model is refused.  An existential variable there keeps its meaning, since
// a free value is chosen at its best anyway.  The name stays with the caller.
void checkDrawnName(const char* name, bool primed, int64_t line) {
  if (part_being_read != (primed ? FormulaPart::trans : FormulaPart::target)) return;
  auto drawn = drawn_variables.find(name);
  if (drawn == drawn_variables.end()) return;
  const DrawnKind& k = drawn->second;
  std::cout << "The " << k.kind << " variable " << name << (primed ? "'" : "") << " at line " << line << " in "
            << keywordOf(part_being_read) << " is " << k.participle << " anew for each transition; "
            << (primed ? "primed, it" : "there it") << " stands for the value of the deepest step, which no transition "
            << k.verb << ". Use it unprimed in TRANS." << std::endl;
  corvel_exit(1);
}

Node* numericVariable(char* name, bool is_int, bool primed) {
  Node* node;
  if (CorvelDefineMap.isInserted(name)) {
    // A defined constant has one value at every step, primed or not.
    node = copyConstant(name);
  } else if (is_int) {
    node = new Integervar(name, primed);
  } else {
    node = new Realvar(name, primed);
  }
  releaseText(name);
  return node;
}

Node* pseudoBooleanSummand(char* name, bool primed) {
  if (direct_mode) {
    Node* node = new Boolvar(name, primed);
    releaseText(name);
    return node;
  }
  assert(last_quant_domain.is_empty());
  std::string help = newHelpVariable();
  CorvelIntVarmap.addVariable(help);
  CorvelBooleVarmap.incrementMaxVarId();
  CorvelFloatVarmap.incrementMaxVarId();
  help_nodes.push_back(new R_Implexp(
      new Boolvar(name, primed),
      new EQexp(new Integervar(help, primed), new Integerconst(1))));
  help_nodes.push_back(new R_Implexp(
      new Notexp(new Boolvar(name, primed)),
      new EQexp(new Integervar(help, primed), new Integerconst(0))));
  assert(bounds.size() == bounds_var_type_info.size());
  bounds.push_back(new LTEexp(new Integerconst(0), new Integervar(help, primed)));
  bounds.push_back(new LTEexp(new Integervar(help, primed), new Integerconst(1)));
  bounds_var_type_info.push_back(last_quant_domain);
  bounds_var_type_info.push_back(last_quant_domain);
  releaseText(name);
  return new Integervar(help, primed);
}

Node* power(Node* base, Node* exponent) {
  Integerconst* n = dynamic_cast<Integerconst*>(exponent);
  if (n == nullptr) {
    // The whole sentence goes where every other error of the model file
    // goes, to standard output, so that neither stream holds half of it.
    std::cout << "The input file contained ";
    Prettyprinter(&std::cout).print(exponent);
    std::cout << " as an exponent." << std::endl;
    yyerror("Currently, exponents must be integer constants.");
  }
  return nested(new Powerexp(base, n));
}

}  // namespace
}

%token <i_val> INTNUM 258
%token <r_val> RATNUM 259
%token <s_val> IDENT 260 BOOLVAR 261 FLOATVAR 262 INTVAR 263
// A prime carries the line it stands on.
%token <i_val> PRIME 301
%token MIN 264 MAX 265 LN 266 EXP 267 ABS 268 POW 269 NRT 270 COS 271 SIN 272
%token INF 273 NINF 274 DEFINE 275 LBRACK 276 RBRACK 277 LPAREN 278 RPAREN 279
%token LBRACE 280 RBRACE 281 TILDE 282 AND 283 XOR 284 OR 285 NAND 286 NOR 287 NXOR 288
%token RIMPL 289 LIMPL 290 BIIMPL 291 NOT 292 EXPR 293 DECL 294 TARGET 295 TRANS 296
%token INT 297 FLOAT 298 INIT 299 BOOLE 300 FALSE 302 TRUE 303
%token LT 304 LE 305 EQ 306 NE 307 GE 308 GT 309 PLUS 310 MINUS 311 TIMES 312 DIV 313
%token DDOT 314 PREFIX 315 DISTR 316 EXISTS 317 FORALL 318 RANDOM 319 PKEY 320
%token AFORM 321 BFORM 322

%initial-action { open_depths.clear(); drawn_variables.clear(); CORVEL_GUARD_PARSE_STACKS }
%destructor { delete[] $$; } <s_val>
%destructor { delete $$; } <r_val> <prob>

%type <s_val> new_name variable_token
%type <node> formula comparison pb_comparison pb_literal pb_sum constraint constraint_list formula_part
%type <node> term numeric_variable
%type <rel> flow_relation
%type <i_val> quantifier_value
%type <prob> probability


%left RIMPL LIMPL BIIMPL
%left OR NOR
%left XOR NXOR
%left AND NAND
%precedence NOT
%left PLUS MINUS
%left TIMES DIV
%left POW

%%

// A formula part is appended when the keyword after it (or the end of the
// input) has been seen, so the parts stand in the order of the file.
model
  : DECL declarations expr_keyword formula_part
      { appendFormulaPart($4); }
  | DECL declarations expr_keyword a_formula_keyword formula_part { appendFormulaPart($5); }
    b_formula_keyword formula_part
      { appendFormulaPart($8); }
  | DECL declarations PREFIX quantifier_prefix expr_keyword formula_part
      { appendFormulaPart($6); }
  | DECL declarations init_keyword formula_part { appendFormulaPart($4); }
    trans_keyword formula_part { appendFormulaPart($7); } target_keyword formula_part
      { appendFormulaPart($10); }
  | DECL declarations init_keyword formula_part { appendFormulaPart($4); }
    DISTR quantifier_prefix trans_keyword formula_part { appendFormulaPart($9); } target_keyword formula_part
      { appendFormulaPart($12); }
  ;

// The keyword of a formula part tells the actions of its primed names which
// part they stand in.
expr_keyword       : EXPR     { startPart(FormulaPart::expr); } ;
a_formula_keyword  : AFORM    { startPart(FormulaPart::a_formula); } ;
b_formula_keyword  : BFORM    { startPart(FormulaPart::b_formula); } ;
init_keyword       : INIT     { startPart(FormulaPart::init); } ;
trans_keyword      : TRANS    { startPart(FormulaPart::trans); } ;
target_keyword     : TARGET   { startPart(FormulaPart::target); } ;

declarations
  : %empty
  | define_declaration declarations
  | int_declaration declarations
  | boole_declaration declarations
  | float_declaration declarations
  ;

define_declaration
  : DEFINE new_name EQ RATNUM ';'         { defineConstant($2, newRationalConstant($4, false)); }
  | DEFINE new_name EQ INTNUM ';'         { defineConstant($2, new Realconst($4, 1)); }
  | DEFINE new_name EQ MINUS RATNUM ';'   { defineConstant($2, newRationalConstant($5, true)); }
  | DEFINE new_name EQ MINUS INTNUM ';'   { defineConstant($2, new Realconst(-$5, 1)); }
  | DEFINE new_name EQ variable_token ';'
      {
        if (!CorvelDefineMap.isInserted($4)) {
          std::cout << "Error at line " << yylineno << ": definintion via unknown constant."
                    << std::endl;
          corvel_exit(1);
        }
        Realconst* value = copyConstant($4);
        releaseText($4);
        defineConstant($2, value);
      }
  ;

int_declaration
  : INT int_names ';'                                            { clearPendingBounds(); }
  | INT LBRACK lower_value ',' upper_value RBRACK int_names ';'  { clearPendingBounds(); }
  ;

boole_declaration
  : BOOLE boole_names ';'
  ;

float_declaration
  : FLOAT LBRACK lower_value ',' upper_value RBRACK float_names ';' { clearPendingBounds(); }
  ;

lower_value
  : RATNUM                 { setPendingLower(newRationalConstant($1, false)); }
  | INTNUM                 { setPendingLower(new Realconst($1, 1)); }
  | MINUS RATNUM           { setPendingLower(newRationalConstant($2, true)); }
  | MINUS INTNUM           { setPendingLower(new Realconst(-$2, 1)); }
  | NINF                   { setPendingLower(nullptr); }
  | variable_token         { setPendingLower(definedConstant($1, false)); }
  | MINUS variable_token   { setPendingLower(definedConstant($2, true)); }
  ;

upper_value
  : RATNUM                 { setPendingUpper(newRationalConstant($1, false)); }
  | INTNUM                 { setPendingUpper(new Realconst($1, 1)); }
  | INF                    { setPendingUpper(nullptr); }
  | MINUS RATNUM           { setPendingUpper(newRationalConstant($2, true)); }
  | MINUS INTNUM           { setPendingUpper(new Realconst(-$2, 1)); }
  | variable_token         { setPendingUpper(definedConstant($1, false)); }
  | MINUS variable_token   { setPendingUpper(definedConstant($2, true)); }
  ;

variable_token
  : BOOLVAR   { $$ = $1; }
  | INTVAR    { $$ = $1; }
  | FLOATVAR  { $$ = $1; }
  ;

new_name
  : IDENT     { $$ = $1; }
  ;

// Each name is declared as soon as the "," after it is read (the last one at
// the ";"), so a later name of the same statement already sees it.
float_names
  : new_name
      { declareName($1, CorvelFloatVarmap); addRealVarBound($1); releaseText($1); }
  | new_name
      { declareName($1, CorvelFloatVarmap); addRealVarBound($1); releaseText($1); $1 = nullptr; }
    ',' float_names
  ;

int_names
  : new_name
      { declareName($1, CorvelIntVarmap); addIntVarBound($1); releaseText($1); }
  | new_name
      { declareName($1, CorvelIntVarmap); addIntVarBound($1); releaseText($1); $1 = nullptr; }
    ',' int_names
  ;

boole_names
  : new_name
      { declareName($1, CorvelBooleVarmap); releaseText($1); }
  | new_name
      { declareName($1, CorvelBooleVarmap); releaseText($1); $1 = nullptr; }
    ',' boole_names
  ;

quantifier_prefix
  : quantifier_entry ':'
  | quantifier_entry ':' quantifier_prefix
  ;

// Each entry starts from an empty domain and no pending bound.  After the
// name of a randomized variable the scanner delivers "p" as a keyword, until
// the entry ends.  The variable is declared once its entry is complete, so in
// its own entry its name is still new.
quantifier_entry
  : EXISTS new_name { checkQuiet(); } existential_values
      { finishQuantifierEntry($2); }
  | FORALL new_name { checkQuiet(); } universal_values
      { finishQuantifierEntry($2); }
  | RANDOM new_name { checkQuiet(); p_keyword_mode = true; startDistribution(); } distribution
      { p_keyword_mode = false; checkDistribution($2); finishQuantifierEntry($2); }
  ;

existential_values
  : LBRACE value_list RBRACE
      { assert(last_quant_domain.was_initialized()); last_quant_domain.set_existential(); }
  ;

universal_values
  : LBRACE value_list RBRACE
      { assert(last_quant_domain.was_initialized()); last_quant_domain.set_universal(); }
  ;

value_list
  : quantifier_value                  { addQuantifierValue($1); }
  | quantifier_value ',' value_list   { addQuantifierValue($1); }
  ;

quantifier_value
  : lower_value   { $$ = takeQuantifierValue(); }
  ;

distribution
  : PKEY EQ LBRACK probability_list RBRACK
  ;

probability_list
  : quantifier_value RIMPL probability                       { addRandomValue($1, $3); }
  | quantifier_value RIMPL probability ',' probability_list  { addRandomValue($1, $3); }
  ;

probability
  : lower_value                                  { $$ = takeProbability(false); }
  | LBRACK lower_value ',' upper_value RBRACK    { $$ = takeProbability(true); }
  ;

formula_part
  : constraint_list   { $$ = $1; }
  ;

constraint_list
  : constraint                    { $$ = $1; }
  | constraint constraint_list    { $$ = chainConstraints($1, $2); }
  ;

constraint
  : formula ';'   { countConstraint(); $$ = $1; }
  ;

formula
  : LPAREN formula RPAREN      { $$ = $2; }
  | LBRACK formula RBRACK      { $$ = $2; }
  | TRUE                       { $$ = new Boolconst(true); }
  | FALSE                      { $$ = new Boolconst(false); }
  | BOOLVAR                    { $$ = new Boolvar($1, false); releaseText($1); }
  | BOOLVAR PRIME              { checkPrimedName($1, $2); $$ = new Boolvar($1, true); releaseText($1); }
  | formula AND formula        { $$ = nested(new Andexp($1, $3)); }
  | formula OR formula         { $$ = nested(new Orexp($1, $3)); }
  | formula XOR formula        { $$ = nested(new Xorexp($1, $3)); }
  | formula BIIMPL formula     { $$ = nested(new Bi_Implexp($1, $3)); }
  | formula RIMPL formula      { $$ = nested(new R_Implexp($1, $3)); }
  | formula LIMPL formula      { $$ = nested(new L_Implexp($1, $3)); }
  | formula NAND formula       { $$ = nested(new Notexp(nested(new Andexp($1, $3)))); }
  | formula NOR formula        { $$ = nested(new Notexp(nested(new Orexp($1, $3)))); }
  | formula NXOR formula       { $$ = nested(new Notexp(nested(new Xorexp($1, $3)))); }
  | NOT formula                { $$ = nested(new Notexp($2)); }
  | comparison                 { $$ = $1; }
  | pb_comparison              { $$ = $1; }
  | LPAREN DDOT numeric_variable DIV DDOT numeric_variable EQ term RPAREN
      {
        (void)$3; (void)$6; (void)$8;
        yyerror("This version of tOVI was compiled without ODE support. You specified an ODE.");
      }
  | numeric_variable LPAREN numeric_variable RPAREN flow_relation term
      {
        (void)$1; (void)$3; (void)$5; (void)$6;
        yyerror("This version of tOVI was compiled without ODE support. You specified a flow invariant.");
      }
  ;

flow_relation
  : LT   { $$ = TOVI_LES; }
  | LE   { $$ = TOVI_LEQ; }
  | GT   { $$ = TOVI_GRE; }
  | GE   { $$ = TOVI_GEQ; }
  ;

comparison
  : term LT term   { $$ = nested(new LTexp($1, $3)); }
  | term LE term   { $$ = nested(new LTEexp($1, $3)); }
  | term GT term   { $$ = nested(new GTexp($1, $3)); }
  | term GE term   { $$ = nested(new GTEexp($1, $3)); }
  | term EQ term   { $$ = nested(new EQexp($1, $3)); }
  | term NE term   { $$ = nested(new NEQexp($1, $3)); }
  ;

pb_comparison
  : pb_sum LE INTNUM   { $$ = nested(new LTEexp($1, new Integerconst($3))); }
  | pb_sum GE INTNUM   { $$ = nested(new GTEexp($1, new Integerconst($3))); }
  | pb_sum EQ INTNUM   { $$ = nested(new EQexp($1, new Integerconst($3))); }
  | pb_sum GT INTNUM   { $$ = nested(new GTexp($1, new Integerconst($3))); }
  | pb_sum LT INTNUM   { $$ = nested(new LTexp($1, new Integerconst($3))); }
  | pb_sum NE INTNUM   { $$ = nested(new NEQexp($1, new Integerconst($3))); }
  ;

pb_literal
  : BOOLVAR         { $$ = pseudoBooleanSummand($1, false); }
  | BOOLVAR PRIME   { checkPrimedName($1, $2); $$ = pseudoBooleanSummand($1, true); }
  ;

pb_sum
  : pb_literal               { $$ = $1; }
  | pb_literal PLUS pb_sum   { $$ = nested(new Addexp($1, $3)); }
  ;

term
  : LPAREN term RPAREN         { $$ = $2; }
  | LBRACK term RBRACK         { $$ = $2; }
  | INTNUM                     { $$ = new Integerconst($1); }
  | RATNUM                     { $$ = newRationalConstant($1, false); }
  | term PLUS term             { $$ = nested(new Addexp($1, $3)); }
  | term TIMES term            { $$ = nested(new Multexp($1, $3)); }
  | term DIV term              { $$ = nested(new Divexp($1, $3)); }
  | term MINUS term            { $$ = nested(new Subexp($1, $3)); }
  | MINUS term                 { $$ = nested(new Minusexp($2)); }
  | numeric_variable           { $$ = $1; }
  | term POW term              { $$ = power($1, $3); }
  | SIN LPAREN term RPAREN     { $$ = nested(new Sinusexp($3)); }
  | COS LPAREN term RPAREN     { $$ = nested(new Cosinusexp($3)); }
  | LN LPAREN term RPAREN      { $$ = nested(new Lnexp($3)); }
  | EXP LPAREN term RPAREN     { $$ = nested(new Expexp($3)); }
  | ABS LPAREN term RPAREN     { $$ = nested(new Absexp($3)); }
  | NRT LPAREN term ',' INTNUM RPAREN
      {
        if ($5 == 0) yyerror("The index of a root must not be 0.");
        $$ = nested(new Nrtexp($3, new Integerconst($5)));
      }
  | MIN LPAREN term ',' term RPAREN   { $$ = nested(new Minexp($3, $5)); }
  | MAX LPAREN term ',' term RPAREN   { $$ = nested(new Maxexp($3, $5)); }
  ;

numeric_variable
  : INTVAR           { checkDrawnName($1, false, lineOfName(yychar)); $$ = numericVariable($1, true, false); }
  | FLOATVAR         { $$ = numericVariable($1, false, false); }
  | INTVAR PRIME
      {
        checkPrimedName($1, $2);
        checkDrawnName($1, true, $2);
        $$ = numericVariable($1, true, true);
      }
  | FLOATVAR PRIME   { checkPrimedName($1, $2); $$ = numericVariable($1, false, true); }
  ;

%%

template <typename State, typename Value>
ParseStackGuard<State, Value>::~ParseStackGuard() {
  if (std::uncaught_exceptions() == exceptions_) return;
  if (yychar != YYEMPTY) yydestruct("Cleanup: discarding lookahead", YYTRANSLATE(yychar), &yylval);
  Value* value = values_;
  for (State* state = top_; state != bottom_; --state, --value) {
    yydestruct("Cleanup: popping", YY_ACCESSING_SYMBOL(+*state), value);
  }
  if (bottom_ != first_) YYSTACK_FREE(bottom_);
}

void corvel_exit(int status) {
  if (corvel_exit_hook != nullptr) corvel_exit_hook(status);
  std::exit(status);
}

void yyerror(const char* message) {
  std::cout << message << std::endl;
  std::cout << "at line " << yylineno << " " << corvel_scanner_token_text() << " is unknown" << std::endl;
  corvel_exit(1);
}

void declareVariableName(const char* name, Variable_id_map& map) {
  if (CorvelBooleVarmap.isInserted(name) || CorvelIntVarmap.isInserted(name) ||
      CorvelFloatVarmap.isInserted(name)) {
    std::cout << "Declaration missmatch at line " << yylineno << " variable \"" << name
              << "\" has already been defined!" << std::endl;
    corvel_exit(1);
  }
  map.addVariable(name);
  if (&map != &CorvelBooleVarmap) CorvelBooleVarmap.incrementMaxVarId();
  if (&map != &CorvelIntVarmap) CorvelIntVarmap.incrementMaxVarId();
  if (&map != &CorvelFloatVarmap) CorvelFloatVarmap.incrementMaxVarId();
}

std::string newHelpVariable() {
  std::string name = "__help_" + std::to_string(help_counter);
  while (CorvelBooleVarmap.isInserted(name) || CorvelIntVarmap.isInserted(name) ||
         CorvelFloatVarmap.isInserted(name)) {
    ++help_counter;
    name = "__help_" + std::to_string(help_counter);
  }
  return name;
}

namespace {

// An integer side of a declared range: a `Integerconst` when the value is a
// 32-bit integer.  A fraction is rounded inward (lower side up, upper side
// down) after the warning.
Integerconst* integerSide(const Realconst* side, bool upper) {
  int64_t num = side->getNumerator();
  int64_t den = side->getDenominator();
  int64_t value = num / den;
  if (num % den != 0) {
    std::cout << "It is not supported to bound an integer variable\n"
              << "through a float value!!\n";
    // Truncation went toward zero; move inward where that was outward.
    if (!upper && num > 0) ++value;
    if (upper && num < 0) --value;
  }
  if (value < std::numeric_limits<aux::integer>::min() ||
      value > std::numeric_limits<aux::integer>::max()) {
    yyerror("The range of an integer variable must lie within the 32-bit integer range.");
  }
  return new Integerconst(value);
}

// A range whose lower side lies above its upper side declares no value at all;
// every constraint on the variable would then hold vacuously, so the model is
// refused instead of being answered.
[[noreturn]] void refuseEmptyRange() {
  yyerror("The lower bound of a declared range must not be greater than its upper bound.");
}

}  // namespace

void addRealVarBound(const char* name) {
  assert(bounds.size() == bounds_var_type_info.size());
  assert(last_quant_domain.is_empty());
  bounds_var_type_info.push_back(last_quant_domain);
  bounds_var_type_info.push_back(last_quant_domain);
  if (last_lower_bound != nullptr && last_upper_bound != nullptr) {
    aux::Rational lower = aux::Rational::genRational(last_lower_bound->getNumerator(), last_lower_bound->getDenominator());
    aux::Rational upper = aux::Rational::genRational(last_upper_bound->getNumerator(), last_upper_bound->getDenominator());
    if (lower > upper) refuseEmptyRange();
  }
  Copyvisitor copier;
  Node* lower = last_lower_bound != nullptr ? copier.copy(last_lower_bound)
                                            : newInfiniteBound(false);
  Node* upper = last_upper_bound != nullptr ? copier.copy(last_upper_bound)
                                            : newInfiniteBound(true);
  bounds.push_back(new LTEexp(lower, new Realvar(name, false)));
  bounds.push_back(new LTEexp(new Realvar(name, false), upper));
}

void addIntVarBound(const char* name) {
  assert(bounds.size() == bounds_var_type_info.size());
  if (last_quant_domain.was_initialized()) {
    assert(last_quant_domain.is_existential() || last_quant_domain.is_universal() ||
           last_quant_domain.is_random());
    assert(last_lower_bound == nullptr && last_upper_bound == nullptr);
    const std::vector<quant_value>& values = last_quant_domain.get_values();
    assert(!values.empty());
    aux::integer least = values.front()._val;
    aux::integer greatest = values.front()._val;
    for (const quant_value& v : values) {
      if (v._val < least) least = v._val;
      if (v._val > greatest) greatest = v._val;
    }
    last_lower_bound = new Realconst(least, 1);
    last_upper_bound = new Realconst(greatest, 1);
    bounds_var_type_info.push_back(last_quant_domain);
    bounds_var_type_info.push_back(last_quant_domain);
    last_quant_domain.clear();
  } else {
    assert(last_quant_domain.is_empty());
    bounds_var_type_info.push_back(last_quant_domain);
    bounds_var_type_info.push_back(last_quant_domain);
  }
  Integerconst* int_lower = last_lower_bound != nullptr ? integerSide(last_lower_bound, false) : nullptr;
  Integerconst* int_upper = last_upper_bound != nullptr ? integerSide(last_upper_bound, true) : nullptr;
  if (int_lower != nullptr && int_upper != nullptr && int_lower->getValue() > int_upper->getValue()) {
    delete int_lower;
    delete int_upper;
    refuseEmptyRange();
  }
  Node* lower = int_lower != nullptr ? static_cast<Node*>(int_lower) : newInfiniteBound(false);
  Node* upper = int_upper != nullptr ? static_cast<Node*>(int_upper) : newInfiniteBound(true);
  bounds.push_back(new LTEexp(lower, new Integervar(name, false)));
  bounds.push_back(new LTEexp(new Integervar(name, false), upper));
}

namespace tovi_frontend {

Realconst* newInfiniteBound(bool upper) {
  Realconst* c = new Realconst();
  int64_t sign = upper ? 1 : -1;
  c->setNumerator(sign);
  c->setDenominator(0);
  c->setBV(new MpfrBoundValue(sign, 0, sign, 0));
  return c;
}

bool isInfiniteBound(const Node* node) {
  const Realconst* c = dynamic_cast<const Realconst*>(node);
  return c != nullptr && c->getDenominator() == 0 && c->getNumerator() != 0;
}

}  // namespace tovi_frontend
