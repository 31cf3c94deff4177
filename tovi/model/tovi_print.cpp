// All text the solver writes: names of variables, constraints, records and
// clauses, intervals, the settings and statistics blocks and solutions.
// Every floating-point number is written under round-to-nearest.  Each text
// here is output that users' scripts match: keep it exactly as it is,
// spacing included.
#include "tovi_print.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "aux_rounding.h"
#include "tovi_solver.h"

using aux::nearest;

// ---------------------------------------------------------------------------
// Free helpers

void print_rounded_number(long_real x, aux::card decimals, bool down, std::ostream& os) {
  // The direction follows the end being printed. Lower ends are rounded down and upper ends up, so
  // the printed interval always contains the computed one. For example, [0.123456, 0.654321] with
  // 2 decimals prints as [0.12,0.66].
  const aux::dir d = down ? aux::dir::down : aux::dir::up;
  // The same set_rounding(d) call is made here and again after the write below. The early inf and
  // nan returns and the normal path therefore all end with the mode last set to d.
  aux::set_rounding(d);
  if (std::isinf(x)) {
    os << (x < 0 ? "-inf" : "inf");
    return;
  }
  if (std::isnan(x)) {
    os << "nan";
    return;
  }
  // Digits before the point.
  long_real num_help = std::fabs(std::ceil(x));
  // fabs of the ceiling is never negative, so the digit loop below starts from a count of zero or
  // more.
  assert(num_help >= 0);
  aux::card k = 0;
  // The loop counts digits before the point by dividing by 10 until the value drops below 1. For x
  // = 123.4 the ceiling is 124, which becomes 12.4, 1.24, 0.124, so k = 3. For -0.3 the ceiling is
  // -0, so k = 0. For 0.3 the ceiling is 1, so k = 1.
  while (num_help >= 1) {
    num_help = aux::div(d, num_help, 10.0L);
    ++k;
  }
  // A long double carries about 19 significant digits; more decimals than
  // that cannot be rounded meaningfully (and 10^decimals would overflow), so
  // the count is reduced to what the value can hold.
  aux::card dec = decimals;
  // When the integer part alone reaches max_rounded_digits, no decimals are kept. Otherwise
  // decimals are capped so that k + dec never exceeds that limit.
  if (k >= max_rounded_digits)
    dec = 0;
  else if (dec > max_rounded_digits - k)
    dec = max_rounded_digits - k;
  long_real factor = 1.0L;
  // factor is 10^dec, built by repeated directed multiplication rather than pow.
  for (aux::card i = 0; i < dec; ++i) factor = aux::mul(d, factor, 10.0L);
  // This is the scale, cut, unscale step. For x = 3.14159 and dec = 2: y = 314.159. Down gives r =
  // 314 and q = 3.14. Up gives r = 315 and q = 3.15.
  const long_real y = aux::mul(d, x, factor);
  const long_real r = down ? std::floor(y) : std::ceil(y);
  long_real q = aux::div(d, r, factor);
  // A small negative value rounded up can come back as -0. For example, -0.001 with 2 decimals
  // gives ceil(-0.1) = -0. Comparing with 0 is true for -0, so q is replaced by +0.
  if (q == 0) q = 0.0L;  // no "-0"
  // The precision is the integer digit count plus the kept decimals. For 3.14 that is 1 + 2 = 3.
  os.precision(static_cast<std::streamsize>(k + dec));
  // The rounded value is written under round-to-nearest: its text then shows
  // exactly the decimals computed above.
  aux::write_nearest(os, q);
  aux::set_rounding(d);
}

// This maps each relation code to the operator text shared by the solver listing and the exported
// model. Any other code triggers the assert and writes nothing.
void print_relation(rel_op op, std::ostream& os) {
  switch (op) {
    case TOVI_GRE: os << ">"; break;
    case TOVI_GEQ: os << ">="; break;
    case TOVI_LES: os << "<"; break;
    case TOVI_LEQ: os << "<="; break;
    case TOVI_EQU: os << "="; break;
    default: assert(false); break;
  }
}

