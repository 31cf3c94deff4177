// Model-building operations of the solver: variables, literals, simple and
// complex bounds, clauses and the posting of declared ranges.
#include <cassert>
#include <cmath>
#include <cstdint>

#include "tovi_solver.h"

namespace {
// True when the interval can hold a value: lb below ub, or lb equal to ub with both ends closed.
// For example, lb = ub = 2 with lb_strict set gives false. A NaN bound fails both comparisons, so
// it also gives false.
bool range_ok(double lb, double ub, bool lb_strict, bool ub_strict) {
  return (lb < ub) || ((lb == ub) && !lb_strict && !ub_strict);
}

// An integer range, as declared, that holds no integer.
bool int_range_empty(aux::integer lb, aux::integer ub, bool lb_strict, bool ub_strict) {
  // The ends are widened to int64_t before moving strict ends inward by one. This keeps the
  // adjustment from wrapping when aux::integer is narrower than 64 bits. Example: (0, 1) with both
  // ends strict gives lo = 1 and hi = 0, so the range is empty; [3, 3] gives lo = hi = 3, so it is
  // not.
  const int64_t lo = static_cast<int64_t>(lb) + (lb_strict ? 1 : 0);
  const int64_t hi = static_cast<int64_t>(ub) - (ub_strict ? 1 : 0);
  return lo > hi;
}
}  // namespace

// ---------------------------------------------------------------------------
// Variables

void tovi_solver::register_problem_var(variable* v) {
  // Each problem variable enters both _vars and _sorted_vars. Its id comes from _next_var_id, the
  // counter that register_quant_var also draws from, so ids are unique across both kinds. Any
  // variable that is neither bool nor int is counted as real.
  _vars.push_back(v);
  v->_id = _next_var_id++;
  ++_num_vars;
  if (v->is_bool())
    ++_num_bool_vars;
  else if (v->is_int())
    ++_num_int_vars;
  else
    ++_num_real_vars;
  _sorted_vars.push_back(v);
}

// Quantified variables go only into _quant_vars, and _quant_idx records their position there. They
// still take an id from the shared counter and raise _num_vars. detach_unused_objects never
// removes them, so it never takes them back off _num_vars.
void tovi_solver::register_quant_var(quant_var* v) {
  _quant_vars.push_back(v);
  v->_quant_idx = static_cast<aux::integer>(_quant_vars.size() - 1);
  v->_id = _next_var_id++;
  if (v->is_exist_var())
    ++_num_exist_vars;
  else if (v->is_forall_var())
    ++_num_forall_vars;
  else
    ++_num_random_vars;
  ++_num_vars;
}

bool_var* tovi_solver::create_bool_var(bool init_true, bool init_false) {
  bool_var* v = new bool_var(init_true, init_false);
  register_problem_var(v);
  return v;
}

real_var* tovi_solver::create_real_var(bool lb_strict, aux::real lb, bool ub_strict, aux::real ub) {
  real_var* v = new real_var(lb_strict, lb, ub_strict, ub);
  register_problem_var(v);
  return v;
}

int_var* tovi_solver::create_int_var(bool lb_strict, aux::integer lb, bool ub_strict, aux::integer ub) {
  int_var* v = new int_var(lb_strict, lb, ub_strict, ub);
  register_problem_var(v);
  return v;
}

// Posts the bound with top_level set. post_initial differs only in that flag. The result is
// checked only by the assert, so with NDEBUG it is dropped.
void tovi_solver::post_at_top_level(bound_info* p_bi) {
  const bool ok = try_to_set_bound(p_bi, /*no_progress_check=*/false, /*top_level=*/true);
  (void)ok;
  assert(ok);
}

// The range [false, true] is posted now only when asked for and when the solver holds state.
// Otherwise the variable gets its bounds later from set_initial_ranges.
bool_var* tovi_solver::add_bool_var(bool post_range) {
  bool_var* v = create_bool_var(/*init_true=*/false, /*init_false=*/false);
  if (post_range && holds_state()) {
    post_at_top_level(new bi_bool(v, TOVI_GEQ, false));
    post_at_top_level(new bi_bool(v, TOVI_LEQ, true));
  }
  return v;
}

// Passing init_true = v and init_false = !v makes set_initial_ranges pin both bounds of the
// variable to v.
bool_var* tovi_solver::add_bool_var_with_value(bool v) { return create_bool_var(v, !v); }

