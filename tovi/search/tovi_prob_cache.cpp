// Caches of the stochastic search: the probability cache remembers, per
// prefix level, the situation in which the level was entered and the
// probability its subtree gave; the solution cache (a tree of decided values)
// remembers paths whose subtree reached probability 1.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "aux_rounding.h"
#include "tovi_solver.h"

namespace {

inline void mix(size_t& h, size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

inline size_t bits_of(double v) {
  if (v == 0.0) v = 0.0;  // -0 and +0 are equal bounds
  uint64_t b;
  static_assert(sizeof(b) == sizeof(v), "64-bit doubles");
  std::memcpy(&b, &v, sizeof(b));
  return static_cast<size_t>(b);
}

inline void mix_box(size_t& h, double lb, bool lb_strict, double ub, bool ub_strict) {
  mix(h, bits_of(lb));
  mix(h, bits_of(ub));
  mix(h, (lb_strict ? 1u : 0u) | (ub_strict ? 2u : 0u));
}

size_t situation_hash(const learnt_prob& lp) {
  size_t h = lp._situation_store.size();
  for (const vd_entry& e : lp._situation_store) {
    mix(h, e._var->_id);
    mix(h, e._domain.size());
    for (aux::integer v : e._domain) mix(h, static_cast<size_t>(static_cast<uint32_t>(v)));
    mix_box(h, e._lb, e._lb_strict, e._ub, e._ub_strict);
  }
  mix(h, lp._closed_diff.size());
  for (aux::card id : lp._closed_diff) mix(h, id);
  for (const box_entry& b : lp._boxes) {
    mix(h, b._var_id);
    mix_box(h, b._lb, b._lb_strict, b._ub, b._ub_strict);
  }
  return h;
}

struct box_of {
  double lb = 0.0, ub = 0.0;
  bool lb_strict = false, ub_strict = false;
};

box_of current_box(const variable* v) {
  box_of b;
  solver_stack_key k;
  const bool lb_exists = v->get_current_lb(b.lb, b.lb_strict, k);
  const bool ub_exists = v->get_current_ub(b.ub, b.ub_strict, k);
  assert(lb_exists && ub_exists);
  (void)lb_exists;
  (void)ub_exists;
  return b;
}


// True when some atom is true on the whole current box; a mark set by the
// propagation is such a finding made earlier on this path.
bool clause_true_now(clause* p_cl) {
  if (p_cl->is_true()) return true;
  for (constraint* atom : p_cl->get_constraints()) {
    if (atom->is_true()) return true;
    if (!atom->is_false() && atom->compute_truth_value().is_true()) return true;
  }
  return false;
}

// True when some atom is true on the whole box of the given level.
bool clause_true_at(clause* p_cl, aux::card level) {
  for (constraint* atom : p_cl->get_constraints())
    if (atom->compute_truth_value_dl(level).is_true()) return true;
  return false;
}

// The sorted symmetric difference of two sorted lists.
void symmetric_difference(const std::vector<aux::card>& a, const std::vector<aux::card>& b,
                          std::vector<aux::card>& out) {
  out.clear();
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
}

}  // namespace

void tovi_solver::clear_probability_cache() {
  learnt_probabilities.clear();
  _situation_index.clear();
  _situation_refs.clear();
  // A new solve or depth builds level 0 anew: the state is taken afresh.
  _sit_base_taken = false;
  _sit_levels.clear();
  _sit_levels_applied = 0;
  _sit_first_stale = 0;
}

void tovi_solver::take_situation_base() {
  assert(!_levels.empty());
  _sit_base_taken = true;
  _sit_base_trail = _levels[0]._trail.size();
  _sit_base_clause_true.assign(_next_clause_id, 0);
  for (const std::vector<clause*>& list : _base_clauses) {
    for (clause* p_cl : list) {
      for (constraint* atom : p_cl->get_constraints()) {
        if (atom->compute_truth_value_dl(0).is_true()) {
          _sit_base_clause_true[p_cl->get_id()] = 1;
          break;
        }
      }
    }
  }
  _sit_base_domain_size.clear();
  for (variable* v : _quant_vars) _sit_base_domain_size.push_back(static_cast<quant_var*>(v)->get_domain(0).size());
  _sit_levels.clear();
  _sit_levels_applied = 0;
  _sit_first_stale = 0;
  _sit_var_level.assign(_next_var_id, -1);
  _sit_open_count.assign(_next_var_id, 0);
  _sit_live.clear();
  _sit_live_pos.assign(_next_var_id, -1);
  _sit_var_stamp.assign(_next_var_id, 0);
  _sit_clause_state.assign(_next_clause_id, 0);
  _sit_clause_stamp.assign(_next_clause_id, 0);
  _sit_stamp = 0;
}

void tovi_solver::count_clause_vars(clause* p_cl, int delta) {
  for (constraint* atom : p_cl->get_constraints()) {
    _sit_atom_vars.clear();
    atom->collect_vars(_sit_atom_vars);
    for (variable* w : _sit_atom_vars) {
      const aux::card id = w->_id;
      if (delta > 0) {
        if (_sit_open_count[id]++ == 0) {
          _sit_live_pos[id] = static_cast<int32_t>(_sit_live.size());
          _sit_live.push_back(w);
        }
      } else {
        assert(_sit_open_count[id] > 0);
        if (--_sit_open_count[id] == 0) {
          const int32_t pos = _sit_live_pos[id];
          variable* last = _sit_live.back();
          _sit_live[pos] = last;
          _sit_live_pos[last->_id] = pos;
          _sit_live.pop_back();
          _sit_live_pos[id] = -1;
        }
      }
    }
  }
}

// Takes in the trail records of one level: the variables they move first,
// and the clauses containing a variable they move, each evaluated on the
// box of this level (a clause none of whose variables moved keeps its
// truth).  A clause found true stays true below: boxes only shrink.
void tovi_solver::apply_situation_level(aux::card level) {
  if (_sit_levels.size() <= level) _sit_levels.resize(level + 1);
  situation_level& sl = _sit_levels[level];
  assert(sl._moved.empty() && sl._clause_undo.empty());
  const std::vector<bound_info*>& records = _levels[level]._trail;
  sl._records = records.size();
  if (++_sit_stamp == 0) {
    std::fill(_sit_var_stamp.begin(), _sit_var_stamp.end(), 0);
    std::fill(_sit_clause_stamp.begin(), _sit_clause_stamp.end(), 0);
    _sit_stamp = 1;
  }
  const aux::card stamp = _sit_stamp;
  _sit_changed.clear();
  for (size_t i = level == 0 ? _sit_base_trail : 0; i < records.size(); ++i) {
    if (records[i] == nullptr) continue;
    variable* v = records[i]->get_var();
    if (_sit_var_stamp[v->_id] == stamp) continue;
    _sit_var_stamp[v->_id] = stamp;
    _sit_changed.push_back(v);
    if (_sit_var_level[v->_id] < 0) {
      _sit_var_level[v->_id] = static_cast<int32_t>(level);
      sl._moved.push_back(v);
    }
  }
  // The box of this level is the current one only on the current level.
  const bool current = level == _dl;
  _sit_newly_closed.clear();
  for (variable* v : _sit_changed) {
    for (const std::vector<clause*>* list : {&v->_clauses_lb, &v->_clauses_ub, &v->_clauses_cb}) {
      for (clause* p_cl : *list) {
        const aux::card id = p_cl->get_id();
        if (_sit_base_clause_true[id] || _sit_clause_state[id] == 2 || _sit_clause_stamp[id] == stamp) continue;
        _sit_clause_stamp[id] = stamp;
        const int8_t before = _sit_clause_state[id];
        if (current ? clause_true_now(p_cl) : clause_true_at(p_cl, level)) {
          sl._clause_undo.emplace_back(p_cl, before);
          if (before == 1) count_clause_vars(p_cl, -1);
          _sit_clause_state[id] = 2;
          _sit_newly_closed.push_back(id);
        } else if (before == 0) {
          sl._clause_undo.emplace_back(p_cl, before);
          _sit_clause_state[id] = 1;
          count_clause_vars(p_cl, +1);
        }
      }
    }
  }
  std::sort(_sit_newly_closed.begin(), _sit_newly_closed.end());
  // The difference with the reference: that of the level below, changed by
  // the reference's delta and by the clauses closed here (none of which was
  // closed below).
  static const std::vector<aux::card> none;
  const std::vector<aux::card>& below = level == 0 ? none : _sit_levels[level - 1]._closed_diff;
  if (_situation_refs.size() <= level) _situation_refs.resize(level + 1);
  situation_reference& ref = _situation_refs[level];
  if (!ref._set) {
    ref._set = true;
    symmetric_difference(below, _sit_newly_closed, ref._delta);
  }
  symmetric_difference(below, ref._delta, _sit_diff_scratch);
  symmetric_difference(_sit_diff_scratch, _sit_newly_closed, sl._closed_diff);
}

void tovi_solver::undo_situation_level(aux::card level) {
  situation_level& sl = _sit_levels[level];
  for (auto it = sl._clause_undo.rbegin(); it != sl._clause_undo.rend(); ++it) {
    clause* p_cl = it->first;
    const aux::card id = p_cl->get_id();
    const int8_t now = _sit_clause_state[id];
    if (now == 1) count_clause_vars(p_cl, -1);
    else if (it->second == 1) count_clause_vars(p_cl, +1);
    _sit_clause_state[id] = it->second;
  }
  for (variable* v : sl._moved) _sit_var_level[v->_id] = -1;
  sl._moved.clear();
  sl._clause_undo.clear();
  sl._records = 0;
}

void tovi_solver::update_situation_levels() {
  size_t first = std::min(_sit_levels_applied, _sit_first_stale);
  // A level may also have gained records (level 0 at any time, a level
  // that a backjump returned to by a learnt bound).
  for (size_t l = 0; l < first; ++l)
    if (_levels[l]._trail.size() != _sit_levels[l]._records) {
      first = l;
      break;
    }
  while (_sit_levels_applied > first) undo_situation_level(static_cast<aux::card>(--_sit_levels_applied));
  for (aux::card l = static_cast<aux::card>(first); l <= _dl; ++l) apply_situation_level(l);
  _sit_levels_applied = _dl + 1;
  _sit_first_stale = static_cast<size_t>(-1);
}

// Builds the situation of the current level.  Write L for the level-0 box
// when the first situation of the solve was built, B for the current box
// and T for the variables whose box moved since (a bound of theirs stands
// on the trail above level 0, or on level 0 after that point).  The
// situation records the undecided quantified variables whose values or box
// changed since; K, the clauses not true on L that contain a variable of T
// and were found true, as the difference with the level's reference set;
// and the B-box of every variable of T that occurs in a clause containing a
// variable of T not found true.  situations_are_equal explains why this
// decides the subtree's probability.
bool tovi_solver::get_current_situation(learnt_prob& prob_entry) {
  assert(_probability_learning);
  assert(_dl <= _quant_vars.size());
  assert(!prob_entry._complete);
  assert(prob_entry._situation_store.empty() && prob_entry._boxes.empty());
  assert(holds_state());
  // The situation stands for the values still untried, so it carries their
  // thresholds: a result reused for them decides the level only as their
  // combination with the tried part does.
  prob_entry._thresholds = thresholds_of_untried_values();
  if (!_sit_base_taken) take_situation_base();
  update_situation_levels();

  // The undecided quantified variables whose values or box changed since
  // the start (values only ever leave a domain, so an unchanged number of
  // values means the same values).
  for (size_t i = _dl; i < _quant_vars.size(); ++i) {
    quant_var* q = static_cast<quant_var*>(_quant_vars[i]);
    const std::vector<quant_value>& dom = q->get_top_domain();
    if (dom.size() == _sit_base_domain_size[i] && _sit_var_level[q->_id] < 0) continue;
    vd_entry e;
    e._var = q;
    for (const quant_value& w : dom) e._domain.push_back(w._val);
    std::sort(e._domain.begin(), e._domain.end());
    const box_of b = current_box(q);
    e._lb = b.lb;
    e._lb_strict = b.lb_strict;
    e._ub = b.ub;
    e._ub_strict = b.ub_strict;
    prob_entry._situation_store.push_back(std::move(e));
  }

  prob_entry._closed_diff = _sit_levels[_dl]._closed_diff;

  for (variable* v : _sit_live) {
    if (_sit_var_level[v->_id] < 0) continue;
    const box_of b = current_box(v);
    box_entry e;
    e._var_id = v->_id;
    e._lb = b.lb;
    e._lb_strict = b.lb_strict;
    e._ub = b.ub;
    e._ub_strict = b.ub_strict;
    prob_entry._boxes.push_back(e);
  }
  std::sort(prob_entry._boxes.begin(), prob_entry._boxes.end(),
            [](const box_entry& a, const box_entry& b) { return a._var_id < b._var_id; });
  prob_entry._hash = situation_hash(prob_entry);
  return true;
}

// Equal situations of one level have equal subtree probabilities.  Write C
// for the problem clauses, C0 for those true on the whole of L, and L, B, T
// and K as at get_current_situation; K is checked on the box of the level
// where a clause was found true, which contains B.  Both situations are on
// the same level, so the same quantified variables are undecided.
//  - The probability is that of the remaining prefix (a value outside its
//    variable's box gives 0) over "some point of B satisfies C": every bound
//    on the trail holds in each solution of C under the decided values
//    (learnt clauses follow from C), so B loses none; boxes only narrow
//    within a solve, so B lies within L.
//  - A clause true on a box holds on each point of it, so the clauses of C0
//    and of K can be dropped.  Every other clause is kept: one containing a
//    variable of T was found not true; one without reads only L-boxes, so
//    its truth is its truth on L.  The kept set is C minus C0 minus K; C and
//    C0 are fixed for the solve, so K decides it.
//  - A variable in no kept clause is free within its box, which is not
//    empty, so only the boxes of the variables of kept clauses matter: those
//    in T have their B-box recorded, the others have their L-box.  A decided
//    quantified variable counts as such a variable, its box being its value.
//  - An undecided quantified variable that is not recorded has its values
//    and box of L.
// So the difference of K with the level's fixed reference set, the recorded
// boxes and the recorded undecided variables decide the probability.  The
// truth tests may fail to find a true clause (it is then kept, which costs
// only matches); they never call a clause true that is not.  A cached
// interval encloses the probability of its own situation, hence of an
// equal one.
bool tovi_solver::situations_are_equal(const learnt_prob& lp1, const learnt_prob& lp2) const {
  if (lp1._closed_diff != lp2._closed_diff) return false;
  if (lp1._boxes != lp2._boxes) return false;
  if (lp1._situation_store.size() != lp2._situation_store.size()) return false;
  for (size_t i = 0; i < lp1._situation_store.size(); ++i) {
    const vd_entry& a = lp1._situation_store[i];
    const vd_entry& b = lp2._situation_store[i];
    if (a._var != b._var || a._domain != b._domain) return false;
    if (a._lb != b._lb || a._ub != b._ub || a._lb_strict != b._lb_strict || a._ub_strict != b._ub_strict)
      return false;
  }
  return true;
}

bool tovi_solver::situation_available(const learnt_prob& situation, prob_interval& prob, long_real& inaccuracy,
                                      bool& shaped) {
  if (_dl >= learnt_probabilities.size() || learnt_probabilities[_dl].empty()) return false;
  assert(!situation._complete);
  if (_prob_stack.size() == 1) assert(_dl == 0);
  // A stored result stands for the values still untried, so it may spend
  // only what the values tried before left of the level's budget.
  const long_real res = budget_of_untried_values();
  const long_real weight = _prob_stack.back()._weight_current_subtree_actual;
  const std::vector<learnt_prob>& list = learnt_probabilities[_dl];
  const long_real LTL = situation._thresholds._prob_low, LTU = situation._thresholds._prob_up;
  // Only entries of equal hash can be equal; they are visited in list order.
  if (_dl >= _situation_index.size()) return false;
  const auto bucket = _situation_index[_dl].find(situation._hash);
  if (bucket == _situation_index[_dl].end()) return false;
  for (size_t i : bucket->second) {
    assert(i < list.size());
    const learnt_prob& e = list[i];
    if (!e._complete) {
      assert(i + 1 == list.size());
      continue;
    }
    if (res < aux::mul_up(weight, e._inaccuracy)) continue;
    const long_real PL = e._prob._prob_low, PU = e._prob._prob_up;
    const long_real TL = e._thresholds._prob_low, TU = e._thresholds._prob_up;
    // A result that thresholds shaped encloses the probability but may be
    // wider than its inaccuracy says.  Reused strictly outside the
    // thresholds of the untried values (LTL, LTU) it leaves the level
    // beyond its own, or leaves its extremum to the tried values, and cannot
    // decide an end of the answer, just as the pruned search it stands for
    // would not; otherwise a new search is made.  Other results follow the
    // rule of the thresholds they were found under.
    bool candidate;
    if (e._shaped) candidate = PU < LTL || PL > LTU;
    else if (PL >= TL && PU <= TU) candidate = true;
    else if (LTL >= TL && TU >= LTU) candidate = true;
    else if (LTL >= TL && TU < LTU && PU <= TL) candidate = true;
    else if (LTL < TL && TU >= LTU && PL >= TU) candidate = true;
    else candidate = false;
    if (!candidate || !situations_are_equal(situation, e)) continue;
    inaccuracy = e._inaccuracy;
    shaped = e._shaped;
    // The stored enclosure is handed out as it is: a result below the lower
    // threshold or above the upper one stays on that side, and making it
    // [0, 0] or [1, 1] would lose the exact value.
    prob = e._prob;
    return true;
  }
  return false;
}

void tovi_solver::store_situation(learnt_prob lp) {
  assert(_probability_learning);
  assert(learnt_probabilities.size() <= _quant_vars.size() + 1);
  assert(_dl <= _quant_vars.size());
  if (learnt_probabilities.size() <= _dl) learnt_probabilities.resize(_dl + 1);
  if (_situation_index.size() <= _dl) _situation_index.resize(_dl + 1);
  lp._subtree_id = _prob_stack.back()._subtree_id;
  _situation_index[_dl][lp._hash].push_back(learnt_probabilities[_dl].size());
  learnt_probabilities[_dl].push_back(std::move(lp));
}

// Takes a cached result as the result of the top element.  When the level
// already holds results of values tried before, the cached result stands for
// the values still open (its situation lists exactly them), so it is combined
// by the level's own rule: maximum, minimum or sum.  saved_resol is what the
// result leaves of the budget of the untried values
// (`budget_of_untried_values`).
void tovi_solver::take_cached_result(const prob_interval& prob, long_real inaccuracy, long_real saved_resol,
                                     bool shaped) {
  prob_info& top = _prob_stack.back();
  if (shaped) top._closed_early = true;
  if (!top._probs_valid) {
    top._shaped = shaped;
    top._probs_valid = true;
    top._prob = prob;
    assert(top._saved_resolution == 0.0L);
    top._saved_resolution = saved_resol;
    top._current_inaccuracy = inaccuracy;
    return;
  }
  assert(_dl < _quant_vars.size());
  variable* level_var = _quant_vars[_dl];
  fold_shapedness(top, prob, shaped, level_var);
  long_real low, up;
  const prob_interval old = top._prob;
  if (level_var->is_exist_var() || level_var->is_forall_var()) {
    if (level_var->is_exist_var()) {
      low = std::max(old._prob_low, prob._prob_low);
      up = std::max(old._prob_up, prob._prob_up);
    } else {
      low = std::min(old._prob_low, prob._prob_low);
      up = std::min(old._prob_up, prob._prob_up);
    }
    // Every value of an extremum level has the whole budget: the level
    // spends what its costliest branch spent.
    top._current_inaccuracy = std::max(top._current_inaccuracy, inaccuracy);
    top._saved_resolution = std::min(top._saved_resolution, saved_resol);
  } else {
    low = aux::add_down(old._prob_low, prob._prob_low);
    up = aux::add_up(old._prob_up, prob._prob_up);
    top._current_inaccuracy = aux::add_up(top._current_inaccuracy, inaccuracy);
    // The cached result used up the untried values' share; what it left is
    // all the level still has to hand back.
    top._saved_resolution = saved_resol;
    top._prob_res_remaining_next_dl = 0.0L;
  }
  if (low > 1.0L) low = 1.0L;
  if (up > 1.0L) up = 1.0L;
  if (top._current_inaccuracy > 1.0L) top._current_inaccuracy = 1.0L;
  top._prob = prob_interval(low, up);
}

bool tovi_solver::learning_backtrack(prob_interval prob, long_real inaccuracy, bool shaped) {
  assert(!_prob_stack.empty() && _prob_stack.size() == _dl + 1);
  const long_real res = budget_of_untried_values();
  long_real saved_resol = aux::sub_down(res, aux::mul_up(_prob_stack.back()._weight_current_subtree_actual, inaccuracy));
  assert(saved_resol >= 0.0L);
  if (saved_resol < 0.0L) saved_resol = 0.0L;
  take_cached_result(prob, inaccuracy, saved_resol, shaped);
  ++_stats._num_cached_prob_deductions;
  assert(!learnt_probabilities[_dl].empty());
  clear_iq();
  if (!fold_branch_and_backjump(/*allow_sdb=*/false)) return false;
  assert(_prob_stack.size() == _dl + 1);
  return true;
}

bool tovi_solver::solution_found_backtrack(prob_interval prob, long_real accuracy) {
  assert(!_prob_stack.empty() && _prob_stack.size() == _dl + 1);
  if (_prob_stack.size() == 1) assert(_dl == 0);
  const long_real res = budget_of_top_branch();
  long_real saved_resol = aux::sub_down(res, aux::mul_up(_prob_stack.back()._weight_current_subtree_actual, accuracy));
  if (saved_resol < 0.0L) saved_resol = 0.0L;
  prob_info& top = _prob_stack.back();
  if (!top._probs_valid) {
    take_cached_result(prob, accuracy, saved_resol, /*shaped=*/false);
  } else {
    // A solved node stands for its whole subtree, the values tried before
    // included, so its result replaces the partial one.
    top._prob = prob;
    top._current_inaccuracy = accuracy;
  }
  clear_iq();
  if (!fold_branch_and_backjump(/*allow_sdb=*/true)) return false;
  assert(_prob_stack.size() == _dl + 1);
  return true;
}
