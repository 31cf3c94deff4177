// Complex bounds x rel f(y[, z]): watch lists, truth values under the
// current bounds or those of a level, and the search for conflict reasons.
#include <cassert>

#include "tovi_clause.h"
#include "tovi_constraint.h"

// ---------------------------------------------------------------------------
// Reading the bounds of all sides

bool complex_bound::read_sides_at(bool current, aux::card dl, side_bound* s) const {
  for (unsigned i = 0; i < num_sides(); ++i) {
    variable* v = side_var(i);
    const bool ok = (i % 2 == 0)
                        ? (current ? v->get_current_lb(s[i].value, s[i].strict, s[i].key)
                                   : v->get_lb_at_dl(dl, s[i].value, s[i].strict, s[i].key))
                        : (current ? v->get_current_ub(s[i].value, s[i].strict, s[i].key)
                                   : v->get_ub_at_dl(dl, s[i].value, s[i].strict, s[i].key));
    if (!ok) return false;
  }
  return true;
}

truth_value complex_bound::truth_value_at(bool current, aux::card dl) {
  side_bound s[6];
  const bool all_exist = read_sides_at(current, dl, s);
  (void)all_exist;
  assert(all_exist && "lhs_lb_exists && lhs_ub_exists && var_lb_exists && var_ub_exists");
  // The positions are not needed here; a reused list keeps evaluation free
  // of allocation.
  static thread_local std::vector<unsigned> positions;
  positions.clear();
  return eval_sides(s, positions);
}

truth_value unary_cb::eval_sides(const side_bound* s, std::vector<unsigned>& positions) {
  return truth_val_under_assignment(s[0].value, s[0].strict, s[1].value, s[1].strict, s[2].value, s[2].strict,
                                    s[3].value, s[3].strict, positions);
}

truth_value binary_cb::eval_sides(const side_bound* s, std::vector<unsigned>& positions) {
  return truth_val_under_assignment(s[0].value, s[0].strict, s[1].value, s[1].strict, s[2].value, s[2].strict,
                                    s[3].value, s[3].strict, s[4].value, s[4].strict, s[5].value, s[5].strict,
                                    positions);
}

truth_value unary_cb::compute_truth_value() { return truth_value_at(/*current=*/true, 0); }
truth_value unary_cb::compute_truth_value_dl(aux::card dl) { return truth_value_at(/*current=*/false, dl); }
truth_value binary_cb::compute_truth_value() { return truth_value_at(/*current=*/true, 0); }
truth_value binary_cb::compute_truth_value_dl(aux::card dl) { return truth_value_at(/*current=*/false, dl); }

bool unary_cb::compute_reasons_for_falseness(aux::card dl, std::vector<solver_stack_key>& reasons) {
  return search_reasons(dl, reasons);
}
bool binary_cb::compute_reasons_for_falseness(aux::card dl, std::vector<solver_stack_key>& reasons) {
  return search_reasons(dl, reasons);
}

// ---------------------------------------------------------------------------
// Reason search

