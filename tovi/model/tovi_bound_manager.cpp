/*
 * Keeps per-variable bound histories ordered by decision level so the solver can read the bound in
 * force now or at an earlier level, and can drop levels on backtracking. Real and integer
 * variables share a level store holding lower and upper entries (value, strictness, timestamp) per
 * level; `try_to_set_*` admits a bound only if it tightens its own side and does not contradict
 * the opposite side, then appends it at the given level. Boolean variables keep only a
 * trivial-bound flag per side plus one fixed value, each with its solver stack key. Queries work
 * in three modes: current bound, iterator position (top level only, newest to oldest), or latest
 * bound at or below a level.
 */
#include "tovi_bound_manager.h"

#include <cassert>
#include <cstddef>
#include <limits>

#include "tovi_bound_info.h"

// ---------------------------------------------------------------------------
// Level store shared by bm_real and bm_int

template <typename T>
bool bm_levels<T>::query(const levels& l, bool current, bool iterator, bool active, int32_t it_dl,
                         int32_t it_idx, aux::card dl, aux::real& value, bool& strict,
                         solver_stack_key& key) const {
  // The last level in the store is the top; the current bound is the newest entry there.
  const aux::card top = static_cast<aux::card>(l.size() - 1);
  aux::card level;
  const bm_entry<T>* e = nullptr;
  // Mode order matters: `current` wins over `iterator`, and a level at or above the top is
  // answered like `current`.
  if (current) {
    level = top;
    if (l[top].empty()) return false;
    e = &l[top].back();
  } else if (iterator) {
    (void)active;
    assert(active);
    assert(it_dl == static_cast<int32_t>(l.size()) - 1);
    // An index below zero means the iterator has already walked past the oldest entry of the top
    // level.
    if (it_idx < 0) return false;
    level = static_cast<aux::card>(it_dl);
    assert(static_cast<std::size_t>(it_idx) < l[level].size());
    e = &l[level][static_cast<std::size_t>(it_idx)];
  } else if (dl < top) {
    // For a past level the store looks up the newest entry at or below `dl` and sets `level` to
    // the level it lies on.
    e = l.latest_at_or_below(dl, level);
    if (e == nullptr) return false;
  } else {
    level = top;
    if (l[top].empty()) return false;
    e = &l[top].back();
  }
  value = static_cast<aux::real>(e->value);
  strict = e->strict;
  // Level plus timestamp locate the entry on the solver stack for conflict analysis.
  key = solver_stack_key(level, e->ts);
  return true;
}

template <typename T>
bool bm_levels<T>::get_lb(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
                          solver_stack_key& key) {
  return query(_lower_bounds, current, iterator, _iterator_lb_active, _iterator_lb_dl, _iterator_lb_index,
               dl, value, strict, key);
}

template <typename T>
bool bm_levels<T>::get_ub(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
                          solver_stack_key& key) {
  return query(_upper_bounds, current, iterator, _iterator_ub_active, _iterator_ub_dl, _iterator_ub_index,
               dl, value, strict, key);
}

template <typename T>
bool bm_levels<T>::init_iterator_lb(aux::card dl) {
  // Iteration is only offered on the top level; it starts at the newest entry and the assertion
  // expects that level to hold at least one entry.
  if (dl != _lower_bounds.size() - 1) return false;
  _iterator_lb_active = true;
  _iterator_lb_dl = static_cast<int32_t>(dl);
  _iterator_lb_index = static_cast<int32_t>(_lower_bounds[dl].size()) - 1;
  assert(_iterator_lb_index >= 0);
  return true;
}

template <typename T>
bool bm_levels<T>::init_iterator_ub(aux::card dl) {
  if (dl != _upper_bounds.size() - 1) return false;
  _iterator_ub_active = true;
  _iterator_ub_dl = static_cast<int32_t>(dl);
  _iterator_ub_index = static_cast<int32_t>(_upper_bounds[dl].size()) - 1;
  assert(_iterator_ub_index >= 0);
  return true;
}

