// The instance map of the unwinding: find-or-create of the solver objects of
// each (node id, step), and the conversion of interval ends into the
// solver's numbers.
#include "pairtovarmap.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tovi_frontend {

// Find-or-create over three per-step tables (literals, numeric variables, constraints) keyed by
// (node id, step), plus the conversion of MPFR interval ends into solver integers and doubles.
// Every add operation first widens the recorded step range, then returns the stored object when
// the key is present, so repeated translation of a node at one step reuses one solver object. New
// instances are stamped with their step and, for declared variables, the state and problem marks
// looked up by id. Integer variables get their closed range from integerEnds; real variables get
// theirs from realEnds.
int_fit integerEnds(const MpfrBoundValue* bv, aux::integer& lo, aux::integer& hi) {
  constexpr aux::integer kMin = std::numeric_limits<aux::integer>::min();
  constexpr aux::integer kMax = std::numeric_limits<aux::integer>::max();
  bool unbounded = false, overflow = false;
  // One end: rounded to an integer in its direction, then checked against
  // the 32-bit range before it is narrowed, so nothing wraps.
  auto end = [&](const mpfr_t& x, mpfr_rnd_t rnd, aux::integer limit) -> aux::integer {
    // NaN and both infinities land here, and the end takes the limit on its side: an interval of
    // (-inf, 5] gives lo = kMin, hi = 5, unbounded.
    if (!mpfr_number_p(x)) {
      unbounded = true;
      return limit;
    }
    // Checked with the same rounding as the conversion below, so 2147483647.5 rounded up fails
    // here instead of wrapping.
    if (!mpfr_fits_sint_p(x, rnd)) {
      overflow = true;
      return limit;
    }
    return static_cast<aux::integer>(mpfr_get_si(x, rnd));
  };
  lo = end(bv->getLower(), MPFR_RNDD, kMin);
  hi = end(bv->getUpper(), MPFR_RNDU, kMax);
  // An interval starting at +inf, or ending at -inf, holds no integer. Marking it overflow
  // outranks the unbounded flag the lambda set for that end.
  if (mpfr_inf_p(bv->getLower()) && mpfr_sgn(bv->getLower()) > 0) overflow = true;  // [inf, ...]: no integer
  if (mpfr_inf_p(bv->getUpper()) && mpfr_sgn(bv->getUpper()) < 0) overflow = true;
  if (overflow) return int_fit::overflow;
  return unbounded ? int_fit::unbounded : int_fit::fits;
}

real_range realEnds(const MpfrBoundValue* bv) {
  real_range r;
  // A NaN end is widened to the infinity on its side, so the range still encloses every value.
  r.lb = mpfr_nan_p(bv->getLower()) ? -std::numeric_limits<double>::infinity() : bv->getLowerDouble();
  r.ub = mpfr_nan_p(bv->getUpper()) ? std::numeric_limits<double>::infinity() : bv->getUpperDouble();
  r.lb_strict = bv->isLbStrict();
  r.ub_strict = bv->isUbStrict();
  // Rounding may turn a strict range into one point, e.g. (1, 1+ε) rounding to [1, 1]. Dropping
  // strictness keeps that range non-empty.
  if (r.lb == r.ub) r.lb_strict = r.ub_strict = false;
  return r;
}

// Starting with min above max lets the first widenSteps set both: a first step of 3 gives min =
// max = 3.
PairToVar::PairToVar()
    : min_step_(std::numeric_limits<int64_t>::max()), max_step_(std::numeric_limits<int64_t>::min()) {}

PairToVar::~PairToVar() {}

void PairToVar::widenSteps(int64_t step) {
  if (step < min_step_) min_step_ = step;
  if (step > max_step_) max_step_ = step;
}

void PairToVar::stamp(variable* var, const ptv_key& pairvar, bool with_marks) const {
  var->_unwinding_depth = static_cast<aux::integer>(pairvar.second);
  // Constant instances pass false and get only the unwinding depth.
  if (!with_marks) return;
  if (isStateVarId(pairvar.first)) var->_primed = true;
  if (isProblemVarId(pairvar.first)) var->_is_problem_var = true;
}

bool_sb* PairToVar::addLit(const ptv_key& pairvar, bool negated, tovi_solver* tovi) {
  widenSteps(pairvar.second);
  assert(pairvar.first != 0 && "pairvar.first != 0");
  lit_entry* e = pair_to_lit_.find(pairvar);
  // Both literals are made with the variable, so a later call with the other polarity returns a
  // stored literal instead of adding one.
  if (e == nullptr) {
    bool_var* b = tovi->add_bool_var(false);
    stamp(b, pairvar, /*with_marks=*/true);
    lit_entry fresh;
    fresh.var = b;
    fresh.pos = static_cast<bool_sb*>(tovi->add_pos_lit(b));
    fresh.neg = static_cast<bool_sb*>(tovi->add_neg_lit(b));
    e = pair_to_lit_.emplace(pairvar, fresh).first;
  }
  return negated ? e->neg : e->pos;
}

