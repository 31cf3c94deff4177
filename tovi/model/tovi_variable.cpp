/*
 * Implements the solver's variables: each one owns the bound manager passed to its constructor and
 * sends every new bound and every backtrack through it. A quantified variable also keeps a stack
 * of remaining value sets, one entry per decision level. A new bound prunes only its own level's
 * entry, and a backtrack cuts the stack back. When a bound changes, the watch lists of simple and
 * complex bounds are walked to gather the clauses to revisit, and constraints that no clause
 * watches any more are dropped. Each quantified value's activity is stored as a sum and a count,
 * and is read back as their mean.
 */
#include "tovi_variable.h"

#include <cassert>

#include "tovi_bound_info.h"
#include "tovi_clause.h"
#include "tovi_constraint.h"

namespace {

// Unordered removal of every occurrence of `item`: the last element takes the
// freed place and is examined next.
template <typename T>
void remove_all(std::vector<T*>& list, T* item) {
  for (size_t i = 0; i < list.size();) {
    if (list[i] == item) {
      list[i] = list.back();
      list.pop_back();
    } else {
      ++i;
    }
  }
}

// A clause enters the lists of its variables atom by atom, all atoms of one
// clause in a row (lists are rebuilt clause by clause), so a clause already
// in a list is its last entry: the test is constant time, where a search of
// the list would make building the lists quadratic in the model's length.
bool add_unique(std::vector<clause*>& list, clause* cl) {
  // Only problem clauses are registered. The result is false for an immediate repeat and true for
  // a new entry.
  assert(cl->is_problem_clause());
  if (!list.empty() && list.back() == cl) return false;
  list.push_back(cl);
  return true;
}

// A clause stands at most once in a list.  The search runs from the end: the
// clauses deleted while the search goes on (those of the target) are the
// latest, and the formula is deleted latest first.
bool remove_once(std::vector<clause*>& list, clause* cl) {
  // The idiom i-- > 0 counts an unsigned index down from size() and stops after index 0 without
  // wrapping. An empty list runs no iteration.
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i] == cl) {
      list[i] = list.back();
      list.pop_back();
      return true;
    }
  }
  // The clause was not in the list, and the list is unchanged.
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// variable

variable::variable(bound_manager* bm)
    : _id(0), _unwinding_depth(0), _constant_range(false), _branchable(true), _bm(bm), _lb_in_iq(false),
      _ub_in_iq(false), _activity_lb(0.0), _activity_ub(0.0), _occurrence_in_formula(0),
      _is_theory_var(false), _strongest_lb(nullptr), _strongest_ub(nullptr), _point_splitted(false),
      _primed(false), _is_problem_var(false), _index(0) {}

// The variable owns the manager that its constructor received and deletes it here.
variable::~variable() { delete _bm; }

// Callers reach these only when is_quant_var() holds, and quant_var overrides both, so the base
// bodies only check that rule.
void variable::update_quant_domain(bound_info*) { assert(is_quant_var()); }
void variable::clean_up_domain(aux::card) { assert(is_quant_var()); }

bool variable::try_to_add_new_bound_to_bm(bound_info* p_bi) {
  assert(this == p_bi->get_var());
  // A bound with both _dl and _ts zero must not come this way.
  assert(!(p_bi->_dl == 0 && p_bi->_ts == 0));
  const bool ok = _bm->add_new_bound(p_bi);
  // The domain stack is pruned only when the manager accepts the bound, so a rejected bound leaves
  // the values untouched.
  if (ok && is_quant_var()) update_quant_domain(p_bi);
  return ok;
}

void variable::remove_bounds_from_dl(aux::card dl) {
  // The manager drops its bounds first. A quantified variable then cuts its domain stack down to
  // dl entries (see clean_up_domain).
  _bm->remove_bounds_from_dl(dl);
  if (is_quant_var()) clean_up_domain(dl);
}

bool variable::try_to_set_strongest_lb(bound_info* p_lb) {
  assert(this == p_lb->get_var());
  // is_stronger_than also receives the current strongest bound when it is still nullptr. The
  // result tells whether the pointer changed.
  if (!p_lb->is_stronger_than(_strongest_lb)) return false;
  _strongest_lb = p_lb;
  return true;
}

bool variable::try_to_set_strongest_ub(bound_info* p_ub) {
  assert(this == p_ub->get_var());
  if (!p_ub->is_stronger_than(_strongest_ub)) return false;
  _strongest_ub = p_ub;
  return true;
}