// An empty declared range does not stop creation: the variable is still made and _empty_clause is
// raised. set_initial_ranges later pins such a variable to its lower end.
int_var* tovi_solver::add_int_var_range(aux::integer lb, aux::integer ub, bool lb_strict, bool ub_strict) {
  assert((lb < ub) || ((lb == ub) && !lb_strict && !ub_strict));
  // A range such as (0, 1) holds no integer: the model cannot be satisfied.
  if (int_range_empty(lb, ub, lb_strict, ub_strict)) _empty_clause = true;
  return create_int_var(lb_strict, lb, ub_strict, ub);
}

int_var* tovi_solver::add_int_var() {
  // Omitted ends default to -1000000000 and 1000000000, and these defaults are non-strict.
  return create_int_var(/*lb_strict=*/false, -1000000000, /*ub_strict=*/false, 1000000000);
}
int_var* tovi_solver::add_int_var_lb(aux::integer lb, bool strict) {
  return create_int_var(strict, lb, /*ub_strict=*/false, 1000000000);
}
int_var* tovi_solver::add_int_var_ub(aux::integer ub, bool strict) {
  return create_int_var(/*lb_strict=*/false, -1000000000, strict, ub);
}

real_var* tovi_solver::add_real_var_range(aux::real lb, aux::real ub, bool lb_strict, bool ub_strict) {
  assert(range_ok(lb, ub, lb_strict, ub_strict) && "(lb < ub) || ((lb == ub) && !lb_strict && !ub_strict)");
  return create_real_var(lb_strict, lb, ub_strict, ub);
}

// The variable is marked as having a constant range and as not branchable. set_initial_ranges
// asserts that every variable has one of these two properties. Strict declared ends become
// TOVI_GRE and TOVI_LES bounds.
real_var* tovi_solver::add_real_var_constant_range(aux::real lb, aux::real ub, bool lb_strict, bool ub_strict,
                                                   bool post_range) {
  assert(range_ok(lb, ub, lb_strict, ub_strict) && "(lb < ub) || ((lb == ub) && !lb_strict && !ub_strict)");
  real_var* v = create_real_var(lb_strict, lb, ub_strict, ub);
  v->_constant_range = true;
  v->_branchable = false;
  if (post_range && holds_state()) {
    post_at_top_level(new bi_real(v, lb_strict ? TOVI_GRE : TOVI_GEQ, lb));
    post_at_top_level(new bi_real(v, ub_strict ? TOVI_LES : TOVI_LEQ, ub));
  }
  return v;
}

real_var* tovi_solver::add_real_var() {
  // Omitted real ends default to -1e9 and 1e9, and these defaults are non-strict.
  return create_real_var(/*lb_strict=*/false, -1e9, /*ub_strict=*/false, 1e9);
}
real_var* tovi_solver::add_real_var_lb(aux::real lb, bool strict) {
  return create_real_var(strict, lb, /*ub_strict=*/false, 1e9);
}
real_var* tovi_solver::add_real_var_ub(aux::real ub, bool strict) {
  return create_real_var(/*lb_strict=*/false, -1e9, strict, ub);
}

// Quantified variables take a domain of quant_value entries in place of interval ends.
// set_initial_ranges reads their bounds from _init_lb and _init_ub.
exist_var* tovi_solver::add_exist_var(const std::vector<quant_value>& domain) {
  exist_var* v = new exist_var(domain);
  register_quant_var(v);
  return v;
}

forall_var* tovi_solver::add_forall_var(const std::vector<quant_value>& domain) {
  forall_var* v = new forall_var(domain);
  register_quant_var(v);
  return v;
}

random_var* tovi_solver::add_random_var(const std::vector<quant_value>& domain) {
  random_var* v = new random_var(domain);
  register_quant_var(v);
  return v;
}

// ---------------------------------------------------------------------------
// Literals and simple bounds

constraint* tovi_solver::add_pos_lit(bool_var* b) {
  // The positive literal is the bound b >= true, and the negative literal is b <= false. Every
  // constraint made here goes into _all_constraints, where detach_unused_objects later finds those
  // whose _ref_count is zero.
  constraint* c = new bool_sb(b, TOVI_GEQ, true);
  _all_constraints.push_back(c);
  return c;
}

constraint* tovi_solver::add_neg_lit(bool_var* b) {
  constraint* c = new bool_sb(b, TOVI_LEQ, false);
  _all_constraints.push_back(c);
  return c;
}