// Steps to the next older entry; returns false once it moves past the oldest, and further calls
// keep returning false.
template <typename T>
bool bm_levels<T>::decrement_iterator_lb() {
  assert(_iterator_lb_active);
  if (_iterator_lb_index < 0) return false;
  --_iterator_lb_index;
  return _iterator_lb_index >= 0;
}

template <typename T>
bool bm_levels<T>::decrement_iterator_ub() {
  assert(_iterator_ub_active);
  if (_iterator_ub_index < 0) return false;
  --_iterator_ub_index;
  return _iterator_ub_index >= 0;
}

namespace {
template <typename L>
void drop_levels(L& l, aux::card dl) {
  // Keeps levels 0 to dl-1; a level at or beyond the current size leaves the store unchanged.
  if (dl >= l.size()) return;
  l.resize(dl);
  l.trim();
}
}  // namespace

template <typename T>
void bm_levels<T>::remove_bounds_from_dl(aux::card dl) {
  drop_levels(_lower_bounds, dl);
  drop_levels(_upper_bounds, dl);
}

// The template members are defined in this file, so both used instantiations are emitted here.
template class bm_levels<aux::real>;
template class bm_levels<aux::integer>;

// ---------------------------------------------------------------------------
// bm_real

bool bm_real::add_new_bound(bound_info* p_bi) {
  assert(p_bi->is_real_bi());
  const rel_op rel = p_bi->get_rel();
  assert(rel != TOVI_EQU);
  return try_to_set_real(is_lower_rel(rel), is_strict_rel(rel), p_bi->get_value(), p_bi->_dl, p_bi->_ts);
}

// Returns false both on conflict and when the new bound is no tighter, leaving the store
// unchanged. With upper x <= 5, lower x >= 5 is accepted but x > 5 is rejected; with lower x >= 3
// a new x > 3 is accepted as tighter.
bool bm_real::try_to_set_real(bool is_lower, bool strict, aux::real v, aux::card dl, aux::card ts) {
  assert(!_lower_bounds.empty() || !_upper_bounds.empty());
  const bm_entry<aux::real>* lo = current(_lower_bounds);
  const bm_entry<aux::real>* up = current(_upper_bounds);
  if (is_lower) {
    const int idx_lb = static_cast<int>(_lower_bounds.size()) - 1;
    (void)idx_lb;
    // Entries must arrive in level order; a bound never goes below the highest stored level.
    assert((int)dl >= idx_lb);
    // Conflict with the opposite side: equal values clash when either bound is strict.
    if (up && (v > up->value || (v == up->value && (up->strict || strict)))) return false;
    // Not tighter: same value is only an improvement when going from non-strict to strict.
    if (lo && !(v > lo->value || (v == lo->value && strict && !lo->strict))) return false;
    append(_lower_bounds, dl, {v, strict, ts});
  } else {
    const int idx_ub = static_cast<int>(_upper_bounds.size()) - 1;
    (void)idx_ub;
    assert((int)dl >= idx_ub);
    if (lo && (v < lo->value || (v == lo->value && (lo->strict || strict)))) return false;
    if (up && !(v < up->value || (v == up->value && strict && !up->strict))) return false;
    append(_upper_bounds, dl, {v, strict, ts});
  }
  return true;
}

// ---------------------------------------------------------------------------
// bm_int

bool bm_int::add_new_bound(bound_info* p_bi) {
  assert(p_bi->is_int_bi());
  const rel_op rel = p_bi->get_rel();
  assert(rel != TOVI_EQU);
  return try_to_set_int(is_lower_rel(rel), is_strict_rel(rel), static_cast<aux::integer>(p_bi->get_value()),
                        p_bi->_dl, p_bi->_ts);
}

