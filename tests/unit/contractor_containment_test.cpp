// Randomised soundness test of every contractor kernel: a random point that
// satisfies the constraint (checked with MPFR at 300 bits) inside a random box
// (zero, strict, infinite and point ends) must never be excluded by a new end;
// every new end must be strictly stronger than the end it replaces and name
// only ends that the contractor could read.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "tovi_interval_ops.h"

using namespace tovi_ops;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Fewer rounds under AddressSanitizer, where each round runs slower.
const int kRounds = 1500;
#else
const int kRounds = 12000;
#endif

const double kInf = std::numeric_limits<double>::infinity();

// A 300-bit MPFR number with value semantics: every constructor sets the precision and the
// destructor clears it.
struct hp {
  mpfr_t v;
  hp() { mpfr_init2(v, 300); }
  explicit hp(double d) {
    mpfr_init2(v, 300);
    mpfr_set_d(v, d, MPFR_RNDN);
  }
  hp(const hp& o) {
    mpfr_init2(v, 300);
    mpfr_set(v, o.v, MPFR_RNDN);
  }
  // Assignment keeps the 300-bit precision and rounds to nearest.
  hp& operator=(const hp& o) {
    mpfr_set(v, o.v, MPFR_RNDN);
    return *this;
  }
  ~hp() { mpfr_clear(v); }
  // down and up round toward minus and plus infinity, so the two doubles enclose the value.
  double down() const { return mpfr_get_d(v, MPFR_RNDD); }
  double up() const { return mpfr_get_d(v, MPFR_RNDU); }
  // True when the value is exactly a double.
  bool is_double() const { return mpfr_cmp_d(v, down()) == 0; }
  std::string str() const {
    char buf[128];
    mpfr_snprintf(buf, sizeof buf, "%.25Rg", v);
    return buf;
  }
};

// A real point known to lie in [lo, hi] (lo == hi when it is exact at 300
// bits; transcendental values are enclosed by directed rounding).
struct pt {
  hp lo, hi;
  void set_d(double d) {
    mpfr_set_d(lo.v, d, MPFR_RNDN);
    mpfr_set_d(hi.v, d, MPFR_RNDN);
  }
  double down() const { return lo.down(); }
  double up() const { return hi.up(); }
  // True when the enclosure is a single point that is also a double.
  bool is_double() const { return mpfr_equal_p(lo.v, hi.v) && lo.is_double(); }
  int sgn_lo() const { return mpfr_sgn(lo.v); }
  int sgn_hi() const { return mpfr_sgn(hi.v); }
  // True only for an exact integer.
  bool integral() const { return mpfr_equal_p(lo.v, hi.v) && mpfr_integer_p(lo.v); }
  std::string str() const { return "[" + lo.str() + ", " + hi.str() + "]"; }
};

// The order must match op_name's table, which is indexed by the enum value.
enum class op { add, sub, cmul, mult, abs, min, max, exp, pow, nrt, cos, sin };
const char* op_name(op o) {
  static const char* n[] = {"add", "sub", "cmul", "mult", "abs", "min", "max", "exp", "pow", "nrt", "cos", "sin"};
  return n[static_cast<int>(o)];
}
// The five ops that read z.
bool is_binary(op o) { return o == op::add || o == op::sub || o == op::mult || o == op::min || o == op::max; }

struct rng_t {
  // A fixed seed keeps runs reproducible; the test reseeds it per op.
  std::mt19937_64 g{20261214};
  double uni() { return std::uniform_real_distribution<double>(0.0, 1.0)(g); }
  // Returns a value in [0, n).
  int pick(int n) { return static_cast<int>(g() % static_cast<uint64_t>(n)); }
  bool coin() { return (g() & 1) != 0; }
  // A double of a varied magnitude and sign, zero and small integers included.
  double value(double max_exp10) {
    // Cases 0 to 3 each come up with probability 1/8, and the default with 1/2.
    switch (pick(8)) {
      case 0: return 0.0;
      case 1: return static_cast<double>(pick(11) - 5);
      case 2: return (uni() - 0.5) * 20.0;
      case 3: return 0.5 * (pick(9) - 4);
      default: {
        // m in [-1, 1) times 10^e with e in [-max_exp10, max_exp10]; for max_exp10 = 3 the
        // magnitudes run up to 1000.
        double m = uni() * 2 - 1;
        double e = (uni() * 2 - 1) * max_exp10;
        return m * std::pow(10.0, e);
      }
    }
  }
  // A uniform integer in [-span, span].
  int integer(int span) { return pick(2 * span + 1) - span; }
};