constraint* tovi_solver::add_int_sb(int_var* x, rel_op rel, aux::integer k) {
  // Equality is not accepted here; only one-sided relations are.
  assert(rel != TOVI_EQU);
  constraint* c = new int_sb(x, rel, k);
  _all_constraints.push_back(c);
  return c;
}

constraint* tovi_solver::add_real_sb(real_var* x, rel_op rel, aux::real k) {
  assert(rel != TOVI_EQU);
  constraint* c = new real_sb(x, rel, k);
  _all_constraints.push_back(c);
  return c;
}

// For a bool variable, the real value is mapped onto a bound against true or false. Example with a
// lower relation: 0.5 gives b >= true. 0.0 with TOVI_GRE also gives b >= true, and 0.0 with
// TOVI_GEQ gives b >= false. Values below 0 give b >= false, and values above 1 give b > true.
constraint* tovi_solver::add_sb(variable* v, rel_op rel, aux::real value) {
  assert(rel != TOVI_EQU);
  constraint* c = nullptr;
  if (v->is_bool()) {
    bool_var* b = static_cast<bool_var*>(v);
    if (is_lower_rel(rel)) {
      if (value < 0.0)
        c = new bool_sb(b, TOVI_GEQ, false);
      else if (value == 0.0)
        c = new bool_sb(b, TOVI_GEQ, rel == TOVI_GRE);
      else if (value < 1.0)
        c = new bool_sb(b, TOVI_GEQ, true);
      else if (value == 1.0)
        c = new bool_sb(b, rel, true);
      else
        c = new bool_sb(b, TOVI_GRE, true);
    } else {
      assert(rel == TOVI_LES || rel == TOVI_LEQ);
      // The upper side mirrors the lower one. Example: 0.5 gives b <= false, and 1.0 with TOVI_LES
      // also gives b <= false. Values above 1 give b <= true, and values below 0 give b < false.
      if (value > 1.0)
        c = new bool_sb(b, TOVI_LEQ, true);
      else if (value == 1.0)
        c = new bool_sb(b, TOVI_LEQ, rel == TOVI_LEQ);
      else if (value > 0.0)
        c = new bool_sb(b, TOVI_LEQ, false);
      else if (value == 0.0)
        c = new bool_sb(b, rel, false);
      else
        c = new bool_sb(b, TOVI_LES, false);
    }
  } else if (v->is_int()) {
    rel_op r;
    // int_bound_of turns the real value into an integer bound and writes the relation to use into
    // r, which may differ from rel.
    const aux::integer i = int_bound_of(rel, value, r);
    c = new int_sb(static_cast<int_var*>(v), r, i);
  } else if (v->is_real()) {
    c = new real_sb(static_cast<real_var*>(v), rel, value);
  } else {
    // A variable of no known kind yields nullptr, and nothing is recorded in _all_constraints.
    return nullptr;
  }
  _all_constraints.push_back(c);
  return c;
}

// ---------------------------------------------------------------------------
// Complex bounds

constraint* tovi_solver::register_cb(constraint* c) {
  // _num_cb counts complex bounds still held in _all_constraints. detach_unused_objects lowers it
  // when it drops one.
  _all_constraints.push_back(c);
  ++_num_cb;
  return c;
}

constraint* tovi_solver::add_cb_cos(variable* x, rel_op rel, variable* y) { return register_cb(new cb_cos(x, rel, y)); }
constraint* tovi_solver::add_cb_sin(variable* x, rel_op rel, variable* y) { return register_cb(new cb_sin(x, rel, y)); }
constraint* tovi_solver::add_cb_cmul(variable* x, rel_op rel, variable* y, aux::real k) {
  return register_cb(new cb_cmul(x, rel, y, k));
}
constraint* tovi_solver::add_cb_exp(variable* x, rel_op rel, variable* y) { return register_cb(new cb_exp(x, rel, y)); }
constraint* tovi_solver::add_cb_nrt(variable* x, rel_op rel, variable* y, int n) {
  return register_cb(new cb_nrt(x, rel, y, n));
}
constraint* tovi_solver::add_cb_pow(variable* x, rel_op rel, variable* y, int n) {
  return register_cb(new cb_pow(x, rel, y, n));
}
constraint* tovi_solver::add_cb_abs(variable* x, rel_op rel, variable* y) { return register_cb(new cb_abs(x, rel, y)); }
constraint* tovi_solver::add_cb_max(variable* x, rel_op rel, variable* y, variable* z) {
  return register_cb(new cb_max(x, rel, y, z));
}
constraint* tovi_solver::add_cb_min(variable* x, rel_op rel, variable* y, variable* z) {
  return register_cb(new cb_min(x, rel, y, z));
}
constraint* tovi_solver::add_cb_mult(variable* x, rel_op rel, variable* y, variable* z) {
  return register_cb(new cb_mult(x, rel, y, z));
}
constraint* tovi_solver::add_cb_sub(variable* x, rel_op rel, variable* y, variable* z) {
  return register_cb(new cb_sub(x, rel, y, z));
}
constraint* tovi_solver::add_cb_add(variable* x, rel_op rel, variable* y, variable* z) {
  return register_cb(new cb_add(x, rel, y, z));
}