aux::real variable::get_interval_width() const {
  aux::real lb, ub;
  bool ls, us;
  solver_stack_key lk, uk;
  // The value -1.0 is never a real width, so callers can tell a missing end from a zero-width box.
  if (!get_current_lb(lb, ls, lk) || !get_current_ub(ub, us, uk)) return -1.0;
  // Strictness flags are read but take no part in the width.
  assert(ub >= lb);
  // Computed in the rounding mode in force, as the splitting heuristics expect.
  return aux::opaque(ub) - aux::opaque(lb);
}

void variable::decrease_occurrence(aux::card increment) {
  // The counter must not drop below zero; the assertion checks this in debug builds.
  assert(_occurrence_in_formula >= increment);
  _occurrence_in_formula -= increment;
}

void variable::remove_sb_from_lb_WL(simple_bound* p_sb) { remove_all(_WL_lb_sb, p_sb); }
void variable::remove_sb_from_ub_WL(simple_bound* p_sb) { remove_all(_WL_ub_sb, p_sb); }
void variable::remove_cb_from_WL(complex_bound* p_cb) { remove_all(_WL_cb, p_cb); }

template <typename C>
void variable::collect_clauses_from_constraints(std::vector<C*>& list, std::vector<clause*>& out) {
  // A removal moves the last constraint into slot i, and that constraint is examined next, so the
  // list order changes but no entry is skipped.
  for (size_t i = 0; i < list.size();) {
    C* p_c = list[i];
    assert(p_c->is_bound());
    if (p_c->_clause_WL.empty()) {
      list[i] = list.back();
      list.pop_back();
      // Only constraints whose clause watch list is empty leave the list, and each must accept
      // being unwatched by this variable.
      const bool ok = p_c->set_var_to_unwatched(this);
      (void)ok;
      assert(ok);
    } else {
      // Constraints that stay append their watching clauses to out, so a clause can appear once
      // for each constraint it watches through.
      p_c->append_WL_clauses(out);
      ++i;
    }
  }
}

// The template is defined only in this file; these two instantiations are the ones other files can
// link against.
template void variable::collect_clauses_from_constraints<simple_bound>(std::vector<simple_bound*>&,
                                                                       std::vector<clause*>&);
template void variable::collect_clauses_from_constraints<complex_bound>(std::vector<complex_bound*>&,
                                                                        std::vector<clause*>&);

void variable::collect_watching_clauses(bool lb_changed, std::vector<clause*>& out) {
  // A rising lower bound can falsify x < v and x <= v, a falling upper bound
  // x > v and x >= v.
  collect_clauses_from_constraints(lb_changed ? _WL_ub_sb : _WL_lb_sb, out);
  // Complex bounds are collected whichever end changed.
  collect_clauses_from_constraints(_WL_cb, out);
}

std::vector<clause*> variable::collect_watching_clauses(bool lb_changed) {
  std::vector<clause*> out;
  collect_watching_clauses(lb_changed, out);
  return out;
}

bool variable::add_clause_lb(clause* cl) { return add_unique(_clauses_lb, cl); }
bool variable::add_clause_ub(clause* cl) { return add_unique(_clauses_ub, cl); }
bool variable::add_clause_cb(clause* cl) { return add_unique(_clauses_cb, cl); }
bool variable::remove_clause_lb(clause* cl) { return remove_once(_clauses_lb, cl); }
bool variable::remove_clause_ub(clause* cl) { return remove_once(_clauses_ub, cl); }
bool variable::remove_clause_cb(clause* cl) { return remove_once(_clauses_cb, cl); }

void variable::clear_purification_infos() {
  _clauses_lb.clear();
  _clauses_ub.clear();
  _clauses_cb.clear();
}

// ---------------------------------------------------------------------------
// leaves

bool_var::bool_var(bool init_true, bool init_false)
    : variable(new bm_bool()), _init_true(init_true), _init_false(init_false) {}

// true gives [1,1], false gives [0,0], and neither gives [0,1]. If both flags are set, _init_true
// wins.
exp_val_interval bool_var::get_init_interval_exp() const {
  if (_init_true) return exp_val_interval(1.0, 1.0);
  if (_init_false) return exp_val_interval(0.0, 0.0);
  return exp_val_interval(0.0, 1.0);
}

int_var::int_var(bool lb_strict, aux::integer lb, bool ub_strict, aux::integer ub)
    : variable(new bm_int()), _init_lb_strict(lb_strict), _init_lb(lb), _init_ub_strict(ub_strict), _init_ub(ub) {}

exp_val_interval int_var::get_init_interval_exp() const {
  // The integer ends are converted to real, and their strictness flags are ignored.
  return exp_val_interval(static_cast<aux::real>(_init_lb), static_cast<aux::real>(_init_ub));
}

