// Small quantified models described as data, their exact probability of
// satisfaction and conditional expectation by brute-force enumeration, their
// build into a solver and the search settings the tests combine: shared by
// the tests that check the search against enumeration.
#ifndef OSPREL_TESTS_SEARCH_TEST_UTIL_H
#define OSPREL_TESTS_SEARCH_TEST_UTIL_H

#include <algorithm>
#include <cassert>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tovi_solver.h"

namespace search_util {

// ---------------------------------------------------------------------------
// Model description shared by the solver build and the enumeration.

struct qval_spec {
  int val;
  long double p_low, p_up;
};

struct qvar_spec {
  char kind;  // 'E', 'A' or 'R'
  std::vector<qval_spec> dom;
};

struct pvar_spec {
  bool is_bool;
  int lo, hi;
};

// v0 rel k (simple bound) or v0 rel v1 + v2 (sum); variables are numbered
// quantified first, then problem variables.
struct atom_spec {
  bool sum;
  int v0, v1, v2;
  rel_op rel;
  int k;
};

struct model_spec {
  std::string name;
  std::vector<qvar_spec> q;
  std::vector<pvar_spec> p;
  std::vector<std::vector<atom_spec>> clauses;
};

inline atom_spec sb(int v, rel_op rel, int k) { return atom_spec{false, v, 0, 0, rel, k}; }
inline atom_spec sum(int v0, rel_op rel, int v1, int v2) { return atom_spec{true, v0, v1, v2, rel, 0}; }
inline qval_spec pv(int v, long double p) { return qval_spec{v, p, p}; }
inline qval_spec iv(int v, long double lo, long double up) { return qval_spec{v, lo, up}; }
inline qval_spec val(int v) { return qval_spec{v, 0.0L, 0.0L}; }

inline bool holds(rel_op rel, long a, long b) {
  switch (rel) {
    case TOVI_GRE: return a > b;
    case TOVI_GEQ: return a >= b;
    case TOVI_LES: return a < b;
    case TOVI_LEQ: return a <= b;
    default: return a == b;
  }
}

inline bool satisfied(const model_spec& m, const std::vector<int>& point) {
  for (const auto& cl : m.clauses) {
    bool any = false;
    for (const atom_spec& a : cl) {
      const bool t = a.sum ? holds(a.rel, point[a.v0], static_cast<long>(point[a.v1]) + point[a.v2])
                           : holds(a.rel, point[a.v0], a.k);
      if (t) {
        any = true;
        break;
      }
    }
    if (!any) return false;
  }
  return true;
}

inline bool exists_point(const model_spec& m, std::vector<int>& point, size_t i) {
  if (i == point.size()) return satisfied(m, point);
  const pvar_spec& p = m.p[i - m.q.size()];
  for (int v = p.lo; v <= p.hi; ++v) {
    point[i] = v;
    if (exists_point(m, point, i + 1)) return true;
  }
  return false;
}

// Each end computed on its own: existential maximum, universal minimum,
// randomized probability-weighted sum clipped to 1.  All probabilities used
// are binary fractions, so the sums are exact.
inline std::pair<long double, long double> enumerate(const model_spec& m, std::vector<int>& point, size_t i) {
  if (i == m.q.size()) {
    const bool ok = exists_point(m, point, m.q.size());
    return ok ? std::make_pair(1.0L, 1.0L) : std::make_pair(0.0L, 0.0L);
  }
  const qvar_spec& q = m.q[i];
  long double lo = q.kind == 'A' ? 1.0L : 0.0L, up = lo;
  for (const qval_spec& v : q.dom) {
    point[i] = v.val;
    const auto r = enumerate(m, point, i + 1);
    if (q.kind == 'E') {
      lo = std::max(lo, r.first);
      up = std::max(up, r.second);
    } else if (q.kind == 'A') {
      lo = std::min(lo, r.first);
      up = std::min(up, r.second);
    } else {
      lo += v.p_low * r.first;
      up += v.p_up * r.second;
    }
  }
  return {std::min(lo, 1.0L), std::min(up, 1.0L)};
}

inline std::pair<long double, long double> brute_force(const model_spec& m) {
  std::vector<int> point(m.q.size() + m.p.size(), 0);
  return enumerate(m, point, 0);
}

// Conditional expectation of a problem variable e against enumeration: a
// leaf is worth the largest feasible value of e (its least declared value
// when nothing is feasible), an existential level the maximum, a randomized
// level the least value plus the probability-weighted excess of each branch.
inline double enumerate_expectation(const model_spec& m, std::vector<int>& point, size_t i, int e_index) {
  const double least = m.p[e_index - m.q.size()].lo;
  if (i == m.q.size()) {
    double best = least;
    bool any = false;
    std::function<void(size_t)> walk = [&](size_t j) {
      if (j == point.size()) {
        if (satisfied(m, point) && (!any || point[e_index] > best)) {
          best = point[e_index];
          any = true;
        }
        return;
      }
      const pvar_spec& p = m.p[j - m.q.size()];
      for (int v = p.lo; v <= p.hi; ++v) {
        point[j] = v;
        walk(j + 1);
      }
    };
    walk(m.q.size());
    return best;
  }
  const qvar_spec& q = m.q[i];
  double r = least;
  for (const qval_spec& v : q.dom) {
    point[i] = v.val;
    const double c = enumerate_expectation(m, point, i + 1, e_index);
    if (q.kind == 'E') r = std::max(r, c);
    else r += static_cast<double>(v.p_low) * (c - least);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Solver build and settings.

struct settings {
  bool purification = true;
  bool sdb = true;
  bool prob_cache = false;
  bool sol_cache = false;
  int order = 0;  // 0 exceed-ut, 1 miss-lt, 2 natural, 3 random
  var_order_type split_order = VO_NATURAL;
  std::string text() const {
    std::ostringstream os;
    os << "pur=" << purification << " sdb=" << sdb << " prc=" << prob_cache << " solc=" << sol_cache
       << " order=" << order << " split order=" << split_order;
    return os.str();
  }
};

inline void apply(tovi_solver& s, const settings& c) {
  s._purification_quant = c.purification;
  s._solution_directed_backjumping = c.sdb;
  s._probability_learning = c.prob_cache;
  s._solution_learning = c.sol_cache;
  s._decide_quant_val_most_impact = c.order == 0;
  s._decide_quant_val_less_impact = c.order == 1;
  s._decide_quant_val_random = c.order == 3;
  s._decision_heuristics.set_var_order(0, c.split_order);
}

// Adds one clause of `atoms` to the solver; `vars` maps the variable numbers
// of the atoms to the solver's variables.
inline clause* add_model_clause(tovi_solver& s, const std::vector<variable*>& vars,
                                const std::vector<atom_spec>& cl, bmc_info origin = bmc_info()) {
  std::vector<constraint*> atoms;
  for (const atom_spec& a : cl) {
    variable* x = vars[a.v0];
    if (a.sum) {
      atoms.push_back(s.add_cb_add(x, a.rel, vars[a.v1], vars[a.v2]));
    } else if (x->is_bool()) {
      // b >= 1 is the positive literal, b <= 0 the negative one.
      assert((a.rel == TOVI_GEQ && a.k == 1) || (a.rel == TOVI_LEQ && a.k == 0));
      const bool positive = a.rel == TOVI_GEQ;
      atoms.push_back(positive ? s.add_pos_lit(static_cast<bool_var*>(x)) : s.add_neg_lit(static_cast<bool_var*>(x)));
    } else {
      atoms.push_back(s.add_int_sb(static_cast<int_var*>(x), a.rel, a.k));
    }
  }
  return s.add_clause(atoms, true, origin, false, false);
}

// Adds one quantified variable of the description to the solver.
inline variable* add_model_qvar(tovi_solver& s, const qvar_spec& q) {
  std::vector<quant_value> dom;
  for (const qval_spec& v : q.dom) dom.push_back(quant_value(v.val, prob_interval(v.p_low, v.p_up)));
  if (q.kind == 'E') return s.add_exist_var(dom);
  if (q.kind == 'A') return s.add_forall_var(dom);
  return s.add_random_var(dom);
}

// Adds one problem variable of the description to the solver.
inline variable* add_model_pvar(tovi_solver& s, const pvar_spec& p) {
  if (p.is_bool) return s.add_bool_var(false);
  return s.add_int_var_range(p.lo, p.hi, false, false);
}

inline std::vector<variable*> build(tovi_solver& s, const model_spec& m) {
  std::vector<variable*> vars;
  for (const qvar_spec& q : m.q) vars.push_back(add_model_qvar(s, q));
  for (const pvar_spec& p : m.p) vars.push_back(add_model_pvar(s, p));
  for (const auto& cl : m.clauses) add_model_clause(s, vars, cl);
  return vars;
}

inline std::vector<settings> all_settings() {
  std::vector<settings> out;
  for (int bits = 0; bits < 16; ++bits)
    for (int order = 0; order < 4; ++order) {
      settings c;
      c.purification = bits & 1;
      c.sdb = bits & 2;
      c.prob_cache = bits & 4;
      c.sol_cache = bits & 8;
      c.order = order;
      out.push_back(c);
    }
  return out;
}

// ---------------------------------------------------------------------------
// The probability cache on its own.

// Declares in `s` a fair randomized variable over {0, 1}, starts a solve with
// the cache on, stores the situation of level 0 as complete with `stored`'s
// result, thresholds and shape, sets the level's thresholds to [ltl, ltu]
// and builds the situation now.  Returns the variable.
inline random_var* store_and_rebuild_situation(tovi_solver& s, const learnt_prob& stored, long double ltl,
                                                long double ltu, learnt_prob& now) {
  random_var* q =
      s.add_random_var({quant_value(0, prob_interval(0.5L, 0.5L)), quant_value(1, prob_interval(0.5L, 0.5L))});
  s._probability_learning = true;
  s.init_solver();
  learnt_prob entry;
  EXPECT_TRUE(s.get_current_situation(entry));
  entry._complete = true;
  entry._shaped = stored._shaped;
  entry._prob = stored._prob;
  entry._thresholds = stored._thresholds;
  s.store_situation(entry);
  s.set_thresholds(ltl, ltu);
  EXPECT_TRUE(s.get_current_situation(now));
  return q;
}

}  // namespace search_util

#endif
