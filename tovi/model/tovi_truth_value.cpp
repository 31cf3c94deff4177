// Truth values of complex bounds under interval assignments: the interval of
// f is computed from the argument ends with outward rounding and compared
// with the interval of x.
#include <mpfr.h>

#include <cassert>
#include <cmath>

#include "aux_constants.h"
#include "aux_rounding.h"
#include "tovi_constraint.h"
#include "tovi_interval_ops.h"

namespace {

// f(x) for one double, computed by MPFR at 53 bits in the given direction
// (a double converts in and out exactly at that precision).
// One 53-bit MPFR number reused by every call, so a truth value allocates
// nothing.
struct mpfr_scratch {
  mpfr_t a;
  mpfr_scratch() { mpfr_init2(a, 53); }
  ~mpfr_scratch() { mpfr_clear(a); }
};

template <typename F>
double mpfr_apply(double x, mpfr_rnd_t rnd, F f) {
  static thread_local mpfr_scratch s;
  mpfr_set_d(s.a, x, rnd);
  f(s.a, rnd);
  return mpfr_get_d(s.a, rnd);
}

double exp_dir(double x, mpfr_rnd_t rnd) {
  return mpfr_apply(x, rnd, [](mpfr_t a, mpfr_rnd_t r) { mpfr_exp(a, a, r); });
}

double pow_dir(double x, long n, mpfr_rnd_t rnd) {
  double fast;
  if (n == 2 && aux::square_directed(x, rnd == MPFR_RNDD, fast)) return fast;
  return mpfr_apply(x, rnd, [n](mpfr_t a, mpfr_rnd_t r) { mpfr_pow_si(a, a, n, r); });
}

double root_dir(double x, long n, mpfr_rnd_t rnd) {
  if (n <= 0) return NAN;
  double fast;
  if (n == 2 && aux::sqrt_directed(x, rnd == MPFR_RNDD, fast)) return fast;
  return mpfr_apply(x, rnd, [n](mpfr_t a, mpfr_rnd_t r) { mpfr_rootn_ui(a, a, static_cast<unsigned long>(n), r); });
}

// The larger / smaller of two ends; on equal values the non-strict one.
end_pair larger(end_pair p, end_pair q) {
  if (q.second > p.second) return q;
  if (p.second == q.second && p.first && !q.first) return q;
  return p;
}
end_pair smaller(end_pair p, end_pair q) {
  if (q.second < p.second) return q;
  if (p.second == q.second && p.first && !q.first) return q;
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// End-pair arithmetic

end_pair bound_add(bool sa, bool sb, double a, double b, aux::dir d) { return end_pair(sa || sb, aux::add(d, a, b)); }
end_pair bound_sub(bool sa, bool sb, double a, double b, aux::dir d) { return end_pair(sa || sb, aux::sub(d, a, b)); }

end_pair bound_cmult(bool s, double a, double k, aux::dir d) {
  if (k == 0.0 || (a == 0.0 && !s)) return end_pair(false, 0.0);
  return end_pair(s, aux::mul(d, a, k));
}

end_pair bound_mult(bool sa, bool sb, double a, double b, aux::dir d) {
  // A non-strict zero factor makes the product exactly 0, infinite partner
  // included.
  if ((a == 0.0 && !sa) || (b == 0.0 && !sb)) return end_pair(false, 0.0);
  return end_pair(sa || sb, aux::mul(d, a, b));
}

void cb_mult::hull_of_products(const end_pair* products, size_t n, end_pair& lowest, end_pair& highest) {
  assert(n > 0);
  lowest = highest = products[0];
  for (size_t i = 1; i < n; ++i) {
    const end_pair& p = products[i];
    if (p.second < lowest.second || (p.second == lowest.second && !p.first && lowest.first)) lowest = p;
    if (p.second > highest.second || (p.second == highest.second && !p.first && highest.first)) highest = p;
  }
}

void cb_mult::hull_of_products(const std::vector<end_pair>& products, end_pair& lowest, end_pair& highest) {
  hull_of_products(products.data(), products.size(), lowest, highest);
}

// The directed ends of the truth values below are computed under upward
// rounding, a downward one as the negation of an upward one (aux_rounding.h),
// with the same values as bound_mult / bound_cmult in their directions.  The
// mode is switched only when a step computes, and is left as those steps in
// their order would leave it.

namespace {

// A closed zero factor makes the product an exact 0, infinite partner
// included.
bool exact_zero_product(const end_pair& y, const end_pair& z) {
  return (y.second == 0.0 && !y.first) || (z.second == 0.0 && !z.first);
}

// One end of y * z; the mode is upward unless the product is an exact 0.
end_pair product_in_up(const end_pair& y, const end_pair& z, bool down) {
  if (exact_zero_product(y, z)) return end_pair(false, 0.0);
  return end_pair(y.first || z.first,
                  down ? aux::mul_down_in_up(y.second, z.second) : aux::mul_in_up(y.second, z.second));
}

// lo = down(a * k), hi = up(b * k), each exactly 0 when k or a closed zero
// end makes it so.  Only the downward step computing leaves the mode
// downward.
void scaled_ends_in_up(const end_pair& a, const end_pair& b, double k, end_pair& lo, end_pair& hi) {
  const bool lo_exact = k == 0.0 || (a.second == 0.0 && !a.first);
  const bool hi_exact = k == 0.0 || (b.second == 0.0 && !b.first);
  if (!lo_exact || !hi_exact) aux::round_up();
  lo = lo_exact ? end_pair(false, 0.0) : end_pair(a.first, aux::mul_down_in_up(a.second, k));
  hi = hi_exact ? end_pair(false, 0.0) : end_pair(b.first, aux::mul_in_up(b.second, k));
  if (hi_exact && !lo_exact) aux::round_down();
}

}  // namespace

// ---------------------------------------------------------------------------
// Comparison of x with f

truth_value bound::truth_value_for_constraint(aux::real a, aux::real b, bool as, bool bs, end_pair f_lb,
                                              end_pair f_ub, const reason_idx& L, const reason_idx& U,
                                              std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  assert(!L.empty() && "! reasons_for_rhs_lb.empty()");
  assert(!U.empty() && "! reasons_for_rhs_ub.empty()");
  const double fl = f_lb.second, fu = f_ub.second;
  const bool fls = f_lb.first, fus = f_ub.first;
  auto give = [&reasons](const reason_idx& r, unsigned x_side) {
    for (unsigned i = 0; i < r.n; ++i) reasons.push_back(r.v[i]);
    reasons.push_back(x_side);
    return truth_value::make_false();
  };
  // x entirely below f / entirely above f.
  const bool below_ns = fl > b || (fl == b && (bs || fls));
  const bool above_ns = a > fu || (a == fu && (as || fus));
  switch (_rel) {
    case TOVI_GEQ:
      if (below_ns) return give(L, 2);
      if (a >= fu) return truth_value::make_true();
      return truth_value();
    case TOVI_GRE:
      if (fl >= b) return give(L, 2);
      if (above_ns) return truth_value::make_true();
      return truth_value();
    case TOVI_LEQ:
      if (above_ns) return give(U, 1);
      if (fl >= b) return truth_value::make_true();
      return truth_value();
    case TOVI_LES:
      if (a >= fu) return give(U, 1);
      if (below_ns) return truth_value::make_true();
      return truth_value();
    default:
      assert(_rel == TOVI_EQU);
      if (below_ns) return give(L, 2);
      if (above_ns) return give(U, 1);
      if (a == b && b == fl && fl == fu && !as && !bs && !fls && !fus) return truth_value::make_true();
      return truth_value();
  }
}

// ---------------------------------------------------------------------------
// Per class

truth_value cb_add::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                               bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub,
                                               bool y_ubs, aux::real z_lb, bool z_lbs, aux::real z_ub, bool z_ubs,
                                               std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  aux::round_up();
  const end_pair lo(y_lbs || z_lbs, aux::add_down_in_up(y_lb, z_lb));
  const end_pair hi(y_ubs || z_ubs, aux::add_in_up(y_ub, z_ub));
  return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3, 5}, {4, 6}, reasons);
}