// This is the std::cout form, used by the constraint listings.
void print_relation(rel_op op) { print_relation(op, std::cout); }

void print_double_checked(double v) {
  int64_t bits;
  // memcpy copies the double's bit pattern into an integer, so the value is printed as its exact
  // 64-bit pattern after a "d" prefix. Equal text then means an identical double.
  std::memcpy(&bits, &v, sizeof bits);
  std::cout << "d" << bits;
  // A NaN is reported with its value and bits on separate lines, and the process then exits with
  // status 1.
  if (std::isnan(v)) {
    std::cout << std::endl << "real: " << nearest(v) << std::endl;
    std::cout << "u.d: " << nearest(v) << std::endl;
    std::cout << "u.i: " << bits << std::endl;
    std::exit(1);
  }
}

// Each name is followed by a space, including the last one, and no newline is written.
void print_variable_names(const std::vector<variable*>& vars) {
  for (variable* v : vars) {
    v->print_name(std::cout);
    std::cout << " ";
  }
}

// ---------------------------------------------------------------------------
// Variables

void variable::print_name(std::ostream& os) const {
  // The name has the form VAR<id>_<name>_<index>. For example, id 3, name x and index 2 give
  // VAR3_x_2. The exporter writes variables with this same call, so changing it also changes the
  // names in an exported model.
  os << "VAR" << _id << "_" << _name << "_" << static_cast<aux::card>(_index);
}

// Every type label is exactly ten characters, so the names printed after it line up in a column.
void bool_var::print_type(std::ostream& os) const { os << (_constant_range ? "bool const" : "bool      "); }
void int_var::print_type(std::ostream& os) const { os << (_constant_range ? "int const " : "int       "); }
void real_var::print_type(std::ostream& os) const { os << (_constant_range ? "real const" : "real      "); }
void exist_var::print_type(std::ostream& os) const { os << "exists    "; }
void forall_var::print_type(std::ostream& os) const { os << "forall    "; }
void random_var::print_type(std::ostream& os) const { os << "random    "; }

namespace {
const char* const kPointIntervalText = " (point interval)";
const char* const kDecisionsOnText = "(of these:) Number of decisions on ";

// ub - lb is the width printed after an interval. A zero width prints the point-interval note
// instead.
void print_width(aux::real lb, aux::real ub, std::ostream& os) {
  const aux::real w = ub - lb;
  if (w != 0.0)
    os << " (width: " << nearest(w) << ")";
  else
    os << kPointIntervalText;
}
}  // namespace

// With initial set, the call goes to the type's print_initial_interval. Otherwise both current
// bounds must be available, or a message is written in place of the interval.
void variable::print_interval(bool initial, aux::card decimals, std::ostream& os) const {
  if (initial) {
    print_initial_interval(decimals, os);
    return;
  }
  aux::real lb, ub;
  bool ls, us;
  solver_stack_key lk, uk;
  if (!get_current_lb(lb, ls, lk) || !get_current_ub(ub, us, uk)) {
    os << "(no current bounds, no valid solver state!)";
    return;
  }
  // A strict bound flag selects an open bracket, and the bound itself is printed with outward
  // rounding.
  os << " " << (ls ? "(" : "[");
  print_rounded_number(lb, decimals, /*down=*/true, os);
  os << ",";
  print_rounded_number(ub, decimals, /*down=*/false, os);
  os << (us ? ")" : "]");
  print_width(lb, ub, os);
}

// When neither init flag is set, the variable gets no text here at all.
void bool_var::print_initial_interval(aux::card, std::ostream& os) const {
  if (_init_true)
    os << " = true";
  else if (_init_false)
    os << " = false";
}

