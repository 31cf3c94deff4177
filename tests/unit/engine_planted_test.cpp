// Randomised soundness of the whole engine: random models built around a
// planted solution (exact in doubles) are searched with a simple splitting
// loop.  Propagation must never exclude the planted point, conflict analysis
// must never declare the model unsatisfiable, and every learnt clause must
// hold at the planted point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "tovi_solver.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
const int kModels = 400;
#else
const int kModels = 3000;
#endif

struct planted {
  tovi_solver s;
  std::vector<variable*> vars;
  std::vector<double> point;  // by variable id
};

double value_of(const planted& m, variable* v) { return m.point[v->_id]; }

bool holds(rel_op rel, double x, double k) {
  switch (rel) {
    case TOVI_GRE: return x > k;
    case TOVI_GEQ: return x >= k;
    case TOVI_LES: return x < k;
    case TOVI_LEQ: return x <= k;
    default: return x == k;
  }
}

bool atom_true_at_point(const planted& m, constraint* c) {
  if (!c->is_simple_bound()) return true;  // definitions hold by construction
  auto* sb = static_cast<simple_bound*>(c);
  return holds(sb->_rel, value_of(m, sb->_lhs_var), sb->get_value());
}

bool point_in_box(const planted& m, variable* v) {
  double lb, ub;
  bool lbs, ubs;
  solver_stack_key k;
  if (!v->get_current_lb(lb, lbs, k) || !v->get_current_ub(ub, ubs, k)) return true;
  double p = value_of(m, v);
  if (p < lb || (p == lb && lbs)) return false;
  if (p > ub || (p == ub && ubs)) return false;
  return true;
}

void build(planted& m, std::mt19937_64& g) {
  auto pick = [&g](int n) { return static_cast<int>(g() % static_cast<uint64_t>(n)); };
  tovi_solver& s = m.s;
  const int n_base = 3 + pick(4);
  auto add_real = [&](double p) {
    real_var* v = s.add_real_var_range(-64, 64, false, false);
    m.vars.push_back(v);
    m.point.resize(v->_id + 1);
    m.point[v->_id] = p;
    return v;
  };
  auto add_int = [&](double p) {
    int_var* v = s.add_int_var_range(-64, 64, false, false);
    m.vars.push_back(v);
    m.point.resize(v->_id + 1);
    m.point[v->_id] = p;
    return v;
  };
  auto add_bool = [&](bool p) {
    bool_var* v = s.add_bool_var(false);
    m.vars.push_back(v);
    m.point.resize(v->_id + 1);
    m.point[v->_id] = p ? 1.0 : 0.0;
    return v;
  };
  std::vector<variable*> nums;
  for (int i = 0; i < n_base; ++i) {
    double p = (pick(17) - 8) * 0.5;  // dyadic: every operation below is exact
    if (pick(3) == 0) nums.push_back(add_int(std::floor(p)));
    else nums.push_back(add_real(p));
  }
  // Definitions x = f(y, z), exact at the planted point; results kept small.
  const int n_defs = 2 + pick(5);
  for (int i = 0; i < n_defs; ++i) {
    variable* y = nums[pick(static_cast<int>(nums.size()))];
    variable* z = nums[pick(static_cast<int>(nums.size()))];
    double py = value_of(m, y), pz = value_of(m, z);
    int op = pick(13);
    double px;
    switch (op) {
      case 0: px = py + pz; break;
      case 1: px = py - pz; break;
      case 2: px = py * pz; break;
      case 3: px = std::min(py, pz); break;
      case 4: px = std::max(py, pz); break;
      case 5: px = std::fabs(py); break;
      case 6: px = py * 0.5; break;
      case 7: px = py * py; break;
      // Transcendental links are planted where they are exact: at 0.
      case 8: px = 1.0; if (py != 0) continue; break;           // exp
      case 9: px = 1.0; if (py != 0) continue; break;           // cos
      case 10: px = 0.0; if (py != 0) continue; break;          // sin
      case 11: {                                                // square root (the principal one)
        // only halves, whose squares are exact in any rounding mode
        double r = std::round(std::sqrt(std::fabs(py)) * 2) / 2;
        if (!(py >= 0) || r * r != py) continue;
        px = r;
        break;
      }
      default: {                                                // cube root
        double r = std::round(std::cbrt(py) * 2) / 2;
        if (r * r * r != py) continue;
        px = r;
        break;
      }
    }
    // Half of the links are inequalities x rel f(y, z), with x moved off f
    // in the allowed direction.
    rel_op rel = TOVI_EQU;
    if (pick(2) == 0) {
      rel = static_cast<rel_op>(pick(4));
      double off = (rel == TOVI_GRE || rel == TOVI_LES) ? 0.5 + pick(2) * 0.5 : pick(3) * 0.5;
      px = (rel == TOVI_GRE || rel == TOVI_GEQ) ? px + off : px - off;
    }
    if (std::fabs(px) > 60) continue;
    real_var* x = add_real(px);
    constraint* c;
    switch (op) {
      case 0: c = s.add_cb_add(x, rel, y, z); break;
      case 1: c = s.add_cb_sub(x, rel, y, z); break;
      case 2: c = s.add_cb_mult(x, rel, y, z); break;
      case 3: c = s.add_cb_min(x, rel, y, z); break;
      case 4: c = s.add_cb_max(x, rel, y, z); break;
      case 5: c = s.add_cb_abs(x, rel, y); break;
      case 6: c = s.add_cb_cmul(x, rel, y, 0.5); break;
      case 7: c = s.add_cb_pow(x, rel, y, 2); break;
      case 8: c = s.add_cb_exp(x, rel, y); break;
      case 9: c = s.add_cb_cos(x, rel, y); break;
      case 10: c = s.add_cb_sin(x, rel, y); break;
      case 11: c = s.add_cb_nrt(x, rel, y, 2); break;
      default: c = s.add_cb_nrt(x, rel, y, 3); break;
    }
    // Some links share their clause with a random bound.
    std::vector<constraint*> atoms = {c};
    if (pick(4) == 0) {
      variable* v = nums[pick(static_cast<int>(nums.size()))];
      if (v->is_real()) atoms.push_back(s.add_real_sb(static_cast<real_var*>(v), static_cast<rel_op>(pick(4)), (pick(33) - 16) * 0.5));
    }
    s.add_clause(atoms, true, bmc_info(), false, false);
    nums.push_back(x);
  }
  std::vector<bool_var*> bools;
  for (int i = 0; i < 2 + pick(3); ++i) bools.push_back(add_bool(pick(2) == 0));
  // Disjunctions of bounds and literals, each made true by the planted point
  // in one random atom; the others are random.
  const int n_clauses = 4 + pick(10);
  for (int i = 0; i < n_clauses; ++i) {
    std::vector<constraint*> atoms;
    const int len = 1 + pick(3);
    const int sat = pick(len);
    for (int j = 0; j < len; ++j) {
      bool want_true = (j == sat);
      if (pick(3) == 0) {
        bool_var* b = bools[pick(static_cast<int>(bools.size()))];
        bool pb = value_of(m, b) == 1.0;
        bool positive = want_true ? pb : pick(2) == 0;
        atoms.push_back(positive ? s.add_pos_lit(b) : s.add_neg_lit(b));
      } else {
        variable* v = nums[pick(static_cast<int>(nums.size()))];
        double p = value_of(m, v);
        rel_op rel = static_cast<rel_op>(pick(4));
        double k;
        if (want_true) {
          double off = pick(4) * 0.5;
          k = (rel == TOVI_GRE) ? p - 0.5 - off : (rel == TOVI_GEQ) ? p - off : (rel == TOVI_LES) ? p + 0.5 + off : p + off;
        } else {
          k = (pick(33) - 16) * 0.5;
        }
        if (v->is_int()) {
          if (want_true) k = (rel == TOVI_GRE || rel == TOVI_GEQ) ? std::floor(k) : std::ceil(k);
          else k = std::floor(k);
          if (want_true && !holds(rel, p, k)) k = p;  // keep the planted atom true
          atoms.push_back(s.add_int_sb(static_cast<int_var*>(v), rel, static_cast<aux::integer>(k)));
        } else {
          atoms.push_back(s.add_real_sb(static_cast<real_var*>(v), rel, k));
        }
      }
    }
    s.add_clause(atoms, true, bmc_info(), false, false);
  }
}