// ---------------------------------------------------------------------------
// Clauses

clause* tovi_solver::add_clause(const std::vector<constraint*>& atoms, bool is_problem, bmc_info bmc,
                                bool choose_watches, bool may_backjump) {
  // A clause with no atoms cannot be satisfied. Instead of creating a clause, the matching flag is
  // raised: _empty_clause_target for spec clauses and _empty_clause otherwise. The caller then
  // gets nullptr.
  if (atoms.empty()) {
    if (bmc.is_spec)
      _empty_clause_target = true;
    else
      _empty_clause = true;
    return nullptr;
  }
  return add_clause_intern(atoms, is_problem, bmc, /*is_pseudo=*/false, choose_watches && holds_state(), may_backjump);
}

// The atoms are taken by value, so reordering them to put the watches in slots 0 and 1 touches
// only this copy. Watches are chosen only when asked for.
clause* tovi_solver::add_clause_intern(std::vector<constraint*> vec_constraints, bool is_problem, bmc_info bmc,
                                       bool is_pseudo, bool choose_watches, bool may_backjump) {
  assert(!vec_constraints.empty());
  if (choose_watches) {
    const size_t size = vec_constraints.size();
    bool first_watch_valid = false, second_watch_valid = false;
    bool have_first = false, have_second = false;
    size_t pos_first_watch = 0, pos_second_watch = 0;
    aux::card highest_dl = 0, second_highest_dl = 0;
    std::vector<solver_stack_key> reasons;
    // The first watch so far, if any, becomes the runner-up.
    auto demote_first_watch = [&]() {
      if (!have_first) return;
      pos_second_watch = pos_first_watch;
      second_highest_dl = highest_dl;
      have_second = true;
    };
    // Atoms that are not false are preferred, and the scan stops once two are found. Among false
    // atoms, the one whose falseness has the highest decision level becomes the first watch; ties
    // go to the later atom. Example, all atoms false with levels 2, 5 and 3: atom 0 is first; atom
    // 1 takes first and demotes atom 0 to second; atom 2 (level 3 is at least 2) then replaces the
    // second. Result: first = 1, second = 2.
    for (size_t i = 0; i < size; ++i) {
      const truth_value tv = vec_constraints[i]->compute_truth_value();
      if (!tv.is_false()) {
        if (!first_watch_valid) {
          demote_first_watch();
          pos_first_watch = i;
          have_first = true;
          first_watch_valid = true;
        } else {
          pos_second_watch = i;
          have_second = true;
          second_watch_valid = true;
          break;
        }
        continue;
      }
      reasons.clear();
      const bool ok = vec_constraints[i]->compute_reasons_for_falseness(_dl, reasons);
      (void)ok;
      assert(ok);
      assert(!reasons.empty());
      aux::card level = 0;
      // The level of a false atom is the highest decision level among its reasons.
      for (const solver_stack_key& k : reasons) level = std::max(level, k.dl);
      if (!first_watch_valid && (!have_first || level >= highest_dl)) {
        demote_first_watch();
        pos_first_watch = i;
        highest_dl = level;
        have_first = true;
      } else if (!second_watch_valid && (!have_second || level >= second_highest_dl)) {
        pos_second_watch = i;
        second_highest_dl = level;
        have_second = true;
      }
    }
    assert(vec_constraints.size() == 1 || pos_first_watch != pos_second_watch);
    assert(first_watch_valid || second_watch_valid || (highest_dl >= second_highest_dl));

    constraint* p_second = have_second ? vec_constraints[pos_second_watch] : nullptr;
    // After the first watch moves to slot 0, a second watch that sat in slot 0 now sits where the
    // first watch was. For example, with first = 2 and second = 0, the second is found at 2 after
    // the swap, and that is why its position is updated before it moves to slot 1.
    std::swap(vec_constraints[0], vec_constraints[pos_first_watch]);
    // A one-atom clause has no second watch to move.
    if (size >= 2 && have_second) {
      if (pos_second_watch == 0) {
        pos_second_watch = pos_first_watch;
        assert(p_second == vec_constraints[pos_first_watch]);
      }
      std::swap(vec_constraints[1], vec_constraints[pos_second_watch]);
    }
    (void)p_second;

    // When every atom is false and the deepest falseness lies below the current level, the solver
    // backjumps to that level. The pending queue is cleared first.
    if (may_backjump && !first_watch_valid && highest_dl < _dl) {
      clear_iq();
      backjump(highest_dl);
    }

    assert(vec_constraints[0]->is_bound());
    variable* v = static_cast<bound*>(vec_constraints[0])->_lhs_var;
    // Both bounds of the first watch's variable are queued at most once. The _lb_in_iq and
    // _ub_in_iq flags stop duplicates.
    if (!v->has_lb_in_iq()) {
      v->_lb_in_iq = true;
      _iq.push_back(iq_entry(v, /*l=*/true));
      ++_stats._num_iq_additions;
    }
    if (!v->has_ub_in_iq()) {
      v->_ub_in_iq = true;
      _iq.push_back(iq_entry(v, /*l=*/false));
      ++_stats._num_iq_additions;
    }
  }

  // The clause takes the current _next_clause_id, which advances only after the clause is stored.
  // Spec clauses go into slot 1 of the base and conflict lists, and all others into slot 0.
  clause* cl = new clause(vec_constraints, _next_clause_id, !is_problem, bmc);
  if (is_pseudo) {
    cl->_is_pseudo_clause = true;
    _pseudo_clauses.push_back(cl);
  } else if (is_problem) {
    _base_clauses[bmc.is_spec ? 1 : 0].push_back(cl);
    if (_purification) cl->set_purification_infos();
  } else {
    _conflict_clauses[bmc.is_spec ? 1 : 0].push_back(cl);
  }
  ++_next_clause_id;
  return cl;
}

