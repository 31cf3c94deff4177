#include "tovi_interval_ops.h"

#include <mpfr.h>

#include <cassert>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__x86_64__) && defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "aux_constants.h"

namespace tovi_ops {

namespace {

const int FP_TESTED = FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW;

inline bool in_ge(rel_op r) { return r == TOVI_GRE || r == TOVI_GEQ || r == TOVI_EQU; }
inline bool in_le(rel_op r) { return r == TOVI_LES || r == TOVI_LEQ || r == TOVI_EQU; }

// Scratch MPFR numbers of 53 bits: a double converts in and out exactly, so
// the only rounding is the one of the function itself, in its own direction.
struct mp_scratch {
  mpfr_t a;
  mp_scratch() { mpfr_init2(a, 53); }
  ~mp_scratch() { mpfr_clear(a); }
};
mpfr_ptr scratch() {
  static mp_scratch s;
  return s.a;
}

inline mpfr_rnd_t rnd(bool down) { return down ? MPFR_RNDD : MPFR_RNDU; }

double mp_exp(double v, bool down) {
  mpfr_ptr t = scratch();
  mpfr_set_d(t, v, rnd(down));
  mpfr_exp(t, t, rnd(down));
  return mpfr_get_d(t, rnd(down));
}
// Natural logarithm of a positive number.
double mp_log(double v, bool down) {
  mpfr_ptr t = scratch();
  mpfr_set_d(t, v, rnd(down));
  mpfr_log(t, t, rnd(down));
  return mpfr_get_d(t, rnd(down));
}
// Squares and square roots, the most frequent powers and roots, are
// computed without MPFR where aux::square_directed / sqrt_directed can.
double mp_pow(double v, int n, bool down) {
  double fast;
  if (n == 2 && aux::square_directed(v, down, fast)) return fast;
  mpfr_ptr t = scratch();
  mpfr_set_d(t, v, rnd(down));
  mpfr_pow_ui(t, t, static_cast<unsigned long>(n), rnd(down));
  return mpfr_get_d(t, rnd(down));
}
// Real n-th root (NaN for a negative argument and even n).
double mp_root(double v, int n, bool down) {
  double fast;
  if (n == 2 && aux::sqrt_directed(v, down, fast)) return fast;
  mpfr_ptr t = scratch();
  mpfr_set_d(t, v, rnd(down));
  mpfr_rootn_ui(t, t, static_cast<unsigned long>(n), rnd(down));
  return mpfr_get_d(t, rnd(down));
}
// The truth value of a cosine or sine bound and then its contractor compute
// the same cosines of the same angle ends (up to two of each direction), and
// a 53-bit MPFR cosine costs as much as the rest of a propagation step: the
// last four cosines are kept, keyed by direction and the angle's bit
// pattern.
double mp_cos(double v, bool down) {
  struct kept_cosine {
    uint64_t angle_bits;
    bool down;
    bool valid;
    double value;
  };
  static kept_cosine kept[4] = {};
  static unsigned next = 0;
  uint64_t key;
  std::memcpy(&key, &v, sizeof key);
  for (const kept_cosine& k : kept)
    if (k.valid && k.angle_bits == key && k.down == down) return k.value;
  mpfr_ptr t = scratch();
  mpfr_set_d(t, v, rnd(down));
  mpfr_cos(t, t, rnd(down));
  kept_cosine& k = kept[next];
  next = (next + 1) % 4;
  k = {key, down, true, mpfr_get_d(t, rnd(down))};
  return k.value;
}

inline void push(end_list& out, unsigned target, rel_op rel, double value,
                 std::initializer_list<uint8_t> reasons) {
  assert(out.n < end_list::capacity);
  assert(reasons.size() >= 1 && reasons.size() <= 4);
  new_end& e = out.items[out.n++];
  e.target = static_cast<uint8_t>(target);
  e.rel = rel;
  e.value = value;
  e.nreasons = 0;
  for (uint8_t r : reasons) e.reasons[e.nreasons++] = r;
}

// On equal values the non-strict end wins.
inline end_pair larger(const end_pair& a, const end_pair& b) {
  if (a.second > b.second) return a;
  if (b.second > a.second) return b;
  if (a.second == b.second) return end_pair(a.first && b.first, a.second);
  return a;  // not reached with numbers
}
inline end_pair smaller(const end_pair& a, const end_pair& b) {
  if (a.second < b.second) return a;
  if (b.second < a.second) return b;
  if (a.second == b.second) return end_pair(a.first && b.first, a.second);
  return a;
}

}  // namespace

template <typename T> static inline double val_of(const T& t);
template <> inline double val_of<end_pair>(const end_pair& t) { return t.second; }
template <> inline double val_of<fp_triple>(const fp_triple& t) { return t.second; }
template <typename T> static inline bool strict_of(const T& t) { return t.first; }

template <typename T> void hull_of_products(const T* items, unsigned n, T& lowest, T& highest) {
  assert(n > 0);
  lowest = items[0];
  highest = items[0];
  for (unsigned i = 1; i < n; ++i) {
    const T& c = items[i];
    if (val_of(c) < val_of(lowest) ||
        (val_of(c) == val_of(lowest) && !strict_of(c) && strict_of(lowest)))
      lowest = c;
    if (val_of(c) > val_of(highest) ||
        (val_of(c) == val_of(highest) && !strict_of(c) && strict_of(highest)))
      highest = c;
  }
}
template void hull_of_products<end_pair>(const end_pair*, unsigned, end_pair&, end_pair&);
template void hull_of_products<fp_triple>(const fp_triple*, unsigned, fp_triple&, fp_triple&);

bool contains_null(double lb, double ub) {
  if (lb <= 0.0 && ub >= 0.0) return true;
  assert(ub < 0.0 || lb > 0.0);
  return false;
}

bool negativ(double lb, double ub) {
  assert(!contains_null(lb, ub));
  return ub < 0.0;
}

// Double arithmetic on x86-64 raises its flags in the SSE status register
// only; reading and clearing that register directly avoids the costly x87
// environment round trip of fetestexcept / feclearexcept.
#if defined(__x86_64__) && defined(__SSE2__)
namespace {
const unsigned kMxcsrFlags = 0x3F;                  // all six exception flags
const unsigned kMxcsrTested = 0x01 | 0x08 | 0x10;  // invalid, overflow, underflow
inline void clear_fp_flags() { _mm_setcsr(_mm_getcsr() & ~kMxcsrFlags); }
// Writing the register costs far more than reading it, and the tested flags
// are mostly clear already.
inline void clear_tested_flags() {
  const unsigned csr = _mm_getcsr();
  if (csr & kMxcsrTested) _mm_setcsr(csr & ~kMxcsrTested);
}
}  // namespace

bool check_fp_exceptions() {
  const unsigned csr = _mm_getcsr();
  if (csr & kMxcsrTested) {
    _mm_setcsr(csr & ~kMxcsrTested);
    return true;
  }
  return false;
}
#else
namespace {
inline void clear_fp_flags() { std::feclearexcept(FE_ALL_EXCEPT); }
inline void clear_tested_flags() { std::feclearexcept(FP_TESTED); }
}  // namespace

bool check_fp_exceptions() {
  if (std::fetestexcept(FP_TESTED)) {
    std::feclearexcept(FP_TESTED);
    return true;
  }
  return false;
}
#endif

// ---- guarded steps ---------------------------------------------------------

namespace {

enum class arith { add, sub, mul, div };

// One directed operation behind the compiler barrier of the rounding helper.
inline double directed(arith op, aux::dir d, double a, double b) {
  aux::set_rounding(d);
  a = aux::opaque(a);
  b = aux::opaque(b);
  switch (op) {
    case arith::add: return aux::opaque(a + b);
    case arith::sub: return aux::opaque(a - b);
    case arith::mul: return aux::opaque(a * b);
    default: return aux::opaque(a / b);
  }
}

}  // namespace

fp_triple compute_add(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
  clear_fp_flags();
  double r = directed(arith::add, d, a, b);
  int flag = check_fp_exceptions() ? 1 : 0;
  return fp_triple(sa || sb || rel_strict(rel), r, flag);
}

fp_triple compute_sub(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
  clear_fp_flags();
  double r = directed(arith::sub, d, a, b);
  int flag = check_fp_exceptions() ? 1 : 0;
  return fp_triple(sa || sb || rel_strict(rel), r, flag);
}

fp_triple compute_mult(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
  clear_fp_flags();
  if ((a == 0.0 && !sa) || (b == 0.0 && !sb)) {
    // A closed zero end makes the product an exact, attained 0.
    int flag = check_fp_exceptions() ? 1 : 0;
    return fp_triple(rel_strict(rel), 0.0, flag);
  }
  double r = directed(arith::mul, d, a, b);
  int flag = check_fp_exceptions() ? 1 : 0;
  return fp_triple(sa || sb || rel_strict(rel), r, flag);
}

fp_triple compute_div(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
  assert(b != 0 && "variable2!=0");
  clear_fp_flags();
  if (a == 0.0 && !sa) {
    int flag = check_fp_exceptions() ? 1 : 0;
    return fp_triple(rel_strict(rel), 0.0, flag);
  }
  double r = directed(arith::div, d, a, b);
  int flag = check_fp_exceptions() ? 1 : 0;
  return fp_triple(sa || sb || rel_strict(rel), r, flag);
}

fp_triple compute_cmult(aux::dir d, double a, double k, bool s, rel_op rel) {
  clear_fp_flags();
  if ((k == 0.0 || (a == 0.0 && !s)) && !rel_strict(rel)) {
    int flag = check_fp_exceptions() ? 1 : 0;
    return fp_triple(false, 0.0, flag);
  }
  assert((k != 0.0 || rel == TOVI_GRE || rel == TOVI_LES) &&
         "constant!=0.0 || op==TOVI_GRE || op==TOVI_LES");
  double r = directed(arith::mul, d, a, k);
  int flag = check_fp_exceptions() ? 1 : 0;
  return fp_triple(s || rel_strict(rel), r, flag);
}

fp_triple compute_cdiv(aux::dir d, double a, double k, bool s, rel_op rel) {
  assert(!(k == 0) && "!constant==0");
  clear_fp_flags();
  if (a == 0.0 && !s && !rel_strict(rel)) {
    int flag = check_fp_exceptions() ? 1 : 0;
    return fp_triple(false, 0.0, flag);
  }
  double r = directed(arith::div, d, a, k);
  int flag = check_fp_exceptions() ? 1 : 0;
  return fp_triple(s || rel_strict(rel), r, flag);
}

// ---- stepping a kernel under one rounding mode ---------------------------
//
// The arithmetic kernels (sum, difference, scaling, product) are written over
// a step policy, `in_upward`.  It gives the results of `compute_add` and its
// kin, whose every step sets its own rounding mode and reads the exception
// flags after itself, while switching the mode once per kernel: every step
// runs under upward rounding, a downward one as the negation of an upward one
// (aux_rounding.h).  It reads no flags when the result shows that
// none was raised: invalid gives a NaN, overflow an infinity or the largest
// double, underflow a magnitude of at most the smallest normal double.  Any
// other result is computed again with the flags cleared before and read
// after, as the reference does.

namespace {

// Bit patterns of doubles, so that classifying a result raises no flag.
inline uint64_t magnitude_bits(double v) {
  uint64_t m;
  std::memcpy(&m, &v, sizeof m);
  return m & 0x7fffffffffffffffull;
}
const uint64_t kMinNormalBits = 0x0010000000000000ull;
const uint64_t kMaxFiniteBits = 0x7fefffffffffffffull;
const uint64_t kInfBits = 0x7ff0000000000000ull;

// Magnitude strictly between the smallest normal and the largest double.
inline bool surely_unflagged(double r) {
  const uint64_t m = magnitude_bits(r);
  return m > kMinNormalBits && m < kMaxFiniteBits;
}

// Whether |a * b| >= 2^1024, for finite a and b whose upward or downward
// product is the largest double in magnitude: exactly when such a product
// overflowed (rounded toward 0, a product in [largest double, 2^1024) stays
// the largest double and raises nothing).  The larger factor is then at
// least 2^511, so halving it is exact, and rounding down keeps the
// comparison with the double 2^1023 exact.
inline bool product_reaches_overflow(double a, double b) {
  double x = std::fabs(a), y = std::fabs(b);
  if (x < y) std::swap(x, y);
  return aux::mul_down_in_up(x * 0.5, y) >= 0x1p1023;
}
// The same for |a / b|, b finite and not 0; doubling b is exact whenever
// the quotient can be that large.
inline bool quotient_reaches_overflow(double a, double b) {
  const double x = std::fabs(a), y = std::fabs(b);
  if (y >= 0x1p1023) return false;
  return aux::div_down_in_up(x, y * 2.0) >= 0x1p1023;
}

// Tested flags of a step from its result and operands where they show them
// (1 or 0), -1 where only reading the flags tells.
inline int sum_flag(double r, double a, double b) {
  const uint64_t mr = magnitude_bits(r);
  const bool finite_args = magnitude_bits(a) < kInfBits && magnitude_bits(b) < kInfBits;
  if (mr == kInfBits && finite_args) return 1;  // overflow
  return -1;
}
inline int product_flag(double r, double a, double b) {
  const uint64_t mr = magnitude_bits(r), ma = magnitude_bits(a), mb = magnitude_bits(b);
  if (ma >= kInfBits || mb >= kInfBits) return -1;
  if (mr == kInfBits) return 1;  // overflow
  if (mr == kMaxFiniteBits) return product_reaches_overflow(a, b) ? 1 : 0;
  // A zero factor gives an exact 0; two nonzero factors give 0 only by
  // underflow.
  if (mr == 0) return (ma == 0 || mb == 0) ? 0 : 1;
  return -1;
}
inline int quotient_flag(double r, double a, double b) {
  const uint64_t mr = magnitude_bits(r), ma = magnitude_bits(a), mb = magnitude_bits(b);
  if (ma >= kInfBits || mb >= kInfBits || mb == 0) return -1;
  if (mr == kInfBits) return 1;  // overflow
  if (mr == kMaxFiniteBits) return quotient_reaches_overflow(a, b) ? 1 : 0;
  if (mr == 0) return ma == 0 ? 0 : 1;  // else underflow
  return -1;
}

// Flags of one upward step: clears them, runs `op`, and reports whether a
// tested flag was raised (clearing it again), as the reference steps do.
template <typename Op> inline double guarded(Op op, int& flag) {
  clear_tested_flags();
  const double r = op();
  flag = check_fp_exceptions() ? 1 : 0;
  return r;
}

struct in_upward {
  // One directed operation under upward rounding, the downward one negated.
  // The negated operation raises exactly the flags of the direct one in its
  // own direction; a result that may carry a flag and does not show which is
  // computed again between a clearing and a reading of the flags.
  template <typename Down, typename Up, typename Flag>
  static fp_triple step(aux::dir d, bool strict, double a, double b, Down dn, Up up, Flag flag_of) {
    assert(d != aux::dir::nearest);
    const bool is_down = d == aux::dir::down;
    const double r = is_down ? dn(a, b) : up(a, b);
    if (surely_unflagged(r)) return fp_triple(strict, r, 0);
    int flag = flag_of(r, a, b);
    if (flag >= 0) return fp_triple(strict, r, flag);
    const double g = guarded([&] { return is_down ? dn(a, b) : up(a, b); }, flag);
    return fp_triple(strict, g, flag);
  }
  static fp_triple add(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
    return step(d, sa || sb || rel_strict(rel), a, b, aux::add_down_in_up<double>, aux::add_in_up<double>, sum_flag);
  }
  static fp_triple sub(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
    return step(d, sa || sb || rel_strict(rel), a, b, aux::sub_down_in_up<double>, aux::sub_in_up<double>, sum_flag);
  }
  static fp_triple mult(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
    if ((a == 0.0 && !sa) || (b == 0.0 && !sb)) return fp_triple(rel_strict(rel), 0.0, 0);
    return step(d, sa || sb || rel_strict(rel), a, b, aux::mul_down_in_up<double>, aux::mul_in_up<double>,
                product_flag);
  }
  static fp_triple div(aux::dir d, double a, double b, bool sa, bool sb, rel_op rel) {
    assert(b != 0 && "variable2!=0");
    if (a == 0.0 && !sa) return fp_triple(rel_strict(rel), 0.0, 0);
    return step(d, sa || sb || rel_strict(rel), a, b, aux::div_down_in_up<double>, aux::div_in_up<double>,
                quotient_flag);
  }
  static fp_triple cmult(aux::dir d, double a, double k, bool s, rel_op rel) {
    if ((k == 0.0 || (a == 0.0 && !s)) && !rel_strict(rel)) return fp_triple(false, 0.0, 0);
    assert((k != 0.0 || rel == TOVI_GRE || rel == TOVI_LES) &&
           "constant!=0.0 || op==TOVI_GRE || op==TOVI_LES");
    return step(d, s || rel_strict(rel), a, k, aux::mul_down_in_up<double>, aux::mul_in_up<double>, product_flag);
  }
  static fp_triple cdiv(aux::dir d, double a, double k, bool s, rel_op rel) {
    assert(!(k == 0) && "!constant==0");
    if (a == 0.0 && !s && !rel_strict(rel)) return fp_triple(false, 0.0, 0);
    return step(d, s || rel_strict(rel), a, k, aux::div_down_in_up<double>, aux::div_in_up<double>, quotient_flag);
  }
};

// Runs a kernel body with upward rounding set once; each body ends with
// round-to-nearest, as every arithmetic kernel leaves the mode.
template <typename Body> void run_kernel(Body body) {
  aux::round_up();
  body(in_upward());
}

}  // namespace

// ---- rounding into a kind --------------------------------------------------

aux::integer int_rounding_bound(bool is_lb, double x, rel_op& rel) {
  assert(rel != TOVI_EQU && "op != TOVI_EQU");
  assert(x > -2147483648.0 && x < 2147483647.0);
  double f = std::floor(x);
  aux::integer n = static_cast<aux::integer>(f);
  bool integral = (f == x);
  aux::integer result;
  switch (rel) {
    case TOVI_GEQ:
      assert(is_lb && "is_lb");
      result = integral ? n : n + 1;
      rel = TOVI_GEQ;
      break;
    case TOVI_GRE:
      assert(is_lb && "is_lb");
      result = n + 1;
      rel = TOVI_GEQ;
      break;
    case TOVI_LES:
      assert(!is_lb && "!is_lb");
      result = integral ? n - 1 : n;
      rel = TOVI_LEQ;
      break;
    default:  // TOVI_LEQ
      assert(!is_lb && "!is_lb");
      result = n;
      rel = TOVI_LEQ;
      break;
  }
  return result;
}

std::pair<bool, rel_op> value_truth_in_unit(bool is_lb, bool strict, double x) {
  if (is_lb) {
    if (x < 0.0) return {false, TOVI_GEQ};
    if (x == 0.0) return strict ? std::make_pair(true, TOVI_GEQ) : std::make_pair(false, TOVI_GEQ);
    if (x < 1.0) return {true, TOVI_GEQ};
    if (x == 1.0) return strict ? std::make_pair(true, TOVI_GRE) : std::make_pair(true, TOVI_GEQ);
    return {true, TOVI_GRE};  // above 1, or not a number
  }
  if (x > 1.0) return {true, TOVI_LEQ};
  if (x == 1.0) return strict ? std::make_pair(false, TOVI_LEQ) : std::make_pair(true, TOVI_LEQ);
  if (x > 0.0) return {false, TOVI_LEQ};
  if (x == 0.0) return strict ? std::make_pair(false, TOVI_LES) : std::make_pair(false, TOVI_LEQ);
  return {false, TOVI_LES};  // below 0, or not a number
}

namespace {
// The reduction of cos_sin_fmod, also handing out the enclosure [t_lo, t_hi]
// of the whole multiple of 2 pi that was subtracted.
bool shift_by_periods(double& lb, double& ub, double& t_lo, double& t_hi);
}  // namespace

bool cos_sin_fmod(double& lb, double& ub) {
  double t_lo, t_hi;
  return shift_by_periods(lb, ub, t_lo, t_hi);
}

namespace {
// All steps run under upward rounding (downward ones negated); once the ends
// are finite the mode is left downward, as the last step of the reduction,
// a downward subtraction, leaves it.
bool shift_by_periods(double& lb, double& ub, double& t_lo, double& t_hi) {
  if (!std::isfinite(lb) || !std::isfinite(ub)) return false;
  aux::round_up();
  double divisor = lb < 0 ? aux::pi_twice_lower : aux::pi_twice_upper;
  double q = aux::div_down_in_up(lb, divisor);
  double f = std::floor(q);
  // A multiple beyond 32 bits would overflow the integer count of periods,
  // and its shift would be too coarse to locate the angle anyway.
  if (!(f >= -2147483648.0 && f <= 2147483647.0)) {
    aux::round_down();
    return false;
  }
  double n = f;  // integral, exact in a double
  if (n > 0) {
    t_lo = aux::mul_down_in_up(n, aux::pi_twice_lower);
    t_hi = aux::mul_in_up(n, aux::pi_twice_upper);
  } else {
    t_lo = aux::mul_down_in_up(n, aux::pi_twice_upper);
    t_hi = aux::mul_in_up(n, aux::pi_twice_lower);
  }
  assert(t_lo <= t_hi && "y_lb <= y_ub");
  ub = aux::sub_in_up(ub, t_lo);
  lb = aux::sub_down_in_up(lb, t_hi);
  aux::round_down();
  return true;
}
}  // namespace

// ---- bound generation ------------------------------------------------------

bool round_end_into_kind(bool is_lb, bool is_int, bool is_bool, double cur, bool cur_strict, double& v, bool& s,
                         rel_op& rel) {
  if (is_int) {
    if (!(v > -2147483648.0 && v < 2147483647.0)) return false;
    v = int_rounding_bound(is_lb, v, rel);
    s = false;
  } else if (is_bool) {
    std::pair<bool, rel_op> b = value_truth_in_unit(is_lb, s, v);
    rel = b.second;
    v = b.first ? 1.0 : 0.0;
    s = rel == (is_lb ? TOVI_GRE : TOVI_LES);
  }
  if (is_lb) return v > cur || (v == cur && !cur_strict && s);
  return v < cur || (v == cur && !cur_strict && s);
}

void generate_lb(end_list& out, const cb_input& in, unsigned target, bool new_strict,
                 double new_value, std::initializer_list<uint8_t> reasons) {
  if (std::isnan(new_value)) return;
  const var_ends& t = in.v[target];
  rel_op rel = new_strict ? TOVI_GRE : TOVI_GEQ;
  if (!round_end_into_kind(true, t.is_int, t.is_bool, t.lb.value, t.lb.strict, new_value, new_strict, rel)) return;
  push(out, target, rel, new_value, reasons);
}

void generate_ub(end_list& out, const cb_input& in, unsigned target, bool new_strict,
                 double new_value, std::initializer_list<uint8_t> reasons) {
  if (std::isnan(new_value)) return;
  const var_ends& t = in.v[target];
  rel_op rel = new_strict ? TOVI_LES : TOVI_LEQ;
  if (!round_end_into_kind(false, t.is_int, t.is_bool, t.ub.value, t.ub.strict, new_value, new_strict, rel)) return;
  push(out, target, rel, new_value, reasons);
}

namespace {
inline void lb_from(end_list& out, const cb_input& in, unsigned target, const fp_triple& t,
                    std::initializer_list<uint8_t> reasons) {
  if (t.third == 0) generate_lb(out, in, target, t.first, t.second, reasons);
}
inline void ub_from(end_list& out, const cb_input& in, unsigned target, const fp_triple& t,
                    std::initializer_list<uint8_t> reasons) {
  if (t.third == 0) generate_ub(out, in, target, t.first, t.second, reasons);
}
}  // namespace

// ---- linear and order contractors -------------------------------------------

namespace {

template <typename Step> void add_body(const cb_input& in, end_list& out) {
  const var_ends &x = in.v[VAR_X], &y = in.v[VAR_Y], &z = in.v[VAR_Z];
  const rel_op r = in.rel;
  using aux::dir;
  if (in_ge(r)) {
    lb_from(out, in, VAR_X, Step::add(dir::down, y.lb.value, z.lb.value, y.lb.strict, z.lb.strict, r), {Y_LB, Z_LB});
    ub_from(out, in, VAR_Y, Step::sub(dir::up, x.ub.value, z.lb.value, x.ub.strict, z.lb.strict, r), {X_UB, Z_LB});
    if (!in.same_yz)
      ub_from(out, in, VAR_Z, Step::sub(dir::up, x.ub.value, y.lb.value, x.ub.strict, y.lb.strict, r), {X_UB, Y_LB});
  }
  if (in_le(r)) {
    ub_from(out, in, VAR_X, Step::add(dir::up, y.ub.value, z.ub.value, y.ub.strict, z.ub.strict, r), {Y_UB, Z_UB});
    lb_from(out, in, VAR_Y, Step::sub(dir::down, x.lb.value, z.ub.value, x.lb.strict, z.ub.strict, r), {X_LB, Z_UB});
    if (!in.same_yz)
      lb_from(out, in, VAR_Z, Step::sub(dir::down, x.lb.value, y.ub.value, x.lb.strict, y.ub.strict, r), {X_LB, Y_UB});
  }
  aux::round_nearest();
}

template <typename Step> void sub_body(const cb_input& in, end_list& out) {
  const var_ends &x = in.v[VAR_X], &y = in.v[VAR_Y], &z = in.v[VAR_Z];
  const rel_op r = in.rel;
  using aux::dir;
  if (in_ge(r)) {
    lb_from(out, in, VAR_X, Step::sub(dir::down, y.lb.value, z.ub.value, y.lb.strict, z.ub.strict, r), {Y_LB, Z_UB});
    ub_from(out, in, VAR_Y, Step::add(dir::up, x.ub.value, z.ub.value, x.ub.strict, z.ub.strict, r), {X_UB, Z_UB});
    if (!in.same_xz)
      lb_from(out, in, VAR_Z, Step::sub(dir::down, y.lb.value, x.ub.value, y.lb.strict, x.ub.strict, r), {Y_LB, X_UB});
  }
  if (in_le(r)) {
    ub_from(out, in, VAR_X, Step::sub(dir::up, y.ub.value, z.lb.value, y.ub.strict, z.lb.strict, r), {Y_UB, Z_LB});
    lb_from(out, in, VAR_Y, Step::add(dir::down, x.lb.value, z.lb.value, x.lb.strict, z.lb.strict, r), {X_LB, Z_LB});
    if (!in.same_xz)
      ub_from(out, in, VAR_Z, Step::sub(dir::up, y.ub.value, x.lb.value, y.ub.strict, x.lb.strict, r), {Y_UB, X_LB});
  }
  aux::round_nearest();
}

template <typename Step> void cmul_body(const cb_input& in, double k, end_list& out) {
  const var_ends &x = in.v[VAR_X], &y = in.v[VAR_Y];
  const rel_op r = in.rel;
  using aux::dir;
  if (k >= 0) {
    if (in_ge(r)) {
      lb_from(out, in, VAR_X, Step::cmult(dir::down, y.lb.value, k, y.lb.strict, r), {Y_LB});
      if (k != 0) ub_from(out, in, VAR_Y, Step::cdiv(dir::up, x.ub.value, k, x.ub.strict, r), {X_UB});
    }
    if (in_le(r)) {
      ub_from(out, in, VAR_X, Step::cmult(dir::up, y.ub.value, k, y.ub.strict, r), {Y_UB});
      if (k != 0) lb_from(out, in, VAR_Y, Step::cdiv(dir::down, x.lb.value, k, x.lb.strict, r), {X_LB});
    }
  } else {
    if (in_ge(r)) {
      lb_from(out, in, VAR_X, Step::cmult(dir::down, y.ub.value, k, y.ub.strict, r), {Y_UB});
      if (r == TOVI_EQU)
        ub_from(out, in, VAR_Y, Step::cdiv(dir::up, x.lb.value, k, x.lb.strict, r), {X_LB});
      else
        lb_from(out, in, VAR_Y, Step::cdiv(dir::down, x.ub.value, k, x.ub.strict, r), {X_UB});
    }
    if (in_le(r)) {
      ub_from(out, in, VAR_X, Step::cmult(dir::up, y.lb.value, k, y.lb.strict, r), {Y_LB});
      if (r == TOVI_EQU)
        lb_from(out, in, VAR_Y, Step::cdiv(dir::down, x.ub.value, k, x.ub.strict, r), {X_UB});
      else
        ub_from(out, in, VAR_Y, Step::cdiv(dir::up, x.lb.value, k, x.lb.strict, r), {X_LB});
    }
  }
  aux::round_nearest();
}

// Candidates of a = b / c from the quotients of b's ends by c's ends, when c
// does not contain 0; the hull of the eight directed quotients.
template <typename Step>
void quotient_hull(const var_ends& b, const var_ends& c, rel_op r, fp_triple& lo, fp_triple& hi) {
  using aux::dir;
  fp_triple q[8];
  const side* bs[2] = {&b.lb, &b.ub};
  const side* cs[2] = {&c.lb, &c.ub};
  unsigned n = 0;
  for (aux::dir d : {dir::down, dir::up})
    for (const side* s1 : bs)
      for (const side* s2 : cs) q[n++] = Step::div(d, s1->value, s2->value, s1->strict, s2->strict, r);
  hull_of_products(q, 8, lo, hi);
}

// New ends of `t` (position 1 or 2) in x rel t * o, where o is the other
// argument; reasons are the ends of x and o.
template <typename Step> void mult_argument(const cb_input& in, unsigned t, unsigned o, end_list& out) {
  using aux::dir;
  const rel_op r = in.rel;
  const var_ends& x = in.v[VAR_X];
  const var_ends& ov = in.v[o];
  const uint8_t olb = lb_position(o), oub = ub_position(o);
  if (!contains_null(ov.lb.value, ov.ub.value)) {
    fp_triple lo, hi;
    quotient_hull<Step>(x, ov, r, lo, hi);
    bool neg = negativ(ov.lb.value, ov.ub.value);
    bool want_lo = r == TOVI_EQU || ((r == TOVI_GRE || r == TOVI_GEQ) && neg) ||
                   ((r == TOVI_LES || r == TOVI_LEQ) && !neg);
    bool want_hi = r == TOVI_EQU || ((r == TOVI_GRE || r == TOVI_GEQ) && !neg) ||
                   ((r == TOVI_LES || r == TOVI_LEQ) && neg);
    if (want_lo) lb_from(out, in, t, lo, {X_LB, X_UB, olb, oub});
    if (want_hi) ub_from(out, in, t, hi, {X_LB, X_UB, olb, oub});
    return;
  }
  if (contains_null(x.lb.value, x.ub.value)) return;
  // o contains 0 and x does not: only an interval with 0 as one end and a
  // non-zero other end fixes the sign of t.
  if (ov.ub.value == 0.0 && ov.lb.value < 0.0) {
    if (x.ub.value < 0.0 && in_ge(r))
      lb_from(out, in, t, Step::div(dir::down, x.ub.value, ov.lb.value, x.ub.strict, ov.lb.strict, r),
              {X_LB, X_UB, olb, oub});
    if (x.lb.value > 0.0 && in_le(r))
      ub_from(out, in, t, Step::div(dir::up, x.lb.value, ov.lb.value, x.lb.strict, ov.lb.strict, r),
              {X_LB, X_UB, olb, oub});
  } else if (ov.lb.value == 0.0 && ov.ub.value > 0.0) {
    if (x.lb.value > 0.0 && in_le(r))
      lb_from(out, in, t, Step::div(dir::down, x.lb.value, ov.ub.value, x.lb.strict, ov.ub.strict, r),
              {X_LB, X_UB, olb, oub});
    if (x.ub.value < 0.0 && in_ge(r))
      ub_from(out, in, t, Step::div(dir::up, x.ub.value, ov.ub.value, x.ub.strict, ov.ub.strict, r),
              {X_LB, X_UB, olb, oub});
  }
}

template <typename Step> void mult_body(const cb_input& in, end_list& out) {
  using aux::dir;
  const var_ends &y = in.v[VAR_Y], &z = in.v[VAR_Z];
  const rel_op r = in.rel;
  fp_triple p[8];
  const side* ys[2] = {&y.lb, &y.ub};
  const side* zs[2] = {&z.lb, &z.ub};
  unsigned n = 0;
  for (aux::dir d : {dir::down, dir::up})
    for (const side* a : ys)
      for (const side* b : zs) p[n++] = Step::mult(d, a->value, b->value, a->strict, b->strict, r);
  fp_triple lo, hi;
  hull_of_products(p, 8, lo, hi);
  if (in_ge(r)) lb_from(out, in, VAR_X, lo, {Y_LB, Y_UB, Z_LB, Z_UB});
  if (in_le(r)) ub_from(out, in, VAR_X, hi, {Y_LB, Y_UB, Z_LB, Z_UB});
  mult_argument<Step>(in, VAR_Y, VAR_Z, out);
  mult_argument<Step>(in, VAR_Z, VAR_Y, out);
  aux::round_nearest();
}

}  // namespace

void contract_add(const cb_input& in, end_list& out) {
  run_kernel([&](auto step) { add_body<decltype(step)>(in, out); });
}

void contract_sub(const cb_input& in, end_list& out) {
  run_kernel([&](auto step) { sub_body<decltype(step)>(in, out); });
}

void contract_cmul(const cb_input& in, double k, end_list& out) {
  if (std::isnan(k)) return;  // leaves the rounding mode as it is
  run_kernel([&](auto step) { cmul_body<decltype(step)>(in, k, out); });
}

void contract_mult(const cb_input& in, end_list& out) {
  run_kernel([&](auto step) { mult_body<decltype(step)>(in, out); });
}

void contract_abs(const cb_input& in, end_list& out) {
  const var_ends &x = in.v[VAR_X], &y = in.v[VAR_Y];
  const rel_op r = in.rel;
  // With x_lb < 0 the bound |y| >= x_lb says nothing; the other steps hold
  // for any x.
  if (in_le(r) && x.lb.value >= 0.0) {
    // |y| >= x_lb: the side of y that cannot reach the other branch.
    bool s = r == TOVI_LES || x.lb.strict;
    if (bound_excludes_point(s, true, y.lb.strict, -x.lb.value, y.lb.value))
      generate_lb(out, in, VAR_Y, s, x.lb.value, {X_LB, Y_LB});
    if (bound_excludes_point(s, false, y.ub.strict, x.lb.value, y.ub.value))
      generate_ub(out, in, VAR_Y, s, -x.lb.value, {X_LB, Y_UB});
  }
  if (in_ge(r)) {
    bool s = r == TOVI_GRE || x.ub.strict;
    generate_ub(out, in, VAR_Y, s, x.ub.value, {X_UB});
    generate_lb(out, in, VAR_Y, s, -x.ub.value, {X_UB});
  }
  const bool gre = r == TOVI_GRE, les = r == TOVI_LES;
  if (y.lb.value >= 0.0) {
    if (in_ge(r)) generate_lb(out, in, VAR_X, y.lb.strict || gre, y.lb.value, {Y_LB});
    if (in_le(r)) generate_ub(out, in, VAR_X, y.ub.strict || les, y.ub.value, {Y_UB, Y_LB});
  } else if (y.ub.value <= 0.0) {
    if (in_ge(r)) generate_lb(out, in, VAR_X, y.ub.strict || gre, -y.ub.value, {Y_UB});
    if (in_le(r)) generate_ub(out, in, VAR_X, y.lb.strict || les, -y.lb.value, {Y_UB, Y_LB});
  } else {
    if (in_ge(r)) generate_lb(out, in, VAR_X, gre, 0.0, {Y_LB, Y_UB});
    if (in_le(r)) {
      end_pair m = larger(end_pair(y.lb.strict, -y.lb.value), end_pair(y.ub.strict, y.ub.value));
      generate_ub(out, in, VAR_X, m.first || les, m.second, {Y_LB, Y_UB});
    }
  }
}

namespace {

// x rel min(y, z) and x rel max(y, z) in one body: max is min seen from
// above.  For min, x <= min(y, z) puts both arguments at or above x's lower
// end; for max, x >= max(y, z) puts both at or below x's upper end.  Then x
// lies between the function of the arguments' lower ends and the function of
// their upper ends (the smaller of two ends for min, the larger for max).
// The argument step of max and its step for x's lower end both need x >=
// max(y, z): they are two steps under the same relation, not a repeated one.
void contract_min_max(const cb_input& in, bool is_max, end_list& out) {
  const var_ends &x = in.v[VAR_X], &y = in.v[VAR_Y], &z = in.v[VAR_Z];
  const rel_op r = in.rel;
  if (is_max ? in_ge(r) : in_le(r)) {
    const side& xe = is_max ? x.ub : x.lb;
    const bool s = r == (is_max ? TOVI_GRE : TOVI_LES) || xe.strict;
    for (unsigned arg : {VAR_Y, VAR_Z}) {
      if (is_max)
        generate_ub(out, in, arg, s, xe.value, {X_UB});
      else
        generate_lb(out, in, arg, s, xe.value, {X_LB});
    }
  }
  auto pick = [is_max](const side& p, const side& q) {
    const end_pair a(p.strict, p.value), b(q.strict, q.value);
    return is_max ? larger(a, b) : smaller(a, b);
  };
  if (in_ge(r)) {
    const end_pair m = pick(y.lb, z.lb);
    generate_lb(out, in, VAR_X, m.first || r == TOVI_GRE, m.second, {Y_LB, Z_LB});
  }
  if (in_le(r)) {
    const end_pair m = pick(y.ub, z.ub);
    generate_ub(out, in, VAR_X, m.first || r == TOVI_LES, m.second, {Y_UB, Z_UB});
  }
}

}  // namespace

void contract_min(const cb_input& in, end_list& out) { contract_min_max(in, /*is_max=*/false, out); }
void contract_max(const cb_input& in, end_list& out) { contract_min_max(in, /*is_max=*/true, out); }

// ---- nonlinear contractors --------------------------------------------------

void contract_exp(const cb_input& in, end_list& out) {
  const var_ends &x = in.v[VAR_X], &y = in.v[VAR_Y];
  const rel_op r = in.rel;
  if (in_le(r) && x.lb.value > 0.0)
    generate_lb(out, in, VAR_Y, r == TOVI_LES || x.lb.strict, mp_log(x.lb.value, true), {X_LB});
  if (in_ge(r) && x.ub.value > 0.0)
    generate_ub(out, in, VAR_Y, r == TOVI_GRE || x.ub.strict, mp_log(x.ub.value, false), {X_UB});
  if (in_ge(r)) generate_lb(out, in, VAR_X, r == TOVI_GRE || y.lb.strict, mp_exp(y.lb.value, true), {Y_LB});
  if (in_le(r)) generate_ub(out, in, VAR_X, r == TOVI_LES || y.ub.strict, mp_exp(y.ub.value, false), {Y_UB});
}

void contract_pow(const cb_input& in, int n, end_list& out) {
  assert(n != 0 && "exponent 0 is allowed but not implemented!");
  if (n < 0) return;  // only positive exponents are contracted
  const var_ends &x = in.v[VAR_X], &y = in.v[VAR_Y];
  const rel_op r = in.rel;
  const bool gre = r == TOVI_GRE, les = r == TOVI_LES;
  if (n % 2 == 1) {
    if (in_le(r)) {
      generate_lb(out, in, VAR_Y, les || x.lb.strict, mp_root(x.lb.value, n, true), {X_LB});
      generate_ub(out, in, VAR_X, les || y.ub.strict, mp_pow(y.ub.value, n, false), {Y_UB});
    }
    if (in_ge(r)) {
      generate_lb(out, in, VAR_X, gre || y.lb.strict, mp_pow(y.lb.value, n, true), {Y_LB});
      generate_ub(out, in, VAR_Y, gre || x.ub.strict, mp_root(x.ub.value, n, false), {X_UB});
    }
    aux::round_nearest();
    return;
  }
  // Even n: |y| = x^(1/n).
  if (x.lb.value >= 0.0) {
    double r_lo = mp_root(x.lb.value, n, true);
    bool s = rel_strict(r) || x.lb.strict;
    if (in_le(r)) {
      if (bound_excludes_point(s, true, y.lb.strict, -r_lo, y.lb.value))
        generate_lb(out, in, VAR_Y, s, r_lo, {X_LB, Y_LB});
      if (bound_excludes_point(s, false, y.ub.strict, r_lo, y.ub.value))
        generate_ub(out, in, VAR_Y, s, -r_lo, {X_LB, Y_UB});
    }
    if (in_ge(r)) {
      double r_hi = mp_root(x.ub.value, n, false);
      bool sh = gre || x.ub.strict;
      generate_ub(out, in, VAR_Y, sh, r_hi, {X_UB});
      generate_lb(out, in, VAR_Y, sh, -r_hi, {X_UB});
    }
  }
  if (y.lb.value >= 0.0) {
    if (in_ge(r)) generate_lb(out, in, VAR_X, gre || y.lb.strict, mp_pow(y.lb.value, n, true), {Y_LB});
    if (in_le(r)) generate_ub(out, in, VAR_X, les || y.ub.strict, mp_pow(y.ub.value, n, false), {Y_UB, Y_LB});
  } else if (y.ub.value <= 0.0) {
    if (in_le(r)) generate_ub(out, in, VAR_X, les || y.lb.strict, mp_pow(y.lb.value, n, false), {Y_LB, Y_UB});
    if (in_ge(r)) generate_lb(out, in, VAR_X, gre || y.ub.strict, mp_pow(y.ub.value, n, true), {Y_UB});
  } else if (y.lb.value < 0.0 && y.ub.value > 0.0) {
    if (in_ge(r)) generate_lb(out, in, VAR_X, gre, 0.0, {Y_UB, Y_LB});
    if (in_le(r)) {
      end_pair m = larger(end_pair(y.lb.strict, mp_pow(y.lb.value, n, false)),
                          end_pair(y.ub.strict, mp_pow(y.ub.value, n, false)));
      generate_ub(out, in, VAR_X, m.first || les, m.second, {Y_UB, Y_LB});
    }
  }
  aux::round_nearest();
}

void contract_nrt(const cb_input& in_read, int n, end_list& out) {
  assert(n != 0);
  if (n < 0) return;
  cb_input in = in_read;
  const var_ends &x = in.v[VAR_X], &y = in.v[VAR_Y];
  const rel_op r = in.rel;
  const bool gre = r == TOVI_GRE, les = r == TOVI_LES;
  if (n % 2 == 1) {
    if (in_le(r)) generate_lb(out, in, VAR_Y, les || x.lb.strict, mp_pow(x.lb.value, n, true), {X_LB});
    if (in_ge(r)) generate_ub(out, in, VAR_Y, gre || x.ub.strict, mp_pow(x.ub.value, n, false), {X_UB});
    if (in_ge(r)) generate_lb(out, in, VAR_X, gre || y.lb.strict, mp_root(y.lb.value, n, true), {Y_LB});
    if (in_le(r)) generate_ub(out, in, VAR_X, les || y.ub.strict, mp_root(y.ub.value, n, false), {Y_UB});
    return;
  }
  // Even n: an even root exists only for y >= 0, of either sign.
  if (y.lb.value < 0.0) {
    generate_lb(out, in, VAR_Y, false, 0.0, {Y_LB});
    if (y.ub.value < 0.0) return;  // the new bound contradicts y's upper bound
    // Go on as if y >= 0 were already known.
    in.v[VAR_Y].lb.value = 0.0;
    in.v[VAR_Y].lb.strict = false;
  }
  const side ylb = y.lb;
  if (r != TOVI_EQU) {
    // x <= some root of y: x <= +root(y); x >= some root: x >= -root(y).
    double r_hi = mp_root(y.ub.value, n, false);
    if (in_le(r)) {
      generate_ub(out, in, VAR_X, les || y.ub.strict, r_hi, {Y_UB});
      if (x.lb.value >= 0.0) generate_lb(out, in, VAR_Y, les || x.lb.strict, mp_pow(x.lb.value, n, true), {X_LB});
    } else {
      generate_lb(out, in, VAR_X, gre || y.ub.strict, -r_hi, {Y_UB});
      if (x.ub.value <= 0.0) generate_lb(out, in, VAR_Y, gre || x.ub.strict, mp_pow(x.ub.value, n, true), {X_UB});
    }
    return;
  }
  // x^n = y.
  if (x.lb.value >= 0.0) {
    generate_lb(out, in, VAR_Y, x.lb.strict, mp_pow(x.lb.value, n, true), {X_LB});
    generate_ub(out, in, VAR_Y, x.ub.strict, mp_pow(x.ub.value, n, false), {X_UB, X_LB});
  } else if (x.ub.value <= 0.0) {
    generate_ub(out, in, VAR_Y, x.lb.strict, mp_pow(x.lb.value, n, false), {X_LB, X_UB});
    generate_lb(out, in, VAR_Y, x.ub.strict, mp_pow(x.ub.value, n, true), {X_UB});
  } else if (x.lb.value < 0.0 && x.ub.value > 0.0) {
    generate_lb(out, in, VAR_Y, false, 0.0, {X_LB, X_UB});
    end_pair m = larger(end_pair(x.lb.strict, mp_pow(x.lb.value, n, false)),
                        end_pair(x.ub.strict, mp_pow(x.ub.value, n, false)));
    generate_ub(out, in, VAR_Y, m.first, m.second, {X_LB, X_UB});
  }
  double r_lo = mp_root(ylb.value, n, true);
  bool s = ylb.strict;
  if (bound_excludes_point(s, true, x.lb.strict, -r_lo, x.lb.value))
    generate_lb(out, in, VAR_X, s, r_lo, {Y_LB, X_LB});
  if (bound_excludes_point(s, false, x.ub.strict, r_lo, x.ub.value))
    generate_ub(out, in, VAR_X, s, -r_lo, {Y_LB, X_UB});
  double r_hi = mp_root(y.ub.value, n, false);
  aux::round_down();
  generate_ub(out, in, VAR_X, y.ub.strict, r_hi, {Y_UB});
  generate_lb(out, in, VAR_X, y.ub.strict, -r_hi, {Y_UB});
}

void cos_range(const var_ends& y, bool is_sin, bool strict_from_angle, end_pair& lo, end_pair& hi) {
  lo = end_pair(false, -1.0);
  hi = end_pair(false, 1.0);
  double a, b;
  // Upward rounding throughout, downward steps negated; the width, an upward
  // step, is always computed and so fixes the mode up to the reduction.
  aux::round_up();
  if (is_sin) {
    // sin(y) = cos(y - pi/2)
    a = aux::sub_down_in_up(y.lb.value, aux::pi_half_upper);
    b = aux::sub_in_up(y.ub.value, aux::pi_half_lower);
  } else {
    a = y.lb.value;
    b = y.ub.value;
  }
  const bool sa = strict_from_angle && y.lb.strict;
  const bool sb = strict_from_angle && y.ub.strict;
  double width = aux::sub_in_up(b, a);
  if (!(width < aux::pi_twice_lower)) return;
  if (!cos_sin_fmod(a, b)) return;
  if (!(0 <= a && a <= aux::pi_twice_lower && a <= b && b <= 2 * aux::pi_twice_lower)) return;
  const double PL = aux::pi_lower, PU = aux::pi_upper, TL = aux::pi_twice_lower,
               TU = aux::pi_twice_upper, P3 = aux::pi_three_lower;
  if (a < PL && b < PL) {
    lo = end_pair(sb, mp_cos(b, true));
    hi = end_pair(sa, mp_cos(a, false));
  } else if (a < PL && PU <= b && b < TL) {
    hi = larger(end_pair(sa, mp_cos(a, false)), end_pair(sb, mp_cos(b, false)));
  } else if (a >= PU && b < TL) {
    lo = end_pair(sa, mp_cos(a, true));
    hi = end_pair(sb, mp_cos(b, false));
  } else if (PL <= a && a < PU && b < TL) {
    hi = end_pair(sb, mp_cos(b, false));
  } else if (a >= PU && TU <= b && b < P3) {
    lo = smaller(end_pair(sa, mp_cos(a, true)), end_pair(sb, mp_cos(b, true)));
  }
}

namespace {

double mp_acos(double v, bool down) {
  mpfr_ptr t = scratch();
  mpfr_set_d(t, v, rnd(down));
  mpfr_acos(t, t, rnd(down));
  return mpfr_get_d(t, rnd(down));
}

// Narrows the angle y from x: with theta the angle shifted into the period
// of y's lower end, cos is decreasing on [0, pi] and increasing on
// [pi, 2 pi].  At the ends of y, the angles of a monotone piece whose cosine
// misses x's interval are cut off.  Every new end is non-strict (a weaker,
// always valid claim) and is shifted back outward.
void narrow_angle(const cb_input& in, bool is_sin, const end_pair& range_lo, const end_pair& range_hi,
                  end_list& out) {
  const var_ends &x = in.v[VAR_X], &y = in.v[VAR_Y];
  const rel_op r = in.rel;
  const double c_hi = x.ub.value, c_lo = x.lb.value;  // cos y <= c_hi, cos y >= c_lo
  // When the enclosure of cos over y already lies on the right side of a
  // limit, no angle misses it.
  const bool has_hi = in_ge(r) && c_hi >= -1.0 && c_hi < 1.0 && range_hi.second > c_hi;
  const bool has_lo = in_le(r) && c_lo > -1.0 && c_lo <= 1.0 && range_lo.second < c_lo;
  if (!has_hi && !has_lo) return;
  double a, b;
  if (is_sin) {
    a = aux::sub_down(y.lb.value, aux::pi_half_upper);
    b = aux::sub_up(y.ub.value, aux::pi_half_lower);
  } else {
    a = y.lb.value;
    b = y.ub.value;
  }
  double t_lo, t_hi;
  if (!shift_by_periods(a, b, t_lo, t_hi)) return;
  if (!(a >= 0.0 && a <= b)) return;
  auto back_down = [&](double theta) {
    double v = aux::add_down(theta, t_lo);
    return is_sin ? aux::add_down(v, aux::pi_half_lower) : v;
  };
  auto back_up = [&](double theta) {
    double v = aux::add_up(theta, t_hi);
    return is_sin ? aux::add_up(v, aux::pi_half_upper) : v;
  };
  if (has_hi) {
    // Decreasing piece: below acos(c_hi) the cosine exceeds c_hi.
    generate_lb(out, in, VAR_Y, false, back_down(mp_acos(c_hi, true)), {Y_LB, X_UB});
    // Increasing piece, when y's upper end lies in it: above 2 pi - acos(c_hi).
    if (b <= aux::pi_twice_lower)
      generate_ub(out, in, VAR_Y, false, back_up(aux::sub_up(aux::pi_twice_upper, mp_acos(c_hi, true))), {Y_UB, X_UB});
  }
  if (has_lo) {
    // Increasing piece, when y's lower end lies in it: below 2 pi - acos(c_lo)
    // the cosine is under c_lo.
    if (a >= aux::pi_upper)
      generate_lb(out, in, VAR_Y, false, back_down(aux::sub_down(aux::pi_twice_lower, mp_acos(c_lo, false))),
                  {Y_LB, X_LB});
    // Decreasing piece, when y's upper end lies in it: above acos(c_lo).
    if (b < aux::pi_lower) generate_ub(out, in, VAR_Y, false, back_up(mp_acos(c_lo, false)), {Y_UB, X_LB});
  }
}

}  // namespace

void contract_cos_sin(const cb_input& in, bool is_sin, end_list& out) {
  end_pair lo, hi;
  cos_range(in.v[VAR_Y], is_sin, true, lo, hi);
  const rel_op r = in.rel;
  if (in_ge(r)) generate_lb(out, in, VAR_X, lo.first || r == TOVI_GRE, lo.second, {Y_LB, Y_UB});
  if (in_le(r)) generate_ub(out, in, VAR_X, hi.first || r == TOVI_LES, hi.second, {Y_LB, Y_UB});
  narrow_angle(in, is_sin, lo, hi, out);
}

}  // namespace tovi_ops
