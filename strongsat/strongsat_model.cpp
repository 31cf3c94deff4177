// The strongsat model: variables, constraints and their printed forms, the
// outward-rounded interval operations and the valuation tables.  No rounding
// mode is set here: MPFI rounds outward by itself, and every conversion of an
// MPFR number to a double names its direction.
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <iomanip>

#include "strongsat_internal.h"
#include "tovi_print.h"

namespace strongsat {

// Two variables are equal when their ids match; the other fields are only asserted to agree, so
// every variable sharing an id is expected to carry the same attributes.
bool variable::operator==(const variable& other) const {
  if (other.id != id) return false;
  assert(other.is_problem_var == is_problem_var);
  assert(other.is_const == is_const);
  assert(other.is_int == is_int);
  assert(other.symb_name == symb_name);
  return true;
}

// Prints the id and the symbolic name joined by underscores, e.g. id 3 named x gives VAR_3_x.
void print_variable(const variable* v, std::ostream& os) { os << "VAR_" << v->id << "_" << v->symb_name; }

void print_relop(relop r, std::ostream& os) {
  // Indexed by the enum value, so the strings must follow the enumerators from LEQ to GRE in
  // order; a value outside that range prints nothing.
  static const char* const text[] = {"<=", "<", "=", ">=", ">"};
  if (r >= LEQ && r <= GRE) os << text[r];
}

void print_arith_op(arith_op op, std::ostream& os) {
  // Indexed by the enum value from CMUL to EXP, so this list must follow the order of the
  // enumerators; two entries print "*", and a value outside the range prints nothing.
  static const char* const text[] = {"*", "+", "-", "*", "pow", "nrt", "cos", "sin", "min", "max", "abs", "exp"};
  if (op >= CMUL && op <= EXP) os << text[op];
}

namespace {

// Sets the precision to 50 for the constants of a constraint and restores it.
struct precision_50 {
  // Stream whose precision is changed; it must outlive the guard.
  std::ostream& os;
  // Precision in force before the guard, as returned by the precision(50) call in the constructor.
  std::streamsize old;
  explicit precision_50(std::ostream& o) : os(o), old(o.precision(50)) {}
  // Restores the old precision when the scope ends, including when printing throws.
  ~precision_50() { os.precision(old); }
};

}  // namespace

// Prints e.g. VAR_0_x <= 2.5, with rhs written to up to 50 significant digits, more than a double
// needs to be read back unchanged.
void simple_bound::print(std::ostream& os) const {
  precision_50 p(os);
  print_variable(lhs, os);
  os << " ";
  print_relop(rel, os);
  os << " " << rhs;
}

void unary_complex_bound::print(std::ostream& os) const {
  precision_50 p(os);
  print_variable(lhs, os);
  os << " ";
  print_relop(rel, os);
  os << " ";
  // A constant multiple prints in infix form, e.g. 2 * VAR_1_y; every other operator prints as a
  // call.
  if (op == CMUL) {
    os << factor << " ";
    print_arith_op(op, os);
    os << " ";
    print_variable(arg, os);
    return;
  }
  print_arith_op(op, os);
  os << "(";
  print_variable(arg, os);
  // COS, SIN, ABS and EXP take no exponent; for the rest the exponent follows the argument, e.g.
  // pow(VAR_1_y, 3).
  if (op != COS && op != SIN && op != ABS && op != EXP) os << ", " << exponent;
  os << ")";
}

void binary_complex_bound::print(std::ostream& os) const {
  print_variable(lhs, os);
  os << " ";
  print_relop(rel, os);
  os << " ";
  // ADD, SUB and MUL print in infix form; any other operator prints as a two-argument call. Only
  // variables are printed, so no precision guard is set.
  if (op == ADD || op == SUB || op == MUL) {
    print_variable(arg1, os);
    os << " ";
    print_arith_op(op, os);
    os << " ";
    print_variable(arg2, os);
    return;
  }
  print_arith_op(op, os);
  os << "(";
  print_variable(arg1, os);
  os << ", ";
  print_variable(arg2, os);
  os << ")";
}

// Orders by every field in turn, so two bounds are equivalent only when all fields match;
// insert_unless_duplicate relies on this. Variables are compared by id, not by address.
bool unary_cb_less::operator()(const unary_complex_bound* a, const unary_complex_bound* b) const {
  if (a->lhs->id != b->lhs->id) return a->lhs->id < b->lhs->id;
  if (a->rel != b->rel) return a->rel < b->rel;
  if (a->factor != b->factor) return a->factor < b->factor;
  if (a->exponent != b->exponent) return a->exponent < b->exponent;
  if (a->op != b->op) return a->op < b->op;
  return a->arg->id < b->arg->id;
}

// Same ordering for binary bounds; argument order counts, so a + b and b + a are different keys.
bool binary_cb_less::operator()(const binary_complex_bound* a, const binary_complex_bound* b) const {
  if (a->lhs->id != b->lhs->id) return a->lhs->id < b->lhs->id;
  if (a->rel != b->rel) return a->rel < b->rel;
  if (a->arg1->id != b->arg1->id) return a->arg1->id < b->arg1->id;
  if (a->op != b->op) return a->op < b->op;
  return a->arg2->id < b->arg2->id;
}

// ---------------------------------------------------------------------------
// Intervals

using dinterval = strongsat_graph::dinterval;

// set_d makes the point lb and put_d widens it to the smallest interval that also holds ub, giving
// the hull [lb, ub].
void strongsat_graph::to_mpfi(const dinterval& iv, mpfi_t out) {
  mpfi_set_d(out, iv.lb());
  mpfi_put_d(out, iv.ub());
}

// The temporary takes the interval's own precision, so copying each end is exact; the only
// rounding is the conversion to double, down on the left and up on the right, so the result
// encloses the MPFI interval.
dinterval strongsat_graph::interval_from_mpfi(const mpfi_t in) {
  mpfr_t end;
  mpfr_init2(end, mpfi_get_prec(in));
  mpfi_get_left(end, in);
  const double lo = mpfr_get_d(end, MPFR_RNDD);
  mpfi_get_right(end, in);
  const double hi = mpfr_get_d(end, MPFR_RNDU);
  mpfr_clear(end);
  return dinterval(lo, hi);
}

namespace {

using mpfi_unary = int (*)(mpfi_ptr, mpfi_srcptr);
using mpfi_binary = int (*)(mpfi_ptr, mpfi_srcptr, mpfi_srcptr);

// Converts in, computes with MPFI's outward rounding, rounds the result outward to doubles and
// frees the temporaries; the status value f returns is not used.
dinterval apply(mpfi_unary f, const dinterval& a) {
  mpfi_t x, r;
  mpfi_init(x);
  mpfi_init(r);
  strongsat_graph::to_mpfi(a, x);
  f(r, x);
  const dinterval out = strongsat_graph::interval_from_mpfi(r);
  mpfi_clear(x);
  mpfi_clear(r);
  return out;
}

// Binary form of the same round trip, with one temporary per operand.
dinterval apply(mpfi_binary f, const dinterval& a, const dinterval& b) {
  mpfi_t x, y, r;
  mpfi_init(x);
  mpfi_init(y);
  mpfi_init(r);
  strongsat_graph::to_mpfi(a, x);
  strongsat_graph::to_mpfi(b, y);
  f(r, x, y);
  const dinterval out = strongsat_graph::interval_from_mpfi(r);
  mpfi_clear(x);
  mpfi_clear(y);
  mpfi_clear(r);
  return out;
}

// x^n of an exact double, rounded in the given direction.
double pow_dir(double x, int32_t n, mpfr_rnd_t rnd) {
  // At 53 bits the double is held exactly and mpfr_pow_si rounds once; converting back in the same
  // direction changes nothing within the double range. Example: x = 3, n = -1, MPFR_RNDD gives the
  // largest double not above 1/3.
  mpfr_t a;
  mpfr_init2(a, 53);
  mpfr_set_d(a, x, MPFR_RNDN);  // exact
  mpfr_pow_si(a, a, n, rnd);
  const double r = mpfr_get_d(a, rnd);
  mpfr_clear(a);
  return r;
}

// The m-th root of an exact double (the negative real root for a negative x
// and odd m), rounded in the given direction.
double root_dir(double x, unsigned long m, mpfr_rnd_t rnd) {
  // Same single rounding as pow_dir; MPFR gives NaN for an even root of a negative number, which
  // nroot_defined keeps out of nroot.
  mpfr_t a;
  mpfr_init2(a, 53);
  mpfr_set_d(a, x, MPFR_RNDN);  // exact
  mpfr_rootn_ui(a, a, m, rnd);
  const double r = mpfr_get_d(a, rnd);
  mpfr_clear(a);
  return r;
}

// 1 / (m-th root of x): the root rounded in `root_rnd`, the quotient in `div_rnd`.
double inverse_root_dir(double x, unsigned long m, mpfr_rnd_t root_rnd, mpfr_rnd_t div_rnd) {
  mpfr_t a;
  mpfr_init2(a, 53);
  mpfr_set_d(a, x, MPFR_RNDN);  // exact
  // Rounding the root and the quotient in opposite directions makes both errors push the same way.
  // Example: x = 2, m = 2, root rounded up and quotient down gives a double no greater than
  // 1/sqrt(2).
  mpfr_rootn_ui(a, a, m, root_rnd);
  mpfr_ui_div(a, 1, a, div_rnd);
  const double r = mpfr_get_d(a, div_rnd);
  mpfr_clear(a);
  return r;
}

}  // namespace

// Each operator and elementary function below hands the work to MPFI through apply, so a chain of
// them encloses the exact real result at every step.
template <>
dinterval dinterval::operator+(const dinterval& o) const {
  return apply(mpfi_add, *this, o);
}
template <>
dinterval dinterval::operator-(const dinterval& o) const {
  return apply(mpfi_sub, *this, o);
}
template <>
dinterval dinterval::operator*(const dinterval& o) const {
  return apply(mpfi_mul, *this, o);
}
template <>
dinterval dinterval::operator/(const dinterval& o) const {
  return apply(mpfi_div, *this, o);
}
template <>
dinterval dinterval::exponential() const {
  return apply(mpfi_exp, *this);
}
template <>
dinterval dinterval::logarithm() const {
  return apply(mpfi_log, *this);
}
template <>
dinterval dinterval::sine() const {
  return apply(mpfi_sin, *this);
}
template <>
dinterval dinterval::cosine() const {
  return apply(mpfi_cos, *this);
}

template <>
dinterval dinterval::absolute() const {
  assert(lb() <= ub());
  // Wholly positive stays, wholly negative is negated (multiplying by [-1, -1] is exact), and one
  // touching or crossing zero becomes [0, max(ub, -lb)], e.g. [-3, 2] gives [0, 3].
  if (lb() > 0) return *this;
  if (ub() < 0) return *this * dinterval(-1.0, -1.0);
  return dinterval(0.0, std::max(ub(), -lb()));
}

template <>
dinterval dinterval::negative() const {
  assert(lb() <= ub());
  // The image of -|x|: wholly negative stays, wholly positive is negated, and one touching or
  // crossing zero gives [min(lb, -ub), 0], e.g. [-2, 3] gives [-3, 0].
  if (ub() < 0) return *this;
  if (lb() > 0) return *this * dinterval(-1.0, -1.0);
  return dinterval(std::min(lb(), -ub()), 0.0);
}

template <>
dinterval dinterval::maxi(const dinterval& o) const {
  assert(lb() <= ub() && o.lb() <= o.ub());
  // max rises in both arguments, so each end is the max of the matching ends, e.g. [1, 5] and [3,
  // 4] give [3, 5]; no rounding is involved.
  return dinterval(std::max(lb(), o.lb()), std::max(ub(), o.ub()));
}

template <>
dinterval dinterval::mini(const dinterval& o) const {
  assert(lb() <= ub() && o.lb() <= o.ub());
  // Same rule for min, e.g. [1, 5] and [3, 4] give [1, 4].
  return dinterval(std::min(lb(), o.lb()), std::min(ub(), o.ub()));
}

template <>
bool dinterval::power_defined(int32_t n) const {
  if (!is_set() || !(lb() <= ub())) return false;  // also refuses NaN ends
  // A nonnegative power is defined everywhere; a negative one divides, so the interval must lie
  // strictly on one side of zero, e.g. [-1, 2] is refused for n = -1.
  return n >= 0 || lb() > 0 || ub() < 0;
}

template <>
bool dinterval::nroot_defined(int32_t n) const {
  if (n == 0 || !is_set() || !(lb() <= ub())) return false;
  // The 0-th root never; a negative index also needs zero excluded; an even index needs lb >= 0.
  // So n = 3 accepts [-8, 8], n = -2 refuses [0, 4] but accepts [1, 4].
  if (n < 0 && !(lb() > 0 || ub() < 0)) return false;
  const bool even = n % 2 == 0;
  return !even || lb() >= 0;
}

template <>
dinterval dinterval::power(int32_t n) const {
  assert(power_defined(n));
  const double l = lb(), u = ub();
  const bool even = n % 2 == 0;
  // Ends are chosen by the monotonicity of x^n on the sign region, the lower rounded down and the
  // upper up. On nonnegatives x^n rises for n >= 0 and falls for n < 0 (where lb > 0 by
  // power_defined).
  if (l >= 0) {
    return n >= 0 ? dinterval(pow_dir(l, n, MPFR_RNDD), pow_dir(u, n, MPFR_RNDU))
                  : dinterval(pow_dir(u, n, MPFR_RNDD), pow_dir(l, n, MPFR_RNDU));
  }
  if (u <= 0) {
    // On negatives x^n falls for even n >= 0 and odd n < 0, e.g. [-3, -1] squared gives [1, 9] and
    // [-2, -1] to the -1 gives [-1, -0.5]; otherwise it rises.
    if ((n >= 0 && even) || (n < 0 && !even)) return dinterval(pow_dir(u, n, MPFR_RNDD), pow_dir(l, n, MPFR_RNDU));
    return dinterval(pow_dir(l, n, MPFR_RNDD), pow_dir(u, n, MPFR_RNDU));
  }
  // Crossing zero needs n >= 0 by power_defined. An odd power rises; an even one is 0 at zero and
  // largest at the farther end, e.g. [-3, 2] squared gives [0, 9].
  assert(n >= 0);
  if (!even) return dinterval(pow_dir(l, n, MPFR_RNDD), pow_dir(u, n, MPFR_RNDU));
  return dinterval(0.0, std::max(pow_dir(l, n, MPFR_RNDU), pow_dir(u, n, MPFR_RNDU)));
}

// For a negative exponent x^(1/n) = 1 / x^(1/m) falls as x rises (on either
// sign), so the lower end divides by the upper end's root rounded up and the
// upper end by the lower end's root rounded down: each end is rounded in the
// direction that keeps the enclosure.
template <>
dinterval dinterval::nroot(int32_t n) const {
  assert(nroot_defined(n));
  // The magnitude goes through int64_t so that negating INT32_MIN does not overflow.
  const unsigned long m = n < 0 ? static_cast<unsigned long>(-static_cast<int64_t>(n)) : static_cast<unsigned long>(n);
  // A positive index gives a root rising on its domain, so the ends map to the ends.
  if (n > 0) return dinterval(root_dir(lb(), m, MPFR_RNDD), root_dir(ub(), m, MPFR_RNDU));
  // Example: n = -2 on [4, 9] gives [1/3 rounded down, 1/2 rounded up].
  return dinterval(inverse_root_dir(ub(), m, MPFR_RNDU, MPFR_RNDD), inverse_root_dir(lb(), m, MPFR_RNDD, MPFR_RNDU));
}

template <>
bool dinterval::is_int() const {
  // Only a defined point at a finite whole number: [3, 3] yes, [2.5, 2.5] and [3, 4] no, an
  // infinite point is refused by isfinite.
  return is_set() && lb() == ub() && std::isfinite(lb()) && lb() == std::trunc(lb());
}

template <>
void dinterval::print(std::ostream& os) const {
  if (!is_set()) {
    os << "[ undefined ]";
    return;
  }
  // The precision is saved before the ends are printed with 20 digits, the lower rounded down and
  // the upper up, and restored before the width, which is a plain double subtraction.
  const std::streamsize old = os.precision();
  os << "[";
  print_rounded_number(lb(), 20, /*down=*/true, os);
  os << ", ";
  print_rounded_number(ub(), 20, /*down=*/false, os);
  os << "]";
  os.precision(old);
  os << " (width: " << (ub() - lb()) << ")";
}

dinterval strongsat_graph::absolute(const dinterval& iv) {
  assert(iv.lb() <= iv.ub());
  // Same result as dinterval::absolute, but a negative interval swaps and negates its ends
  // directly, e.g. [-5, -2] gives [2, 5]; relation_holds uses it for the equality violation.
  if (iv.ub() < 0) return dinterval(-iv.ub(), -iv.lb());
  if (iv.lb() > 0) return iv;
  assert(iv.lb() <= 0 && iv.ub() >= 0);
  return dinterval(0.0, std::max(-iv.lb(), iv.ub()));
}

template <>
void strongsat_graph::dtable::print(const std::vector<variable*>& vars, std::ostream& os) const {
  // Entries are matched by position to vars, so vars must list at least size() variables in the
  // table's order; an undefined entry's valuation is not read.
  for (size_t i = 0; i < size(); ++i) {
    print_variable(vars[i], os);
    os << "\t";
    if (!defined[i])
      os << "undefined";
    else
      valuations[i].print(os);
    os << std::endl;
  }
}

void print_mpfr_interval(const mpfi_t iv) {
  mpfr_t end;
  mpfr_init2(end, mpfi_get_prec(iv));
  mpfi_get_left(end, iv);
  // mpfr_printf writes to standard output with five decimals, the left end rounded down (RD) and
  // the right up (RU), so the printed interval still encloses the stored one.
  mpfr_printf("[%.5RDf,", end);
  mpfi_get_right(end, iv);
  mpfr_printf("%.5RUf]", end);
  mpfr_clear(end);
}

// ---------------------------------------------------------------------------
// Graph construction

strongsat_graph::~strongsat_graph() {
  // The graph owns every constraint and variable it created; the constraints, which point at
  // variables, are freed first.
  delete_pointers_and_clear(constraints);
  delete_pointers_and_clear(vars);
}

variable* strongsat_graph::new_variable(bool problem, bool constant, bool integer, const std::string& name) {
  // The id is the position in vars, so vars[v->id] == v; tables indexed by variable id, such as
  // is_feeder, rely on this.
  variable* v = new variable(static_cast<uint32_t>(vars.size()), problem, constant, integer, name);
  vars.push_back(v);
  return v;
}

simple_bound* strongsat_graph::new_simple_bound(variable* lhs, relop rel, double rhs) {
  // The id is the position in constraints; simple bounds are stored without a duplicate check.
  simple_bound* sb = new simple_bound(static_cast<uint32_t>(constraints.size()), lhs, rel, rhs);
  constraints.push_back(sb);
  return sb;
}

namespace {

template <typename C, typename Set>
C* insert_unless_duplicate(C* c, Set& set, std::vector<constraint*>& constraints, ostream_wrapper& trace) {
  // The lookup uses the set's ordering, so an equal bound at another address is a duplicate. The
  // rejected object is deleted and nullptr returned, so callers must test the result and not keep
  // c; the id it was given stays free and ids remain dense.
  if (set.count(c) != 0) {
    if (trace.enabled) {
      trace.get_stream() << "Rejected duplicate insertion of ";
      c->print(trace.get_stream());
      trace.get_stream() << " into strongsat graph." << std::endl;
    }
    delete c;
    return nullptr;
  }
  constraints.push_back(c);
  set.insert(c);
  return c;
}

}  // namespace

unary_complex_bound* strongsat_graph::new_unary_cb(variable* lhs, relop rel, double factor, int32_t exponent,
                                                   arith_op op, variable* arg) {
  // A unary bound must relate two different variables.
  assert(lhs != arg);
  auto* c = new unary_complex_bound(static_cast<uint32_t>(constraints.size()), lhs, rel, factor, exponent, op, arg);
  return insert_unless_duplicate(c, unary_cb_set, constraints, marking_trace);
}

binary_complex_bound* strongsat_graph::new_binary_cb(variable* lhs, relop rel, variable* arg1, arith_op op,
                                                     variable* arg2) {
  // A binary bound needs three pairwise different variables.
  assert(lhs != arg1);
  assert(lhs != arg2);
  assert(arg1 != arg2);
  auto* c = new binary_complex_bound(static_cast<uint32_t>(constraints.size()), lhs, rel, arg1, op, arg2);
  return insert_unless_duplicate(c, binary_cb_set, constraints, marking_trace);
}

}  // namespace strongsat