// ---------------------------------------------------------------------------
// Declared ranges

void tovi_solver::post_initial(bound_info* p_bi) {
  const bool ok = try_to_set_bound(p_bi, /*no_progress_check=*/false, /*top_level=*/false);
  (void)ok;
  assert(ok);
}

void tovi_solver::set_initial_real_lb(real_var* x, aux::real v, bool strict) {
  post_initial(new bi_real(x, strict ? TOVI_GRE : TOVI_GEQ, v));
}
void tovi_solver::set_initial_real_ub(real_var* x, aux::real v, bool strict) {
  post_initial(new bi_real(x, strict ? TOVI_LES : TOVI_LEQ, v));
}
void tovi_solver::set_initial_int_lb(int_var* x, aux::integer v, bool strict) {
  post_initial(new bi_int(x, strict ? TOVI_GRE : TOVI_GEQ, v));
}
void tovi_solver::set_initial_int_ub(int_var* x, aux::integer v, bool strict) {
  post_initial(new bi_int(x, strict ? TOVI_LES : TOVI_LEQ, v));
}
void tovi_solver::set_initial_bool_lb(bool_var* b, bool value) { post_initial(new bi_bool(b, TOVI_GEQ, value)); }
void tovi_solver::set_initial_bool_ub(bool_var* b, bool value) { post_initial(new bi_bool(b, TOVI_LEQ, value)); }

