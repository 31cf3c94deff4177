// Propagation and conflict analysis on generated models of growing size.
// Counters: "props/s" are accepted bounds per second of propagation,
// "resolved/s" trail records resolved per second of conflict analysis.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tovi_solver.h"

namespace {

void post(tovi_solver& s, constraint* c) { s.add_clause({c}, true, bmc_info(), false, false); }

// A chain x_{i+1} = f_i(x_i) cycling through product, sine, sum, square and
// scaling, so that a narrowed x_0 narrows every link.
void build_chain(tovi_solver& s, int n, std::vector<real_var*>& xs) {
  xs.push_back(s.add_real_var_range(0.5, 1.5, false, false));
  for (int i = 0; i < n; ++i) {
    real_var* next = s.add_real_var_range(-1e9, 1e9, false, false);
    real_var* cur = xs.back();
    switch (i % 5) {
      case 0: post(s, s.add_cb_mult(next, TOVI_EQU, cur, xs[0])); break;
      case 1: post(s, s.add_cb_sin(next, TOVI_EQU, cur)); break;
      case 2: post(s, s.add_cb_add(next, TOVI_EQU, cur, xs[0])); break;
      case 3: post(s, s.add_cb_pow(next, TOVI_EQU, cur, 2)); break;
      default: post(s, s.add_cb_cmul(next, TOVI_EQU, cur, 0.5)); break;
    }
    xs.push_back(next);
  }
}

// A k x k grid: v[i][j] = v[i-1][j] * v[i][j-1], borders in [0.9, 1.1].
void build_grid(tovi_solver& s, int k) {
  std::vector<std::vector<real_var*>> v(k, std::vector<real_var*>(k));
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) {
      if (i == 0 || j == 0) {
        v[i][j] = s.add_real_var_range(0.9, 1.1, false, false);
      } else {
        v[i][j] = s.add_real_var_range(-1e300, 1e300, false, false);
        post(s, s.add_cb_mult(v[i][j], TOVI_EQU, v[i - 1][j], v[i][j - 1]));
      }
    }
}

void run_propagation(benchmark::State& state, tovi_solver& s) {
  double assignments = 0;
  for (auto _ : state) {
    s.init_solver();
    bool ok = s.deduce();
    benchmark::DoNotOptimize(ok);
    assignments += s._stats._num_assignments;
    state.PauseTiming();
    s.reset_BMC();
    state.ResumeTiming();
  }
  state.counters["props/s"] = benchmark::Counter(assignments, benchmark::Counter::kIsRate);
  state.counters["props"] = benchmark::Counter(assignments, benchmark::Counter::kAvgIterations);
}

void BM_PropagateChain(benchmark::State& state) {
  tovi_solver s;
  std::vector<real_var*> xs;
  build_chain(s, static_cast<int>(state.range(0)), xs);
  run_propagation(state, s);
}
BENCHMARK(BM_PropagateChain)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_PropagateGrid(benchmark::State& state) {
  tovi_solver s;
  build_grid(s, static_cast<int>(state.range(0)));
  run_propagation(state, s);
}
BENCHMARK(BM_PropagateGrid)->Arg(16)->Arg(32)->Arg(48)->Arg(64)->Unit(benchmark::kMillisecond);

// A decision on b_0 implies x <= 1 directly and, through b_0 -> b_1 -> ...
// -> b_n and a chain of nonlinear links, x >= 2: the analysis resolves the
// whole chain back to the decision.
void BM_AnalyzeConflictChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tovi_solver s;
  std::vector<bool_var*> b;
  for (int i = 0; i <= n; ++i) b.push_back(s.add_bool_var(false));
  for (int i = 0; i < n; ++i) s.add_clause({s.add_neg_lit(b[i]), s.add_pos_lit(b[i + 1])}, true, bmc_info(), false, false);
  real_var* x = s.add_real_var_range(-10, 10, false, false);
  real_var* y = s.add_real_var_range(-10, 10, false, false);
  real_var* w = s.add_real_var_range(-100, 100, false, false);
  s.add_clause({s.add_neg_lit(b[0]), s.add_real_sb(x, TOVI_LEQ, 1)}, true, bmc_info(), false, false);
  s.add_clause({s.add_neg_lit(b[n]), s.add_real_sb(y, TOVI_GEQ, 3)}, true, bmc_info(), false, false);
  post(s, s.add_cb_pow(w, TOVI_EQU, y, 2));
  s.add_clause({s.add_real_sb(w, TOVI_LEQ, 4), s.add_real_sb(x, TOVI_GEQ, 2)}, true, bmc_info(), false, false);
  double resolved = 0, conflicts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.init_solver();
    s.deduce();
    ++s._dl;
    s.update_stacks(s._dl + 1);
    bound_info* d = s.generate_bound_info(b[0], TOVI_GEQ, 1);
    s.try_to_set_bound(d, true, false);
    bool ok = s.deduce();
    if (ok) state.SkipWithError("no conflict");
    const double records = static_cast<double>(s._levels[1]._trail.size());
    state.ResumeTiming();
    bool go_on = s.analyze_conflict(false);
    benchmark::DoNotOptimize(go_on);
    state.PauseTiming();
    resolved += records;
    ++conflicts;
    s.reset_BMC();
    s.delete_conflict_clauses(0);
    state.ResumeTiming();
  }
  state.counters["resolved/s"] = benchmark::Counter(resolved, benchmark::Counter::kIsRate);
  state.counters["conflicts/s"] = benchmark::Counter(conflicts, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyzeConflictChain)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace
