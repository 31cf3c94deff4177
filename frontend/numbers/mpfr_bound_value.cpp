#include "mpfr_bound_value.h"

#include <cassert>
#include <cstdlib>
#include <iostream>

#include "aux_rounding.h"
#include "corvel_parser.h"

namespace tovi_frontend {

// Gives the operators write access to a fresh result.
struct MpfrBoundAccess {
  static mpfr_t& lo(MpfrBoundValue* v) { return v->lower_; }
  static mpfr_t& hi(MpfrBoundValue* v) { return v->upper_; }
  static void strict(MpfrBoundValue* v, bool ls, bool us) {
    v->lb_strict_ = ls;
    v->ub_strict_ = us;
  }
};

namespace {

constexpr mpfr_prec_t kPrec = MpfrBoundValue::kPrecision;

// A 128-bit temporary that frees itself.
struct Num {
  mpfr_t v;
  Num() { mpfr_init2(v, kPrec); }
  ~Num() { mpfr_clear(v); }
  Num(const Num&) = delete;
  Num& operator=(const Num&) = delete;
  operator mpfr_ptr() { return v; }
};

void set_exact(mpfr_t dst, const mpfr_t src) {
  int test = mpfr_set(dst, src, MPFR_RNDN);
  assert(test == 0);
  (void)test;
}

// Sign as the case analyses use it: a zero of either sign and not-a-number
// count as 0.
int sgn(const mpfr_t x) { return mpfr_nan_p(x) ? 0 : mpfr_sgn(x); }

// x * y with the direction of one end; a zero factor makes the product 0 even
// when the other factor is infinite.
void mul_end(mpfr_t r, const mpfr_t x, const mpfr_t y, mpfr_rnd_t rnd) {
  if (mpfr_zero_p(x) || mpfr_zero_p(y)) {
    mpfr_set_zero(r, 1);
    return;
  }
  mpfr_mul(r, x, y, rnd);
}

// Strictness of a product end made from the factor ends x and y: a closed
// zero factor makes the end attained.
bool prod_strict(const mpfr_t x, bool xs, const mpfr_t y, bool ys) {
  if ((sgn(x) == 0 && !xs) || (sgn(y) == 0 && !ys)) return false;
  return xs || ys;
}

void set_int(mpfr_t dst, int64_t v) {
  int test = mpfr_set_sj(dst, v, MPFR_RNDN);
  assert(test == 0);
  (void)test;
}

MpfrBoundValue* fresh() { return new MpfrBoundValue(); }

MpfrBoundValue* unit_interval() { return new MpfrBoundValue(-1, 1, 1, 1); }

}  // namespace

MpfrBoundValue::MpfrBoundValue() : lb_strict_(false), ub_strict_(false) {
  mpfr_init2(lower_, kPrec);
  mpfr_init2(upper_, kPrec);
}

MpfrBoundValue::MpfrBoundValue(const MpfrBoundValue* other)
    : lb_strict_(other->lb_strict_), ub_strict_(other->ub_strict_) {
  mpfr_init2(lower_, kPrec);
  mpfr_init2(upper_, kPrec);
  set_exact(lower_, other->lower_);
  set_exact(upper_, other->upper_);
}

MpfrBoundValue::MpfrBoundValue(const mpfr_t lower, const mpfr_t upper)
    : lb_strict_(false), ub_strict_(false) {
  mpfr_init2(lower_, kPrec);
  mpfr_init2(upper_, kPrec);
  set_exact(lower_, lower);
  set_exact(upper_, upper);
}

MpfrBoundValue::MpfrBoundValue(const mpfr_t lower, const mpfr_t upper, bool lb_strict, bool ub_strict)
    : MpfrBoundValue(lower, upper) {
  lb_strict_ = lb_strict;
  ub_strict_ = ub_strict;
}

MpfrBoundValue::MpfrBoundValue(const mpq_t lower, const mpq_t upper) {
  mpfr_init2(lower_, kPrec);
  mpfr_init2(upper_, kPrec);
  lb_strict_ = mpfr_set_q(lower_, lower, MPFR_RNDD) != 0;
  ub_strict_ = mpfr_set_q(upper_, upper, MPFR_RNDU) != 0;
}

MpfrBoundValue::MpfrBoundValue(const mpq_t value) {
  mpfr_init2(lower_, kPrec);
  mpfr_init2(upper_, kPrec);
  lb_strict_ = mpfr_set_q(lower_, value, MPFR_RNDD) != 0;
  ub_strict_ = mpfr_set_q(upper_, value, MPFR_RNDU) != 0;
}

MpfrBoundValue::MpfrBoundValue(long double lower, long double upper)
    : lb_strict_(false), ub_strict_(false) {
  mpfr_init2(lower_, kPrec);
  mpfr_init2(upper_, kPrec);
  int test = mpfr_set_ld(lower_, lower, MPFR_RNDD);
  assert(test == 0);
  test = mpfr_set_ld(upper_, upper, MPFR_RNDU);
  assert(test == 0);
  (void)test;
}

MpfrBoundValue::MpfrBoundValue(long double value) : MpfrBoundValue(value, value) {}

MpfrBoundValue::MpfrBoundValue(int64_t lnum, int64_t lden, int64_t unum, int64_t uden)
    : lb_strict_(false), ub_strict_(false) {
  mpfr_init2(lower_, kPrec);
  mpfr_init2(upper_, kPrec);
  Num n, d;
  set_int(n, lnum);
  set_int(d, lden);
  mpfr_div(lower_, n, d, MPFR_RNDD);
  set_int(n, unum);
  set_int(d, uden);
  mpfr_div(upper_, n, d, MPFR_RNDU);
}

MpfrBoundValue::MpfrBoundValue(int64_t num, int64_t denom) : lb_strict_(false), ub_strict_(false) {
  assert(denom > 0);
  mpfr_init2(lower_, kPrec);
  mpfr_init2(upper_, kPrec);
  if (denom == 1) {
    // An integer fits the precision exactly: both ends are the value itself,
    // as the divisions by 1 would give.
    set_int(lower_, num);
    set_int(upper_, num);
    return;
  }
  Num n, d;
  set_int(n, num);
  set_int(d, denom);
  mpfr_div(lower_, n, d, MPFR_RNDD);
  mpfr_div(upper_, n, d, MPFR_RNDU);
}

MpfrBoundValue::~MpfrBoundValue() {
  mpfr_clear(lower_);
  mpfr_clear(upper_);
}

double MpfrBoundValue::getLowerDouble() const { return mpfr_get_d(lower_, MPFR_RNDD); }
double MpfrBoundValue::getUpperDouble() const { return mpfr_get_d(upper_, MPFR_RNDU); }

void MpfrBoundValue::checkRange() const {
  const long limit = 1099511627776L;  // 2^40
  if (mpfr_cmp_si(lower_, -limit) < 0 || mpfr_cmp_si(upper_, -limit) < 0 ||
      mpfr_cmp_si(lower_, limit) > 0 || mpfr_cmp_si(upper_, limit) > 0) {
    std::cerr << "checkRange() fails\n";
    corvel_exit(1);
  }
}

void MpfrBoundValue::print(std::ostream& os) const {
  os << (lb_strict_ ? "(" : "[") << aux::nearest(getLowerDouble()) << ", "
     << aux::nearest(getUpperDouble()) << (ub_strict_ ? ")" : "]");
}

namespace mpfrboundop {

using A = MpfrBoundAccess;

MpfrBoundValue* addBound(MpfrBoundValue* a, MpfrBoundValue* b) {
  MpfrBoundValue* r = fresh();
  mpfr_add(A::lo(r), a->getLower(), b->getLower(), MPFR_RNDD);
  mpfr_add(A::hi(r), a->getUpper(), b->getUpper(), MPFR_RNDU);
  A::strict(r, a->isLbStrict() || b->isLbStrict(), a->isUbStrict() || b->isUbStrict());
  return r;
}

MpfrBoundValue* subBound(MpfrBoundValue* a, MpfrBoundValue* b) {
  MpfrBoundValue* r = fresh();
  mpfr_sub(A::lo(r), a->getLower(), b->getUpper(), MPFR_RNDD);
  mpfr_sub(A::hi(r), a->getUpper(), b->getLower(), MPFR_RNDU);
  A::strict(r, a->isLbStrict() || b->isUbStrict(), a->isUbStrict() || b->isLbStrict());
  return r;
}

MpfrBoundValue* multBound(MpfrBoundValue* a, MpfrBoundValue* b) {
  const mpfr_t& alo = a->getLower();
  const mpfr_t& ahi = a->getUpper();
  const mpfr_t& blo = b->getLower();
  const mpfr_t& bhi = b->getUpper();
  const bool als = a->isLbStrict(), aus = a->isUbStrict();
  const bool bls = b->isLbStrict(), bus = b->isUbStrict();
  const int sa = sgn(alo), SA = sgn(ahi), sb = sgn(blo), SB = sgn(bhi);

  MpfrBoundValue* r = fresh();
  // Each end is the product of one end of a and one end of b; these name
  // them: (x, y) for the lower end and (u, v) for the upper end.
  const mpfr_t *x, *y, *u, *v;
  bool xs, ys, us, vs;
  auto pick = [&](const mpfr_t& px, bool pxs, const mpfr_t& py, bool pys, const mpfr_t& pu, bool pus,
                  const mpfr_t& pv, bool pvs) {
    x = &px; xs = pxs; y = &py; ys = pys;
    u = &pu; us = pus; v = &pv; vs = pvs;
  };
  if (sa >= 0 && sb >= 0) {
    pick(alo, als, blo, bls, ahi, aus, bhi, bus);
  } else if (sa >= 0 && sb < 0 && SB >= 0) {
    pick(ahi, aus, blo, bls, ahi, aus, bhi, bus);
  } else if (sa >= 0 && SB < 0) {
    pick(ahi, aus, blo, bls, alo, als, bhi, bus);
  } else if (sa < 0 && SA >= 0 && sb >= 0) {
    pick(alo, als, bhi, bus, ahi, aus, bhi, bus);
  } else if (sa < 0 && SA >= 0 && sb < 0 && SB > 0) {
    // Both ends have two candidates.
    Num c1, c2;
    mul_end(c1, alo, bhi, MPFR_RNDD);
    mul_end(c2, ahi, blo, MPFR_RNDD);
    bool ls;
    if (mpfr_less_p(c1, c2)) {
      mpfr_set(A::lo(r), c1, MPFR_RNDN);
      ls = prod_strict(alo, als, bhi, bus);
    } else {
      mpfr_set(A::lo(r), c2, MPFR_RNDN);
      ls = prod_strict(ahi, aus, blo, bls);
    }
    mul_end(c1, alo, blo, MPFR_RNDU);
    mul_end(c2, ahi, bhi, MPFR_RNDU);
    bool hs;
    if (mpfr_less_p(c1, c2)) {
      mpfr_set(A::hi(r), c2, MPFR_RNDN);
      hs = prod_strict(ahi, aus, bhi, bus);
    } else {
      mpfr_set(A::hi(r), c1, MPFR_RNDN);
      hs = prod_strict(alo, als, blo, bls);
    }
    A::strict(r, ls, hs);
    return r;
  } else if (sa < 0 && SA >= 0 && sb < 0) {
    pick(ahi, aus, blo, bls, alo, als, blo, bls);
  } else if (SA < 0 && sb >= 0) {
    pick(alo, als, bhi, bus, ahi, aus, blo, bls);
  } else if (SA < 0 && sb < 0 && SB >= 0) {
    pick(alo, als, bhi, bus, alo, als, blo, bls);
  } else {
    // SA < 0 and SB < 0; also every combination that reversed operands
    // produce.
    pick(ahi, aus, bhi, bus, alo, als, blo, bls);
  }
  mul_end(A::lo(r), *x, *y, MPFR_RNDD);
  mul_end(A::hi(r), *u, *v, MPFR_RNDU);
  A::strict(r, prod_strict(*x, xs, *y, ys), prod_strict(*u, us, *v, vs));
  return r;
}

bool containsZero(const MpfrBoundValue* a) {
  const int s = sgn(a->getLower()), S = sgn(a->getUpper());
  const bool from_below = s < 0 || (s == 0 && !a->isLbStrict());
  const bool to_above = S > 0 || (S == 0 && !a->isUbStrict());
  return from_below && to_above;
}

// a times the reciprocal of b.  1/y is monotone decreasing on each side of 0,
// so the reciprocal's lower end comes from b's upper end and vice versa; a
// zero end of b (strict, since b does not contain 0) gives an infinite end of
// the side b lies on, whatever the sign of that zero.  Both steps round
// outward, so the product encloses every quotient.
MpfrBoundValue* divBound(MpfrBoundValue* a, MpfrBoundValue* b) {
  assert(!containsZero(b));
  Num lo, hi;
  if (sgn(b->getUpper()) == 0)
    mpfr_set_inf(lo, -1);
  else
    mpfr_si_div(lo, 1, b->getUpper(), MPFR_RNDD);
  if (sgn(b->getLower()) == 0)
    mpfr_set_inf(hi, 1);
  else
    mpfr_si_div(hi, 1, b->getLower(), MPFR_RNDU);
  MpfrBoundValue reciprocal(lo, hi, false, false);
  return multBound(a, &reciprocal);
}

MpfrBoundValue* minusBound(MpfrBoundValue* a) {
  MpfrBoundValue* r = fresh();
  mpfr_neg(A::lo(r), a->getUpper(), MPFR_RNDD);
  mpfr_neg(A::hi(r), a->getLower(), MPFR_RNDU);
  A::strict(r, a->isUbStrict(), a->isLbStrict());
  return r;
}

MpfrBoundValue* expBound(MpfrBoundValue* a) {
  MpfrBoundValue* r = fresh();
  mpfr_exp(A::lo(r), a->getLower(), MPFR_RNDD);
  mpfr_exp(A::hi(r), a->getUpper(), MPFR_RNDU);
  A::strict(r, a->isLbStrict(), a->isUbStrict());
  return r;
}

MpfrBoundValue* maxBound(MpfrBoundValue* a, MpfrBoundValue* b) {
  MpfrBoundValue* r = fresh();
  bool ls, us;
  if (mpfr_less_p(a->getLower(), b->getLower())) {
    set_exact(A::lo(r), b->getLower());
    ls = b->isLbStrict();
  } else {
    set_exact(A::lo(r), a->getLower());
    ls = a->isLbStrict();
  }
  if (mpfr_less_p(a->getUpper(), b->getUpper())) {
    set_exact(A::hi(r), b->getUpper());
    us = b->isUbStrict();
  } else {
    set_exact(A::hi(r), a->getUpper());
    us = a->isUbStrict();
  }
  A::strict(r, ls, us);
  return r;
}

MpfrBoundValue* minBound(MpfrBoundValue* a, MpfrBoundValue* b) {
  MpfrBoundValue* r = fresh();
  bool ls, us;
  if (mpfr_less_p(a->getLower(), b->getLower())) {
    set_exact(A::lo(r), a->getLower());
    ls = a->isLbStrict();
  } else {
    set_exact(A::lo(r), b->getLower());
    ls = b->isLbStrict();
  }
  if (mpfr_less_p(a->getUpper(), b->getUpper())) {
    set_exact(A::hi(r), a->getUpper());
    us = a->isUbStrict();
  } else {
    set_exact(A::hi(r), b->getUpper());
    us = b->isUbStrict();
  }
  A::strict(r, ls, us);
  return r;
}

MpfrBoundValue* absBound(MpfrBoundValue* a) {
  const int s = sgn(a->getLower()), S = sgn(a->getUpper());
  if (s >= 0) return new MpfrBoundValue(a);
  MpfrBoundValue* r = fresh();
  if (S <= 0) {
    mpfr_abs(A::lo(r), a->getUpper(), MPFR_RNDN);
    mpfr_abs(A::hi(r), a->getLower(), MPFR_RNDN);
    A::strict(r, a->isUbStrict(), a->isLbStrict());
    return r;
  }
  mpfr_set_zero(A::lo(r), 1);
  Num al, ah;
  mpfr_abs(al, a->getLower(), MPFR_RNDN);
  mpfr_abs(ah, a->getUpper(), MPFR_RNDN);
  bool us;
  if (mpfr_less_p(ah, al)) {
    mpfr_set(A::hi(r), al, MPFR_RNDN);
    us = a->isLbStrict();
  } else {
    mpfr_set(A::hi(r), ah, MPFR_RNDN);
    us = a->isUbStrict();
  }
  A::strict(r, false, us);
  return r;
}

MpfrBoundValue* powBound(MpfrBoundValue* a, uint64_t n) {
  static_assert(sizeof(unsigned long) == sizeof(uint64_t), "exponent fits an unsigned long");
  const mpfr_t& lo = a->getLower();
  const mpfr_t& hi = a->getUpper();
  const bool ls = a->isLbStrict(), us = a->isUbStrict();
  const int s = sgn(lo), S = sgn(hi);
  MpfrBoundValue* r = fresh();
  if (n % 2 == 1) {
    mpfr_pow_ui(A::lo(r), lo, n, MPFR_RNDD);
    mpfr_pow_ui(A::hi(r), hi, n, MPFR_RNDU);
    A::strict(r, ls, us);
  } else if (s == 0) {
    mpfr_set_zero(A::lo(r), 1);
    mpfr_pow_ui(A::hi(r), hi, n, MPFR_RNDU);
    A::strict(r, ls, us);
  } else if (S == 0) {
    mpfr_set_zero(A::lo(r), 1);
    mpfr_pow_ui(A::hi(r), lo, n, MPFR_RNDU);
    A::strict(r, us, ls);
  } else if (s < 0 && S < 0) {
    mpfr_pow_ui(A::lo(r), hi, n, MPFR_RNDD);
    mpfr_pow_ui(A::hi(r), lo, n, MPFR_RNDU);
    A::strict(r, us, ls);
  } else if (s < 0 && S > 0) {
    mpfr_set_zero(A::lo(r), 1);
    Num pl, ph;
    mpfr_pow_ui(pl, lo, n, MPFR_RNDU);
    mpfr_pow_ui(ph, hi, n, MPFR_RNDU);
    bool hs;
    if (mpfr_greater_p(pl, ph)) {
      mpfr_set(A::hi(r), pl, MPFR_RNDN);
      hs = ls;
    } else {
      mpfr_set(A::hi(r), ph, MPFR_RNDN);
      hs = us;
    }
    A::strict(r, false, hs);
  } else {
    mpfr_pow_ui(A::lo(r), lo, n, MPFR_RNDD);
    mpfr_pow_ui(A::hi(r), hi, n, MPFR_RNDU);
    A::strict(r, ls, us);
  }
  return r;
}

namespace {

[[noreturn]] void negative_root() {
  std::cerr << "Argument of square root is negative!!!\n";
  std::cerr << "terminating!!!\n";
  std::cerr.flush();
  corvel_exit(1);
}

// An even root (index n, or the square root when n is 0) of a.
MpfrBoundValue* even_root(MpfrBoundValue* a, uint64_t n) {
  const int s = sgn(a->getLower()), S = sgn(a->getUpper());
  if (S < 0) negative_root();
  auto root = [n](mpfr_t r, const mpfr_t x, mpfr_rnd_t rnd) {
    if (n == 0)
      mpfr_sqrt(r, x, rnd);
    else
      mpfr_rootn_ui(r, x, n, rnd);
  };
  MpfrBoundValue* r = fresh();
  if (s < 0) {
    mpfr_set_zero(A::lo(r), 1);
    root(A::hi(r), a->getUpper(), MPFR_RNDU);
    A::strict(r, false, a->isUbStrict());
  } else {
    root(A::lo(r), a->getLower(), MPFR_RNDD);
    root(A::hi(r), a->getUpper(), MPFR_RNDU);
    A::strict(r, a->isLbStrict(), a->isUbStrict());
  }
  return r;
}

}  // namespace

MpfrBoundValue* nrtBound(MpfrBoundValue* a, uint64_t n) {
  if (n == 0) {
    // No real function: the enclosure carries no information.
    MpfrBoundValue* r = fresh();
    mpfr_set_inf(A::lo(r), -1);
    mpfr_set_inf(A::hi(r), 1);
    return r;
  }
  if (n % 2 == 0) return even_root(a, n);
  MpfrBoundValue* r = fresh();
  mpfr_rootn_ui(A::lo(r), a->getLower(), n, MPFR_RNDD);
  mpfr_rootn_ui(A::hi(r), a->getUpper(), n, MPFR_RNDU);
  A::strict(r, a->isLbStrict(), a->isUbStrict());
  return r;
}

MpfrBoundValue* sqrtBound(MpfrBoundValue* a) { return even_root(a, 0); }

bool rootMayBeUndefined(const MpfrBoundValue* a, uint64_t n) {
  // A lower end of 0 admits no negative member, strict or not; an end that
  // is not a number says nothing, so it may.
  const mpfr_t& lo = a->getLower();
  return n % 2 == 0 && (mpfr_nan_p(lo) || mpfr_sgn(lo) < 0);
}

namespace {

// Enclosure of cos (offset 0) or sin (offset 1/2) over a.  The extremes of
// cos(x - offset*pi) lie where x/pi - offset is an integer: maxima at even,
// minima at odd integers.  x/pi is enclosed with pi's two roundings, so an
// extreme that might lie in the interval is never missed; the test needs no
// integer conversion and works for any magnitude.
MpfrBoundValue* trig_bound(MpfrBoundValue* a, bool sine) {
  const mpfr_t& lo = a->getLower();
  const mpfr_t& hi = a->getUpper();
  if (!mpfr_number_p(lo) || !mpfr_number_p(hi)) return unit_interval();

  Num pi_d, pi_u, w, t;
  mpfr_const_pi(pi_d, MPFR_RNDD);
  mpfr_const_pi(pi_u, MPFR_RNDU);
  mpfr_sub(w, hi, lo, MPFR_RNDD);
  mpfr_mul_d(t, pi_u, 1.5, MPFR_RNDU);
  if (mpfr_greaterequal_p(w, t)) return unit_interval();

  // [qlo, qhi] encloses {x / pi : x in a}.
  Num qlo, qhi;
  mpfr_div(qlo, lo, mpfr_sgn(lo) >= 0 ? pi_u : pi_d, MPFR_RNDD);
  mpfr_div(qhi, hi, mpfr_sgn(hi) >= 0 ? pi_d : pi_u, MPFR_RNDU);
  // x - offset*pi, divided by pi, is x/pi - offset.
  if (sine) {
    mpfr_sub_d(qlo, qlo, 0.5, MPFR_RNDD);
    mpfr_sub_d(qhi, qhi, 0.5, MPFR_RNDU);
  }
  // An extreme of parity p (0 maximum, 1 minimum) lies in [qlo, qhi] when
  // some integer k has qlo <= 2k + p <= qhi.
  auto reaches = [&](int p) {
    Num kl, kh;
    mpfr_sub_si(kl, qlo, p, MPFR_RNDD);
    mpfr_div_2ui(kl, kl, 1, MPFR_RNDD);
    mpfr_ceil(kl, kl);
    mpfr_sub_si(kh, qhi, p, MPFR_RNDU);
    mpfr_div_2ui(kh, kh, 1, MPFR_RNDU);
    mpfr_floor(kh, kh);
    return mpfr_lessequal_p(kl, kh);
  };
  const bool has_max = reaches(0);
  const bool has_min = reaches(1);
  if (has_max && has_min) return unit_interval();

  auto f = [sine](mpfr_t r, const mpfr_t x, mpfr_rnd_t rnd) {
    if (sine)
      mpfr_sin(r, x, rnd);
    else
      mpfr_cos(r, x, rnd);
  };
  MpfrBoundValue* r = fresh();
  Num f1, f2;
  if (has_min) {
    mpfr_set_si(A::lo(r), -1, MPFR_RNDN);
  } else {
    f(f1, lo, MPFR_RNDD);
    f(f2, hi, MPFR_RNDD);
    mpfr_min(A::lo(r), f1, f2, MPFR_RNDD);
  }
  if (has_max) {
    mpfr_set_si(A::hi(r), 1, MPFR_RNDN);
  } else {
    f(f1, lo, MPFR_RNDU);
    f(f2, hi, MPFR_RNDU);
    mpfr_max(A::hi(r), f1, f2, MPFR_RNDU);
  }
  A::strict(r, false, false);
  return r;
}

}  // namespace

MpfrBoundValue* cosBound(MpfrBoundValue* a) { return trig_bound(a, false); }
MpfrBoundValue* sinBound(MpfrBoundValue* a) { return trig_bound(a, true); }

}  // namespace mpfrboundop

}  // namespace tovi_frontend
