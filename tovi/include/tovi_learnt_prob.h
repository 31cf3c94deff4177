// Records of the stochastic search's probability cache and of range
// estimation.
#ifndef OSPREL_TOVI_LEARNT_PROB_H
#define OSPREL_TOVI_LEARNT_PROB_H

#include <cstddef>
#include <vector>

#include "tovi_prob_types.h"
#include "tovi_types.h"

class variable;

// An undecided quantified variable's part of a cached situation: its
// remaining values in increasing order and its current box.
struct vd_entry {
  variable* _var;
  double _lb, _ub;
  bool _lb_strict, _ub_strict;
  std::vector<aux::integer> _domain;

  vd_entry() : _var(nullptr), _lb(0.0), _ub(0.0), _lb_strict(false), _ub_strict(false) {}
};

// The current box of a variable whose box differs from its box at the start
// of the solve and that occurs in a clause still open; identified by the variable's id.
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
  std::vector<vd_entry> _situation_store;  // one per undecided quantified variable, in prefix order
  // The clauses open in the box at the start that the current box makes true,
  // given as the sorted symmetric difference with the same set of the
  // level's reference situation, so that the part all situations of a
  // level share (the clauses of the steps already taken) is not stored
  // again with each.
  std::vector<aux::card> _closed_diff;
  std::vector<box_entry> _boxes;  // in increasing variable id
  prob_interval _prob;
  prob_interval _thresholds;
  long_real _inaccuracy;
  // The result was shaped by thresholds (`tovi_solver::result_shaped`).
  bool _shaped;
  // Hash of everything situations_are_equal compares, so that a lookup
  // compares only situations that can be equal.
  size_t _hash;

  learnt_prob()
      : _complete(false), _prob(), _thresholds(), _inaccuracy(0.0L), _shaped(false), _hash(0) {}
};

// The set of closed clauses that a level's situations are given relative
// to: that of the first situation built on the level.
struct situation_reference {
  bool _set = false;
  std::vector<aux::card> _closed;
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