// A strict bound is turned into the next integer first: x > 7 becomes x >= 8 and x < 7 becomes x
// <= 6, so every stored entry is non-strict.
bool bm_int::try_to_set_int(bool is_lower, bool strict, aux::integer v, aux::card dl, aux::card ts) {
  assert(!_lower_bounds.empty() || !_upper_bounds.empty());
  if (strict) {
    // Beyond the 32-bit range there is no integer to take.
    if (is_lower && v == std::numeric_limits<aux::integer>::max()) return false;
    if (!is_lower && v == std::numeric_limits<aux::integer>::min()) return false;
    v = is_lower ? v + 1 : v - 1;
    strict = false;
  }
  const bm_entry<aux::integer>* lo = current(_lower_bounds);
  const bm_entry<aux::integer>* up = current(_upper_bounds);
  if (is_lower) {
    const int idx_lb = static_cast<int>(_lower_bounds.size()) - 1;
    (void)idx_lb;
    assert((int)dl >= idx_lb);
    if (up && (v > up->value || (v == up->value && up->strict))) return false;
    // Stored entries are non-strict, so an equal value adds nothing and is rejected.
    if (lo && v <= lo->value) return false;
    append(_lower_bounds, dl, {v, false, ts});
  } else {
    const int idx_ub = static_cast<int>(_upper_bounds.size()) - 1;
    (void)idx_ub;
    assert((int)dl >= idx_ub);
    if (lo && (v < lo->value || (v == lo->value && lo->strict))) return false;
    if (up && v >= up->value) return false;
    append(_upper_bounds, dl, {v, false, ts});
  }
  return true;
}

// Integer entries are never strict, so the reported strictness is always false.
bool bm_int::get_lb(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
                    solver_stack_key& key) {
  bool s = false;
  if (!bm_levels<aux::integer>::get_lb(current, iterator, dl, value, s, key)) return false;
  assert(!s);
  strict = s;
  return true;
}

bool bm_int::get_ub(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
                    solver_stack_key& key) {
  bool s = false;
  if (!bm_levels<aux::integer>::get_ub(current, iterator, dl, value, s, key)) return false;
  assert(!s);
  strict = s;
  return true;
}

// ---------------------------------------------------------------------------
// bm_bool

bool bm_bool::add_new_bound(bound_info* p_bi) {
  assert(p_bi->is_bool_bi());
  const rel_op rel = p_bi->get_rel();
  assert(rel != TOVI_EQU);
  return try_to_set_bool(is_lower_rel(rel), is_strict_rel(rel), p_bi->get_value() == 1.0,
                         solver_stack_key(p_bi->_dl, p_bi->_ts));
}

// The value can be fixed once per variable until backtracking clears it. Fixing also sets the
// matching side flag with the same key if it was unset, so the `get_*` queries, which first check
// that flag, find the fixed value.
bool bm_bool::fix_value(bool value, solver_stack_key key) {
  if (_value_set) return false;
  _value_set = true;
  _value = value;
  _value_key = key;
  if (value && !_lb_set) {
    _lb_set = true;
    _lb_key = key;
  }
  if (!value && !_ub_set) {
    _ub_set = true;
    _ub_key = key;
  }
  return true;
}

// b > true and b < false hold for nothing and are rejected; b >= true or b > false fix the value
// true, b <= false or b < true fix it false. The trivial bounds b >= false and b <= true are
// recorded once per side.
bool bm_bool::try_to_set_bool(bool is_lower, bool strict, bool value, solver_stack_key key) {
  if (is_lower) {
    if (strict) return value ? false : fix_value(true, key);  // b > true / b > false
    if (value) return fix_value(true, key);                    // b >= true
    if (_lb_set) return false;                                 // b >= false
    _lb_set = true;
    _lb_key = key;
    return true;
  }
  if (strict) return value ? fix_value(false, key) : false;  // b < true / b < false
  if (!value) return fix_value(false, key);                   // b <= false
  if (_ub_set) return false;                                  // b <= true
  _ub_set = true;
  _ub_key = key;
  return true;
}

