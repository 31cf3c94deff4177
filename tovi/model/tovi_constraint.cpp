// Constraints in general and the simple bounds x rel k.
#include "tovi_constraint.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "tovi_clause.h"
#include "tovi_interval_ops.h"

// ---------------------------------------------------------------------------
// constraint

constraint::constraint()
    : _is_learnt_atom(false), _ref_count(0), _is_true(false), _is_false(false), _already_evaluated_CA(false) {}

// Every clause that took this constraint through added_to_clause must have released it through
// removed_from_clause before deletion, so the count is back at zero.
constraint::~constraint() { assert(_ref_count == 0); }

// Defaults for constraints that do not override these: never implied by another constraint, truth
// value left undetermined, and no reasons found (false).
bool constraint::is_implied_by(constraint*) { return false; }
truth_value constraint::compute_truth_value() { return truth_value(); }
truth_value constraint::compute_truth_value_dl(aux::card) { return truth_value(); }
bool constraint::compute_reasons_for_falseness(aux::card, std::vector<solver_stack_key>&) { return false; }

void constraint::set_to_true() {
  // A constraint can never carry both marks at once; unset_truth_value clears both when a level is
  // undone.
  assert(!_is_false);
  _is_true = true;
}

void constraint::set_to_false() {
  assert(!_is_true);
  _is_false = true;
}

namespace {
// Scratch list for collect_vars, so that the frequent callers allocate nothing.
std::vector<variable*>& scratch_vars() {
  // One list per thread, cleared on each call; a returned reference stays usable only until the
  // next scratch_vars call on the same thread.
  static thread_local std::vector<variable*> vars;
  vars.clear();
  return vars;
}
}  // namespace

// Each clause that holds this constraint counts once in _ref_count and adds one occurrence to each
// variable that collect_vars reports; removed_from_clause undoes exactly this.
void constraint::added_to_clause() {
  _ref_count += 1;
  std::vector<variable*>& v = scratch_vars();
  collect_vars(v);
  for (variable* p : v) p->increase_occurrence(1);
}

void constraint::removed_from_clause() {
  assert(_ref_count > 0);
  _ref_count -= 1;
  std::vector<variable*>& v = scratch_vars();
  collect_vars(v);
  for (variable* p : v) p->decrease_occurrence(1);
}

// The search runs from the end: the clauses deleted while the search goes on
// (those of the target) are the latest, and the formula is deleted latest
// first, so an atom shared by many clauses finds each one at once.
void constraint::delete_clause_from_WL(clause* p_cl) {
  bool clause_deleted = false;
  // Scans backwards and stops at the first match, so if a clause were listed twice only its last
  // entry goes.
  for (size_t i = _clause_WL.size(); i-- > 0;) {
    if (_clause_WL[i] == p_cl) {
      // Overwrites the match with the last entry and pops, so removal is constant time but the
      // watch list's order is not kept.
      _clause_WL[i] = _clause_WL.back();
      _clause_WL.pop_back();
      clause_deleted = true;
      break;
    }
  }
  // A clause may be missing from the list only if it is implied or already true.
  assert(clause_deleted || p_cl->is_implied() || p_cl->is_true());
}

