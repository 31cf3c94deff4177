// Posting of bound records: normalisation to the variable's kind, the
// progress test, the trail and the implication queue.
#include <cassert>
#include <cmath>

#include "tovi_solver.h"

namespace {
// int_bound_of gives the integer end and writes into r the relation that goes with it; the record
// takes both, so its relation can differ from rel.
bound_info* new_int_bound(variable* x, rel_op rel, aux::real v) {
  rel_op r;
  const aux::integer i = int_bound_of(rel, v, r);
  return new bi_int(x, r, i);
}
}  // namespace

// For a Boolean the real value is clamped onto false or true. For example, x > 0 becomes x >=
// true, x >= 0 becomes x >= false, x >= 0.5 becomes x >= true, and x >= 2 becomes x > true. Any
// variable that is not Boolean, integer or real yields null.
bound_info* tovi_solver::generate_bound_info(variable* x, rel_op rel, aux::real v) {
  assert(rel != TOVI_EQU);
  if (x->is_bool()) {
    if (is_lower_rel(rel)) {
      if (v < 0.0) return new bi_bool(x, TOVI_GEQ, false);
      if (v == 0.0) return new bi_bool(x, TOVI_GEQ, rel == TOVI_GRE);
      if (v < 1.0) return new bi_bool(x, TOVI_GEQ, true);
      if (v == 1.0) return new bi_bool(x, rel, true);
      return new bi_bool(x, TOVI_GRE, true);
    }
    if (v > 1.0) return new bi_bool(x, TOVI_LEQ, true);
    if (v == 1.0) return new bi_bool(x, TOVI_LEQ, rel == TOVI_LEQ);
    if (v > 0.0) return new bi_bool(x, TOVI_LEQ, false);
    if (v == 0.0) return new bi_bool(x, rel, false);
    return new bi_bool(x, TOVI_LES, false);
  }
  if (x->is_int()) return new_int_bound(x, rel, v);
  if (x->is_real()) return new bi_real(x, rel, v);
  return nullptr;
}

// A bound counts as progress when it moves the current end of its side by more than
// _delta_absolute and by more than _delta_relative of the box width. For example, with box [0, 10]
// and new lb 2: d = 2, w = 10, r = 0.2.
bool tovi_solver::has_bound_progress(bound_info* p_bi) {
  const rel_op rel = p_bi->get_rel();
  assert(rel != TOVI_EQU);
  // A strict integer record lies beyond the 32-bit range; the bound manager
  // refuses it, whatever its distance.
  if (p_bi->is_int_bi() && is_strict_rel(rel)) return true;
  variable* x = p_bi->get_var();
  const bool lower = is_lower_rel(rel);
  aux::real cur, opp;
  bool cur_strict, opp_strict;
  solver_stack_key ck, ok;
  const bool has_cur = lower ? x->get_current_lb(cur, cur_strict, ck) : x->get_current_ub(cur, cur_strict, ck);
  // With no current end on this side, any bound narrows.
  if (!has_cur) return true;
  const aux::real v = p_bi->get_value();
  const bool s_new = is_strict_rel(rel);
  // d is positive when the new bound is tighter than the current end.
  const aux::real d = lower ? v - cur : cur - v;
  // Narrowing an infinite end is always progress (the distance is infinite).
  if (std::isinf(d)) return d > 0.0;
  // Within the absolute tolerance, only making a non-strict end strict counts.
  if (0.0 <= d && d <= _delta_absolute && !cur_strict && s_new) return true;
  if (!(d > _delta_absolute)) return false;
  const bool has_opp = lower ? x->get_current_ub(opp, opp_strict, ok) : x->get_current_lb(opp, opp_strict, ok);
  if (!has_opp) return true;
  const aux::real w = lower ? opp - cur : cur - opp;
  // With an infinite width the ratio would be 0 (or not a number) and an
  // unbounded variable could never be narrowed.
  if (!std::isfinite(w)) return true;
  // A width of zero or less leaves nothing to narrow.
  if (w <= 0.0) return false;
  const aux::real r = d / w;
  if (r > _delta_relative) return true;
  if (r < _delta_relative) return false;
  // When the ratio equals the tolerance exactly, the bound counts only if it turns the end strict.
  return !cur_strict && s_new;
}

// The side flags keep at most one queue entry per variable side. get_first_entry_from_iq clears
// the flag, so that side can be queued again.
void tovi_solver::push_to_iq(bound_info* p_bi) {
  const rel_op rel = p_bi->get_rel();
  assert(rel != TOVI_EQU);
  variable* v = p_bi->get_var();
  if (is_lower_rel(rel)) {
    if (v->_lb_in_iq) return;
    v->_lb_in_iq = true;
    _iq.push_back(iq_entry(v, /*l=*/true));
  } else {
    if (v->_ub_in_iq) return;
    v->_ub_in_iq = true;
    _iq.push_back(iq_entry(v, /*l=*/false));
  }
  ++_stats._num_iq_additions;
}

