// The per-variable store of accepted bounds, level by level.
//
// A manager keeps copies of value, strictness and trail stamp of every bound
// it accepted; the bound records themselves live on the solver's trail.  It
// answers the current bound, the bound valid at an earlier decision level and
// the bound under a backward iterator over the current level.
#ifndef OSPREL_TOVI_BOUND_MANAGER_H
#define OSPREL_TOVI_BOUND_MANAGER_H

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

#include "tovi_prob_types.h"
#include "tovi_types.h"

class bound_info;

class bound_manager {
 public:
  bool _iterator_lb_active = false;
  bool _iterator_ub_active = false;
  int32_t _iterator_lb_dl = 0;
  int32_t _iterator_ub_dl = 0;
  int32_t _iterator_lb_index = -1;
  int32_t _iterator_ub_index = -1;

  virtual ~bound_manager() {}
  virtual bool add_new_bound(bound_info* p_bi) = 0;
  virtual bool init_iterator_lb(aux::card dl) = 0;
  virtual bool init_iterator_ub(aux::card dl) = 0;
  virtual bool decrement_iterator_lb() = 0;
  virtual bool decrement_iterator_ub() = 0;
  virtual void remove_bounds_from_dl(aux::card dl) = 0;
  virtual bool get_lb(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
                      solver_stack_key& key) = 0;
  virtual bool get_ub(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
                      solver_stack_key& key) = 0;

  bool get_current_lb(aux::real& v, bool& s, solver_stack_key& k) {
    return get_lb(/*current=*/true, /*iterator=*/false, 0, v, s, k);
  }
  bool get_current_ub(aux::real& v, bool& s, solver_stack_key& k) {
    return get_ub(/*current=*/true, /*iterator=*/false, 0, v, s, k);
  }
  bool get_lb_at_dl(aux::card dl, aux::real& v, bool& s, solver_stack_key& k) {
    return get_lb(/*current=*/false, /*iterator=*/false, dl, v, s, k);
  }
  bool get_ub_at_dl(aux::card dl, aux::real& v, bool& s, solver_stack_key& k) {
    return get_ub(/*current=*/false, /*iterator=*/false, dl, v, s, k);
  }
  bool get_lb_at_iterator(aux::real& v, bool& s, solver_stack_key& k) {
    return get_lb(/*current=*/false, /*iterator=*/true, 0, v, s, k);
  }
  bool get_ub_at_iterator(aux::real& v, bool& s, solver_stack_key& k) {
    return get_ub(/*current=*/false, /*iterator=*/true, 0, v, s, k);
  }
};

// Shared level store of the real and the integer manager.
template <typename T>
struct bm_entry {
  T value;
  bool strict;
  aux::card ts;
};

// Bound entries by decision level, stored sparsely: only the levels that hold
// an entry have a list, kept in ascending order of level, since a variable
// gets bounds on few of the levels the search opens (a dense list per
// variable would cost variables x levels).  size() is one past the highest
// level the store spans; a level without a list reads as empty.  Dropping
// levels keeps the storage of their lists for reuse, so the level-by-level
// undo of the search does not allocate in its steady state.  Entries are
// only ever added at the highest level or above.
template <typename T>
class level_list {
 public:
  typedef std::vector<bm_entry<T>> level;