// The integer bounds are written exactly, with brackets taken from the initial strictness flags.
void int_var::print_initial_interval(aux::card, std::ostream& os) const {
  os << " in " << (_init_lb_strict ? "(" : "[") << _init_lb << "," << _init_ub << (_init_ub_strict ? ")" : "]");
  // Both bounds are widened to 64 bits before subtracting, so the width is taken in the wider
  // type. For [3,3] it is 0, which gives the point-interval note.
  const int64_t w = static_cast<int64_t>(_init_ub) - static_cast<int64_t>(_init_lb);
  if (w != 0)
    os << " (width: " << w << ")";
  else
    os << kPointIntervalText;
}

// This matches the current-interval form: the lower end is rounded down, the upper end up, and the
// width or point note follows.
void real_var::print_initial_interval(aux::card decimals, std::ostream& os) const {
  os << " in " << (_init_lb_strict ? "(" : "[");
  print_rounded_number(_init_lb, decimals, /*down=*/true, os);
  os << ",";
  print_rounded_number(_init_ub, decimals, /*down=*/false, os);
  os << (_init_ub_strict ? ")" : "]");
  print_width(_init_lb, _init_ub, os);
}

// Values are joined by commas inside braces. A random variable adds each value's probability
// interval, for example {(0,[0.5,0.5]),(1,[0.5,0.5])}. Other quantified variables give plain
// {0,1}.
void quant_var::print_domain(const std::vector<quant_value>& dom, std::ostream& os) const {
  os << "{";
  for (size_t i = 0; i < dom.size(); ++i) {
    if (i > 0) os << ",";
    if (is_random_var())
      os << "(" << dom[i]._val << ",[" << nearest(dom[i]._prob_iv._prob_low) << ","
         << nearest(dom[i]._prob_iv._prob_up) << "])";
    else
      os << dom[i]._val;
  }
  os << "}";
}

void quant_var::print_initial_interval(aux::card, std::ostream& os) const {
  // Only existential, universal and random variables may reach this point. Any other kind trips
  // the assert.
  if (!is_exist_var() && !is_forall_var() && !is_random_var()) assert(false);
  os << " in ";
  print_domain(_domain, os);
}

void quant_var::print_current_domain() const {
  if (!is_exist_var() && !is_forall_var()) assert(this->is_random_var());
  // The current domain is the top entry of _stack_possible_vals, so that stack must not be empty.
  assert(!_stack_possible_vals.empty());
  print_domain(_stack_possible_vals.back(), std::cout);
}

// This compares the variable's current interval with the two bound records from get_lower_bi and
// get_upper_bi. The check runs only when both current bounds exist. A mismatch prints both views
// and exits with status 1, so every return gives true.
bool quant_var::check_consistency() {
  bi_int* qv_lb = get_lower_bi();
  bi_int* qv_ub = get_upper_bi();
  assert(qv_lb != nullptr && qv_ub != nullptr);
  aux::real lb, ub;
  bool ls, us;
  solver_stack_key lk, uk;
  const bool has_lb = get_current_lb(lb, ls, lk), has_ub = get_current_ub(ub, us, uk);
  if (has_lb && has_ub && (lb != qv_lb->get_value() || ub != qv_ub->get_value())) {
    // The strictness flags are read only for the assert. The (void) casts keep them used when
    // asserts are compiled out.
    const bool qv_lb_strict = qv_lb->is_strict(), qv_ub_strict = qv_ub->is_strict();
    (void)qv_lb_strict;
    (void)qv_ub_strict;
    assert(!qv_lb_strict && !qv_ub_strict);
    std::cout << "ERROR: Domain and interval of " << "quantified variable ";
    print_name(std::cout);
    std::cout << " are inconsistent!" << std::endl;
    std::cout << "Domain is ";
    print_current_domain();
    std::cout << "." << std::endl;
    std::cout << "Interval is ";
    print_interval(/*initial=*/false, 8, std::cout);
    std::cout << "." << std::endl;
    // Both records are deleted on the exit path as well as on the normal path below.
    delete qv_lb;
    delete qv_ub;
    std::exit(1);
  }
  delete qv_lb;
  delete qv_ub;
  return true;
}