bool bm_bool::get_lb(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
                     solver_stack_key& key) {
  if (!_lb_set) return false;
  const bool fixed_true = _value_set && _value;
  // With the value fixed true the current lower bound is 1 with the fixing key; otherwise it is
  // the trivial bound 0.
  if (current) {
    value = fixed_true ? 1.0 : 0.0;
    key = fixed_true ? _value_key : _lb_key;
  } else if (iterator) {
    assert(_iterator_lb_active);
    if (_iterator_lb_index < 0) return false;
    // Iterator index 1 stands for the fixed-true entry and 0 for the trivial b >= false entry.
    if (_iterator_lb_index == 1) {
      value = 1.0;
      key = _value_key;
    } else {
      assert(_iterator_lb_index == 0);
      value = 0.0;
      key = _lb_key;
    }
  } else if (fixed_true && dl >= _value_key.dl) {
    value = 1.0;
    key = _value_key;
  } else if (dl < _lb_key.dl) {
    return false;
  } else {
    value = 0.0;
    key = _lb_key;
  }
  strict = false;
  return true;
}

bool bm_bool::get_ub(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
                     solver_stack_key& key) {
  if (!_ub_set) return false;
  const bool fixed_false = _value_set && !_value;
  if (current) {
    value = fixed_false ? 0.0 : 1.0;
    key = fixed_false ? _value_key : _ub_key;
  } else if (iterator) {
    assert(_iterator_ub_active);
    if (_iterator_ub_index < 0) return false;
    if (_iterator_ub_index == 1) {
      value = 0.0;
      key = _value_key;
    } else {
      assert(_iterator_ub_index == 0);
      value = 1.0;
      key = _ub_key;
    }
  } else if (fixed_false && dl >= _value_key.dl) {
    value = 0.0;
    key = _value_key;
  } else if (dl < _ub_key.dl) {
    return false;
  } else {
    value = 1.0;
    key = _ub_key;
  }
  strict = false;
  return true;
}

bool bm_bool::init_iterator_lb(aux::card dl) {
  if (!_lb_set) return false;
  int32_t idx;
  // Iteration starts at the newest entry for the side, which must lie on the requested level.
  if (_value_set && _value) {
    if (dl != _value_key.dl) return false;
    idx = 1;
  } else {
    if (dl != _lb_key.dl) return false;
    idx = 0;
  }
  _iterator_lb_active = true;
  _iterator_lb_dl = static_cast<int32_t>(dl);
  _iterator_lb_index = idx;
  return true;
}

bool bm_bool::init_iterator_ub(aux::card dl) {
  if (!_ub_set) return false;
  int32_t idx;
  if (_value_set && !_value) {
    if (dl != _value_key.dl) return false;
    idx = 1;
  } else {
    if (dl != _ub_key.dl) return false;
    idx = 0;
  }
  _iterator_ub_active = true;
  _iterator_ub_dl = static_cast<int32_t>(dl);
  _iterator_ub_index = idx;
  return true;
}

bool bm_bool::decrement_iterator_lb() {
  assert(_iterator_lb_active);
  // Steps from the fixed entry to the trivial one only if both lie on that level as separate
  // entries; when `fix_value` set both with one key, they are a single entry and iteration ends.
  if (_iterator_lb_index == 1 && _lb_key.dl == _value_key.dl && _lb_key.ts != _value_key.ts) {
    _iterator_lb_index = 0;
    return true;
  }
  if (_iterator_lb_index != 1 && _iterator_lb_index != -1) assert(_iterator_lb_index == 0);
  _iterator_lb_index = -1;
  return false;
}

bool bm_bool::decrement_iterator_ub() {
  assert(_iterator_ub_active);
  if (_iterator_ub_index == 1 && _ub_key.dl == _value_key.dl && _ub_key.ts != _value_key.ts) {
    _iterator_ub_index = 0;
    return true;
  }
  if (_iterator_ub_index != 1 && _iterator_ub_index != -1) assert(_iterator_ub_index == 0);
  _iterator_ub_index = -1;
  return false;
}

// Backtracking to `dl` clears every flag set at level `dl` or above.
void bm_bool::remove_bounds_from_dl(aux::card dl) {
  if (_lb_set && _lb_key.dl >= dl) _lb_set = false;
  if (_ub_set && _ub_key.dl >= dl) _ub_set = false;
  if (_value_set && _value_key.dl >= dl) _value_set = false;
}
