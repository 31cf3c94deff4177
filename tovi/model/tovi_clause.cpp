/*
 * Implements clauses of bound atoms with two watched positions. Positions 0 and 1 of the atom list
 * are entered in those atoms' watch lists from the constructor on, and evaluate moves open or true
 * atoms into them, so the clause needs handling only when it becomes all false or has a single
 * open atom. A unit clause keeps its one open atom at position 0; evaluate deduces from it and
 * compute_reasons_CA may skip it. set_purification_infos enters the clause in the lower, upper or
 * complex lists of its variables, and the destructor removes it from those lists and from the
 * watch lists. The quantified-prefix checks judge atoms against the value domains that quantified
 * variables have at a level.
 */
#include "tovi_clause.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "tovi_constraint.h"

clause::clause(const std::vector<constraint*>& vec_constraints, aux::card id, bool is_conflict_clause,
               bmc_info info)
    : _id(id), _marked_for_deletion(false), _is_implied(false), _is_conflict_clause(is_conflict_clause),
      _bmc_info(info), _is_pseudo_clause(false), _is_true(false), _is_unit(false), _has_propagated(false),
      _activity(0), _was_evaluated_CA(false) {
  assert(!vec_constraints.empty());
  _constraints.reserve(vec_constraints.size());
  for (size_t i = 0; i < vec_constraints.size(); ++i) {
    constraint* p_constraint = vec_constraints[i];
    assert(p_constraint->is_bound());
    _constraints.push_back(p_constraint);
    p_constraint->added_to_clause();
    // Only the first two atoms enter watch lists; these are the watched positions 0 and 1, which
    // evaluate later swaps atoms into and out of.
    if (i < 2) p_constraint->add_clause_to_WL(this);
  }
}

clause::~clause() {
  // The clause stands once in the purification list of each variable and
  // side its atoms bound, however many atoms bound that side: it leaves each
  // list once.  Removing it again per atom would search the whole list in
  // vain, which makes a long clause over one variable quadratic.
  enum side : int { lower = 0, upper = 1, complex = 2 };
  std::vector<std::pair<variable*, int>> lists;
  std::vector<variable*> vars;
  for (size_t i = 0; i < _constraints.size(); ++i) {
    constraint* p_c = _constraints[i];
    // Only positions 0 and 1 are in watch lists, so only those atoms drop the clause from theirs.
    if (i < 2) p_c->delete_clause_from_WL(this);
    vars.clear();
    p_c->collect_vars(vars);
    assert(p_c->is_bound());
    if (p_c->is_complex_bound()) {
      assert(vars.size() >= 2 && vars.size() <= 3);
      for (variable* v : vars) lists.emplace_back(v, complex);
    } else {
      assert(vars.size() == 1);
      const rel_op rel = static_cast<bound*>(p_c)->_rel;
      assert(rel == TOVI_GRE || rel == TOVI_GEQ || rel == TOVI_LES || rel == TOVI_LEQ);
      lists.emplace_back(vars[0], is_lower_rel(rel) ? lower : upper);
    }
    p_c->removed_from_clause();
    // An atom whose _ref_count reads zero after removed_from_clause also leaves the watch lists of
    // its variables.
    if (p_c->_ref_count == 0) p_c->hard_removing_entry_from_WL();
  }
  // Sorting brings equal pairs together so unique can drop the repeats: atoms x >= 1, x >= 3 and y
  // <= 2 give (x, lower) twice and (y, upper) once, so each of the two lists is searched only
  // once.
  std::sort(lists.begin(), lists.end());
  lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
  for (const auto& [v, which] : lists) {
    if (which == complex)
      v->remove_clause_cb(this);
    else if (which == lower)
      v->remove_clause_lb(this);
    else
      v->remove_clause_ub(this);
  }
}

constraint* clause::get_first_atom() const {
  assert(!_constraints.empty());
  return _constraints[0];
}

// Each set asserts its flag is clear and each unset asserts it is set, so the calls must alternate
// per flag.
void clause::set_to_true() { assert(!_is_true); _is_true = true; }
void clause::unset_truth_value() { assert(_is_true); _is_true = false; }
void clause::set_unit() { assert(!_is_unit); _is_unit = true; }
void clause::unset_unit() { assert(_is_unit); _is_unit = false; }
void clause::set_propagated() { assert(!_has_propagated); _has_propagated = true; }
void clause::unset_propagated() { assert(_has_propagated); _has_propagated = false; }
void clause::set_evaluated_CA() { assert(!_was_evaluated_CA); _was_evaluated_CA = true; }
void clause::unset_evaluated_CA() { assert(_was_evaluated_CA); _was_evaluated_CA = false; }

void clause::set_watches() {
  assert(!_is_implied && !_is_true);
  assert(!_constraints.empty());
  _constraints[0]->add_clause_to_WL(this);
  if (_constraints.size() >= 2) _constraints[1]->add_clause_to_WL(this);
}