real_var::real_var(bool lb_strict, aux::real lb, bool ub_strict, aux::real ub)
    : variable(new bm_real()), _init_lb_strict(lb_strict), _init_lb(lb), _init_ub_strict(ub_strict), _init_ub(ub) {}

exp_val_interval real_var::get_init_interval_exp() const { return exp_val_interval(_init_lb, _init_ub); }

// ---------------------------------------------------------------------------
// quant_var

quant_var::quant_var(const std::vector<quant_value>& domain)
    : int_var(/*lb_strict=*/false, -1000000000, /*ub_strict=*/false, 1000000000), _quant_idx(-1) {
  // The domain must not be empty. The int_var range given above is overwritten below by the
  // domain's least and greatest values, both made non-strict.
  assert(!domain.empty());
  aux::integer least = domain.front()._val, greatest = domain.front()._val;
  _domain.reserve(domain.size());
  for (const quant_value& qv : domain) {
    _domain.push_back(qv);
    // Each copied value records its slot in _activities, so for domain {5, 2, 9} the addresses are
    // 0, 1 and 2, and the initial box is [2, 9].
    _domain.back()._address_activity = static_cast<aux::integer>(_activities.size());
    _activities.push_back(0.0L);
    _num_added_acts.push_back(0);
    assert(_domain.size() == _activities.size());
    assert(_domain.size() == _num_added_acts.size());
    if (qv._val < least) least = qv._val;
    if (qv._val > greatest) greatest = qv._val;
  }
  assert(_stack_possible_vals.empty());
  // Level 0 of the stack starts as the whole domain.
  _stack_possible_vals.push_back(_domain);
  _init_lb = least;
  _init_ub = greatest;
  _init_lb_strict = false;
  _init_ub_strict = false;
}

// Only GEQ and LEQ bounds reach this point. The stack is first extended by copying the top until
// the bound's level exists. For example, with levels 0 and 1 present, a bound at level 3 copies
// level 1 into 2 and then level 2 into 3.
void quant_var::update_quant_domain(bound_info* p_bi) {
  assert(p_bi->is_int_bi());
  const rel_op rel = p_bi->get_rel();
  assert(rel != TOVI_EQU);
  assert(rel != TOVI_GRE);
  assert(rel != TOVI_LES);
  assert(!_stack_possible_vals.empty());
  const aux::card dl = p_bi->_dl;
  size_t top = _stack_possible_vals.size() - 1;
  // A bound may not arrive for a level below the current top.
  assert(top <= dl);
  while (top < dl) {
    // Copy first: push_back may move the vector being copied.
    std::vector<quant_value> copy = _stack_possible_vals[top];
    _stack_possible_vals.push_back(std::move(copy));
    ++top;
  }
  const size_t new_dl = _stack_possible_vals.size() - 1;
  (void)new_dl;
  assert(new_dl == p_bi->_dl);
  assert(!_stack_possible_vals[new_dl].empty());
  // Only the bound's own level is pruned, so lower levels keep their values for backtracking.
  std::vector<quant_value>& dom = _stack_possible_vals[dl];
  const aux::real v = p_bi->get_value();
  const bool lower = rel == TOVI_GEQ;
  for (size_t i = 0; i < dom.size();) {
    const aux::real w = static_cast<aux::real>(dom[i]._val);
    // GEQ drops values below v, and LEQ drops values above v. For {1, 4, 7} with x >= 4, the 1 is
    // replaced by the 7, giving {7, 4}. The pruned set can end up empty.
    if (lower ? w < v : w > v) {
      dom[i] = dom.back();
      dom.pop_back();
    } else {
      ++i;
    }
  }
}

void quant_var::clean_up_domain(aux::card dl) {
  // The stack keeps levels 0 to dl-1. For example, with 5 levels and dl = 2, levels 0 and 1
  // remain.
  if (dl < _stack_possible_vals.size()) _stack_possible_vals.resize(dl);
  // A cut to zero empties the stack, so level 0 is rebuilt from the whole domain and every
  // activity is cleared.
  if (dl == 0) {
    _stack_possible_vals.push_back(_domain);
    reset_activities();
  }
}

std::vector<quant_value>& quant_var::get_domain(aux::card level) {
  assert(!_stack_possible_vals.empty());
  // A level is created only when a bound arrives there, so a higher level with no entry shares the
  // top's values.
  if (level >= _stack_possible_vals.size()) return _stack_possible_vals.back();
  return _stack_possible_vals[level];
}