bool tovi_solver::try_to_set_bound_intern(bound_info*& p_bi, bool no_progress_check, bool top_level) {
  // During the point-split phase every bound skips the progress test.
  const bool skip_progress = no_progress_check || _point_split_phase;
  assert(_dl == _levels.size() - 1);
  const aux::card target = top_level ? 0 : _dl;
  level_record& level = _levels[target];
  p_bi->_dl = target;
  // _ts is the index the record will take when it is pushed onto the trail below.
  p_bi->_ts = static_cast<aux::card>(level._trail.size());
  bool accepted = true;
  if (!p_bi->is_bool_bi() && !skip_progress && !has_bound_progress(p_bi)) accepted = false;
  if (accepted && !p_bi->get_var()->try_to_add_new_bound_to_bm(p_bi)) accepted = false;
  // A refused record is deleted and the caller's pointer is set to null, so the caller must not
  // use it afterwards.
  if (!accepted) {
    delete p_bi;
    p_bi = nullptr;
    return false;
  }
  level._trail.push_back(p_bi);
  ++_stats._num_assignments;
  ++level._num_deductions;
  push_to_iq(p_bi);
  return true;
}

bool tovi_solver::try_to_set_bound(bound_info*& p_bi, bool no_progress_check, bool top_level) {
  assert(p_bi != nullptr);
  // The variable is read first because the call below can delete p_bi.
  variable* v = p_bi->get_var();
  const bool ok = try_to_set_bound_intern(p_bi, no_progress_check, top_level);
  // For a quantified variable, an accepted GEQ or LEQ is followed by posting the variable's stored
  // domain bound of the same side at the current level, without the progress test.
  if (ok && v->is_quant_var()) {
    assert(p_bi->get_rel() == TOVI_GEQ || p_bi->get_rel() == TOVI_LEQ);
    quant_var* q = static_cast<quant_var*>(v);
    bound_info* domain_bound = p_bi->get_rel() == TOVI_GEQ ? static_cast<bound_info*>(q->get_lower_bi())
                                                            : static_cast<bound_info*>(q->get_upper_bi());
    assert(domain_bound != nullptr);
    domain_bound->_dl = _dl;
    try_to_set_bound_intern(domain_bound, /*no_progress_check=*/true, /*top_level=*/false);
  }
  return ok;
}

// Entries leave in the order they were queued. Clearing the side flag allows a later push for that
// side.
bool tovi_solver::get_first_entry_from_iq(iq_entry& next_bound) {
  if (_iq.empty()) return false;
  next_bound = _iq.front();
  _iq.pop_front();
  if (next_bound.lower) {
    assert(next_bound.var->has_lb_in_iq());
    next_bound.var->_lb_in_iq = false;
  } else {
    assert(next_bound.var->has_ub_in_iq());
    next_bound.var->_ub_in_iq = false;
  }
  return true;
}

// Draining through get_first_entry_from_iq also resets every side flag.
void tovi_solver::clear_iq() {
  iq_entry e;
  while (get_first_entry_from_iq(e)) {
  }
}

// The new end is compared with the current opposite end, which must exist. Equal values conflict
// only when either end is strict. For example, against ub x <= 5, x >= 5 does not conflict but x >
// 5 does.
bool tovi_solver::conflicting_bound_info(bound_info* p_bi) {
  const rel_op rel = p_bi->get_rel();
  // b > true and b < false hold for no Boolean value, and a strict integer
  // record (x > 2147483647, x < -2147483648) for no 32-bit value: they
  // contradict any box.
  if ((p_bi->is_bool_bi() || p_bi->is_int_bi()) && (rel == TOVI_GRE || rel == TOVI_LES)) return true;
  assert(p_bi->is_real_bi() || rel == TOVI_GEQ || rel == TOVI_LEQ);
  const aux::real v = p_bi->get_value();
  const bool s_new = is_strict_rel(rel);
  variable* x = p_bi->get_var();
  aux::real w;
  bool s;
  solver_stack_key k;
  if (is_lower_rel(rel)) {
    const bool lhs_ub_exists = x->get_current_ub(w, s, k);
    (void)lhs_ub_exists;
    assert(lhs_ub_exists);
    if (v > w) return true;
    if (v == w) return s || s_new;
    return false;
  }
  const bool lhs_lb_exists = x->get_current_lb(w, s, k);
  (void)lhs_lb_exists;
  assert(lhs_lb_exists);
  if (w > v) return true;
  if (w == v) return s || s_new;
  return false;
}
