/*
 * Builds bound records for real, integer and Boolean variables and decides which of two records is
 * tighter. The constructors rewrite strict integer and Boolean bounds into equivalent non-strict
 * ones, so the later comparisons and the bound manager see few strict forms. Each record can
 * produce a simple bound of itself or of its complement with the same value. `is_stronger_than`
 * first runs the shared prelude for the cases that need no values (no other record, another
 * variable); only then does each type compare values and strictness.
 */
#include "tovi_bound_info.h"

#include <cassert>
#include <limits>

#include "tovi_constraint.h"
#include "tovi_variable.h"

bound_info::bound_info(variable* var, rel_op rel)
    : _var(var), _rel(rel), _dl(0), _ts(0), _deduced_as_strongest(false), _unit_cl(nullptr), _is_marked(false),
      _second_mark(false) {
  // A record is one side of an interval; `invert_relation` handles only the four one-sided codes.
  assert(rel != TOVI_EQU);
}

// The complement keeps the value and flips both direction and strictness: x > 4 becomes x <= 4, so
// the two bounds split the line with no gap or overlap.
rel_op bound_info::invert_relation() const {
  switch (_rel) {
    case TOVI_GRE: return TOVI_LEQ;
    case TOVI_GEQ: return TOVI_LES;
    case TOVI_LES: return TOVI_GEQ;
    case TOVI_LEQ: return TOVI_GRE;
    default:
      assert(_rel == TOVI_LES || _rel == TOVI_LEQ || _rel == TOVI_GRE || _rel == TOVI_GEQ);
      return _rel;
  }
}

// A null other record counts as weaker than anything, and records on different variables are never
// comparable, so subclasses only handle the same variable.
bound_info::prelude bound_info::stronger_prelude(const bound_info* p_bi) const {
  if (p_bi == nullptr) return prelude::stronger;
  if (p_bi->_var != _var) return prelude::not_stronger;
  return prelude::undecided;
}

// ---------------------------------------------------------------------------

bi_real::bi_real(variable* var, rel_op rel, aux::real value) : bound_info(var, rel), _real_value(value) {}

// The cast relies on a real record always being built for a real_var; gen_negated_sb pairs the
// same value with the complementary relation.
simple_bound* bi_real::gen_sb() { return new real_sb(static_cast<real_var*>(_var), _rel, _real_value); }
simple_bound* bi_real::gen_negated_sb() {
  return new real_sb(static_cast<real_var*>(_var), invert_relation(), _real_value);
}

// A record is stronger only when strictly tighter: lower x > 3 beats x >= 3, but not the other way
// round, and a record compared with an equal one gives false.
bool bi_real::is_stronger_than(const bound_info* p_bi) const {
  const prelude pre = stronger_prelude(p_bi);
  if (pre != prelude::undecided) return pre == prelude::stronger;
  assert(p_bi->is_real_bi());
  // A lower and an upper bound never rank against each other.
  if (is_lower() != p_bi->is_lower()) return false;
  const aux::real a = _real_value, b = p_bi->get_value();
  if (is_lower()) return a > b || (a == b && _rel == TOVI_GRE && p_bi->_rel == TOVI_GEQ);
  return a < b || (a == b && _rel == TOVI_LES && p_bi->_rel == TOVI_LEQ);
}

// ---------------------------------------------------------------------------

bi_int::bi_int(variable* var, rel_op rel, aux::integer value) : bound_info(var, rel), _int_value(value) {
  // Integer records are non-strict.  At the ends of the 32-bit range the
  // strict form stays: x > 2147483647 and x < -2147483648 hold for no value,
  // and the bound manager refuses them.
  if (rel == TOVI_GRE && value != std::numeric_limits<aux::integer>::max()) {
    // x > 5 is stored as x >= 6, since no integer lies between 5 and 6.
    _rel = TOVI_GEQ;
    _int_value = value + 1;
  } else if (rel == TOVI_LES && value != std::numeric_limits<aux::integer>::min()) {
    // x < -2 is stored as x <= -3.
    _rel = TOVI_LEQ;
    _int_value = value - 1;
  }
}

simple_bound* bi_int::gen_sb() { return new int_sb(static_cast<int_var*>(_var), _rel, _int_value); }
simple_bound* bi_int::gen_negated_sb() {
  return new int_sb(static_cast<int_var*>(_var), invert_relation(), _int_value);
}

// After constructor normalisation both records are non-strict, so same direction means the same
// relation and only the values decide; equal values give false.
bool bi_int::is_stronger_than(const bound_info* p_bi) const {
  const prelude pre = stronger_prelude(p_bi);
  if (pre != prelude::undecided) return pre == prelude::stronger;
  assert(p_bi->is_int_bi());
  if (is_lower() != p_bi->is_lower()) return false;
  const rel_op rel = p_bi->_rel;
  (void)rel;
  assert(_rel == TOVI_GEQ || _rel == TOVI_LEQ);
  assert(rel == TOVI_GEQ || rel == TOVI_LEQ);
  assert(_rel == rel);
  // Every 32-bit integer is exact as a double, so comparing as reals loses nothing.
  const aux::real a = get_value(), b = p_bi->get_value();
  return is_lower() ? a > b : a < b;
}

// ---------------------------------------------------------------------------

bi_bool::bi_bool(variable* var, rel_op rel, bool value) : bound_info(var, rel), _bool_value(value) {
  // b > false holds only for true, so it is kept as b >= true; b > true keeps its strict form and
  // holds for no value.
  if (rel == TOVI_GRE && !value) {
    _rel = TOVI_GEQ;
    _bool_value = true;
  } else if (rel == TOVI_LES && value) {
    _rel = TOVI_LEQ;
    _bool_value = false;
  }
}

simple_bound* bi_bool::gen_sb() { return new bool_sb(static_cast<bool_var*>(_var), _rel, _bool_value); }
simple_bound* bi_bool::gen_negated_sb() {
  return new bool_sb(static_cast<bool_var*>(_var), invert_relation(), _bool_value);
}

// Lower side ranks b >= false (always holds), then b >= true, then b > true (holds for nothing);
// the upper side mirrors it with b <= true, b <= false, b < false.
bool bi_bool::is_stronger_than(const bound_info* p_bi) const {
  const prelude pre = stronger_prelude(p_bi);
  if (pre != prelude::undecided) return pre == prelude::stronger;
  assert(p_bi->is_bool_bi());
  if (is_lower() != p_bi->is_lower()) return false;
  const bool other_strict = p_bi->is_strict();
  const bool other_val = p_bi->get_value() == 1.0;
  const bool me_strict = is_strict();
  if (is_lower()) {
    // Against the trivial b >= false, both b >= true and the strict b > true are tighter.
    if (!other_strict && !other_val) return (!me_strict && _bool_value) || me_strict;  // other b >= false
    if (other_strict && other_val) return false;                                     // other b > true
    // Against b >= true only the unsatisfiable b > true is tighter.
    return me_strict && _bool_value;                                                 // b > false, b >= true
  }
  if (!other_strict && other_val) return (!me_strict && !_bool_value) || me_strict;  // other b <= true
  if (other_strict && !other_val) return false;                                     // other b < false
  return me_strict && !_bool_value;                                                 // b < true, b <= false
}