// This writes the variable's lower and upper simple-bound watch lists and its complex-bound watch
// list. Each watched constraint is followed by the clauses watching it.
void variable::print_WLs() const {
  std::cout << "WLs of variable ";
  print_name(std::cout);
  // The generic lambda accepts each watch list as a container of constraint pointers, and writes
  // "empty!" for an empty one.
  auto list = [](const char* title, auto& wl) {
    std::cout << title;
    if (wl.empty()) std::cout << " empty!";
    for (constraint* c : wl) {
      std::cout << " ";
      c->print();
      c->print_WL();
    }
  };
  list(" WL of lower simple bounds:", _WL_lb_sb);
  list(" WL of upper simple bounds:", _WL_ub_sb);
  list(" WL of complex bounds:", _WL_cb);
  std::cout << std::endl;
}

// ---------------------------------------------------------------------------
// Bound records and constraints

void bound_info::print() const {
  // The value is shown with nearest rounding, so it is a display value and not a round-trip one.
  _var->print_name(std::cout);
  std::cout << " ";
  print_relation(_rel);
  std::cout << " " << nearest(get_value());
}

void constraint::print_op(rel_op op) {
  // A code outside the five relations fails the assert before anything is printed.
  if (op != TOVI_GRE && op != TOVI_GEQ && op != TOVI_LES && op != TOVI_LEQ) assert(op == TOVI_EQU);
  print_relation(op);
}

void simple_bound::print() {
  // A Boolean bound is written as a literal. GEQ must carry value 1 and prints the plain name. Any
  // other relation must carry value 0 and prints "!name".
  if (_lhs_var->is_bool()) {
    const bool_sb* bsb = static_cast<const bool_sb*>(this);
    if (_rel == TOVI_GEQ) {
      assert(bsb->get_value() == 1.0);
      _lhs_var->print_name(std::cout);
    } else {
      assert(bsb->get_value() == 0.0);
      std::cout << "!";
      _lhs_var->print_name(std::cout);
    }
    return;
  }
  _lhs_var->print_name(std::cout);
  std::cout << " ";
  print_relation(_rel);
  std::cout << " ";
  // Integer bounds print the exact stored integer. Real bounds go through nearest.
  if (_lhs_var->is_int())
    std::cout << static_cast<const int_sb*>(this)->_value;
  else
    std::cout << nearest(get_value());
}

// Each unary subclass calls this first and then appends its operand text.
void unary_cb::print_lhs_rel() const {
  _lhs_var->print_name(std::cout);
  std::cout << " ";
  print_relation(_rel);
}

// open supplies the gap after the relation. For cb_add the result reads "VAR1_z_0 = VAR2_x_0 +
// VAR3_y_0".
void binary_cb::print_binary(const char* open, const char* mid, const char* close) {
  _lhs_var->print_name(std::cout);
  std::cout << " ";
  print_relation(_rel);
  std::cout << open;
  _var1->print_name(std::cout);
  std::cout << mid;
  _var2->print_name(std::cout);
  std::cout << close;
}

void cb_sin::print() {
  print_lhs_rel();
  std::cout << " sin( ";
  _var->print_name(std::cout);
  std::cout << " ) ";
}

void cb_cos::print() {
  print_lhs_rel();
  std::cout << " cos( ";
  _var->print_name(std::cout);
  std::cout << " ) ";
}

void cb_abs::print() {
  print_lhs_rel();
  std::cout << " | ";
  _var->print_name(std::cout);
  std::cout << " | ";
}

void cb_exp::print() {
  print_lhs_rel();
  std::cout << " e^ ";
  _var->print_name(std::cout);
}

void cb_nrt::print() {
  print_lhs_rel();
  std::cout << " nrt(";
  _var->print_name(std::cout);
  std::cout << "," << _n << ") ";
}

void cb_pow::print() {
  print_lhs_rel();
  std::cout << " ";
  _var->print_name(std::cout);
  std::cout << "^" << _n;
}