std::vector<quant_value>& quant_var::get_top_domain() {
  assert(!_stack_possible_vals.empty());
  return _stack_possible_vals.back();
}

aux::card quant_var::get_top_domain_size() const {
  assert(!_stack_possible_vals.empty());
  const int idx = static_cast<int>(_stack_possible_vals.size()) - 1;
  (void)idx;
  assert(idx >= 0);
  return static_cast<aux::card>(_stack_possible_vals.back().size());
}

bool quant_var::is_domain_empty(aux::card i) const {
  assert(i < _stack_possible_vals.size());
  return _stack_possible_vals[i].empty();
}

bool quant_var::is_top_domain_empty() const {
  assert(!_stack_possible_vals.empty());
  return _stack_possible_vals.back().empty();
}

bi_int* quant_var::get_lower_bi() const {
  assert(!_stack_possible_vals.empty());
  const std::vector<quant_value>& top = _stack_possible_vals.back();
  // The result is nullptr when no value remains. Otherwise it is a newly allocated bi_int at the
  // least remaining value, which the caller receives.
  if (top.empty()) return nullptr;
  assert(this->is_int());
  aux::integer least = top.front()._val;
  for (const quant_value& qv : top)
    if (qv._val < least) least = qv._val;
  return new bi_int(const_cast<quant_var*>(this), TOVI_GEQ, least);
}

bi_int* quant_var::get_upper_bi() const {
  assert(!_stack_possible_vals.empty());
  const std::vector<quant_value>& top = _stack_possible_vals.back();
  if (top.empty()) return nullptr;
  assert(this->is_int());
  aux::integer greatest = top.front()._val;
  for (const quant_value& qv : top)
    if (qv._val > greatest) greatest = qv._val;
  // This mirrors get_lower_bi, using LEQ at the greatest remaining value.
  return new bi_int(const_cast<quant_var*>(this), TOVI_LEQ, greatest);
}

bool quant_var::remove_value_from_domains(aux::integer v, aux::card level) {
  // Levels above the top do not exist, so nothing is removed. Otherwise every copy of v is taken
  // out from level upward, and the result tells whether any was found.
  if (level >= _stack_possible_vals.size()) return false;
  bool removed = false;
  for (size_t l = level; l < _stack_possible_vals.size(); ++l) {
    std::vector<quant_value>& dom = _stack_possible_vals[l];
    for (size_t i = 0; i < dom.size();) {
      if (dom[i]._val == v) {
        dom[i] = dom.back();
        dom.pop_back();
        removed = true;
      } else {
        ++i;
      }
    }
  }
  return removed;
}

bool quant_var::remove_value_from_top(aux::integer v) {
  assert(!_stack_possible_vals.empty());
  std::vector<quant_value>& dom = _stack_possible_vals.back();
  for (size_t i = 0; i < dom.size(); ++i) {
    // Only the first copy of v in the top level is removed.
    if (dom[i]._val == v) {
      dom[i] = dom.back();
      dom.pop_back();
      return true;
    }
  }
  return false;
}

void quant_var::update_activity(aux::card address, long_real amount) {
  assert(_activities.size() == _num_added_acts.size());
  assert(address < _activities.size());
  // Activity is kept as a running sum with an update count, so get_activity can return the mean.
  _activities[address] += amount;
  _num_added_acts[address] += 1;
}

long_real quant_var::get_activity(aux::card address, long_real min_val, long_real max_val) const {
  assert(address < _activities.size());
  assert(address < _num_added_acts.size());
  long_real normalized_activity = _activities[address];
  // For example, updates of 0.5 and 1.5 give a sum of 2.0 and a count of 2, so the result is 1.0.
  // With a count of zero, the raw sum is returned. The result is capped at max_val, while min_val
  // is only checked by the assertion.
  if (_num_added_acts[address] != 0) normalized_activity /= static_cast<long_real>(_num_added_acts[address]);
  (void)min_val;
  assert(normalized_activity >= min_val);
  return normalized_activity > max_val ? max_val : normalized_activity;
}

void quant_var::reset_activity(aux::card address) {
  assert(_activities.size() == _num_added_acts.size());
  assert(address < _activities.size());
  _activities[address] = 0.0L;
  _num_added_acts[address] = 0;
}

// This clears every address in both parallel arrays, as clean_up_domain does on a cut to level
// zero.
void quant_var::reset_activities() {
  assert(_activities.size() == _num_added_acts.size());
  for (size_t i = 0; i < _activities.size(); ++i) {
    _activities[i] = 0.0L;
    _num_added_acts[i] = 0;
  }
}
