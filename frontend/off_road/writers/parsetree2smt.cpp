// The SMT-LIB version 1 writer of the parse tree.
#include "parsetree2smt.h"

#include <cassert>

#include "corvel_parser.h"
#include "norm_support.h"
#include "writer_support.h"

namespace tovi_frontend {

namespace {

// The writer name printed by every refusal in this file.
const char* const kName = "Parsetree2smt";

// The symbol of a variable: its name, with "'" for the next-step instance.
std::string symbolOf(const Variable* v) { return v->isPrimed() ? v->getName() + "'" : v->getName(); }

// The fraction of a bound-list constant (a rational or an integer).
void boundFraction(Node* c, int64_t* n, int64_t* d) {
  // An integer bound n becomes the fraction n/1, so the caller can print every bound in one shape.
  if (auto* i = dynamic_cast<Integerconst*>(c)) {
    *n = i->getValue();
    *d = 1;
    return;
  }
  auto* r = dynamic_cast<Realconst*>(c);
  assert(r != nullptr && r->getDenominator() > 0 && "dynamic_cast<Integerconst*>(bounds->at(i)->getChild(0))");
  *n = r->getNumerator();
  *d = r->getDenominator();
}

// The numerator of a bound line: "a" or "(~ |a| )".
std::string boundNumerator(int64_t n) {
  // A negative value takes its magnitude through unsigned subtraction, which stays exact even for
  // the smallest int64_t; -3 gives "(~ 3 )".
  if (n >= 0) return std::to_string(n);
  return "(~ " + std::to_string(static_cast<uint64_t>(0) - static_cast<uint64_t>(n)) + " )";
}

}  // namespace

void Parsetree2smt::begin(const char* file) {
  // Opens the benchmark; the ")" that closes it is the one finish appends after all of formula_.
  header_ << "(benchmark " << file << "\n" << ":logic QF_LRA" << "\n";
  formula_ << ":formula" << "\n" << "(not false)" << "\n";
}

// Each part becomes one ":assumption". Visiting it writes its text into formula_ and may add
// declarations to header_ as symbols are first met.
void Parsetree2smt::writeParts(const std::vector<Node*>& parts) {
  for (Node* part : parts) {
    formula_ << ":assumption" << "\n";
    part->accept(this);
    formula_ << "\n";
  }
}

// The declarations gathered in header_ during the visits are placed before formula_ here, so every
// symbol is declared ahead of its first use in the file.
bool Parsetree2smt::finish(const char* file) {
  formula_ << ")";
  return writer::writeFile(file, header_.str() + formula_.str() + "\n");
}

// The parts are written before the bound pairs. A variable first named by a bound is declared only
// then, yet its declaration still lands in header_, ahead of every assumption.
bool Parsetree2smt::do_it(CORVELParseTree* tree, const char* file) {
  begin(file);
  writeParts(*tree->getTree());
  const std::vector<Node*>& bounds = *tree->getBounds();
  // Every declared variable has a (lower, upper) pair; an unbounded side is
  // an infinite constant.
  assert(bounds.size() % 2 == 0 && "bounds come in pairs");
  // Pairs are taken two at a time, the lower bound at i and the upper at i + 1; the i + 1 < size
  // test stops before an unpaired last entry.
  for (std::size_t i = 0; i + 1 < bounds.size(); i += 2) writeBoundPair(bounds[i], bounds[i + 1]);
  return finish(file);
}

bool Parsetree2smt::writeFormulas(const std::vector<Node*>& formulas, const char* file) {
  begin(file);
  writeParts(formulas);
  return finish(file);
}

void Parsetree2smt::writeBoundPair(Node* lower, Node* upper) {
  // A lower-bound node holds its constant as child 0 and the variable as child 1; an upper-bound
  // node holds its constant as child 1.
  Node* var = lower->getChild(1);
  if (dynamic_cast<Integervar*>(var)) writer::refuse(kName, "integer variables");
  auto* real = dynamic_cast<Realvar*>(var);
  assert(real != nullptr && "dynamic_cast<Realvar*>(bounds->at(i)->getChild(1))");
  const std::string name = symbolOf(real);
  // A variable that no formula mentions is still declared: its bound line
  // names it.
  declareReal(name);
  // Each side is checked on its own; a variable with both sides infinite is declared but gets no
  // assumption.
  const bool has_lower = !isInfiniteBound(lower->getChild(0));
  const bool has_upper = !isInfiniteBound(upper->getChild(1));
  if (!has_lower && !has_upper) return;
  // For an absent side these defaults are never printed, because that side's text is not used.
  int64_t a = 0, b = 1, c = 0, d = 1;
  if (has_lower) boundFraction(lower->getChild(0), &a, &b);
  if (has_upper) boundFraction(upper->getChild(1), &c, &d);
  // Example: bounds -3/2 and 5 on x give "( and ( <= ( / (~ 3 ) 2 ) x ) ( <= x ( / 5 1  ) ) )".
  const std::string low = "( <= ( / " + boundNumerator(a) + " " + std::to_string(b) + " " + ") " + name + " )";
  const std::string up = "( <= " + name + " ( / " + boundNumerator(c) + " " + std::to_string(d) + "  ) )";
  formula_ << ":assumption" << "\n";
  if (has_lower && has_upper) {
    formula_ << "( and " << low << " " << up << " )";
  } else {
    formula_ << (has_lower ? low : up);
  }
  formula_ << "\n";
}

void Parsetree2smt::declareReal(const std::string& symbol) {
  // set::insert reports whether the symbol is new, so each symbol gets one ":extrafuns" line
  // however often it appears.
  if (declared_.insert(symbol).second) header_ << ":extrafuns ((" << symbol << " Real))" << "\n";
}

void Parsetree2smt::writeChildren(Node* node, const char* open, std::size_t arity) {
  writer::writeApplication(formula_, this, node, open, arity);
}

// --- Boolean structure -------------------------------------------------------

#define OSPREL_SMT_OP(C, OPEN, ARITY)       \
  Node* Parsetree2smt::visit(C* node) {     \
    writeChildren(node, OPEN, ARITY);       \
    return node;                            \
  }
// One visit per entry of the shared connective table; each writes the opening text, then the
// children, then ")".
OSPREL_SMT_CONNECTIVES(OSPREL_SMT_OP)
OSPREL_SMT_OP(EQexp, "(= ", 2)
OSPREL_SMT_OP(GTEexp, "(>= ", 2)
OSPREL_SMT_OP(GTexp, "(> ", 2)
OSPREL_SMT_OP(LTEexp, "(<= ", 2)
OSPREL_SMT_OP(LTexp, "(< ", 2)
OSPREL_SMT_OP(Addexp, "(+ ", 2)
OSPREL_SMT_OP(Subexp, "(- ", 2)
OSPREL_SMT_OP(Multexp, "(* ", 2)
OSPREL_SMT_OP(Divexp, "(/ ", 2)
OSPREL_SMT_OP(Minusexp, "(~ ", 1)
OSPREL_SMT_OP(Iteexp, "(ite ", 3)
#undef OSPREL_SMT_OP

Node* Parsetree2smt::visit(L_Implexp* node) {
  writer::writeLeftImplication(formula_, this, node);
  return node;
}

// Version 1 of the format has no "!=".
Node* Parsetree2smt::visit(NEQexp* node) {
  // Writes "(not (= a b))".
  formula_ << "(not ";
  writeChildren(node, "(= ", 2);
  formula_ << ")";
  return node;
}

// --- Leaves ------------------------------------------------------------------

Node* Parsetree2smt::visit(Boolconst* node) {
  formula_ << (node->getValue() ? "true " : "false ");
  return node;
}

Node* Parsetree2smt::visit(Integerconst* node) {
  formula_ << writer::smtInteger(node->getValue());
  return node;
}

Node* Parsetree2smt::visit(Realconst* node) {
  assert(node->getDenominator() > 0 && "node->getDenominator() > 0");
  formula_ << writer::smtFraction(node->getNumerator(), node->getDenominator());
  return node;
}

Node* Parsetree2smt::visit(Realvar* node) {
  // A primed variable is its own symbol, so x and x' are declared separately on first use.
  const std::string symbol = symbolOf(node);
  declareReal(symbol);
  formula_ << symbol << " ";
  return node;
}

Node* Parsetree2smt::visit(Boolvar* node) {
  // The symbol comes from the node id, not the name. A primed use adds "'" and is declared as a
  // predicate of its own.
  assert(node->getNodeId() != 0 && "node->getNodeId() != 0");
  const std::string symbol = "bool_id" + std::to_string(node->getNodeId()) + (node->isPrimed() ? "'" : "");
  if (declared_.insert(symbol).second) header_ << ":extrapreds (( " << symbol << "))" << "\n";
  formula_ << symbol << " ";
  return node;
}

// Written as "(+ (* v1 c1 ) ... const )": each variable times its coefficient, then the constant
// part. With no variables only the constant part is written, with no sum around it.
Node* Parsetree2smt::visit(Polynomexp* node) {
  const std::vector<Realvar*>& vars = *node->getVarList();
  const std::vector<Realconst*>& coeffs = *node->getCoeffList();
  if (vars.empty()) {
    node->getConstPart()->accept(this);
    return node;
  }
  assert(coeffs.size() >= vars.size() && "coefficient list as long as the variable list");
  formula_ << "(+ ";
  for (std::size_t i = 0; i < vars.size(); ++i) {
    formula_ << "(* ";
    vars[i]->accept(this);
    coeffs[i]->accept(this);
    formula_ << " )";
  }
  node->getConstPart()->accept(this);
  formula_ << " )";
  return node;
}

// --- Constructs the format cannot express -----------------------------------

Node* Parsetree2smt::visit(Integervar*) { writer::refuse(kName, "integer variables"); }
// refuse never returns, so these visits need no return statement. No file exists yet at that
// point, since text reaches a file only in finish.
Node* Parsetree2smt::visit(Sinusexp*) { writer::refuse(kName, "sin() expressions"); }
Node* Parsetree2smt::visit(Cosinusexp*) { writer::refuse(kName, "cos() expressions"); }
Node* Parsetree2smt::visit(Powerexp*) { writer::refuse(kName, "power() expressions"); }
Node* Parsetree2smt::visit(Nrtexp*) { writer::refuse(kName, "nrt() expressions"); }
Node* Parsetree2smt::visit(Lnexp*) { writer::refuse(kName, "ln() expressions"); }
Node* Parsetree2smt::visit(Expexp*) { writer::refuse(kName, "exp() expressions"); }
Node* Parsetree2smt::visit(Minexp*) { writer::refuse(kName, "min() expressions"); }
Node* Parsetree2smt::visit(Maxexp*) { writer::refuse(kName, "max() expressions"); }
Node* Parsetree2smt::visit(Absexp*) { writer::refuse(kName, "abs() expressions"); }
Node* Parsetree2smt::visit(Odeexp*) { writer::refuse(kName, "ODE expressions"); }
Node* Parsetree2smt::visit(Flowinvarexp* node) { return Visitor::visit(node); }

OSPREL_ABSTRACT_VISITS_UNREACHABLE(Parsetree2smt)

}  // namespace tovi_frontend
