// Cost of instantiating a transition system step by step: a three-part model
// whose transition relation holds 200 constraints (linear and nonlinear
// terms, Boolean connectives, a randomized input) is unwound to depth D the
// way the driver deepens, without solving.  The translation of one step
// should cost the same at every depth: the counters compare the median time
// and the memory of the last quarter of the steps with the first quarter.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <sstream>
#include <string>

#include "add_tree_to_tovi.h"
#include "corvel_parser.h"

namespace {

// 20 integer, 20 real and 10 Boolean state variables and 200 transition
// constraints.
std::string model200() {
  std::ostringstream m;
  const int n = 20;
  m << "DECL int [0, 100] ";
  for (int i = 0; i < n; ++i) m << (i ? ", " : "") << "x" << i;
  m << "; float [0, 100] ";
  for (int i = 0; i < n; ++i) m << (i ? ", " : "") << "y" << i;
  m << "; boole ";
  for (int i = 0; i < 10; ++i) m << (i ? ", " : "") << "b" << i;
  m << ";\nINIT ";
  for (int i = 0; i < n; ++i) m << "x" << i << " <= 0; y" << i << " <= 1; ";
  m << "\nDISTR R. r p = [0 -> 0.5, 1 -> 0.5]:\nTRANS\n";
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    m << "x" << i << "' - x" << i << " - r <= 1; ";                        // 2 per i: linear with input
    m << "x" << i << "' - x" << i << " - r >= 0;\n";
    m << "y" << i << "' - 0.5 * y" << i << " - x" << i << " <= 3; ";     // 2 per i: scaled sums
    m << "y" << i << "' - 0.5 * y" << i << " - x" << i << " >= 0;\n";
    m << "b" << (i % 10) << "' <-> (x" << i << " >= 50 or y" << i << " <= 20);\n";  // connectives
    m << "y" << i << "' * y" << i << " <= 5000;\n";                        // products
    m << "x" << i << "' + x" << j << "' <= 150;\n";
    m << "y" << i << " - y" << j << " <= 40;\n";
    m << "y" << i << "' ^ 2 <= 9000;\n";                                     // powers
    m << "b" << (i % 10) << " -> (x" << i << " >= 10 and not b" << (j % 10) << ");\n";
  }
  m << "TARGET x0 >= 90;\n";
  return m.str();
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

// CPU time of this thread: the machine is shared, and time spent waiting for
// a core is no cost of the step.
double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_UnwindTransitionSystem(benchmark::State& state) {
  const int64_t depth = state.range(0);
  const std::string text = model200();
  std::vector<double> step_seconds(static_cast<std::size_t>(depth));
  double bytes_first = 0, bytes_last = 0;
  double vars = 0, constraints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tovi_frontend::CORVELParseTree* tree = new tovi_frontend::CORVELParseTree(text.c_str(), false, false);
    tree->preprocess(true);
    tovi_solver* s = new tovi_solver();
    tovi_frontend::AddTreeToTovi* tr = new tovi_frontend::AddTreeToTovi(tree, false, false);
    tr->setSolver(s);
    state.ResumeTiming();
    tr->addProblemVariables(0, 0);
    tr->addInitial(0);
    tr->addTrans(0, 0);
    tr->addTarget(0, 1);
    // The heap is read only at the quarter marks: reading it consolidates
    // the allocator's free lists, which would distort the step times.
    const std::size_t q = std::max<int64_t>(1, depth / 4);
    std::size_t heap_first = 0, heap_last = 0, mark = heapInUse();
    for (int64_t k = 0; k < depth; ++k) {
      if (k == static_cast<int64_t>(q)) {
        heap_first = heapInUse() - mark;
      } else if (k == depth - static_cast<int64_t>(q)) {
        mark = heapInUse();
      }
      const double t0 = threadSeconds();
      tr->addProblemVariables(k, 1);
      tr->addTrans(k, 1);
      tr->addTarget(k + 1, 1);
      const double t1 = threadSeconds();
      step_seconds[static_cast<std::size_t>(k)] = t1 - t0;
    }
    heap_last = heapInUse() - mark;
    bytes_first = static_cast<double>(heap_first) / static_cast<double>(q);
    bytes_last = static_cast<double>(heap_last) / static_cast<double>(q);
    state.PauseTiming();
    vars = static_cast<double>(s->_vars.size() + s->_quant_vars.size());
    constraints = static_cast<double>(s->_base_clauses[0].size());
    delete tr;
    delete s;
    delete tree;
    state.ResumeTiming();
  }
  const std::size_t q = std::max<std::size_t>(1, static_cast<std::size_t>(depth) / 4);
  // Medians of the quarters: other processes on the machine add outliers.
  auto median = [&](const std::vector<double>& v, std::size_t from) {
    std::vector<double> part(v.begin() + static_cast<std::ptrdiff_t>(from),
                             v.begin() + static_cast<std::ptrdiff_t>(from + q));
    std::nth_element(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(q / 2), part.end());
    return part[q / 2];
  };
  const std::size_t last = static_cast<std::size_t>(depth) - q;
  state.counters["us_per_step_first"] = median(step_seconds, 0) * 1e6;
  state.counters["us_per_step_last"] = median(step_seconds, last) * 1e6;
  state.counters["KiB_per_step_first"] = bytes_first / 1024.0;
  state.counters["KiB_per_step_last"] = bytes_last / 1024.0;
  state.counters["vars"] = vars;
  state.counters["clauses"] = constraints;
}

BENCHMARK(BM_UnwindTransitionSystem)->Arg(10)->Arg(50)->Arg(200)->ArgNames({"depth"})->Unit(benchmark::kMillisecond);

}  // namespace