// An end of a box around the point p: its value and strictness.
side lower_end(rng_t& r, const pt& p, bool is_int) {
  // Integer ends are closed: the floor of the point, up to 3 below it, 0 when the floor is
  // positive, or far below at -1e6 minus up to 4.
  if (is_int) {
    double f = std::floor(p.down());
    switch (r.pick(4)) {
      case 0: return {f, false};
      case 1: return {f - r.pick(4), false};
      case 2: return {f > 0 ? 0.0 : f, false};
      default: return {-1e6 - r.pick(5), false};
    }
  }
  // A strict end at d is allowed only when the point is not exactly the double d, so it cannot
  // exclude the point.
  double d = p.down();
  bool exact = p.is_double();
  switch (r.pick(6)) {
    case 0: return {-kInf, false};
    case 1: return {d, exact ? false : r.coin()};
    case 2: {
      double off = std::fabs(r.value(3));
      double v = d - off;
      // Keeps v at or below d.
      if (!(v <= d)) v = d;
      // Strict is allowed when v lies below d or the point is not exactly d.
      return {v, v < d || !exact ? r.coin() : false};
    }
    case 3:
      // 0 as the lower end: strict when the point is positive, closed when it is 0, and otherwise
      // the point's own end is used.
      if (p.sgn_lo() > 0) return {0.0, r.coin()};
      if (p.sgn_lo() == 0) return {0.0, false};
      return {d, exact ? false : r.coin()};
    default: {
      // The double just below d lies strictly below the point, so either strictness keeps the
      // point inside.
      double v = std::nextafter(d, -kInf);
      return {v, r.coin()};
    }
  }
}

// The mirror of lower_end, with ceilings, +inf and the double just above.
side upper_end(rng_t& r, const pt& p, bool is_int) {
  if (is_int) {
    double c = std::ceil(p.up());
    switch (r.pick(4)) {
      case 0: return {c, false};
      case 1: return {c + r.pick(4), false};
      case 2: return {c < 0 ? 0.0 : c, false};
      default: return {1e6 + r.pick(5), false};
    }
  }
  double u = p.up();
  bool exact = p.is_double();
  switch (r.pick(6)) {
    case 0: return {kInf, false};
    case 1: return {u, exact ? false : r.coin()};
    case 2: {
      double off = std::fabs(r.value(3));
      double v = u + off;
      if (!(v >= u)) v = u;
      return {v, v > u || !exact ? r.coin() : false};
    }
    case 3:
      if (p.sgn_hi() < 0) return {0.0, r.coin()};
      if (p.sgn_hi() == 0) return {0.0, false};
      return {u, exact ? false : r.coin()};
    default: {
      double v = std::nextafter(u, kInf);
      return {v, r.coin()};
    }
  }
}

// The point lies inside the end pair ([lb, ub] with strictness)?
bool inside(const pt& p, const var_ends& e) {
  // Compares the enclosure's lo with lb and its hi with ub, so the whole enclosure must lie
  // inside; a strict end excludes equality.
  int cl = mpfr_cmp_d(p.lo.v, e.lb.value);
  int cu = mpfr_cmp_d(p.hi.v, e.ub.value);
  if (cl < 0 || (cl == 0 && e.lb.strict)) return false;
  if (cu > 0 || (cu == 0 && e.ub.strict)) return false;
  return true;
}

// The new end is violated only when the whole enclosure of the point lies
// outside it.
bool satisfies(const pt& p, const new_end& e) {
  // A lower end passes when the enclosure's hi reaches it, an upper end when its lo does; for GRE
  // at 2 with enclosure [1.9, 2.1], 2.1 > 2 passes.
  int ch = mpfr_cmp_d(p.hi.v, e.value);
  int cl = mpfr_cmp_d(p.lo.v, e.value);
  switch (e.rel) {
    case TOVI_GRE: return ch > 0;
    case TOVI_GEQ: return ch >= 0;
    case TOVI_LES: return cl < 0;
    case TOVI_LEQ: return cl <= 0;
    default: return false;
  }
}

