// The per-variable store of accepted bounds, level by level.
//
// A manager keeps copies of value, strictness and trail stamp of every bound
// it accepted; the bound records themselves live on the solver's trail.  It
// answers the current bound, the bound valid at an earlier decision level and
// the bound under a backward iterator over the current level.
#ifndef OSPREL_TOVI_BOUND_MANAGER_H
#define OSPREL_TOVI_BOUND_MANAGER_H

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

// Bound entries by decision level.  Dropping levels keeps the storage of
// their lists for reuse, so the level-by-level undo of the search does not
// allocate in its steady state.  Lists beyond size() are always empty.
template <typename T>
class level_list {
 public:
  typedef std::vector<bm_entry<T>> level;

  level_list() : _n(1), _levels(1) {}
  size_t size() const { return _n; }
  bool empty() const { return _n == 0; }
  level& operator[](size_t i) { return _levels[i]; }
  const level& operator[](size_t i) const { return _levels[i]; }
  level& back() { return _levels[_n - 1]; }
  const level& back() const { return _levels[_n - 1]; }
  void resize(size_t k) {
    for (size_t i = k; i < _n; ++i) _levels[i].clear();
    if (_levels.size() < k) _levels.resize(k);
    _n = k;
  }
  void emplace_back() { resize(_n + 1); }
  void pop_back() { resize(_n - 1); }

 private:
  size_t _n;
  std::vector<level> _levels;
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
  static void append(levels& l, aux::card dl, const bm_entry<T>& e) {
    if (l.size() <= dl) l.resize(dl + 1);
    l[dl].push_back(e);
  }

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