void cb_cmul::print() {
  print_lhs_rel();
  std::cout << " " << nearest(_factor) << " * ";
  _var->print_name(std::cout);
}

void cb_mult::print() { print_binary(" ", " * ", ""); }
void cb_add::print() { print_binary(" ", " + ", ""); }
void cb_sub::print() { print_binary(" ", " - ", ""); }
void cb_min::print() { print_binary(" min( ", " , ", " )"); }
void cb_max::print() { print_binary(" max( ", " , ", " )"); }

// The clauses watching this constraint are listed by id after a colon, separated by commas.
// "empty!" appears when none watch it.
void constraint::print_WL() {
  std::cout << "       Clause WL of constraint ";
  print();
  std::cout << ":";
  if (_clause_WL.empty()) std::cout << " empty!";
  for (size_t i = 0; i < _clause_WL.size(); ++i) {
    if (i > 0) std::cout << ",";
    std::cout << " ";
    _clause_WL[i]->print_id();
  }
  std::cout << std::endl;
}

// The constraint goes on its own line, and then each variable that collect_vars reports goes on a
// line with its type and current interval at 8 decimals.
void constraint::print_with_bounds() {
  print();
  std::cout << std::endl;
  std::vector<variable*> vars;
  collect_vars(vars);
  for (variable* v : vars) {
    v->print_type(std::cout);
    v->print_name(std::cout);
    std::cout << " in";
    v->print_interval(/*initial=*/false, 8, std::cout);
    std::cout << std::endl;
  }
}

// ---------------------------------------------------------------------------
// Clauses

void clause::print_id() const { std::cout << "CL" << _id; }

// An empty clause prints only "CL<id> = ", because print_atoms writes nothing for it.
void clause::print() const {
  print_id();
  std::cout << " = ";
  print_atoms();
}

void clause::print_atoms() const {
  if (_constraints.empty()) return;
  std::cout << "(";
  // The atoms are separated by ", " inside parentheses, for example CL4 = (VAR1_a_0, !VAR2_b_0).
  for (size_t i = 0; i < _constraints.size(); ++i) {
    if (i > 0) std::cout << ", ";
    _constraints[i]->print();
  }
  std::cout << ")";
}

void clause::print_bmc_info() const {
  const bmc_info& b = _bmc_info;
  // A clause with no BMC flags and no unwinding range gets no text, not even empty parentheses.
  if (!b.is_init && !b.is_trans && !b.is_spec && !b.unwind_defined) return;
  std::cout << "(";
  bool first = true;
  // The first item gets no separator, and each later item is preceded by ", ". Init plus an
  // unwinding range of 0 to 3 gives "(Init, Unwinding: 0-3)".
  auto item = [&first](const char* text) {
    if (!first) std::cout << ", ";
    first = false;
    std::cout << text;
  };
  if (b.is_init) item("Init");
  if (b.is_trans) item("Trans");
  if (b.is_spec) item("Target");
  if (b.unwind_defined) {
    item("Unwinding: ");
    std::cout << static_cast<aux::card>(b.min_unwind) << "-" << static_cast<aux::card>(b.max_unwind);
  }
  std::cout << ")";
}

// ---------------------------------------------------------------------------
// Solver blocks

void tovi_solver::print_declaration() {
  // Quantified variables always use 8 decimals. Problem variables use the configured
  // _post_decimal_positions.
  std::cout << "Variable declaration." << std::endl;
  for (variable* v : _quant_vars) {
    v->print_type(std::cout);
    std::cout << "  ";
    v->print_name(std::cout);
    v->print_interval(/*initial=*/true, 8, std::cout);
    std::cout << std::endl;
  }
  for (variable* v : _vars) {
    v->print_type(std::cout);
    std::cout << "  ";
    v->print_name(std::cout);
    v->print_interval(/*initial=*/true, _post_decimal_positions, std::cout);
    std::cout << std::endl;
  }
  std::cout << std::endl;
}