// Progress means the end moves inward, or keeps its value while turning a closed end strict.
bool stronger_than_current(const new_end& e, const var_ends& cur) {
  bool s = e.rel == TOVI_GRE || e.rel == TOVI_LES;
  if (e.is_lower()) return e.value > cur.lb.value || (e.value == cur.lb.value && !cur.lb.strict && s);
  return e.value < cur.ub.value || (e.value == cur.ub.value && !cur.ub.strict && s);
}

struct scenario {
  op o;
  rel_op rel;
  int n = 1;       // exponent
  double k = 0;    // constant factor
  // z is the same variable as y.
  bool alias_yz = false;
  bool ints = false;  // integer variables
  pt px, py, pz;
  // The boxes and relation passed to the kernel.
  cb_input in;
};

// x = f(y, z) enclosed at 300 bits; y and z are exact.  False when f is
// undefined at the point.
bool eval_f(scenario& s, pt& f) {
  // Two passes: lo is rounded down and hi is rounded up, both computed from the exact y and z.
  for (int d = 0; d < 2; ++d) {
    mpfr_rnd_t m = d == 0 ? MPFR_RNDD : MPFR_RNDU;
    mpfr_ptr o = d == 0 ? f.lo.v : f.hi.v;
    mpfr_srcptr y = s.py.lo.v, z = s.pz.lo.v;
    switch (s.o) {
      case op::add: mpfr_add(o, y, z, m); break;
      case op::sub: mpfr_sub(o, y, z, m); break;
      case op::cmul: mpfr_mul_d(o, y, s.k, m); break;
      case op::mult: mpfr_mul(o, y, z, m); break;
      case op::abs: mpfr_abs(o, y, m); break;
      case op::min: mpfr_min(o, y, z, m); break;
      case op::max: mpfr_max(o, y, z, m); break;
      case op::exp: mpfr_exp(o, y, m); break;
      case op::pow: mpfr_pow_ui(o, y, s.n, m); break;
      case op::cos: mpfr_cos(o, y, m); break;
      case op::sin: mpfr_sin(o, y, m); break;
      case op::nrt:
        // An even root of a negative y has no real value, and the scenario is dropped.
        if (s.n % 2 == 0 && mpfr_sgn(y) < 0) return false;
        mpfr_rootn_ui(o, y, s.n, m);
        break;
    }
  }
  return true;
}

// Moves the 300-bit value f by a random non-negative amount in the direction
// the relation allows (x rel f).
void offset_by_relation(rng_t& r, rel_op rel, pt& f, bool integral) {
  // Equality keeps x at f.
  if (rel == TOVI_EQU) return;
  double d = integral ? static_cast<double>(r.pick(4)) : std::fabs(r.value(4));
  if (rel == TOVI_GRE || rel == TOVI_LES) {
    // Strict relations need a positive offset so that x rel f still holds.
    if (d == 0) d = integral ? 1 : std::fabs(r.value(2)) + 1e-9;
  }
  // For x > f or x >= f, x moves up from f; otherwise it moves down.
  if (rel == TOVI_GRE || rel == TOVI_GEQ) {
    mpfr_add_d(f.lo.v, f.lo.v, d, MPFR_RNDD);
    mpfr_add_d(f.hi.v, f.hi.v, d, MPFR_RNDU);
  } else {
    mpfr_sub_d(f.lo.v, f.lo.v, d, MPFR_RNDD);
    mpfr_sub_d(f.hi.v, f.hi.v, d, MPFR_RNDU);
  }
}

