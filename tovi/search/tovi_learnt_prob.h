// Records of the stochastic search's probability cache and of range
// estimation.
#ifndef OSPREL_TOVI_LEARNT_PROB_H
#define OSPREL_TOVI_LEARNT_PROB_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tovi_prob_types.h"
#include "tovi_types.h"

class variable;
class clause;

// An undecided quantified variable's part of a cached situation, recorded
// when its values or its box changed since the start of the solve: its
// remaining values in increasing order and its current box.
struct vd_entry {
  variable* _var;
  double _lb, _ub;
  bool _lb_strict, _ub_strict;
  std::vector<aux::integer> _domain;

  vd_entry() : _var(nullptr), _lb(0.0), _ub(0.0), _lb_strict(false), _ub_strict(false) {}
};

// The current box of a variable whose box differs from its box at the start
// of the solve and that occurs in a clause still open; identified by the
// variable's id.
struct box_entry {
  aux::card _var_id;
  bool _lb_strict, _ub_strict;
  double _lb, _ub;

  bool operator==(const box_entry& o) const {
    return _var_id == o._var_id && _lb == o._lb && _ub == o._ub && _lb_strict == o._lb_strict &&
           _ub_strict == o._ub_strict;
  }
  bool operator!=(const box_entry& o) const { return !(*this == o); }
};

// A cached situation of one prefix level and, once complete, the
// probability its subtree gave.  The situation holds only what decides the
// subtree's probability (tovi_solver::situations_are_equal gives the
// argument): the undecided quantified variables, the clauses that the
// changes since the start of the solve closed, and the boxes that differ
// from the start of the variables occurring in clauses still open.
struct learnt_prob {
  bool _complete;
  // The undecided quantified variables that changed, in prefix order.
  std::vector<vd_entry> _situation_store;
  // The clauses open in the box at the start that the current box makes true,
  // given as the sorted symmetric difference with the level's reference set,
  // so that the part all situations of a level share (the clauses of the
  // steps already taken) is not stored again with each.
  std::vector<aux::card> _closed_diff;
  std::vector<box_entry> _boxes;  // in increasing variable id
  prob_interval _prob;
  // The thresholds of the values it stands for (all of its level's when stored).
  prob_interval _thresholds;
  long_real _inaccuracy;
  // The result was shaped by thresholds (`tovi_solver::result_shaped`).
  bool _shaped;
  // Hash of everything situations_are_equal compares, so that a lookup
  // compares only situations that can be equal.
  size_t _hash;
  // The subtree (`prob_info::_subtree_id`) whose result completes the entry.
  uint64_t _subtree_id;

  learnt_prob()
      : _complete(false), _prob(), _thresholds(), _inaccuracy(0.0L), _shaped(false), _hash(0), _subtree_id(0) {}
};

// What the trail of one decision level adds to the situations of the
// probability cache: built when a situation is first needed on the level,
// undone when the level changes.
struct situation_level {
  size_t _records = 0;             // trail records of the level taken in
  std::vector<variable*> _moved;   // variables whose box first moved on the level
  // The clauses whose state the level changed, each with its state before.
  std::vector<std::pair<clause*, int8_t>> _clause_undo;
  // Sorted: the clauses made true up to this level (K), given as their
  // symmetric difference with the level's reference set (see
  // `situation_reference`).
  std::vector<aux::card> _closed_diff;
};

// The reference set of closed clauses of one level, the set that the
// level's situations give theirs relative to.  It is that of the level
// below, changed by `_delta`: fixed when the level is first summarised, so
// that the first situation there differs from it in nothing.  The sets
// themselves are never built; a situation's difference follows from the
// one of the level below, the delta and the clauses the level closes.
struct situation_reference {
  bool _set = false;
  std::vector<aux::card> _delta;
};

// One end of a range estimate.
struct range_end {
  bool strict;
  aux::real value;
};

struct range_interval {
  range_end lower;
  range_end upper;
};

#endif