// This has the same layout as the declaration, but with the current intervals in place of the
// initial ones.
void tovi_solver::print_interval_assignment() {
  std::cout << "Variable interval assignment." << std::endl;
  for (variable* v : _quant_vars) {
    v->print_type(std::cout);
    std::cout << "  ";
    v->print_name(std::cout);
    v->print_interval(/*initial=*/false, 8, std::cout);
    std::cout << std::endl;
  }
  for (variable* v : _vars) {
    v->print_type(std::cout);
    std::cout << "  ";
    v->print_name(std::cout);
    v->print_interval(/*initial=*/false, _post_decimal_positions, std::cout);
    std::cout << std::endl;
  }
  std::cout << std::endl;
}

void tovi_solver::print_solution(bool final) {
  // Nothing is written unless solution printing is on. With no registered printer, a note goes to
  // stderr and the raw interval assignment is shown on stdout instead.
  if (!_print_solutions) return;
  std::cout << (final ? "SOLUTION:" : "CANDIDATE SOLUTION:") << std::endl;
  if (_solution_printer != nullptr) {
    _solution_printer->print(_post_decimal_positions, std::cout);
  } else {
    std::cerr << "No solution printer registered." << std::endl;
    print_interval_assignment();
    std::cout << std::endl;
  }
}

namespace {
const char* enabled(bool b) { return b ? "enabled" : "disabled"; }

// Each code indexes this table directly, so the order of names must follow the var_order_type
// values. The leading space in every name separates them when several are written in one line.
const char* order_name(var_order_type code) {
  static const char* const names[] = {" natural",       " BMC forward",   " BMC backward", " boolean first",
                                      " boolean last",  " VSIDS",         " dominant first", " integer first",
                                      " integer last",  " all discrete first"};
  assert(code >= 0 && code <= 9 && "false");
  return names[code];
}
}  // namespace

void tovi_solver::print_settings() {
  assert(!(_decide_less_active_bounds && _decide_more_active_bounds));
  std::ostream& os = std::cout;
  os << "Settings." << std::endl;
  os << "Minimum splitting width    : " << nearest(_min_split_width) << std::endl;
  os << "Absolute bound progress    : " << nearest(_delta_absolute) << std::endl;
  os << "Relative bound progress    : " << nearest(_delta_relative) << std::endl;
  os << "Variable decision order    :";
  // At most four decision orders are shown, and the list ends at the first natural entry. That
  // entry appears only when it is the first. For example, BMC forward, VSIDS, natural prints " BMC
  // forward VSIDS".
  for (int i = 0; i < 4; ++i) {
    const var_order_type code = _decision_heuristics.get_var_order(i);
    if (code == VO_NATURAL) {
      if (i == 0) os << order_name(code);
      break;
    }
    os << order_name(code);
  }
  os << std::endl;
  os << "Strong satisfaction check  : " << enabled(_strongsat) << std::endl;
  os << "Target thresholds          : ";
  assert(!(_prob_stack.empty()));
  // The thresholds come from the bottom entry of the probability stack: expectation bounds in
  // expected-value mode, probability bounds otherwise, each rounded outward.
  if (!_expected_value) {
    print_rounded_number(_prob_stack[0]._thresholds._prob_low, _post_decimal_positions, /*down=*/true, os);
    os << " / ";
    print_rounded_number(_prob_stack[0]._thresholds._prob_up, _post_decimal_positions, /*down=*/false, os);
  } else {
    print_rounded_number(_prob_stack[0]._thresholds_exp._exp_val_low, _post_decimal_positions, /*down=*/true, os);
    os << " / ";
    print_rounded_number(_prob_stack[0]._thresholds_exp._exp_val_up, _post_decimal_positions, /*down=*/false, os);
  }
  os << std::endl;
  // At most one quantified-value ordering flag may be set, and the if-chain below reports the
  // first one found.
  assert(!(_decide_quant_val_most_impact && _decide_quant_val_random));
  assert(!(_decide_quant_val_most_impact && _decide_quant_val_less_impact));
  assert(!(_decide_quant_val_less_impact && _decide_quant_val_random));
  os << "Quant value decision order :";
  if (_decide_quant_val_most_impact)
    os << " exceeding upper threshold";
  else if (_decide_quant_val_less_impact)
    os << " missing lower threshold";
  else if (_decide_quant_val_random)
    os << " random";
  else
    os << " natural";
  os << std::endl;
  os << "Purification (quant vars)  : " << enabled(_purification_quant) << std::endl;
  os << "Solution-dir. backjumping  : " << enabled(_solution_directed_backjumping) << std::endl;
  os << "Caching probabilities      : " << enabled(_probability_learning) << std::endl;
  os << "Caching solutions (PBMC)   : " << enabled(_solution_learning) << std::endl;
  os << "Required accuracy          : " << nearest(_probability_resolution) << std::endl;
  // This line is shown only for probability runs. In expected-value mode it is never printed.
  if (_approx_solutions_true && !_expected_value)
    os << "Probability 1 for approximate " << "solutions is enabled." << std::endl;
  os << std::endl << std::endl;
}