bool make_scenario(rng_t& r, scenario& s) {
  // TOVI_EQU is listed twice, so equality comes up a third of the time.
  static const rel_op rels[] = {TOVI_GRE, TOVI_GEQ, TOVI_LES, TOVI_LEQ, TOVI_EQU, TOVI_EQU};
  s.rel = rels[r.pick(6)];
  // One binary scenario in five uses y as z.
  s.alias_yz = is_binary(s.o) && r.pick(5) == 0;
  s.ints = (s.o == op::add || s.o == op::sub || s.o == op::mult || s.o == op::min || s.o == op::max ||
            s.o == op::abs || s.o == op::cmul || s.o == op::pow) && r.pick(4) == 0;
  if (s.o == op::pow || s.o == op::nrt) s.n = 1 + r.pick(5);
  if (s.o == op::cmul) s.k = s.ints ? r.integer(4) : r.value(3);
  // Exponent ranges per op: cos and sin sometimes get arguments near 10^300, exp keeps y within
  // 10^2.5 so exp(y) stays finite, and pow and nrt stay within 10^4.
  double emax = (s.o == op::cos || s.o == op::sin) ? (r.pick(4) == 0 ? 300 : 3)
                : (s.o == op::exp) ? 2.5 : (s.o == op::pow || s.o == op::nrt) ? 4 : 8;
  if (s.ints) {
    // pow integers stay within 20 in magnitude, so powers up to the fifth remain moderate.
    s.py.set_d(r.integer(s.o == op::pow ? 20 : 1000));
    s.pz.set_d(r.integer(1000));
  } else {
    s.py.set_d(r.value(emax));
    s.pz.set_d(r.value(emax));
  }
  if (s.alias_yz) s.pz = s.py;
  // Two thirds of the even-root scenarios build x first, so negative roots are covered too.
  if (s.o == op::nrt && s.n % 2 == 0 && r.pick(3) > 0) {
    // Either sign of the root: choose x first, y = x^n.
    s.px.set_d(r.value(3));
    mpfr_pow_ui(s.py.lo.v, s.px.lo.v, s.n, MPFR_RNDD);
    mpfr_pow_ui(s.py.hi.v, s.px.hi.v, s.n, MPFR_RNDU);
    // The scenario is dropped when x^n is not exact at 300 bits.
    if (!mpfr_equal_p(s.py.lo.v, s.py.hi.v)) return false;
    if (s.rel != TOVI_EQU) {
      // x rel (some root): move x off the root by the relation.
      offset_by_relation(r, s.rel, s.px, false);
    }
  } else {
    pt f;
    if (!eval_f(s, f)) return false;
    s.px = f;
    bool integral = s.ints && f.integral();
    // Integer scenarios need an integral f so that x can be an integer too.
    if (s.ints && !integral) return false;
    offset_by_relation(r, s.rel, s.px, integral);
  }
  // x is an integer variable only for an integral point below 1e9 in magnitude.
  bool ints_x = s.ints && s.px.integral() && std::fabs(s.px.down()) < 1e9;
  const pt* pts[3] = {&s.px, &s.py, &s.pz};
  for (int i = 0; i < 3; ++i) {
    bool is_int = (i == 0) ? ints_x : s.ints;
    var_ends& e = s.in.v[i];
    e.is_int = is_int;
    e.is_bool = false;
    e.lb = lower_end(r, *pts[i], is_int);
    e.ub = upper_end(r, *pts[i], is_int);
    // Drops empty boxes that have equal end values with a strict end.
    if (e.lb.value == e.ub.value && (e.lb.strict || e.ub.strict)) return false;
    // The generated box must hold the point.
    if (!inside(*pts[i], e)) return false;
  }
  // The alias gives z exactly y's box.
  if (s.alias_yz) s.in.v[2] = s.in.v[1];
  s.in.rel = s.rel;
  s.in.same_yz = s.alias_yz;
  s.in.same_xy = s.in.same_xz = false;
  return true;
}

// Dispatches to the scenario's kernel: cmul passes k, pow and nrt pass n, and cos and sin share
// one kernel.
void run_kernel(const scenario& s, end_list& out) {
  switch (s.o) {
    case op::add: contract_add(s.in, out); break;
    case op::sub: contract_sub(s.in, out); break;
    case op::cmul: contract_cmul(s.in, s.k, out); break;
    case op::mult: contract_mult(s.in, out); break;
    case op::abs: contract_abs(s.in, out); break;
    case op::min: contract_min(s.in, out); break;
    case op::max: contract_max(s.in, out); break;
    case op::exp: contract_exp(s.in, out); break;
    case op::pow: contract_pow(s.in, s.n, out); break;
    case op::nrt: contract_nrt(s.in, s.n, out); break;
    case op::cos: contract_cos_sin(s.in, false, out); break;
    case op::sin: contract_cos_sin(s.in, true, out); break;
  }
}

