// Caches of the stochastic search: the probability cache remembers, per
// prefix level, the situation in which the level was entered and the
// probability its subtree gave; the solution cache (a tree of decided values)
// remembers paths whose subtree reached probability 1.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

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

size_t situation_hash(const learnt_prob& lp) {
  size_t h = lp.clauses_constr_false.size();
  for (int id : lp.clauses_constr_false) mix(h, static_cast<size_t>(id));
  for (const vd_entry& e : lp._situation_store) {
    if (!e._significant) continue;
    mix(h, e._domain.size());
    for (aux::integer v : e._domain) mix(h, static_cast<size_t>(static_cast<uint32_t>(v)));
    mix(h, bits_of(e._lb));
    mix(h, bits_of(e._ub));
    mix(h, (e._lb_strict ? 1u : 0u) | (e._ub_strict ? 2u : 0u));
  }
  return h;
}

}  // namespace

bool tovi_solver::get_current_situation(learnt_prob& prob_entry) {
  assert(_probability_learning);
  assert(_dl <= _quant_vars.size());
  assert(!prob_entry._complete);
  assert(prob_entry.clauses_constr_false.empty());
  prob_entry._thresholds = _prob_stack.back()._thresholds;

  for (std::vector<clause*>& list : _base_clauses) {
    for (clause* p_cl : list) {
      bool has_prefix_atom = false, skipped = false, undetermined = false;
      for (constraint* atom : p_cl->get_constraints()) {
        const bool prefix_atom = constr_contains_qvar_less_idx(atom, _dl);
        const truth_value t = atom->compute_truth_value();
        if (prefix_atom) {
          has_prefix_atom = true;
          if (t.is_true()) {
            skipped = true;
            break;
          }
          if (!t.is_false()) undetermined = true;
        } else {
          assert(_dl > 0);
          if (t.is_true()) {
            skipped = true;
            break;
          }
        }
      }
      if (skipped) continue;
      if (undetermined) return false;
      if (has_prefix_atom) prob_entry.clauses_constr_false.insert(static_cast<int>(p_cl->get_id()));
    }
  }

  for (size_t i = _dl; i < _quant_vars.size(); ++i) {
    quant_var* q = static_cast<quant_var*>(_quant_vars[i]);
    vd_entry e;
    e._var = q;
    assert(e._domain.empty() && "vd_entry._domain.empty()");
    for (const quant_value& w : q->get_top_domain()) e._domain.push_back(w._val);
    std::sort(e._domain.begin(), e._domain.end());
    prob_entry._situation_store.push_back(std::move(e));
  }
  for (variable* v : _vars) {
    vd_entry e;
    e._var = v;
    solver_stack_key k;
    const bool lb_exists = v->get_current_lb(e._lb, e._lb_strict, k);
    const bool ub_exists = v->get_current_ub(e._ub, e._ub_strict, k);
    assert(lb_exists && ub_exists);
    (void)lb_exists;
    (void)ub_exists;
    prob_entry._situation_store.push_back(std::move(e));
  }
  prob_entry._hash = situation_hash(prob_entry);
  return true;
}

bool tovi_solver::situations_are_equal(const learnt_prob& lp1, const learnt_prob& lp2) const {
  if (lp1.clauses_constr_false != lp2.clauses_constr_false) return false;
  assert(lp1._situation_store.size() == lp2._situation_store.size());
  for (size_t i = 0; i < lp1._situation_store.size(); ++i) {
    const vd_entry& a = lp1._situation_store[i];
    const vd_entry& b = lp2._situation_store[i];
    assert(a._var == b._var);
    if (a._significant != b._significant) return false;
    if (!a._significant) continue;
    if (a._var->is_quant_var()) {
      assert(b._var->is_quant_var());
      if (a._domain != b._domain) return false;
    } else {
      assert(!b._var->is_quant_var());
      if (a._lb != b._lb || a._ub != b._ub || a._lb_strict != b._lb_strict || a._ub_strict != b._ub_strict)
        return false;
    }
  }
  return true;
}