truth_value cb_sub::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                               bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub,
                                               bool y_ubs, aux::real z_lb, bool z_lbs, aux::real z_ub, bool z_ubs,
                                               std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  aux::round_up();
  const end_pair lo(y_lbs || z_ubs, aux::sub_down_in_up(y_lb, z_ub));
  const end_pair hi(y_ubs || z_lbs, aux::sub_in_up(y_ub, z_lb));
  return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3, 6}, {4, 5}, reasons);
}

truth_value cb_mult::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                                bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub,
                                                bool y_ubs, aux::real z_lb, bool z_lbs, aux::real z_ub, bool z_ubs,
                                                std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  const end_pair args[4] = {end_pair(y_lbs, y_lb), end_pair(y_ubs, y_ub), end_pair(z_lbs, z_lb),
                            end_pair(z_ubs, z_ub)};
  end_pair lo, hi;
  cb_mult::enclose_function(args, lo, hi);
  return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3, 4, 5, 6},
                                    {3, 4, 5, 6}, reasons);
}

truth_value cb_min::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                               bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub,
                                               bool y_ubs, aux::real z_lb, bool z_lbs, aux::real z_ub, bool z_ubs,
                                               std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  const end_pair lo = smaller(end_pair(y_lbs, y_lb), end_pair(z_lbs, z_lb));
  const end_pair hi = smaller(end_pair(y_ubs, y_ub), end_pair(z_ubs, z_ub));
  return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3, 5}, {4, 6}, reasons);
}

