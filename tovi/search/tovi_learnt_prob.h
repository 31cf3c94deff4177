// Records of the stochastic search's probability cache and of range
// estimation.
#ifndef OSPREL_TOVI_LEARNT_PROB_H
#define OSPREL_TOVI_LEARNT_PROB_H

#include <cstddef>
#include <set>
#include <vector>

#include "tovi_prob_types.h"
#include "tovi_types.h"

class variable;

// One variable's part of a cached situation: the remaining values of an
// undecided quantified variable, or the current box of a problem variable.
struct vd_entry {
  variable* _var;
  bool _significant;
  double _lb, _ub;
  bool _lb_strict, _ub_strict;
  std::vector<aux::integer> _domain;

  vd_entry() : _var(nullptr), _significant(true), _lb(0.0), _ub(0.0), _lb_strict(false), _ub_strict(false) {}
};

// A cached situation of one prefix level and, once complete, the
// probability its subtree gave.
struct learnt_prob {
  bool _complete;
  std::vector<vd_entry> _situation_store;
  std::set<int> clauses_constr_false;
  prob_interval _prob;
  prob_interval _thresholds;
  long_real _inaccuracy;
  // Hash of the situation (the falsified clauses and the entries), so that
  // a lookup compares only situations that can be equal.
  size_t _hash;

  learnt_prob() : _complete(false), _prob(), _thresholds(), _inaccuracy(0.0L), _hash(0) {}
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
