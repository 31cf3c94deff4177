// The solver's model written back in the input language: every variable
// instance as a declaration and every problem clause as a constraint of one
// flat formula, so that a model unwound into the solver can be read again by
// the model reader.  Also the listing of the learnt clauses in the same form.
//
// Atoms are written here and not by `constraint::print`: that text is the
// solver's own listing ("| a |", "e^ a", six significant digits), which the
// model reader cannot parse or would read as another number.
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include <mpfr.h>

#include "tovi_clause.h"
#include "tovi_constraint.h"
#include "tovi_print.h"
#include "tovi_solver.h"

namespace {

// The decimal text of sign, digits d1 d2 ... dn and exponent e, standing for
// 0.d1d2...dn * 10^e; plain when that takes at most 18 digits (what the model
// reader's 64-bit fractions hold), else scientific.
std::string decimal_text(bool negative, const std::string& digits, long e) {
  std::string s = negative ? "-" : "";
  const long n = static_cast<long>(digits.size());
  if (e >= n && e <= 18) {  // an integer
    return s + digits + std::string(static_cast<std::size_t>(e - n), '0');
  }
  if (e > 0 && e < n && n <= 18) {
    return s + digits.substr(0, static_cast<std::size_t>(e)) + "." + digits.substr(static_cast<std::size_t>(e));
  }
  if (e <= 0 && n - e <= 18) {
    return s + "0." + std::string(static_cast<std::size_t>(-e), '0') + digits;
  }
  s += digits.substr(0, 1);
  if (n > 1) s += "." + digits.substr(1);
  return s + "e" + std::to_string(e - 1);
}

mpfr_rnd_t mpfr_dir(aux::dir d) {
  switch (d) {
    case aux::dir::down: return MPFR_RNDD;
    case aux::dir::up: return MPFR_RNDU;
    default: return MPFR_RNDN;
  }
}

// One atom in the input language.
void export_atom(constraint* c, std::ostream& os) {
  const aux::dir nearest = aux::dir::nearest;
  if (auto* sb = dynamic_cast<simple_bound*>(c)) {
    variable* x = sb->get_lhs_var();
    if (x->is_bool()) {
      if (sb->get_rel() != TOVI_GEQ) os << "!";
      x->print_name(os);
      return;
    }
    x->print_name(os);
    os << " ";
    print_relation(sb->get_rel(), os);
    os << " ";
    if (auto* isb = dynamic_cast<int_sb*>(sb)) {
      os << isb->_value;
    } else {
      print_round_trip_number(sb->get_value(), nearest, os);
    }
    return;
  }
  auto* cb = dynamic_cast<complex_bound*>(c);
  assert(cb != nullptr);
  cb->get_lhs_var()->print_name(os);
  os << " ";
  print_relation(cb->get_rel(), os);
  os << " ";
  if (auto* u = dynamic_cast<unary_cb*>(cb)) {
    variable* a = u->get_var();
    auto fn = [&](const char* name) {
      os << name << "(";
      a->print_name(os);
      os << ")";
    };
    if (dynamic_cast<cb_sin*>(u)) {
      fn("sin");
    } else if (dynamic_cast<cb_cos*>(u)) {
      fn("cos");
    } else if (dynamic_cast<cb_abs*>(u)) {
      fn("abs");
    } else if (dynamic_cast<cb_exp*>(u)) {
      fn("exp");
    } else if (auto* nrt = dynamic_cast<cb_nrt*>(u)) {
      os << "nrt(";
      a->print_name(os);
      os << ", " << nrt->get_n() << ")";
    } else if (auto* pw = dynamic_cast<cb_pow*>(u)) {
      a->print_name(os);
      os << "^" << pw->get_n();
    } else {
      auto* cm = dynamic_cast<cb_cmul*>(u);
      assert(cm != nullptr);
      print_round_trip_number(cm->get_factor(), nearest, os);
      os << " * ";
      a->print_name(os);
    }
    return;
  }
  auto* b = dynamic_cast<binary_cb*>(cb);
  assert(b != nullptr);
  const char* open = "";
  const char* mid = nullptr;
  const char* close = "";
  if (dynamic_cast<cb_mult*>(b)) {
    mid = " * ";
  } else if (dynamic_cast<cb_add*>(b)) {
    mid = " + ";
  } else if (dynamic_cast<cb_sub*>(b)) {
    mid = " - ";
  } else if (dynamic_cast<cb_min*>(b)) {
    open = "min(", mid = ", ", close = ")";
  } else {
    assert(dynamic_cast<cb_max*>(b) != nullptr);
    open = "max(", mid = ", ", close = ")";
  }
  os << open;
  b->get_var1()->print_name(os);
  os << mid;
  b->get_var2()->print_name(os);
  os << close;
}

void export_clause(const clause* cl, std::ostream& os) {
  os << "    ";
  const std::vector<constraint*>& atoms = cl->get_constraints();
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    if (i > 0) os << " or ";
    export_atom(atoms[i], os);
  }
  os << ";" << std::endl;
}

}  // namespace