void clause::remove_watches() {
  assert(_is_implied || _is_true);
  assert(!_constraints.empty());
  _constraints[0]->delete_clause_from_WL(this);
  if (_constraints.size() >= 2) _constraints[1]->delete_clause_from_WL(this);
}

// Atoms whose mark this call sets are appended to new_atoms, so the caller sees which marks the
// evaluation made; an atom that stays undecided is left unmarked.
truth_value clause::atom_value(constraint* c, std::vector<constraint*>& new_atoms) {
  if (c->is_true()) return truth_value::make_true();
  if (c->is_false()) return truth_value::make_false();
  const truth_value t = c->compute_truth_value();
  if (t.is_true()) {
    c->set_to_true();
    new_atoms.push_back(c);
  } else if (t.is_false()) {
    c->set_to_false();
    new_atoms.push_back(c);
  }
  return t;
}

// Atom i is never a watched one; the clause joins the watch list of the atom moved into position p
// before it leaves the list of the atom moved out to i.
void clause::move_watch(size_t i, size_t p) {
  assert(i > 1);
  std::swap(_constraints[i], _constraints[p]);
  _constraints[p]->add_clause_to_WL(this);
  _constraints[i]->delete_clause_from_WL(this);
}

// Returns false when every examined atom is false. In the default mode it returns true otherwise,
// filling deduced from the single open atom when the clause is unit. With find_satisfied_watch it
// scans every atom and returns true only when it finds a true one, never deducing. Example: atoms
// (a, b, c, d) with a false, b open, c false and d open: d is swapped into position 0 and a out to
// 3, both watches are open, and the call returns true.
bool clause::evaluate(bool& became_unit, bool& became_true, std::vector<constraint*>& new_atoms,
                      std::vector<bound_info*>& deduced, bool find_satisfied_watch) {
  assert(!_is_implied);
  assert(!_constraints.empty());
  became_unit = false;
  became_true = false;
  new_atoms.clear();
  deduced.clear();
  if (_is_true) return true;

  const size_t size = _constraints.size();
  truth_value t = atom_value(_constraints[0], new_atoms);
  if (t.is_true()) {
    became_true = true;
    return true;
  }
  bool w0_valid = !t.is_false();
  // A unit clause holds its one open atom at position 0; once that atom is false, the clause is
  // false without looking further.
  if (_is_unit && !w0_valid) return false;

  // A unit clause does not use position 1 as a watch, so w1_valid stays true and only position 0
  // is tracked.
  const bool has_second = size >= 2 && !_is_unit;
  bool w1_valid = true;
  if (has_second) {
    t = atom_value(_constraints[1], new_atoms);
    if (t.is_true()) {
      std::swap(_constraints[0], _constraints[1]);
      became_true = true;
      return true;
    }
    w1_valid = !t.is_false();
  }

  // The scan stops once both watches are open, unless a true atom is sought, which requires
  // checking every atom.
  for (size_t i = 2; i < size && (!w0_valid || !w1_valid || find_satisfied_watch); ++i) {
    t = atom_value(_constraints[i], new_atoms);
    if (t.is_true()) {
      move_watch(i, 0);
      became_true = true;
      return true;
    }
    if (t.is_false()) continue;
    // An open atom replaces a false watch, position 0 first; the false atom goes to position i and
    // loses its watch.
    if (!w0_valid) {
      move_watch(i, 0);
      w0_valid = true;
    } else if (!w1_valid) {
      move_watch(i, 1);
      w1_valid = true;
    } else {
      assert(find_satisfied_watch);
    }
  }

  // Two open watches leave the clause undecided; in search mode this means no atom was found true.
  if (w0_valid && has_second && w1_valid) {
    assert(_constraints.size() >= 2);
    return !find_satisfied_watch;
  }
  // Position 0 is false and no open second watch exists, and the scan found no open atom either,
  // so the clause is false.
  if (!w0_valid && !(has_second && w1_valid)) return false;

  // Exactly one atom is not false: the clause is unit.
  became_unit = !_is_unit;
  if (!w0_valid) {
    const bool valid_watch_on_pos_0 = w0_valid;
    (void)valid_watch_on_pos_0;
    assert(!valid_watch_on_pos_0);
    assert(_constraints.size() >= 2);
    // The open atom sits at position 1; swapping the two watched positions needs no watch-list
    // change and puts it at 0, where a unit clause keeps it.
    std::swap(_constraints[0], _constraints[1]);
  }
  if (find_satisfied_watch) return false;
  constraint* p_remaining_constraint = _constraints[0];
  assert(p_remaining_constraint->is_bound());
  // The clause can hold only through this atom, so its bound is deduced. A clause that was already
  // unit repeats the deduction on each call, with became_unit false.
  static_cast<bound*>(p_remaining_constraint)->deduce_into(deduced);
  return true;
}