// Clearing the strongest bounds before posting lets each variable's declared range be posted again
// from scratch. Activities are reset only when asked for.
void tovi_solver::set_initial_ranges(bool reset_activities) {
  if (reset_activities) {
    _max_var_activity = 0.0;
    _activity_increment = 1.0;
  }
  for (variable* p_v : _vars) {
    assert(!(p_v->was_point_splitted()));
    assert(p_v->is_branchable() || p_v->has_constant_range());
    if (reset_activities) {
      p_v->_activity_lb = 0.0;
      p_v->_activity_ub = 0.0;
    }
    p_v->_strongest_lb = nullptr;
    p_v->_strongest_ub = nullptr;
    if (p_v->is_bool()) {
      bool_var* b = static_cast<bool_var*>(p_v);
      // A bool variable with an initial value gets both bounds at that value. A bool variable
      // without one gets the range [false, true].
      if (b->_init_true) {
        set_initial_bool_lb(b, true);
        set_initial_bool_ub(b, true);
      } else if (b->_init_false) {
        set_initial_bool_lb(b, false);
        set_initial_bool_ub(b, false);
      } else {
        set_initial_bool_lb(b, false);
        set_initial_bool_ub(b, true);
      }
    } else if (p_v->is_int()) {
      int_var* x = static_cast<int_var*>(p_v);
      // The lower end is posted first so that the current lower bound can be read back when the
      // range is empty. That value is then posted as a non-strict upper bound, leaving the
      // variable pinned to a single value.
      set_initial_int_lb(x, x->_init_lb, x->_init_lb_strict);
      if (int_range_empty(x->_init_lb, x->_init_ub, x->_init_lb_strict, x->_init_ub_strict)) {
        // No integer lies in the declared range; the model already carries
        // an empty clause.  Pin the variable to its lower end so that every
        // variable keeps both bounds.
        _empty_clause = true;
        aux::real lo;
        bool s;
        solver_stack_key k;
        const bool ok = x->get_current_lb(lo, s, k);
        (void)ok;
        assert(ok);
        set_initial_int_ub(x, static_cast<aux::integer>(lo), /*strict=*/false);
      } else {
        set_initial_int_ub(x, x->_init_ub, x->_init_ub_strict);
      }
    } else if (p_v->is_real()) {
      real_var* x = static_cast<real_var*>(p_v);
      set_initial_real_lb(x, x->_init_lb, x->_init_lb_strict);
      set_initial_real_ub(x, x->_init_ub, x->_init_ub_strict);
    } else {
      assert(false);
    }
  }
  // Quantified variables must be integer. Their bounds are posted from _init_lb and _init_ub,
  // always as non-strict.
  for (variable* v : _quant_vars) {
    assert(v->is_int());
    assert(!(v->was_point_splitted()));
    quant_var* p_v = static_cast<quant_var*>(v);
    if (reset_activities) p_v->reset_activities();
    p_v->_strongest_lb = nullptr;
    p_v->_strongest_ub = nullptr;
    set_initial_int_lb(p_v, p_v->_init_lb, false);
    set_initial_int_ub(p_v, p_v->_init_ub, false);
  }
}

// ---------------------------------------------------------------------------
// Unused objects

void tovi_solver::detach_unused_objects(std::vector<constraint*>& detached_constraints,
                                        std::vector<variable*>& detached_vars) {
  // Each removal swaps in the last element, so the order of _all_constraints is not kept. The
  // index advances only when nothing was removed, so the swapped-in element is checked too.
  // Removed constraints are not deleted; they are handed to the caller.
  for (size_t i = 0; i < _all_constraints.size();) {
    constraint* c = _all_constraints[i];
    if (c->_ref_count == 0) {
      detached_constraints.push_back(c);
      if (c->is_complex_bound()) {
        assert(_num_cb > 0);
        --_num_cb;
      }
      _all_constraints[i] = _all_constraints.back();
      _all_constraints.pop_back();
    } else {
      ++i;
    }
  }
  for (size_t i = 0; i < _vars.size();) {
    variable* p_v = _vars[i];
    // A variable is removed only when it occurs nowhere in the formula and is not a theory
    // variable. Its type counter goes down along with _num_vars.
    if (p_v->_occurrence_in_formula == 0 && !p_v->_is_theory_var) {
      detached_vars.push_back(p_v);
      assert(_num_vars > 0);
      --_num_vars;
      if (p_v->is_bool()) {
        assert(_num_bool_vars > 0);
        --_num_bool_vars;
      } else if (p_v->is_int()) {
        assert(_num_int_vars > 0);
        --_num_int_vars;
      } else {
        assert(p_v->is_real());
        assert(_num_real_vars > 0);
        --_num_real_vars;
      }
      _vars[i] = _vars.back();
      _vars.pop_back();
    } else {
      ++i;
    }
  }
  // _sorted_vars is rebuilt as a plain copy of _vars, so any earlier ordering of it is lost.
  _sorted_vars = _vars;
}