// Failure text with the op, its parameters, the point and the boxes, printed at 17 digits.
std::string describe(const scenario& s) {
  std::ostringstream os;
  os.precision(17);
  os << op_name(s.o) << " rel=" << s.rel << " n=" << s.n << " k=" << s.k << " alias=" << s.alias_yz
     << " ints=" << s.ints << "\n  point x=" << s.px.str() << " y=" << s.py.str() << " z=" << s.pz.str();
  const char* nm = "xyz";
  for (int i = 0; i < 3; ++i)
    os << "\n  " << nm[i] << " in " << (s.in.v[i].lb.strict ? "(" : "[") << s.in.v[i].lb.value << ", "
       << s.in.v[i].ub.value << (s.in.v[i].ub.strict ? ")" : "]");
  return os.str();
}

class ContainmentTest : public ::testing::TestWithParam<op> {};

TEST_P(ContainmentTest, NoSolutionExcludedAndEveryEndProgresses) {
  rng_t r;
  r.g.seed(1000 + static_cast<int>(GetParam()));
  // Each kernel runs under a randomly chosen rounding mode, so its results must not depend on
  // round-to-nearest; the mode is reset before the checks.
  static const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TONEAREST, FE_TOWARDZERO};
  int produced = 0, checked = 0;
  for (int round = 0; round < kRounds; ++round) {
    scenario s;
    s.o = GetParam();
    if (!make_scenario(r, s)) continue;
    ++checked;
    std::fesetround(modes[r.pick(4)]);
    end_list out;
    run_kernel(s, out);
    std::fesetround(FE_TONEAREST);
    const pt* pts[3] = {&s.px, &s.py, &s.pz};
    unsigned max_pos = is_binary(s.o) ? 6 : 4;
    for (unsigned i = 0; i < out.size(); ++i) {
      const new_end& e = out[i];
      ++produced;
      // Targets 0 to 2 are x, y and z, and unary ops reach only x and y.
      ASSERT_LT(e.target, is_binary(s.o) ? 3 : 2) << describe(s);
      ASSERT_GE(e.nreasons, 1) << describe(s);
      for (unsigned j = 0; j < e.nreasons; ++j) {
        // Reason positions 1 to 6 (1 to 4 for unary ops) name the ends of x, y and z in pairs.
        ASSERT_GE(e.reasons[j], 1) << describe(s);
        ASSERT_LE(e.reasons[j], max_pos) << describe(s);
      }
      const var_ends& cur = s.in.v[e.target];
      ASSERT_TRUE(stronger_than_current(e, cur))
          << describe(s) << "\n  new end target " << int(e.target) << " rel " << e.rel << " " << e.value;
      // Integer variables only receive closed ends.
      if (cur.is_int) {
        ASSERT_TRUE(e.rel == TOVI_GEQ || e.rel == TOVI_LEQ);
      }
      // The point must stay on the kept side of the new end.
      ASSERT_TRUE(satisfies(*pts[e.target], e))
          << describe(s) << "\n  excludes the point: target " << int(e.target) << " rel " << e.rel
          << " value " << e.value;
    }
  }
  // More than a quarter of the rounds must give a valid scenario, and the kernels must produce new
  // ends numbering more than a quarter of the checked scenarios.
  EXPECT_GT(checked, kRounds / 4);
  EXPECT_GT(produced, checked / 4) << "the kernel hardly ever narrows anything";
}

// Each instance is named after its op.
INSTANTIATE_TEST_SUITE_P(AllContractors, ContainmentTest,
                         ::testing::Values(op::add, op::sub, op::cmul, op::mult, op::abs, op::min,
                                           op::max, op::exp, op::pow, op::nrt, op::cos, op::sin),
                         [](const ::testing::TestParamInfo<op>& i) { return std::string(op_name(i.param)); });

}  // namespace
