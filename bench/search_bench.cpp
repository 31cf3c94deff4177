// Cost of the stochastic search as the quantifier prefix grows: n binary
// randomized variables x1..xn (probability 1/2 each) and the constraint that
// at least half of them are 1, written as a chain of sums s_i = s_(i-1) + x_i
// with s_n >= n/2.  Without caching the search visits every branch whose
// outcome is still open; with the probability cache, prefixes with the same
// partial sum reach the same situation and are answered from the cache.
#include <benchmark/benchmark.h>

#include <vector>

#include "tovi_solver.h"

namespace {

void build_majority(tovi_solver& s, int n) {
  std::vector<variable*> xs;
  for (int i = 0; i < n; ++i)
    xs.push_back(s.add_random_var({quant_value(0, prob_interval(0.5L, 0.5L)), quant_value(1, prob_interval(0.5L, 0.5L))}));
  variable* prev = xs[0];
  for (int i = 1; i < n; ++i) {
    int_var* sum = s.add_int_var_range(0, i + 1, false, false);
    s.add_clause({s.add_cb_add(sum, TOVI_EQU, prev, xs[i])}, true, bmc_info(), false, false);
    prev = sum;
  }
  s.add_clause({s.add_int_sb(static_cast<int_var*>(prev), TOVI_GEQ, n / 2)}, true, bmc_info(), false, false);
}

// mode 0: no caching, 1: probability cache, 2: solution cache.
void BM_MajorityOfRandomBits(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  double decisions = 0.0, quant_decisions = 0.0;
  long double answer = 0.0L;
  for (auto _ : state) {
    state.PauseTiming();
    tovi_solver* s = new tovi_solver();
    build_majority(*s, n);
    s->_probability_learning = mode == 1;
    s->_solution_learning = mode == 2;
    state.ResumeTiming();
    s->solve();
    state.PauseTiming();
    decisions = s->_stats._num_decisions;
    quant_decisions = s->_stats._num_quant_decisions;
    answer = s->get_probability_of_satisfaction()._prob_low;
    delete s;
    state.ResumeTiming();
  }
  state.counters["decisions"] = decisions;
  state.counters["quant_decisions"] = quant_decisions;
  state.counters["probability"] = static_cast<double>(answer);
}

BENCHMARK(BM_MajorityOfRandomBits)
    ->ArgsProduct({{8, 10, 12, 14, 16}, {0, 1, 2}})
    ->ArgNames({"n", "cache"})
    ->Unit(benchmark::kMillisecond);

// No two adjacent bits are 0: clauses (x_i >= 1 or x_(i+1) >= 1) over the
// randomized variables alone.  The situation of a level depends only on the
// last value, so the probability cache answers all but a linear number of
// levels; without it the search tree grows like the Fibonacci numbers.
void build_no_adjacent_zeros(tovi_solver& s, int n) {
  std::vector<random_var*> xs;
  for (int i = 0; i < n; ++i)
    xs.push_back(s.add_random_var({quant_value(0, prob_interval(0.5L, 0.5L)), quant_value(1, prob_interval(0.5L, 0.5L))}));
  for (int i = 0; i + 1 < n; ++i)
    s.add_clause({s.add_int_sb(xs[i], TOVI_GEQ, 1), s.add_int_sb(xs[i + 1], TOVI_GEQ, 1)}, true, bmc_info(), false,
                 false);
}

void BM_NoTwoAdjacentZeros(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  double decisions = 0.0;
  long double answer = 0.0L;
  for (auto _ : state) {
    state.PauseTiming();
    tovi_solver* s = new tovi_solver();
    build_no_adjacent_zeros(*s, n);
    s->_probability_learning = mode == 1;
    s->_solution_learning = mode == 2;
    state.ResumeTiming();
    s->solve();
    state.PauseTiming();
    decisions = s->_stats._num_decisions;
    answer = s->get_probability_of_satisfaction()._prob_low;
    delete s;
    state.ResumeTiming();
  }
  state.counters["decisions"] = decisions;
  state.counters["probability"] = static_cast<double>(answer);
}

BENCHMARK(BM_NoTwoAdjacentZeros)
    ->ArgsProduct({{8, 10, 12, 14, 16}, {0, 1, 2}})
    ->ArgNames({"n", "cache"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