variable* PairToVar::addRealVarNumber(const ptv_key& pairvar, tovi_solver* tovi, const MpfrBoundValue* bv,
                                      bool constant) {
  widenSteps(pairvar.second);
  assert(pairvar.first != 0 && "pairvar.first != 0");
  // An existing instance is returned whatever its kind, and bv is ignored.
  if (variable** found = pair_to_numvar_.find(pairvar)) return *found;
  const real_range r = realEnds(bv);
  variable* v;
  if (constant) {
    // A constant's range is closed and its variable gets no state or problem marks.
    v = tovi->add_real_var_constant_range(r.lb, r.ub, false, false, false);
    stamp(v, pairvar, /*with_marks=*/false);
  } else {
    v = tovi->add_real_var_range(r.lb, r.ub, r.lb_strict, r.ub_strict);
    stamp(v, pairvar, /*with_marks=*/true);
  }
  pair_to_numvar_.emplace(pairvar, v);
  return v;
}

variable* PairToVar::addIntVarNumber(const ptv_key& pairvar, tovi_solver* tovi, const MpfrBoundValue* bv,
                                     parser_quant_domain quant_dom) {
  widenSteps(pairvar.second);
  assert(pairvar.first != 0 && "pairvar.first != 0");
  if (variable** found = pair_to_numvar_.find(pairvar)) {
    assert(dynamic_cast<int_var*>(*found) && "dynamic_cast<int_var*>(pos->second)");
    return *found;
  }
  variable* v;
  // A quantified instance takes its values from the domain, and bv is not used.
  if (quant_dom.was_initialized()) {
    if (quant_dom.is_existential()) {
      assert(!quant_dom.is_universal() && !quant_dom.is_random());
      v = tovi->add_exist_var(quant_dom.get_values());
    } else if (quant_dom.is_universal()) {
      assert(!quant_dom.is_random());
      v = tovi->add_forall_var(quant_dom.get_values());
    } else {
      assert(quant_dom.is_random() && "initialised quantifier domain without a kind");
      v = tovi->add_random_var(quant_dom.get_values());
    }
  } else {
    assert(quant_dom.is_empty() && "quant_dom.is_empty()");
    aux::integer lo, hi;
    // The result is read only by the assert below, hence the void cast.
    const int_fit fit = integerEnds(bv, lo, hi);
    (void)fit;
    assert(fit != int_fit::overflow && "integer range checked by the caller");
    // Integer ranges are closed: an infinite end, which intervals may mark
    // strict, is the 32-bit limit itself, and a strict finite end widens to
    // the closed one, which still encloses every value.
    v = tovi->add_int_var_range(lo, hi, false, false);
  }
  stamp(v, pairvar, /*with_marks=*/true);
  pair_to_numvar_.emplace(pairvar, v);
  return v;
}

constraint* PairToVar::addConstraint(const ptv_key& pairvar, constraint* to_add) {
  widenSteps(pairvar.second);
  assert(to_add != nullptr && "to_add_ != __null");
  // When the key already has a constraint, to_add is not stored and the earlier constraint is
  // returned.
  return *numvar_to_con_.emplace(pairvar, to_add).first;
}

// Unlike the add operations, this does not widen the step range. It overwrites any instance the
// key had.
void PairToVar::replaceVariable(const ptv_key& pairvar, variable* var) {
  stamp(var, pairvar, /*with_marks=*/true);
  pair_to_numvar_[pairvar] = var;
}

bool_var* PairToVar::findLitVar(const ptv_key& pairvar) const {
  const lit_entry* e = pair_to_lit_.find(pairvar);
  return e == nullptr ? nullptr : e->var;
}

bool PairToVar::isLitInserted(const ptv_key& pairvar) const { return pair_to_lit_.contains(pairvar); }

variable* PairToVar::findVariable(const ptv_key& pairvar) const {
  variable* const* v = pair_to_numvar_.find(pairvar);
  return v == nullptr ? nullptr : *v;
}

bool PairToVar::isNumVarInserted(const ptv_key& pairvar) const { return pair_to_numvar_.contains(pairvar); }

bool PairToVar::isConstraintInserted(const ptv_key& pairvar) const { return numvar_to_con_.contains(pairvar); }

constraint* PairToVar::getConstraint(const ptv_key& pairvar) const {
  constraint* const* c = numvar_to_con_.find(pairvar);
  // Callers must check isConstraintInserted first. getVariable below likewise requires
  // isNumVarInserted.
  assert(c != nullptr && "pos != numvar_to_con_.end()");
  return *c;
}

variable* PairToVar::getVariable(const ptv_key& pairvar) const {
  variable* const* v = pair_to_numvar_.find(pairvar);
  assert(v != nullptr && "isNumVarInserted(pairvar)");
  return *v;
}

}  // namespace tovi_frontend