bool tovi_solver::situation_available(const learnt_prob& situation, prob_interval& prob, long_real& inaccuracy) {
  if (_dl >= learnt_probabilities.size() || learnt_probabilities[_dl].empty()) return false;
  assert(!situation._complete);
  if (_prob_stack.size() == 1) assert(_dl == 0);
  const long_real res = budget_of_top_branch();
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
    bool candidate;
    if (PL >= TL && PU <= TU) candidate = true;
    else if (LTL >= TL && TU >= LTU) candidate = true;
    else if (LTL >= TL && TU < LTU && PU <= TL) candidate = true;
    else if (LTL < TL && TU >= LTU && PL >= TU) candidate = true;
    else candidate = false;
    if (!candidate || !situations_are_equal(situation, e)) continue;
    inaccuracy = e._inaccuracy;
    // The stored enclosure is handed out as it is: a result below the lower
    // threshold or above the upper one stays on that side, and making it
    // [0, 0] or [1, 1] would lose the exact value.
    prob = e._prob;
    return true;
  }
  return false;
}

void tovi_solver::store_situation(const learnt_prob& lp) {
  assert(_probability_learning);
  assert(learnt_probabilities.size() <= _quant_vars.size() + 1);
  assert(_dl <= _quant_vars.size());
  if (learnt_probabilities.size() <= _dl) learnt_probabilities.resize(_dl + 1);
  if (_situation_index.size() <= _dl) _situation_index.resize(_dl + 1);
  _situation_index[_dl][lp._hash].push_back(learnt_probabilities[_dl].size());
  learnt_probabilities[_dl].push_back(lp);
}

// Takes a cached result as the result of the top element.  When the level
// already holds results of values tried before, the cached result stands for
// the values still open (its situation lists exactly them), so it is combined
// by the level's own rule: maximum, minimum or sum.
void tovi_solver::take_cached_result(const prob_interval& prob, long_real inaccuracy, long_real saved_resol) {
  prob_info& top = _prob_stack.back();
  if (!top._probs_valid) {
    top._probs_valid = true;
    top._prob = prob;
    assert(top._saved_resolution == 0.0L);
    top._saved_resolution = saved_resol;
    top._current_inaccuracy = inaccuracy;
    return;
  }
  assert(_dl < _quant_vars.size());
  variable* level_var = _quant_vars[_dl];
  long_real low, up;
  const prob_interval old = top._prob;
  if (level_var->is_exist_var()) {
    low = std::max(old._prob_low, prob._prob_low);
    up = std::max(old._prob_up, prob._prob_up);
    top._current_inaccuracy = std::max(top._current_inaccuracy, inaccuracy);
  } else if (level_var->is_forall_var()) {
    low = std::min(old._prob_low, prob._prob_low);
    up = std::min(old._prob_up, prob._prob_up);
    top._current_inaccuracy = std::max(top._current_inaccuracy, inaccuracy);
  } else {
    low = aux::add_down(old._prob_low, prob._prob_low);
    up = aux::add_up(old._prob_up, prob._prob_up);
    top._current_inaccuracy = aux::add_up(top._current_inaccuracy, inaccuracy);
  }
  if (low > 1.0L) low = 1.0L;
  if (up > 1.0L) up = 1.0L;
  if (top._current_inaccuracy > 1.0L) top._current_inaccuracy = 1.0L;
  top._prob = prob_interval(low, up);
  // The budget of the open values is not returned: keeping less than could
  // be kept only makes later cuts rarer.
}

bool tovi_solver::learning_backtrack(prob_interval prob, long_real inaccuracy) {
  assert(!_prob_stack.empty() && _prob_stack.size() == _dl + 1);
  const long_real res = budget_of_top_branch();
  long_real saved_resol = aux::sub_down(res, aux::mul_up(_prob_stack.back()._weight_current_subtree_actual, inaccuracy));
  assert(saved_resol >= 0.0L);
  if (saved_resol < 0.0L) saved_resol = 0.0L;
  take_cached_result(prob, inaccuracy, saved_resol);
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
    take_cached_result(prob, accuracy, saved_resol);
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