bool constraint::contains_var(variable* v) {
  std::vector<variable*>& vars = scratch_vars();
  collect_vars(vars);
  for (variable* p : vars)
    if (p == v) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Records made by contractors

aux::integer constraint::int_rounding_bound(bool is_lb, aux::real x, rel_op& rel) {
  // Delegates to the shared interval routine, which may rewrite `rel` to suit the rounded integer
  // value.
  return tovi_ops::int_rounding_bound(is_lb, x, rel);
}

// Returns a new heap record that holds a copy of the reason keys; each of the three helpers needs
// at least one reason and a variable of the matching kind.
bound_info* constraint::make_real_bound_info(variable* var, aux::real value, rel_op rel,
                                             const std::vector<solver_stack_key>& ssk_vec) {
  assert(var->is_real());
  assert(!ssk_vec.empty());
  bound_info* p = new bi_real(var, rel, value);
  p->_reasons = ssk_vec;
  return p;
}

bound_info* constraint::make_int_bound_info(variable* var, aux::integer value, rel_op rel,
                                            const std::vector<solver_stack_key>& ssk_vec) {
  assert(var->is_int());
  assert(!ssk_vec.empty());
  bound_info* p = new bi_int(var, rel, value);
  p->_reasons = ssk_vec;
  return p;
}

bound_info* constraint::make_bool_bound_info(variable* var, std::pair<bool, rel_op> value,
                                             const std::vector<solver_stack_key>& ssk_vec) {
  assert(var->is_bool());
  assert(!ssk_vec.empty());
  // bi_bool takes the relation before the value, so the pair's second member goes first.
  bound_info* p = new bi_bool(var, value.second, value.first);
  p->_reasons = ssk_vec;
  return p;
}

// ---------------------------------------------------------------------------
// simple_bound

simple_bound::simple_bound(variable* x, rel_op rel) : bound(x, rel) { assert(rel != TOVI_EQU); }

real_sb::real_sb(real_var* x, rel_op rel, aux::real k) : simple_bound(x, rel), _value(k) {}

// Strict integer bounds become non-strict: x > 5 is stored as x >= 6, and x < 5 as x <= 4.
int_sb::int_sb(int_var* x, rel_op rel, aux::integer k) : simple_bound(x, rel), _value(k) {
  // x > 2147483647 and x < -2147483648 keep their strict form (no 32-bit
  // value satisfies them) instead of wrapping around.
  if (rel == TOVI_GRE && k != std::numeric_limits<aux::integer>::max()) {
    _rel = TOVI_GEQ;
    _value = k + 1;
  } else if (rel == TOVI_LES && k != std::numeric_limits<aux::integer>::min()) {
    _rel = TOVI_LEQ;
    _value = k - 1;
  }
}

// Only the strict forms with a satisfying value are rewritten: x > false becomes x >= true, and x
// < true becomes x <= false; x > true and x < false stay strict.
bool_sb::bool_sb(bool_var* x, rel_op rel, bool k) : simple_bound(x, rel), _value(k) {
  if (rel == TOVI_GRE && !k) {
    _rel = TOVI_GEQ;
    _value = true;
  } else if (rel == TOVI_LES && k) {
    _rel = TOVI_LEQ;
    _value = false;
  }
}

// The record carries no reasons; whoever takes it from deduce_into owns it.
bound_info* real_sb::gen_bound_info() {
  assert(_rel != TOVI_EQU);
  return new bi_real(_lhs_var, _rel, _value);
}
bound_info* int_sb::gen_bound_info() {
  assert(_rel != TOVI_EQU);
  return new bi_int(_lhs_var, _rel, _value);
}
bound_info* bool_sb::gen_bound_info() {
  assert(_rel != TOVI_EQU);
  return new bi_bool(_lhs_var, _rel, _value);
}

// Appends exactly one record, the bound itself, whatever the variable's current bounds are.
void real_sb::deduce_into(std::vector<bound_info*>& out) {
  assert(_rel != TOVI_EQU);
  out.push_back(gen_bound_info());
}
void int_sb::deduce_into(std::vector<bound_info*>& out) {
  assert(_rel != TOVI_EQU);
  out.push_back(gen_bound_info());
}
void bool_sb::deduce_into(std::vector<bound_info*>& out) {
  assert(_rel != TOVI_EQU);
  out.push_back(gen_bound_info());
}

// Compares the interval of x with k: false if no value in the interval satisfies x rel k, true if
// every value does, undetermined otherwise. Only on false is `reason` written, true meaning the
// upper end refutes the bound and false the lower end. Example: x > 3 with x in [1, 3] gives false
// with reason true; x >= 3 with x in [3, 7] gives true.
truth_value simple_bound::truth_val_under_assignment(aux::real lhs_lb, bool lhs_lb_strict, aux::real lhs_ub,
                                                     bool lhs_ub_strict, bool& reason) {
  assert((lhs_lb < lhs_ub) || ((lhs_lb == lhs_ub) & !lhs_lb_strict & !lhs_ub_strict));
  const aux::real k = get_value();
  switch (_rel) {
    case TOVI_GRE:
      // For x > k an upper end equal to k refutes the bound whether or not that end is strict.
      if (k > lhs_ub || k == lhs_ub) { reason = true; return truth_value::make_false(); }
      if (lhs_lb > k || (lhs_lb == k && lhs_lb_strict)) return truth_value::make_true();
      return truth_value();
    case TOVI_GEQ:
      if (k > lhs_ub || (k == lhs_ub && lhs_ub_strict)) { reason = true; return truth_value::make_false(); }
      if (lhs_lb >= k) return truth_value::make_true();
      return truth_value();
    case TOVI_LES:
      if (lhs_lb > k || lhs_lb == k) { reason = false; return truth_value::make_false(); }
      if (k > lhs_ub || (k == lhs_ub && lhs_ub_strict)) return truth_value::make_true();
      return truth_value();
    // Handles TOVI_LEQ; the TOVI_LES case has already returned above.
    default:
      assert(_rel == TOVI_LES || _rel == TOVI_LEQ);
      if (lhs_lb > k || (lhs_lb == k && lhs_lb_strict)) { reason = false; return truth_value::make_false(); }
      if (k >= lhs_ub) return truth_value::make_true();
      return truth_value();
  }
}

// Both current ends must exist; the side reported in `reason` is not needed here and is discarded.
truth_value simple_bound::compute_truth_value() {
  aux::real lb, ub;
  bool ls, us;
  solver_stack_key lk, uk;
  const bool lb_exists = _lhs_var->get_current_lb(lb, ls, lk);
  const bool ub_exists = _lhs_var->get_current_ub(ub, us, uk);
  (void)lb_exists;
  (void)ub_exists;
  assert(lb_exists && ub_exists);
  bool reason = false;
  return truth_val_under_assignment(lb, ls, ub, us, reason);
}

// Same test as compute_truth_value, but with the bounds that held at level dl.
truth_value simple_bound::compute_truth_value_dl(aux::card dl) {
  aux::real lb, ub;
  bool ls, us;
  solver_stack_key lk, uk;
  const bool lb_exists = _lhs_var->get_lb_at_dl(dl, lb, ls, lk);
  const bool ub_exists = _lhs_var->get_ub_at_dl(dl, ub, us, uk);
  (void)lb_exists;
  (void)ub_exists;
  assert(lb_exists && ub_exists);
  bool reason = false;
  return truth_val_under_assignment(lb, ls, ub, us, reason);
}

// Implied only by a simple bound on the same variable and in the same direction that is at least
// as tight. Example: x >= 3 is implied by x >= 5 and by x > 3, but x > 3 is not implied by x >= 3.
bool simple_bound::is_implied_by(constraint* p_c) {
  if (!p_c->is_simple_bound()) return false;
  simple_bound* o = static_cast<simple_bound*>(p_c);
  if (o->_lhs_var != _lhs_var) return false;
  const rel_op rel_p_c = o->_rel;
  (void)rel_p_c;
  assert(rel_p_c != TOVI_EQU);
  const aux::real v = get_value(), w = o->get_value();
  if (is_lower_rel(_rel)) {
    if (!is_lower_rel(o->_rel)) return false;
    if (w > v) return true;
    if (w == v) return _rel == TOVI_GEQ || o->_rel == TOVI_GRE;
    return false;
  }
  if (!is_upper_rel(o->_rel)) return false;
  if (w < v) return true;
  if (w == v) return _rel == TOVI_LEQ || o->_rel == TOVI_LES;
  return false;
}

// Always appends one key, of the single bound that makes the constraint false, and returns true.
bool simple_bound::compute_reasons_for_falseness(aux::card dl, std::vector<solver_stack_key>& reasons) {
  aux::real lb, ub;
  bool ls, us;
  solver_stack_key lk, uk;
  bool reason = false;

  // Phase A: the bound was already false before the conflict level; find the
  // lowest level at which it is.
  if (dl > 0) {
    bool lb_exists = _lhs_var->get_lb_at_dl(dl - 1, lb, ls, lk);
    bool ub_exists = _lhs_var->get_ub_at_dl(dl - 1, ub, us, uk);
    assert(lb_exists && ub_exists);
    // Bounds only tighten as the level rises, so once the bound is false at some level it stays
    // false at every later one, which makes the binary search valid.
    if (truth_val_under_assignment(lb, ls, ub, us, reason).is_false()) {
      aux::card upper_dl = dl - 1, lower_dl = 0;
      while (upper_dl > lower_dl) {
        // Invariant: false at upper_dl, and not false below lower_dl. Example with dl = 5: the
        // range is [0, 4]; mid 2 is false, so upper becomes 2; mid 1 is not false, so lower
        // becomes 2, and the search stops at level 2.
        const aux::card mid_dl = lower_dl + (upper_dl - lower_dl) / 2;
        assert(upper_dl > mid_dl);
        lb_exists = _lhs_var->get_lb_at_dl(mid_dl, lb, ls, lk);
        ub_exists = _lhs_var->get_ub_at_dl(mid_dl, ub, us, uk);
        assert(lb_exists && ub_exists);
        if (truth_val_under_assignment(lb, ls, ub, us, reason).is_false())
          upper_dl = mid_dl;
        else
          lower_dl = mid_dl + 1;
        assert(upper_dl >= lower_dl);
      }
      lb_exists = _lhs_var->get_lb_at_dl(upper_dl, lb, ls, lk);
      ub_exists = _lhs_var->get_ub_at_dl(upper_dl, ub, us, uk);
      assert(lb_exists && ub_exists);
      const truth_value truth_val = truth_val_under_assignment(lb, ls, ub, us, reason);
      (void)truth_val;
      assert(truth_val.is_false());
      // The key comes from the end that refutes the bound: the upper end if `reason` is true,
      // otherwise the lower end.
      reasons.push_back(reason ? uk : lk);
      return true;
    }
  }

  // Phase B: the bound became false on level dl; walk the falsifying side's
  // bounds of that level back to the oldest one that still falsifies it.
  const bool lower_rel = is_lower_rel(_rel);
  // A lower relation can only be refuted by the upper end, so it walks the upper-bound records of
  // level dl from newest to oldest, keeping the lower end fixed.
  if (lower_rel) {
    const bool lb_exists = _lhs_var->get_lb_at_dl(dl, lb, ls, lk);
    (void)lb_exists;
    assert(lb_exists);
    const bool it_ok = _lhs_var->init_iterator_ub(dl);
    (void)it_ok;
    assert(it_ok);
    const bool ub_ok = _lhs_var->get_ub_at_iterator(ub, us, uk);
    (void)ub_ok;
    assert(ub_ok);
    bool older = _lhs_var->decrement_iterator_ub();
    const truth_value t = truth_val_under_assignment(lb, ls, ub, us, reason);
    (void)t;
    assert(t.is_false());
    assert(reason);
    solver_stack_key cand = uk;
    while (older) {
      aux::real u2;
      bool s2;
      solver_stack_key k2;
      const bool ok = _lhs_var->get_ub_at_iterator(u2, s2, k2);
      (void)ok;
      assert(ok);
      older = _lhs_var->decrement_iterator_ub();
      bool r2 = false;
      // Stops at the first older record that no longer refutes the bound; `cand` is left at the
      // oldest one that still does.
      if (!truth_val_under_assignment(lb, ls, u2, s2, r2).is_false()) break;
      assert(r2);
      cand = k2;
    }
    reasons.push_back(cand);
  } else {
    const bool ub_exists = _lhs_var->get_ub_at_dl(dl, ub, us, uk);
    (void)ub_exists;
    assert(ub_exists);
    const bool it_ok = _lhs_var->init_iterator_lb(dl);
    (void)it_ok;
    assert(it_ok);
    const bool lb_ok = _lhs_var->get_lb_at_iterator(lb, ls, lk);
    (void)lb_ok;
    assert(lb_ok);
    bool older = _lhs_var->decrement_iterator_lb();
    const truth_value t = truth_val_under_assignment(lb, ls, ub, us, reason);
    (void)t;
    assert(t.is_false());
    assert(!reason);
    solver_stack_key cand = lk;
    while (older) {
      aux::real l2;
      bool s2;
      solver_stack_key k2;
      const bool ok = _lhs_var->get_lb_at_iterator(l2, s2, k2);
      (void)ok;
      assert(ok);
      older = _lhs_var->decrement_iterator_lb();
      // Starts at true so the assert below checks that the test really reported the lower end.
      bool r2 = true;
      if (!truth_val_under_assignment(l2, s2, ub, us, r2).is_false()) break;
      assert(!r2);
      cand = k2;
    }
    reasons.push_back(cand);
  }
  // Releases whichever iterator was used, so that the next user of the variable starts it afresh.
  if (_lhs_var->is_lb_iterator_active()) _lhs_var->deactivate_lb_iterator();
  if (_lhs_var->is_ub_iterator_active()) _lhs_var->deactivate_ub_iterator();
  return true;
}

// ---------------------------------------------------------------------------
// Watch lists

void simple_bound::add_clause_to_WL(clause* cl) {
  // The bound goes into the variable's list only when its first clause arrives and it is not
  // already registered there; a lower relation uses the lower-bound list and an upper relation the
  // upper-bound list.
  const bool was_empty = _clause_WL.empty();
  _clause_WL.push_back(cl);
  if (was_empty && !_lhs_var_watched) {
    if (is_lower_rel(_rel))
      _lhs_var->add_sb_to_lb_WL(this);
    else
      _lhs_var->add_sb_to_ub_WL(this);
    _lhs_var_watched = true;
  }
}

bool simple_bound::is_variable_watched(variable* p_v) {
  // Only the left-hand variable may be asked about.
  assert(p_v == _lhs_var);
  (void)p_v;
  return _lhs_var_watched;
}

bool simple_bound::set_var_to_unwatched(variable* p_v) {
  assert(p_v == _lhs_var);
  (void)p_v;
  // Only clears the mark; the entry stays in the variable's list, so a later add_clause_to_WL on
  // an empty list registers it again. Always returns true.
  _lhs_var_watched = false;
  return true;
}

void simple_bound::hard_removing_entry_from_WL() {
  // Does nothing if the mark is clear; otherwise it removes the entry from the same lower or upper
  // list that add_clause_to_WL used.
  if (!_lhs_var_watched) return;
  if (is_lower_rel(_rel))
    _lhs_var->remove_sb_from_lb_WL(this);
  else
    _lhs_var->remove_sb_from_ub_WL(this);
  _lhs_var_watched = false;
}