bool clause::compute_reasons_CA(aux::card dl, bool include_first, std::vector<solver_stack_key>& reasons,
                                std::vector<constraint*>&) {
  // Gathers the trail keys that made each atom false at level dl, from position 1 on, or from 0
  // when include_first is set; position 0 holds the deduced atom of a unit clause. The last
  // parameter is never read.
  for (size_t i = include_first ? 0 : 1; i < _constraints.size(); ++i) {
    constraint* p_c = _constraints[i];
    assert(p_c->is_bound());
    assert(!(p_c->already_evaluated_CA()));
    const bool ok = p_c->compute_reasons_for_falseness(dl, reasons);
    (void)ok;
    assert(ok);
  }
  return true;
}

// Adds the clause to one list per atom: to the complex list of each variable of a complex bound,
// otherwise to the lower or upper list of the bound's variable, chosen by its relation.
void clause::set_purification_infos() {
  assert(!_is_conflict_clause);
  std::vector<variable*> vars;
  for (constraint* p_c : _constraints) {
    assert(p_c->is_bound());
    vars.clear();
    p_c->collect_vars(vars);
    if (p_c->is_complex_bound()) {
      assert(vars.size() >= 2 && vars.size() <= 3);
      for (variable* v : vars) v->add_clause_cb(this);
    } else {
      assert(vars.size() == 1);
      const rel_op rel = static_cast<bound*>(p_c)->_rel;
      assert(rel == TOVI_GRE || rel == TOVI_GEQ || rel == TOVI_LES || rel == TOVI_LEQ);
      if (is_lower_rel(rel))
        vars[0]->add_clause_lb(this);
      else
        vars[0]->add_clause_ub(this);
    }
  }
}

// True when every value in the quantified variable's domain at level dl meets the bound: with
// domain {1, 2, 3}, x >= 1 holds while x > 1 fails on 1. An empty domain counts as satisfied.
bool clause::atom_satisfied_quant(constraint* atom, aux::card dl) {
  if (!atom->is_simple_bound()) return false;
  simple_bound* sb = static_cast<simple_bound*>(atom);
  variable* v = sb->_lhs_var;
  // Only simple bounds are judged at all, and one over a variable that is not quantified counts as
  // satisfied.
  if (!v->is_quant_var()) return true;
  const aux::real k = sb->get_value();
  const rel_op rel = sb->_rel;
  for (const quant_value& qv : static_cast<quant_var*>(v)->get_domain(dl)) {
    const aux::real w = static_cast<aux::real>(qv._val);
    bool ok;
    switch (rel) {
      case TOVI_GRE: ok = w > k; break;
      case TOVI_GEQ: ok = w >= k; break;
      case TOVI_LES: ok = w < k; break;
      default:
        assert(rel == TOVI_LEQ);
        ok = w <= k;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Returns true at the first atom that is not false and either has no quantified variable and is
// true or narrow, or has quantified variables that are each down to at most one value with all
// variables narrow, or is a simple bound met by the whole domain. The width limit applies to
// interval widths and domain sizes alike: with width 2, a domain of three values is not narrow.
bool clause::satisfied_by_quant_prefix(aux::card dl, aux::real width) {
  std::vector<variable*> vars;
  for (constraint* atom : _constraints) {
    vars.clear();
    atom->collect_vars(vars);
    bool has_quant = false, at_point = true, narrow = true;
    for (variable* v : vars) {
      if (v->is_quant_var()) {
        const std::vector<quant_value>& dom = static_cast<quant_var*>(v)->get_domain(dl);
        has_quant = true;
        if (dom.size() >= 2) at_point = false;
        if (static_cast<aux::real>(dom.size()) > width) narrow = false;
      } else {
        const aux::real w = v->get_interval_width();
        // A negative interval width also counts as not narrow.
        if (w < 0.0 || w > width) narrow = false;
      }
    }
    // Truth comes from the current bounds, not from level dl.
    const truth_value t = atom->compute_truth_value();
    if (t.is_false()) continue;
    if (!has_quant) {
      if (t.is_true() || narrow) return true;
    } else if ((at_point && narrow) || (atom->is_simple_bound() && atom_satisfied_quant(atom, dl))) {
      return true;
    }
  }
  return false;
}

// True when each atom a of other has an atom b here with b->is_implied_by(a); an other with no
// atoms implies every clause. Example: other (x >= 5) and this clause (x >= 3, y <= 1) give true
// if x >= 3 reports itself implied by x >= 5.
bool clause::is_implied_by(const clause* other) const {
  for (constraint* a : other->_constraints) {
    bool found = false;
    for (constraint* b : _constraints) {
      if (b->is_implied_by(a)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}