  level_list() : _size(1), _used(0) {}
  size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  // The entries of level `dl` (empty when it holds none).
  const level& operator[](size_t dl) const {
    // Nearly every query reads the highest level: no search for it.
    if (_used > 0 && _dls[_used - 1] == dl) return _lists[_used - 1];
    const size_t k = find(dl);
    return k < _used && _dls[k] == dl ? _lists[k] : empty_level();
  }
  const level& back() const { return (*this)[_size - 1]; }
  // The latest entry on a level at or below `dl`, and its level; null when
  // there is none.
  const bm_entry<T>* latest_at_or_below(size_t dl, aux::card& level_of) const {
    size_t k = _used > 0 && _dls[_used - 1] <= dl ? _used : find(dl + 1);
    if (k == 0) return nullptr;
    --k;
    level_of = static_cast<aux::card>(_dls[k]);
    return &_lists[k].back();
  }
  // Adds an entry on level `dl`, which is the highest level or above.
  void push(size_t dl, const bm_entry<T>& e) {
    assert(_used == 0 || _dls[_used - 1] <= dl);
    if (_size <= dl) _size = dl + 1;
    if (_used == 0 || _dls[_used - 1] != dl) {
      if (_lists.size() == _used) {
        _lists.emplace_back();
        _dls.push_back(dl);
      }
      _dls[_used] = dl;
      ++_used;
    }
    _lists[_used - 1].push_back(e);
  }
  // Drops the levels from `k` on.
  void resize(size_t k) {
    while (_used > 0 && _dls[_used - 1] >= k) _lists[--_used].clear();
    _size = k;
  }
  // Shrinks the span to one past the highest level holding an entry, level
  // 0 at least.
  void trim() { _size = _used == 0 ? 1 : _dls[_used - 1] + 1; }

 private:
  // The index of the first list of a level >= dl.
  size_t find(size_t dl) const {
    return static_cast<size_t>(std::lower_bound(_dls.begin(), _dls.begin() + _used, dl) - _dls.begin());
  }
  static const level& empty_level() {
    static const level none;
    return none;
  }

  size_t _size;               // one past the highest level spanned
  size_t _used;               // lists in use: the first _used of _dls/_lists
  std::vector<size_t> _dls;   // level of each list, strictly ascending below _used
  std::vector<level> _lists;  // entries of each level, non-empty below _used
};

template <typename T>
class bm_levels : public bound_manager {
 public:
  typedef level_list<T> levels;
  levels _lower_bounds;
  levels _upper_bounds;

  bm_levels() {}

  bool init_iterator_lb(aux::card dl) override;
  bool init_iterator_ub(aux::card dl) override;
  bool decrement_iterator_lb() override;
  bool decrement_iterator_ub() override;
  void remove_bounds_from_dl(aux::card dl) override;
  bool get_lb(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
              solver_stack_key& key) override;
  bool get_ub(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
              solver_stack_key& key) override;

 protected:
  // The current bound of one side, or null.
  static const bm_entry<T>* current(const levels& l) {
    return l.back().empty() ? nullptr : &l.back().back();
  }
  static void append(levels& l, aux::card dl, const bm_entry<T>& e) { l.push(dl, e); }

 private:
  bool query(const levels& l, bool current, bool iterator, bool active, int32_t it_dl, int32_t it_idx,
             aux::card dl, aux::real& value, bool& strict, solver_stack_key& key) const;
};

class bm_real : public bm_levels<aux::real> {
 public:
  bool add_new_bound(bound_info* p_bi) override;
  bool try_to_set_real(bool is_lower, bool strict, aux::real value, aux::card dl, aux::card ts);
};

class bm_int : public bm_levels<aux::integer> {
 public:
  bool add_new_bound(bound_info* p_bi) override;
  bool try_to_set_int(bool is_lower, bool strict, aux::integer value, aux::card dl, aux::card ts);
  bool get_lb(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
              solver_stack_key& key) override;
  bool get_ub(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
              solver_stack_key& key) override;
};

class bm_bool : public bound_manager {
 public:
  bool _lb_set = false;
  solver_stack_key _lb_key;
  bool _ub_set = false;
  solver_stack_key _ub_key;
  bool _value_set = false;
  bool _value = false;
  solver_stack_key _value_key;

  bool add_new_bound(bound_info* p_bi) override;
  bool try_to_set_bool(bool is_lower, bool strict, bool value, solver_stack_key key);
  bool init_iterator_lb(aux::card dl) override;
  bool init_iterator_ub(aux::card dl) override;
  bool decrement_iterator_lb() override;
  bool decrement_iterator_ub() override;
  void remove_bounds_from_dl(aux::card dl) override;
  bool get_lb(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
              solver_stack_key& key) override;
  bool get_ub(bool current, bool iterator, aux::card dl, aux::real& value, bool& strict,
              solver_stack_key& key) override;

 private:
  bool fix_value(bool value, solver_stack_key key);
};

#endif
