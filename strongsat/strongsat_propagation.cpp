// Evaluation of an oriented strongsat model: every feeder gets a value of its
// own inside the candidate box (a point where it can), every defined variable
// is computed from its equation in dependency order with outward-rounded
// interval arithmetic, and then every constraint is tested for certain
// satisfaction.  Any operation that is undefined on its operands, and any
// evaluation that cannot go on, answers "not proven".
#include <mpfr.h>

#include <cmath>
#include <limits>

#include "strongsat_internal.h"

namespace strongsat {

using dinterval = strongsat_graph::dinterval;
using dtable = strongsat_graph::dtable;

// Writes iv in the bracket form of dinterval::print.
void put(std::ostream& os, const dinterval& iv) { iv.print(os); }

namespace {

// The ends of unknown_violation; its lower end -inf is never above 0, so is_consistent does not
// count an untestable constraint as violated.
const double inf = std::numeric_limits<double>::infinity();

// The constraint may be violated anywhere: the answer when a test cannot be made.
dinterval unknown_violation() { return dinterval(-inf, inf); }

// Every comparison with NaN is false, so the order tests on interval ends give no answer for such
// an interval; callers check this first.
bool has_nan(const dinterval& iv) { return std::isnan(iv.lb()) || std::isnan(iv.ub()); }

// Branch rule of an inverse cosine or sine: the preimage of lhs nearest to
// the half-period of q's midpoint, q being the candidate value of the argument.
// Far out (or unbounded) the number of half-periods no longer fits an
// integer: no branch is chosen.
bool inverse_trig(bool is_sin, const dinterval& lhs, const dinterval& q, dinterval& out) {
  // Midpoint as lb plus half the width; for an unbounded q it is infinite or NaN, and the test
  // below refuses both, since !(x < 1e15) is true for NaN.
  const double m = q.lb() + (q.ub() - q.lb()) * 0.5;
  const double p = 4 * std::atan(1.0);
  if (!(std::fabs(m / p) < 1e15)) return false;
  // Sign of the midpoint; the branch is built for |m| and then moved to the midpoint's side.
  const long s = m >= 0 ? 1 : -1;
  mpfi_t a, pi, r, t;
  mpfi_init(a);
  mpfi_init(pi);
  mpfi_init(r);
  mpfi_init(t);
  strongsat_graph::to_mpfi(lhs, a);
  if (is_sin)
    mpfi_asin(r, a);
  else
    mpfi_acos(r, a);
  // The principal value is rounded outward to doubles and loaded back, so a holds a double-ended
  // enclosure of asin or acos of lhs.
  strongsat_graph::to_mpfi(strongsat_graph::interval_from_mpfi(r), a);
  mpfi_const_pi(pi);
  if (!is_sin) {
    // acos lies in [0, pi] and k counts whole half-periods below |m|. On an even half-period cos
    // falls and the preimage is k*pi + a, on an odd one it rises and it is (k+1)*pi - a; cos is
    // even, so s moves it to m's side. Example: m = 4, lhs = 0.5 gives k = 1 and 2*pi - pi/3,
    // about 5.24.
    const long k = static_cast<long>(std::floor(std::fabs(m / p)));
    if (k % 2 == 0) {
      mpfi_mul_si(t, pi, k);
      mpfi_add(r, t, a);
    } else {
      mpfi_mul_si(t, pi, k + 1);
      mpfi_sub(r, t, a);
    }
    mpfi_mul_si(r, r, s);
  } else {
    // asin lies in [-pi/2, pi/2], so tt is the multiple of pi nearest |m|: sin(t*pi + a) equals
    // sin a for even t and sin(t*pi - a) does for odd t. Example: m = 3, lhs = 0.5 gives tt = 1
    // and pi - pi/6, about 2.62.
    const long tt = static_cast<long>(std::floor(0.5 + std::fabs(m / p)));
    mpfi_mul_si(t, pi, s * tt);
    if (tt % 2 == 0)
      mpfi_add(r, t, a);
    else
      mpfi_sub(r, t, a);
  }
  out = strongsat_graph::interval_from_mpfi(r);
  mpfi_clear(a);
  mpfi_clear(pi);
  mpfi_clear(r);
  mpfi_clear(t);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The certain relation test

bool strongsat_graph::relation_holds(const dinterval& left, relop rel, const dinterval& right, dinterval& violation) {
  // A NaN end allows no test; the violation is the whole line.
  if (has_nan(left) || has_nan(right)) {
    violation = unknown_violation();
    return false;
  }
  dinterval diff;
  // The difference is oriented so a positive value means the relation is broken: left - right for
  // <, <= and =, right - left for > and >=. Example: left [1, 2], right [2, 3] for <= gives [-2,
  // 0].
  switch (rel) {
    case LEQ:
    case LES:
      diff = left - right;
      break;
    case GEQ:
    case GRE:
      diff = right - left;
      break;
    case EQU:
      diff = left - right;
      break;
    default:
      return false;
  }
  // A NaN difference, such as inf - inf, is replaced by the whole line.
  if (has_nan(diff)) diff = unknown_violation();
  switch (rel) {
    case LEQ:
      violation = diff;
      // Certain means for every pair of points: the largest left value may not exceed the smallest
      // right one. In the example above <= holds (2 <= 2) while < fails.
      return left.ub() <= right.lb();
    case LES:
      violation = diff;
      return left.ub() < right.lb();
    case GEQ:
      violation = diff;
      return left.lb() >= right.ub();
    case GRE:
      violation = diff;
      return left.lb() > right.ub();
    default:
      // Equality is certain only when both sides are the same single point; any width fails,
      // though the violation |left - right| still starts at 0 when the two overlap.
      violation = absolute(diff);
      return left.lb() == left.ub() && left.ub() == right.lb() && right.lb() == right.ub();
  }
}

bool strongsat_graph::is_satisfied(const constraint* c, const dtable& table, dinterval& violation) {
  // A simple bound compares its variable with the point [rhs, rhs].
  if (c->is_sb()) {
    const auto* sb = static_cast<const simple_bound*>(c);
    return relation_holds(table.val(sb->lhs), sb->rel, dinterval(sb->rhs, sb->rhs), violation);
  }
  if (const auto* u = dynamic_cast<const unary_complex_bound*>(c)) {
    // Both variables must have valuations; the right-hand side is built from the argument and
    // compared with lhs.
    assert(table.is_defined(u->lhs));
    assert(table.is_defined(u->arg));
    const dinterval& a = table.val(u->arg);
    dinterval right;
    switch (u->op) {
      case CMUL:
        right = a * dinterval(u->factor, u->factor);
        break;
      // Outside their domains a power or root gives no value: the
      // constraint does not certainly hold.
      case POW:
        if (!a.power_defined(u->exponent)) {
          violation = unknown_violation();
          return false;
        }
        right = a.power(u->exponent);
        break;
      case NRT:
        if (!a.nroot_defined(u->exponent)) {
          violation = unknown_violation();
          return false;
        }
        right = a.nroot(u->exponent);
        break;
      case COS:
        right = a.cosine();
        break;
      case SIN:
        right = a.sine();
        break;
      case EXP:
        right = a.exponential();
        break;
      case ABS:
        // absolute asserts lb <= ub, which a NaN end fails, so NaN is turned away first.
        if (has_nan(a)) {
          violation = unknown_violation();
          return false;
        }
        right = a.absolute();
        break;
      // Any operator without a case here cannot be tested, so the bound is not proven.
      default:
        trace_line(propagation_diagnostics, "Encountered operator ", u->op, " in unary complex bound. ",
                   "This operator", " is currently not supported in", " the satisfaction check.");
        violation = unknown_violation();
        return false;
    }
    return relation_holds(table.val(u->lhs), u->rel, right, violation);
  }
  const auto* b = dynamic_cast<const binary_complex_bound*>(c);
  assert(b != nullptr);
  assert(table.is_defined(b->lhs));
  assert(table.is_defined(b->arg1));
  assert(table.is_defined(b->arg2));
  const dinterval& x = table.val(b->arg1);
  const dinterval& y = table.val(b->arg2);
  dinterval right;
  switch (b->op) {
    case ADD:
      right = x + y;
      break;
    case SUB:
      right = x - y;
      break;
    case MUL:
      right = x * y;
      break;
    case MIN:
    case MAX:
      // mini and maxi use std::min and std::max, whose result with a NaN depends on argument
      // order, so NaN operands are refused.
      if (has_nan(x) || has_nan(y)) {
        violation = unknown_violation();
        return false;
      }
      right = b->op == MIN ? x.mini(y) : x.maxi(y);
      break;
    default:
      trace_line(propagation_diagnostics, "Encountered operator ", b->op, " in binary complex bound. This ",
                 "operator is currently not ", "supported in", " the satisfaction check.");
      violation = unknown_violation();
      return false;
  }
  return relation_holds(table.val(b->lhs), b->rel, right, violation);
}

bool strongsat_graph::is_consistent(const dtable& box) {
  // The box needs one entry per variable, indexed by id.
  assert(box.size() == vars.size());
  if (consistency_trace.enabled) {
    consistency_trace.get_stream() << "Checking the consistency of the following box." << std::endl;
    box.print(vars, consistency_trace.get_stream());
  }
  bool all = true;
  for (const constraint* c : constraints) {
    dinterval violation;
    // Only the violation is used: a constraint is consistent when the violation's lower end is at
    // most 0, i.e. not certainly broken. Example: left [1, 3] <= right [2, 2] gives [-1, 1],
    // consistent though not certain.
    is_satisfied(c, box, violation);
    assert(violation.is_set());
    const bool ok = violation.lb() <= 0;
    // Every constraint is evaluated even after a failure, so the trace lists them all.
    all = all && ok;
    if (consistency_trace.enabled) {
      std::ostream& os = consistency_trace.get_stream();
      os << "Checking violation of " << "constraint ";
      c->print(os);
      os << "." << std::endl << "\tViolation: ";
      violation.print(os);
      os << std::endl << "\t" << (ok ? "[consistent]" : "[inconsistent]") << std::endl;
    }
  }
  trace_line(consistency_trace, "Consistency check ", all ? "successful" : "failed");
  return all;
}

// ---------------------------------------------------------------------------
// Propagation of one equation toward its defined variable

bool strongsat_graph::propagate(const binary_complex_bound* c, const variable* d, dtable& stsat_box,
                                const dtable& /*cand_sol_box*/) {
  // d must still lack a value; propagation_passes calls this only once the other two variables of
  // c have one.
  assert(!stsat_box.is_defined(d));
  const auto v = [&stsat_box](const variable* x) -> const dinterval& { return stsat_box.val(x); };
  dinterval out;
  switch (c->op) {
    case ADD:
      // lhs = arg1 + arg2 solved for d: arg1 = lhs - arg2, arg2 = lhs - arg1. Example: lhs [5, 5],
      // arg2 [2, 2] gives arg1 [3, 3].
      out = d == c->lhs ? v(c->arg1) + v(c->arg2) : d == c->arg1 ? v(c->lhs) - v(c->arg2) : v(c->lhs) - v(c->arg1);
      break;
    case SUB:
      // lhs = arg1 - arg2 solved: arg1 = lhs + arg2, arg2 = arg1 - lhs.
      out = d == c->lhs ? v(c->arg1) - v(c->arg2) : d == c->arg1 ? v(c->lhs) + v(c->arg2) : v(c->arg1) - v(c->lhs);
      break;
    case MUL:
      if (d == c->lhs) {
        out = v(c->arg1) * v(c->arg2);
        break;
      }
      {
        // Solving lhs = arg1 * arg2 for one factor divides by the other, which must exclude 0,
        // e.g. [-1, 2] is refused.
        const dinterval& divisor = d == c->arg1 ? v(c->arg2) : v(c->arg1);
        if (has_nan(divisor) || divisor.contains_zero()) {
          trace_line(propagation_diagnostics, "division by 0 in mul");
          return false;
        }
        out = v(c->lhs) / divisor;
      }
      break;
    case MIN:
    case MAX:
      // Only the lhs of a MIN or MAX equation can be defined from it; the arguments cannot be
      // recovered.
      if (d != c->lhs) {
        trace_line(propagation_diagnostics,
                   c->op == MIN ? "unsupported propagation for minimum" : "unsupported propagation for maximum");
        assert(d == c->lhs);
      }
      if (has_nan(v(c->arg1)) || has_nan(v(c->arg2))) return false;
      out = c->op == MIN ? v(c->arg1).mini(v(c->arg2)) : v(c->arg1).maxi(v(c->arg2));
      break;
    default:
      trace_line(propagation_diagnostics, "encountered binary complex bound ", "with operator ", c->op,
                 ". This operator is currently not ", "supported by the strong ", "satisfiability check.");
      return false;
  }
  // From here d counts as defined, so equations waiting on it can become ready in
  // propagation_passes.
  stsat_box.set_valuation(d, out);
  return true;
}

bool strongsat_graph::propagate(const unary_complex_bound* c, const variable* d, dtable& stsat_box,
                                const dtable& cand_sol_box) {
  assert(!stsat_box.is_defined(d));
  // other is the value of the side that is not d; propagation_passes calls this only when it is
  // defined.
  const bool to_lhs = d == c->lhs;
  const dinterval& other = stsat_box.val(to_lhs ? c->arg : c->lhs);
  if (has_nan(other)) return false;
  const int32_t n = c->exponent;
  const bool even = n % 2 == 0;
  dinterval out;
  switch (c->op) {
    case CMUL:
      // lhs = factor * arg: forward multiplies, backward divides by factor, which must not be 0.
      if (to_lhs) {
        out = dinterval(c->factor, c->factor) * other;
      } else if (c->factor == 0) {
        trace_line(propagation_diagnostics, "division by 0 in cmul");
        return false;
      } else {
        out = other / dinterval(c->factor, c->factor);
      }
      break;
    case POW:
    case NRT: {
      // lhs = arg^n and lhs = nrt(arg, n): one direction raises to the n-th
      // power, the other takes the n-th root.
      const bool is_pow = c->op == POW;
      // n = 0 works only forward for POW (x^0); every other direction involves a 0-th root.
      if (n == 0 && !(is_pow && to_lhs)) {
        trace_line(propagation_diagnostics, "division by 0 in pow ", is_pow ? "(exponent is 0)" : "(exponent is 1/0)");
        return false;
      }
      // A negative exponent divides by a power or root of other in either direction, so other must
      // exclude 0.
      if (n < 0 && other.contains_zero()) {
        trace_line(propagation_diagnostics, "division by 0 in pow");
        return false;
      }
      // POW forward and NRT backward both raise other to the n-th power (lhs = arg^n, or arg =
      // lhs^n from lhs = nrt(arg, n)); the other two directions take the n-th root.
      if (is_pow == to_lhs) {
        out = other.power(n);
        break;
      }
      // An even root of a negative value has no real preimage.
      if (even && other.lb() < 0) {
        trace_line(propagation_diagnostics, n, "-th root of negative numbers ", "is undefined.");
        return false;
      }
      out = other.nroot(n);
      // Backward through an even positive power the root is nonnegative; when arg's candidate lies
      // wholly below 0 the negative root is taken. Example: lhs [4, 4], n = 2, candidate [-3, -1]
      // gives arg [-2, -2].
      if (is_pow && n > 0 && even && cand_sol_box.val(c->arg).ub() < 0) out = out * dinterval(-1.0, -1.0);
      break;
    }
    case COS:
    case SIN:
      if (to_lhs) {
        out = c->op == COS ? other.cosine() : other.sine();
        break;
      }
      // Backward through cos or sin, lhs must lie in [-1, 1] for a preimage to exist; inverse_trig
      // then picks the branch nearest arg's candidate.
      if (!(-1 <= other.lb() && other.ub() <= 1)) {
        trace_line(propagation_diagnostics, c->op == COS ? "cos constraint not satisfied " : "sin constraint not satisfied ",
                   "as lhs contains numbers outside ", "[-1, 1].");
        return false;
      }
      if (!inverse_trig(c->op == SIN, other, cand_sol_box.val(c->arg), out)) {
        trace_line(propagation_diagnostics, "no branch of the inverse can be chosen that far out");
        return false;
      }
      break;
    case ABS:
      if (to_lhs) {
        out = other.absolute();
      } else if (other.lb() < 0) {
        trace_line(propagation_diagnostics, "abs constraint not satisfied");
        return false;
      } else {
        // Backward through abs, lhs must be nonnegative; arg takes lhs if its candidate is wholly
        // positive and -lhs otherwise. Example: lhs [2, 3], candidate [-5, 0] gives [-3, -2].
        out = cand_sol_box.val(c->arg).lb() > 0 ? other : other.negative();
      }
      break;
    case EXP:
      if (to_lhs) {
        out = other.exponential();
      } else if (!(other.lb() > 0)) {
        trace_line(propagation_diagnostics, "exp constraint not satisfied ", "as lhs contains negative numbers, ",
                   "i.e. ln not defined.");
        return false;
      } else {
        out = other.logarithm();
      }
      break;
    default:
      trace_line(propagation_diagnostics, "encountered unary complex bound with operator ", c->op,
                 ". This operator is currently not ", "supported by the strong satisfiability check.");
      return false;
  }
  stsat_box.set_valuation(d, out);
  return true;
}

// ---------------------------------------------------------------------------
// The whole evaluation

bool strongsat_graph::feeder_value(const variable* v, const std::vector<const simple_bound*>& sbs,
                                   const dtable& cand_sol_box, dtable& stsat_box,
                                   std::vector<bool>& constraint_has_propagated) {
  // Starts from v's candidate box and narrows it by each simple bound on v; lbs and ubs record
  // whether the end kept is strict.
  const dinterval& cand = cand_sol_box.val(v);
  double lb = cand.lb(), ub = cand.ub();
  bool lbs = false, ubs = false;
  for (const simple_bound* sb : sbs) {
    switch (sb->rel) {
      case GEQ:
        // A non-strict bound replaces the end only when strictly tighter, a strict one also when
        // equal, so x >= 2 with x > 2 leaves lb = 2 strict in either order.
        if (sb->rhs > lb) lb = sb->rhs, lbs = false;
        break;
      case GRE:
        if (sb->rhs >= lb) lb = sb->rhs, lbs = true;
        break;
      case LEQ:
        if (sb->rhs < ub) ub = sb->rhs, ubs = false;
        break;
      case LES:
        if (sb->rhs <= ub) ub = sb->rhs, ubs = true;
        break;
      default:
        // Equality simple bounds must not reach this point.
        assert(sb->rel != EQU);
    }
  }
  if (v->is_int) {
    // Integer ends move inward to whole numbers, and a strict end already whole steps past it:
    // lower 2.5 becomes 3, strict lower 2 becomes 3, strict upper 7 becomes 6. The ends are then
    // closed.
    if (lb != std::ceil(lb))
      lb = std::ceil(lb);
    else if (lbs)
      lb += 1;
    if (ub != std::floor(ub))
      ub = std::floor(ub);
    else if (ubs)
      ub -= 1;
    lbs = ubs = false;
  }
  // Empty when the ends cross, when either is NaN, or when they meet at a point a strict end
  // excludes, e.g. x > 2 with x <= 2.
  if (!(lb <= ub) || (lb == ub && (lbs || ubs))) {
    trace_line(propagation_diagnostics, "While propagating simple bounds into feeder ",
               "variables, detected empty intersection of ", "simple bounds.");
    return false;
  }
  double mid_lb, mid_ub;
  if (v->is_const) {
    // A constant takes its whole candidate range, so any bound cutting into it means some value of
    // the constant breaks that bound.
    if (lb != cand.lb() || ub != cand.ub() || lbs || ubs) {
      trace_line(propagation_diagnostics, "One of the simple bounds was ", "stronger than the domain bounds ",
                 "for this constant variable. This ", "means that some part of the ",
                 "constant range violates one the ", "simple bounds. The strongsat test ", "must thus fail here.");
      return false;
    }
    mid_lb = lb, mid_ub = ub;
  } else if (v->is_int) {
    // An integer variable takes its smallest admissible value.
    mid_lb = mid_ub = lb;
  } else {
    // A real variable takes the midpoint. If it lands on a strict lower end or above ub or on a
    // strict ub (ends equal or neighbouring doubles), ub is used when closed, else lb when closed,
    // else the whole interval between the strict ends.
    const double m = (ub - lb) * 0.5 + lb;
    mid_lb = mid_ub = m;
    if (m == lb && lbs) {
      if (ubs)
        mid_lb = lb, mid_ub = ub;
      else
        mid_lb = mid_ub = ub;
    } else if (m > ub || (m == ub && ubs)) {
      if (!ubs)
        mid_lb = mid_ub = ub;
      else if (!lbs)
        mid_lb = mid_ub = lb;
      else
        mid_lb = lb, mid_ub = ub;
    }
    // An unbounded side gives no finite point to start from.
    if (!std::isfinite(mid_lb) || !std::isfinite(mid_ub)) {
      trace_line(propagation_diagnostics, "For variable ", v, " no finite point could be chosen.");
      return false;
    }
  }
  assert(mid_lb <= mid_ub);
  assert(mid_lb >= lb);
  assert(mid_ub <= ub);
  const dinterval value(mid_lb, mid_ub);
  stsat_box.set_valuation(v, value);
  for (const simple_bound* sb : sbs) {
    // Non-strict comparisons let the whole-interval value between two strict ends pass; each bound
    // is then marked so final_test accepts it even though is_satisfied would refuse it.
    const bool pass = (sb->rel == LEQ || sb->rel == LES) ? sb->rhs >= value.ub() : value.lb() >= sb->rhs;
    if (!pass) {
      trace_line(propagation_diagnostics, "For variable ", v, " the midpoint generated for propagation",
                 " violates the simple bound ", sb);
      return false;
    }
    constraint_has_propagated[sb->id] = true;
  }
  return true;
}

// Applies the equations in passes until every defined variable has a value.
// A pass without progress means the orientation holds a cycle through
// equations that define their variables in advance (MIN, MAX): not proven.
bool strongsat_graph::propagation_passes(const dtable& cand_sol_box, dtable& stsat_box,
                                         std::vector<bool>& constraint_has_propagated) {
  for (;;) {
    bool considered = false, progress = false, complete = true;
    for (const constraint* c : constraints) {
      // Only complex equations define a variable; purely integer or constant ones are skipped here
      // and tested in final_test.
      if (c->is_sb() || !c->is_equation() || c->is_purely_int_or_const()) continue;
      // defined_var maps a constraint id to the variable this equation defines.
      const variable* d = defined_var[c->id];
      assert(d != nullptr);
      // An equation whose variable already has a value was applied in an earlier pass.
      if (stsat_box.is_defined(d)) {
        assert(constraint_has_propagated[c->id]);
        continue;
      }
      considered = true;
      bool ready;
      const auto* u = dynamic_cast<const unary_complex_bound*>(c);
      const auto* b = dynamic_cast<const binary_complex_bound*>(c);
      if (u != nullptr) {
        assert(d == u->lhs || u->arg == d);
        // Ready when every variable of the equation other than d has a value.
        ready = stsat_box.is_defined(d == u->lhs ? u->arg : u->lhs);
      } else {
        assert(b != nullptr);
        assert(d == b->lhs || d == b->arg1 || b->arg2 == d);
        ready = (d == b->lhs || stsat_box.is_defined(b->lhs)) && (d == b->arg1 || stsat_box.is_defined(b->arg1)) &&
                (d == b->arg2 || stsat_box.is_defined(b->arg2));
      }
      if (!ready) {
        trace_line(propagation_trace, "Constraint ", c, " is NOT yet ready for propagation.");
        // A waiting equation makes the loop run another pass.
        complete = false;
        continue;
      }
      trace_line(propagation_trace, "Constraint ", c, " is ready for propagation.");
      const bool ok = u != nullptr ? propagate(u, d, stsat_box, cand_sol_box) : propagate(b, d, stsat_box, cand_sol_box);
      if (!ok) {
        trace_line(propagation_diagnostics, "Propagation failed for ", c, ".");
        return false;
      }
      if (propagation_trace.enabled) {
        std::ostream& os = propagation_trace.get_stream();
        os << "After applying constraint ";
        c->print(os);
        os << std::endl;
        stsat_box.print(vars, os);
      }
      constraint_has_propagated[c->id] = true;
      progress = true;
    }
    // Each pass either defines at least one variable or stops here, so the loop ends.
    if (considered && !progress) {
      trace_line(propagation_diagnostics, "The strongsat graph contains an ", "unexpected cycle.");
      return false;
    }
    // No equation had to wait in this pass, so every defined variable has a value.
    if (complete) return true;
  }
}

bool strongsat_graph::final_test(const dtable& stsat_box, const std::vector<bool>& constraint_has_propagated) {
  trace_line(propagation_trace, "After having successfully ", "propagated all equality complex ",
             "bounds, now checking remaining constraints for ", "satisfaction.");
  for (const constraint* c : constraints) {
    const bool marked = constraint_has_propagated[c->id];
    // A propagated equation holds by construction, as its defined variable was computed from it;
    // is_satisfied would fail it for any non-point interval, since equality is certain only on
    // points.
    if (c->is_equation() && marked) {
      trace_line(propagation_trace, "Equality constraint ", c, " has been propagated. ", "Violation thus 0.");
      continue;
    }
    trace_line(propagation_trace, "Checking satisfaction of ", marked ? "(propagated) " : "", "constraint ", c, ".");
    dinterval violation;
    if (is_satisfied(c, stsat_box, violation)) {
      trace_line(propagation_trace, "     Constraint is satisfied. ", "Degree of violation ", violation);
    } else if (!marked) {
      trace_line(propagation_diagnostics, "     Constraint ", c, " is violated by ", violation);
      return false;
    } else {
      // A strict simple bound of a feeder whose value is the open interval
      // between two neighbouring doubles holds inside it.
      assert(c->is_sb());
      trace_line(propagation_trace, "Simple bound ", c, " has been propagated (and is therefore ",
                 "satisfied) for feeder variable. ", "Degree of violation ", violation);
    }
  }
  return true;
}

bool strongsat_graph::propagate_bounds(const dtable& cand_sol_box, dtable& stsat_box) {
  assert(cand_sol_box.size() == vars.size());
  if (propagation_trace.enabled) {
    propagation_trace.get_stream() << "Candidate solution box." << std::endl;
    cand_sol_box.print(vars, propagation_trace.get_stream());
  }
  // Simple bounds grouped by variable id.
  const auto sbs = simple_bounds_by_var();
  // One flag per constraint id, set by feeder_value for simple bounds and by propagation_passes
  // for equations, and read by final_test.
  std::vector<bool> constraint_has_propagated(constraints.size(), false);
  for (const variable* v : vars) {
    // stsat_box must enter with no variable defined; feeders are filled here, every other variable
    // by propagation_passes.
    assert(!stsat_box.is_defined(v));
    if (!is_feeder[v->id]) continue;
    if (!feeder_value(v, sbs[v->id], cand_sol_box, stsat_box, constraint_has_propagated)) return false;
  }
  if (propagation_trace.enabled) {
    propagation_trace.get_stream() << "Midpoints (or complete domains for constants) "
                                   << "after intersection with simple bounds for "
                                   << "propagation of feeder variables." << std::endl;
    stsat_box.print(vars, propagation_trace.get_stream());
  }
  if (!propagation_passes(cand_sol_box, stsat_box, constraint_has_propagated)) return false;
  for (const variable* v : vars) {
    // Every integer variable must end as a single whole-number point; one left undefined or as a
    // wider interval fails the check.
    if (!v->is_int) continue;
    trace_line(propagation_trace, "checking integrity of ", "valuation for int variable ", v);
    if (!stsat_box.is_defined(v) || !stsat_box.val(v).is_int()) {
      trace_line(propagation_diagnostics, "     Variable ", v, ", which is an integer variable, ",
                 "has received a non-integer valuation.");
      return false;
    }
    trace_line(propagation_trace, "    ... is int. OK.");
  }
  // Every remaining constraint must now hold for certain on the filled box.
  if (!final_test(stsat_box, constraint_has_propagated)) return false;
  if (solution_output.enabled) {
    solution_output.get_stream() << "The following box contains at least one "
                                 << "solution. Auxiliary variables are printed." << std::endl;
    stsat_box.print(vars, solution_output.get_stream());
  }
  return true;
}

}  // namespace strongsat