void print_round_trip_number(double v, aux::dir read_dir, std::ostream& os) {
  if (std::isinf(v)) {
    os << (v < 0 ? "-inf" : "inf");
    return;
  }
  assert(!std::isnan(v));
  if (v == 0) {
    os << "0";
    return;
  }
  // The digits are rounded away from the side the reader rounds toward, so
  // that reading them back lands on v: a lower end is printed rounded up and
  // read rounded down.  17 significant digits are finer than one step of a
  // double, so the loop always ends.
  const mpfr_rnd_t print_rnd = read_dir == aux::dir::down ? MPFR_RNDU
                               : read_dir == aux::dir::up ? MPFR_RNDD
                                                          : MPFR_RNDN;
  mpfr_t x, back;
  mpfr_init2(x, 53);
  mpfr_init2(back, 53);
  mpfr_set_d(x, v, MPFR_RNDN);
  std::string text;
  for (std::size_t n = 1; n <= 17; ++n) {
    mpfr_exp_t e = 0;
    char* raw = mpfr_get_str(nullptr, &e, 10, n, x, print_rnd);
    std::string digits(raw);
    mpfr_free_str(raw);
    const bool negative = digits[0] == '-';
    if (negative) digits.erase(0, 1);
    const std::string exact = (negative ? "-0." : "0.") + digits + "e" + std::to_string(static_cast<long>(e));
    mpfr_strtofr(back, exact.c_str(), nullptr, 10, mpfr_dir(read_dir));
    if (mpfr_equal_p(back, x) || n == 17) {
      // Trailing zeros add nothing.
      while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
      text = decimal_text(negative, digits, static_cast<long>(e));
      break;
    }
  }
  mpfr_clear(x);
  mpfr_clear(back);
  os << text;
}

void tovi_solver::export_to_Corvel() { export_to_Corvel(std::cout); }

void tovi_solver::export_to_Corvel(std::ostream& os) {
  os << "DECL" << std::endl;
  os << "    -- Quantified variables." << std::endl;
  for (variable* q : _quant_vars) {
    assert(q->is_int() && "_quant_vars[i]->is_int()");
    const int_var* iv = static_cast<const int_var*>(q);
    os << "    int [" << iv->_init_lb << ", " << iv->_init_ub << "] ";
    q->print_name(os);
    os << ";" << std::endl;
  }
  os << std::endl;
  os << "    -- Problem variables." << std::endl;
  for (variable* v : _vars) {
    os << "    ";
    if (v->is_bool()) {
      os << "boole ";
    } else if (v->is_int()) {
      const int_var* iv = static_cast<const int_var*>(v);
      os << "int [" << iv->_init_lb << ", " << iv->_init_ub << "] ";
    } else {
      assert(v->is_real() && "_vars[i]->is_real()");
      const real_var* rv = static_cast<const real_var*>(v);
      os << "float [";
      print_round_trip_number(rv->_init_lb, aux::dir::down, os);
      os << ", ";
      print_round_trip_number(rv->_init_ub, aux::dir::up, os);
      os << "] ";
    }
    v->print_name(os);
    os << ";" << std::endl;
  }
  os << std::endl;
  os << "EXPR" << std::endl;
  os << "    -- Problem clauses." << std::endl;
  // An empty clause lives only in a flag; without this line an unsatisfiable
  // model would be exported as a satisfiable one.
  if (_empty_clause || _empty_clause_target) os << "    false;" << std::endl;
  for (std::size_t list = 0; list < 2 && list < _base_clauses.size(); ++list) {
    for (const clause* cl : _base_clauses[list]) export_clause(cl, os);
  }
}

void tovi_solver::print_conflict_clauses() { print_conflict_clauses(std::cout); }

void tovi_solver::print_conflict_clauses(std::ostream& os) {
  os << "    -- Conflict clauses" << std::endl;
  const char* heads[2] = {"    -- not depending from target states.", "    -- depending from target states."};
  for (std::size_t list = 0; list < 2; ++list) {
    os << heads[list] << std::endl;
    if (list >= _conflict_clauses.size()) continue;
    for (const clause* cl : _conflict_clauses[list]) export_clause(cl, os);
  }
}