// Splits the first variable (from a random start) that is not yet narrow;
// false when every variable is narrow.
bool decide(planted& m, std::mt19937_64& g) {
  const size_t n = m.vars.size();
  const size_t start = g() % n;
  for (size_t k = 0; k < n; ++k) {
    variable* v = m.vars[(start + k) % n];
    double lb, ub;
    bool lbs, ubs;
    solver_stack_key key;
    v->get_current_lb(lb, lbs, key);
    v->get_current_ub(ub, ubs, key);
    if (!(ub - lb > 0.25)) continue;
    double mid = std::floor((lb + ub) / 2 * 4) / 4;
    if (v->is_bool()) mid = 0.5;
    bool upper = (g() & 1) != 0;
    bound_info* d = m.s.generate_bound_info(v, upper ? TOVI_LEQ : TOVI_GRE, mid);
    ++m.s._dl;
    m.s.update_stacks(m.s._dl + 1);
    if (!m.s.try_to_set_bound(d, true, false)) {
      --m.s._dl;
      m.s.update_stacks(m.s._dl + 1);
      continue;
    }
    return true;
  }
  return false;
}

TEST(PlantedSolution, NeverExcludedNeverRefuted) {
  std::mt19937_64 g(7);
  int conflicts = 0, learnt = 0;
  for (int model = 0; model < kModels; ++model) {
    planted m;
    build(m, g);
    tovi_solver& s = m.s;
    s.init_solver();
    int steps = 0;
    for (; steps < 300; ++steps) {
      if (s.deduce()) {
        if (s._dl == 0) {
          for (variable* v : m.vars) ASSERT_TRUE(point_in_box(m, v)) << "model " << model << " var " << v->_id;
        }
        if (!decide(m, g)) break;
        continue;
      }
      ++conflicts;
      ASSERT_TRUE(s.analyze_conflict(false)) << "a satisfiable model was refuted, model " << model;
      for (auto& list : s._conflict_clauses)
        for (clause* p_cl : list) {
          bool some = false;
          for (constraint* a : p_cl->get_constraints()) some = some || atom_true_at_point(m, a);
          ASSERT_TRUE(some) << "a learnt clause excludes the planted point, model " << model;
        }
    }
    learnt += static_cast<int>(s._conflict_clauses[0].size() + s._conflict_clauses[1].size());
    s.clear_iq();
    s.reset_BMC();
    s.delete_conflict_clauses(0);
  }
  EXPECT_GT(conflicts, kModels / 4) << "the models hardly ever conflict";
  EXPECT_GT(learnt, 0);
  std::printf("%d conflicts analysed, %d learnt clauses kept at the end of the models\n", conflicts, learnt);
}

}  // namespace