truth_value cb_max::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                               bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub,
                                               bool y_ubs, aux::real z_lb, bool z_lbs, aux::real z_ub, bool z_ubs,
                                               std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  const end_pair lo = larger(end_pair(y_lbs, y_lb), end_pair(z_lbs, z_lb));
  const end_pair hi = larger(end_pair(y_ubs, y_ub), end_pair(z_ubs, z_ub));
  return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3, 5}, {4, 6}, reasons);
}

truth_value cb_cmul::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                                bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub,
                                                bool y_ubs, std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  const end_pair args[2] = {end_pair(y_lbs, y_lb), end_pair(y_ubs, y_ub)};
  end_pair lo, hi;
  cb_cmul::enclose_function(args, lo, hi);
  // A negative factor takes each end of the product from the other end of y.
  if (_factor >= 0.0)
    return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3}, {4}, reasons);
  return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {4}, {3}, reasons);
}

truth_value cb_abs::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                               bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub,
                                               bool y_ubs, std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  const end_pair args[2] = {end_pair(y_lbs, y_lb), end_pair(y_ubs, y_ub)};
  end_pair lo, hi;
  cb_abs::enclose_function(args, lo, hi);
  // The reasons are y's ends that the enclosure was taken from.
  if (y_lb >= 0.0)
    return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3}, {4, 3},
                                      reasons);
  if (y_ub <= 0.0)
    return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {4}, {3, 4}, reasons);
  // y_lb < 0 < y_ub (or an end that is not a number, which yields no verdict).
  return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3, 4}, {3, 4},
                                    reasons);
}

truth_value cb_exp::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                               bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub,
                                               bool y_ubs, std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  const end_pair lo(y_lbs, exp_dir(y_lb, MPFR_RNDD));
  const end_pair hi(y_ubs, exp_dir(y_ub, MPFR_RNDU));
  return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3}, {4}, reasons);
}

truth_value cb_pow::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                               bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub,
                                               bool y_ubs, std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  const end_pair args[2] = {end_pair(y_lbs, y_lb), end_pair(y_ubs, y_ub)};
  end_pair lo, hi;
  cb_pow::enclose_function(args, lo, hi);
  // The reasons are y's ends that the enclosure was taken from.
  if (_n % 2 != 0)
    return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3}, {4}, reasons);
  if (y_lb >= 0.0)
    return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3}, {3, 4}, reasons);
  if (y_ub <= 0.0)
    return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {4}, {3, 4}, reasons);
  return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {4, 3}, {3, 4}, reasons);
}