bool complex_bound::search_reasons(aux::card dl, std::vector<solver_stack_key>& reasons) {
  const unsigned n = num_sides();
  side_bound s[6];
  std::vector<unsigned> positions;

  // Phase A: false already before level dl; the lowest such level decides.
  if (dl > 0) {
    bool ok = read_sides_at(/*current=*/false, dl - 1, s);
    assert(ok);
    if (eval_sides(s, positions).is_false()) {
      aux::card upper_dl = dl - 1, lower_dl = 0;
      while (upper_dl > lower_dl) {
        const aux::card mid_dl = lower_dl + (upper_dl - lower_dl) / 2;
        assert(upper_dl > mid_dl);
        ok = read_sides_at(/*current=*/false, mid_dl, s);
        assert(ok);
        positions.clear();
        if (eval_sides(s, positions).is_false())
          upper_dl = mid_dl;
        else
          lower_dl = mid_dl + 1;
        assert(upper_dl >= lower_dl);
      }
      ok = read_sides_at(/*current=*/false, upper_dl, s);
      assert(ok);
      (void)ok;
      positions.clear();
      const truth_value truth_val = eval_sides(s, positions);
      (void)truth_val;
      assert(truth_val.is_false());
      for (unsigned p : positions) {
        assert(p >= 1 && p <= n && "false");
        reasons.push_back(s[p - 1].key);
      }
      return true;
    }
  }

  // Phase B: start every side at its newest bound of level dl (or its bound
  // from before dl when it has none on dl).
  bool open[6];
  int32_t it_idx[6];
  for (unsigned i = 0; i < n; ++i) {
    variable* v = side_var(i);
    const bool lower = i % 2 == 0;
    const bool started = lower ? v->init_iterator_lb(dl) : v->init_iterator_ub(dl);
    bool ok;
    if (started) {
      it_idx[i] = lower ? v->get_iterator_idx_lb() : v->get_iterator_idx_ub();
      ok = lower ? v->get_lb_at_iterator(s[i].value, s[i].strict, s[i].key)
                 : v->get_ub_at_iterator(s[i].value, s[i].strict, s[i].key);
      open[i] = true;
    } else {
      assert(dl >= 1);
      ok = lower ? v->get_lb_at_dl(dl - 1, s[i].value, s[i].strict, s[i].key)
                 : v->get_ub_at_dl(dl - 1, s[i].value, s[i].strict, s[i].key);
      it_idx[i] = -1;
      open[i] = false;
    }
    (void)ok;
    assert(ok);
  }
  positions.clear();
  const truth_value first = eval_sides(s, positions);
  (void)first;
  assert(first.is_false() && "truth_val.is_false()");

  // Replace the newest bound by the next older one of its side as long as
  // the bound stays false.
  std::vector<unsigned> trial;
  for (;;) {
    int chosen = -1;
    for (unsigned i = 0; i < n; ++i)
      if (open[i] && (chosen < 0 || s[chosen].key < s[i].key)) chosen = static_cast<int>(i);
    if (chosen < 0) break;
    const unsigned c = static_cast<unsigned>(chosen);
    variable* v = side_var(c);
    const bool lower = c % 2 == 0;
    const int32_t cur_idx = lower ? v->get_iterator_idx_lb() : v->get_iterator_idx_ub();
    if (cur_idx == it_idx[c]) {
      const bool older = lower ? v->decrement_iterator_lb() : v->decrement_iterator_ub();
      open[c] = older;
    } else {
      // Another side of the same variable already stepped the shared iterator.
      assert(it_idx[c] - cur_idx == 1);
    }
    it_idx[c] = lower ? v->get_iterator_idx_lb() : v->get_iterator_idx_ub();
    if (it_idx[c] < 0) open[c] = false;

    side_bound cand;
    bool ok;
    if (open[c]) {
      ok = lower ? v->get_lb_at_iterator(cand.value, cand.strict, cand.key)
                 : v->get_ub_at_iterator(cand.value, cand.strict, cand.key);
    } else {
      if (dl == 0) break;
      ok = lower ? v->get_lb_at_dl(dl - 1, cand.value, cand.strict, cand.key)
                 : v->get_ub_at_dl(dl - 1, cand.value, cand.strict, cand.key);
    }
    (void)ok;
    assert(ok);
    const side_bound old = s[c];
    s[c] = cand;
    trial.clear();
    if (!eval_sides(s, trial).is_false()) {
      s[c] = old;
      break;
    }
    positions.swap(trial);
  }

  for (unsigned p : positions) {
    assert(p >= 1 && p <= n && "false");
    reasons.push_back(s[p - 1].key);
  }
  for (unsigned i = 0; i < n; i += 2) {
    variable* v = side_var(i);
    v->deactivate_lb_iterator();
    v->deactivate_ub_iterator();
  }
  return true;
}

// ---------------------------------------------------------------------------
// Watch lists

// One body for the unary and the binary bound: position k is x, y (, z), the
// variable of sides 2k and 2k + 1, with its own watched mark.  A variable
// that stands at two positions is entered twice.

void complex_bound::add_clause_to_WL(clause* cl) {
  const bool was_empty = _clause_WL.empty();
  _clause_WL.push_back(cl);
  if (!was_empty) return;
  for (unsigned k = 0; k < num_positions(); ++k) {
    bool& watched = watched_mark(k);
    if (watched) continue;
    position_var(k)->add_cb_to_WL(this);
    watched = true;
  }
}

bool complex_bound::is_variable_watched(variable* p_v) {
  assert_position_var(p_v);
  bool watched = false;
  for (unsigned k = 0; k < num_positions(); ++k)
    if (position_var(k) == p_v && watched_mark(k)) watched = true;
  return watched;
}

bool complex_bound::set_var_to_unwatched(variable* p_v) {
  assert_position_var(p_v);
  for (unsigned k = 0; k < num_positions(); ++k)
    if (position_var(k) == p_v) watched_mark(k) = false;
  return true;
}

void unary_cb::assert_position_var(variable* p_v) const {
  assert((p_v == _lhs_var) || (p_v == _var));
  (void)p_v;
}

void binary_cb::assert_position_var(variable* p_v) const {
  assert((p_v == _lhs_var) || (p_v == _var1) || (p_v == _var2));
  (void)p_v;
}

void complex_bound::hard_removing_entry_from_WL() {
  for (unsigned k = 0; k < num_positions(); ++k) {
    bool& watched = watched_mark(k);
    if (!watched) continue;
    position_var(k)->remove_cb_from_WL(this);
    watched = false;
  }
}

void complex_bound::collect_vars(std::vector<variable*>& out) {
  for (unsigned k = 0; k < num_positions(); ++k) out.push_back(position_var(k));
}