void tovi_solver::print_stats(bool with_result) {
  assert(_num_vars == (_num_bool_vars + _num_int_vars + _num_real_vars + _num_random_vars + _num_exist_vars +
                       _num_forall_vars));
  std::ostream& os = std::cout;
  // One statistic of the running solve and of all solves, current first.
  auto pair = [this, &os](const char* label, aux::card search_stats::*counter) {
    os << label << _stats.*counter << " / " << _stats_total.*counter << std::endl;
  };
  os << "Statistics." << std::endl;
  os << "Number of variables                    : " << _num_vars << std::endl;
  if (!_quant_vars.empty()) {
    os << "    Existential variables              : " << _num_exist_vars << std::endl;
    os << "    Universal variables                : " << _num_forall_vars << std::endl;
    os << "    Random variables                   : " << _num_random_vars << std::endl;
  }
  os << "    Boolean variables                  : " << _num_bool_vars << std::endl;
  os << "    Integer variables                  : " << _num_int_vars << std::endl;
  os << "    Real variables                     : " << _num_real_vars << std::endl;
  os << "Number of complex bounds               : " << _num_cb << std::endl;
  // This indexes two base clause lists directly, so _base_clauses must hold at least two.
  os << "Number of problem clauses              : " << (_base_clauses[0].size() + _base_clauses[1].size())
     << std::endl;
  pair("Number of decisions (current / total)  : ", &search_stats::_num_decisions);
  // The same heading line comes before each of the two sub-counts that follow it.
  os << kDecisionsOnText << std::endl;
  pair("            quantified variables       : ", &search_stats::_num_quant_decisions);
  os << kDecisionsOnText << std::endl;
  pair("            non-singleton domains      : ", &search_stats::_num_non_singleton_decisions);
  pair("Number of assignments                  : ", &search_stats::_num_assignments);
  pair("    Number of IQ additions             : ", &search_stats::_num_iq_additions);
  pair("Maximum decision level                 : ", &search_stats::_max_dl);
  pair("Maximum number of deductions per DL    : ", &search_stats::_max_num_deductions_per_dl);
  pair("Number of conflicts                    : ", &search_stats::_num_conflicts);
  os << "Average size of learnt clauses         : ";
  // The mean learnt clause size is shown with one decimal and rounded up, for the running and the
  // total statistics.
  print_rounded_number(_stats._mean_learnt_clause_size, 1, /*down=*/false, os);
  os << " / ";
  print_rounded_number(_stats_total._mean_learnt_clause_size, 1, /*down=*/false, os);
  os << std::endl;
  pair("Maximum backjump distance              : ", &search_stats::_max_backjump_distance);
  os << "SAT / UNKNOWN                          : ";
  // With no solutions and no candidates the quotient would be 0/0, so "n/a" is printed.
  if (_stats._num_solutions == 0 && _stats._num_candidate_solutions == 0) {
    os << "n/a";
  } else {
    // Numerator and denominator are exact; the quotient is rounded up so that
    // an exact percentage is not cut one step below itself when it is
    // printed rounded down.
    const double solutions = static_cast<double>(_stats._num_solutions);
    // For 2 solutions and 1 candidate, 200/3 is rounded up and then printed down to 2 decimals,
    // giving 66.66%.
    const double pct =
        aux::div_up(100.0 * solutions, solutions + static_cast<double>(_stats._num_candidate_solutions));
    print_rounded_number(pct, 2, /*down=*/true, os);
    os << "%";
  }
  // The raw counts follow in either case, for example "66.66% (2 / 1)".
  os << " (" << _stats._num_solutions << " / " << _stats._num_candidate_solutions << ")" << std::endl;
  if (_probability_learning) {
    os << "Number of cached probabilities         : " << _stats._num_completed_situations << std::endl;
    os << "Number deductions using cached probs   : " << _stats._num_cached_prob_deductions << std::endl;
  }
  // The result is printed only when asked for and only with a single stack entry. Its lower end is
  // rounded down and its upper end up, so the true value stays inside the printed bracket.
  if (_expected_value) {
    if (!with_result) {
      os << "Output of expectation currently suppressed." << std::endl;
    } else {
      assert(_p_expect_variable != nullptr);
      assert(!_prob_stack.empty());
      assert(_prob_stack.size() == 1);
      assert(_prob_stack[0]._exp_val._exp_val_low <= _prob_stack[0]._exp_val._exp_val_up);
      os << "Conditional expectation                : " << "[";
      print_rounded_number(_prob_stack[0]._exp_val._exp_val_low, _post_decimal_positions, /*down=*/true, os);
      os << ",";
      print_rounded_number(_prob_stack[0]._exp_val._exp_val_up, _post_decimal_positions, /*down=*/false, os);
      os << "]" << std::endl;
    }
  } else {
    if (!with_result) {
      os << "Output of probabilities currently suppressed." << std::endl;
    } else {
      assert(_p_expect_variable == nullptr);
      assert(!_prob_stack.empty());
      assert(_prob_stack.size() == 1);
      assert(_prob_stack[0]._prob._prob_low <= _prob_stack[0]._prob._prob_up);
      os << "Probability of satisfaction in         : " << "[";
      print_rounded_number(_prob_stack[0]._prob._prob_low, _post_decimal_positions, /*down=*/true, os);
      os << ",";
      print_rounded_number(_prob_stack[0]._prob._prob_up, _post_decimal_positions, /*down=*/false, os);
      os << "]" << std::endl;
      // The accuracy is printed with nearest rounding, unlike the outward-rounded probability
      // bracket above it.
      os << "Accuracy of result                     : " << nearest(_prob_stack[0]._current_inaccuracy) << std::endl;
    }
  }
  os << std::endl;
}

void tovi_solver::print_clauses(bool problem, bool learnt) {
  // Every clause of every sublist is written with its BMC info, and one blank line follows the
  // whole listing.
  auto list = [](const std::vector<std::vector<clause*>>& lists) {
    for (const std::vector<clause*>& l : lists) {
      for (clause* p_cl : l) {
        p_cl->print();
        std::cout << " ";
        p_cl->print_bmc_info();
        std::cout << std::endl;
      }
    }
    std::cout << std::endl;
  };
  if (problem) {
    std::cout << "Clauses of problem." << std::endl;
    // An empty clause is known only by these flags, so it is announced here before the listed
    // clauses.
    if (_empty_clause || _empty_clause_target) std::cout << "at least one empty clause" << std::endl;
    list(_base_clauses);
  }
  if (learnt) {
    std::cout << "Implied clauses." << std::endl;
    list(_conflict_clauses);
  }
}

// This walks only _vars, so quantified variables never get their watch lists printed here.
void tovi_solver::print_all_WLs() {
  for (variable* v : _vars) v->print_WLs();
}