namespace {

// x rel (an even root of y) over a box where y >= 0 throughout.
truth_value even_root_truth(bound& b, long n, aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                            bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub, bool y_ubs,
                            std::vector<unsigned>& reasons) {
  // An even root has a solution of either sign; x's interval picks the branch.
  if (lhs_ub < 0.0) {
    const end_pair lo(y_ubs, -root_dir(y_ub, n, MPFR_RNDU));
    const end_pair hi(y_lbs, -root_dir(y_lb, n, MPFR_RNDD));
    return b.truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {4, 2, 1},
                                        {3, 2, 1}, reasons);
  }
  const end_pair lo(y_lbs, root_dir(y_lb, n, MPFR_RNDD));
  const end_pair hi(y_ubs, root_dir(y_ub, n, MPFR_RNDU));
  return b.truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3, 1, 2}, {4, 1, 2},
                                      reasons);
}

}  // namespace

truth_value cb_nrt::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                               bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub,
                                               bool y_ubs, std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  const long n = _n;
  if (n % 2 != 0) {
    const end_pair lo(y_lbs, root_dir(y_lb, n, MPFR_RNDD));
    const end_pair hi(y_ubs, root_dir(y_ub, n, MPFR_RNDU));
    return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3}, {4}, reasons);
  }
  // An even root exists only for y >= 0, and a point of y below 0 satisfies
  // no bound on it: below 0 throughout the bound is false (y's upper bound
  // is the reason).
  if (y_ub < 0.0 || (y_ub == 0.0 && y_ubs)) {
    reasons.push_back(4);
    return truth_value::make_false();
  }
  if (!(y_lb < 0.0)) return even_root_truth(*this, n, lhs_lb, lhs_lb_strict, lhs_ub, lhs_ub_strict, y_lb, y_lbs, y_ub,
                                            y_ubs, reasons);
  // y may be negative: the part of the box where y >= 0 decides falsity for
  // the whole box (the rest fails anyway), but never truth.  A bound judged
  // true must stay true on every part of the box: a clause set aside as
  // true is not looked at again below, so a part where y < 0 would become a
  // candidate solution with a false clause.
  const truth_value on_defined = even_root_truth(*this, n, lhs_lb, lhs_lb_strict, lhs_ub, lhs_ub_strict, 0.0,
                                                 /*y_lbs=*/false, y_ub, y_ubs, reasons);
  if (on_defined.is_false()) return on_defined;
  reasons.clear();
  return truth_value();
}

// ---------------------------------------------------------------------------
// Cosine and sine

void cb_cos_sin::fmod(aux::real& lb, aux::real& ub) {
  // Beyond 32 bits of whole periods (or with an infinite end) the ends are
  // left as they are; the cosine range is then the whole [-1, 1].
  tovi_ops::cos_sin_fmod(lb, ub);
}

void cb_cos_sin::cos_range(bool is_sin, end_pair y_lb, end_pair y_ub, end_pair& lo, end_pair& hi) {
  tovi_ops::var_ends y;
  y.lb = {y_lb.second, y_lb.first};
  y.ub = {y_ub.second, y_ub.first};
  y.is_int = y.is_bool = false;
  tovi_ops::cos_range(y, is_sin, true, lo, hi);
}

truth_value cb_cos_sin::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                                   bool lhs_ub_strict, aux::real y_lb, bool y_lbs, aux::real y_ub,
                                                   bool y_ubs, std::vector<unsigned>& reasons) {
  assert(reasons.empty());
  end_pair lo, hi;
  cos_range(_is_sin, end_pair(y_lbs, y_lb), end_pair(y_ubs, y_ub), lo, hi);
  return truth_value_for_constraint(lhs_lb, lhs_ub, lhs_lb_strict, lhs_ub_strict, lo, hi, {3, 4}, {3, 4}, reasons);
}

// ---------------------------------------------------------------------------
// Enclosures of f: the ends the truth values above compare x with (those
// of the products, powers, absolute values and scalings read them from
// here), also for a caller that evaluates a chain of definitions x = f(...)
// itself.

bool cb_add::enclose_function(const end_pair* a, end_pair& lo, end_pair& hi) const {
  aux::round_up();
  lo = end_pair(a[0].first || a[2].first, aux::add_down_in_up(a[0].second, a[2].second));
  hi = end_pair(a[1].first || a[3].first, aux::add_in_up(a[1].second, a[3].second));
  return true;
}

bool cb_sub::enclose_function(const end_pair* a, end_pair& lo, end_pair& hi) const {
  aux::round_up();
  lo = end_pair(a[0].first || a[3].first, aux::sub_down_in_up(a[0].second, a[3].second));
  hi = end_pair(a[1].first || a[2].first, aux::sub_in_up(a[1].second, a[2].second));
  return true;
}

bool cb_mult::enclose_function(const end_pair* a, end_pair& lo, end_pair& hi) const {
  const end_pair ys[2] = {a[0], a[1]};
  const end_pair zs[2] = {a[2], a[3]};
  bool any_computed = false;
  for (const end_pair& y : ys)
    for (const end_pair& z : zs) any_computed = any_computed || !exact_zero_product(y, z);
  if (any_computed) aux::round_up();
  end_pair products[8];
  size_t k = 0;
  for (bool down : {true, false})
    for (const end_pair& y : ys)
      for (const end_pair& z : zs) products[k++] = product_in_up(y, z, down);
  hull_of_products(products, 8, lo, hi);
  return true;
}

bool cb_min::enclose_function(const end_pair* a, end_pair& lo, end_pair& hi) const {
  lo = smaller(a[0], a[2]);
  hi = smaller(a[1], a[3]);
  return true;
}

bool cb_max::enclose_function(const end_pair* a, end_pair& lo, end_pair& hi) const {
  lo = larger(a[0], a[2]);
  hi = larger(a[1], a[3]);
  return true;
}

bool cb_cmul::enclose_function(const end_pair* a, end_pair& lo, end_pair& hi) const {
  if (_factor >= 0.0) scaled_ends_in_up(a[0], a[1], _factor, lo, hi);
  else scaled_ends_in_up(a[1], a[0], _factor, lo, hi);
  return true;
}

bool cb_abs::enclose_function(const end_pair* a, end_pair& lo, end_pair& hi) const {
  if (a[0].second >= 0.0) {
    lo = a[0];
    hi = a[1];
  } else if (a[1].second <= 0.0) {
    lo = end_pair(a[1].first, -a[1].second);
    hi = end_pair(a[0].first, -a[0].second);
  } else {
    lo = end_pair(false, 0.0);
    hi = larger(end_pair(a[0].first, -a[0].second), a[1]);
  }
  return true;
}

bool cb_exp::enclose_function(const end_pair* a, end_pair& lo, end_pair& hi) const {
  lo = end_pair(a[0].first, exp_dir(a[0].second, MPFR_RNDD));
  hi = end_pair(a[1].first, exp_dir(a[1].second, MPFR_RNDU));
  return true;
}

bool cb_pow::enclose_function(const end_pair* a, end_pair& lo, end_pair& hi) const {
  const long n = _n;
  const end_pair& y_lb = a[0];
  const end_pair& y_ub = a[1];
  if (n % 2 != 0 || y_lb.second >= 0.0) {
    lo = end_pair(y_lb.first, pow_dir(y_lb.second, n, MPFR_RNDD));
    hi = end_pair(y_ub.first, pow_dir(y_ub.second, n, MPFR_RNDU));
  } else if (y_ub.second <= 0.0) {
    lo = end_pair(y_ub.first, pow_dir(y_ub.second, n, MPFR_RNDD));
    hi = end_pair(y_lb.first, pow_dir(y_lb.second, n, MPFR_RNDU));
  } else {
    lo = end_pair(false, 0.0);
    hi = larger(end_pair(y_lb.first, pow_dir(y_lb.second, n, MPFR_RNDU)),
                end_pair(y_ub.first, pow_dir(y_ub.second, n, MPFR_RNDU)));
  }
  return true;
}

bool cb_cos_sin::enclose_function(const end_pair* a, end_pair& lo, end_pair& hi) const {
  cos_range(_is_sin, a[0], a[1], lo, hi);
  return true;
}
