// Costs of the generic tree passes and of the interval operators.
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "copyvisitor.h"
#include "deleter.h"
#include "nodes.h"
#include "prettyprinter.h"

using namespace tovi_frontend;

namespace {

// A conjunction of n comparisons (x_k + 2) * y' <= 1/3.
Node* formula(int n) {
  std::vector<Node*> parts;
  parts.reserve(n);
  for (int k = 0; k < n; ++k) {
    Node* sum = new Addexp(new Realvar("x" + std::to_string(k), false), new Integerconst(2));
    parts.push_back(new LTEexp(new Multexp(sum, new Realvar("y", true)), new Realconst(1, 3)));
  }
  return new Andexp(&parts);
}

void BM_CopyAndDelete(benchmark::State& state) {
  // The source is built once and freed after the loop; each iteration copies it and deletes only
  // the copy.
  Node* src = formula(static_cast<int>(state.range(0)));
  Copyvisitor cv;
  Deleter d;
  for (auto _ : state) {
    Node* copy = cv.copy(src);
    d.deleteTree(copy);
  }
  d.deleteTree(src);
  // Each comparison has 7 nodes: LTEexp, Multexp, Addexp, the x_k Realvar, Integerconst, the y
  // Realvar and Realconst. The Andexp root is not counted.
  state.SetItemsProcessed(state.iterations() * state.range(0) * 7);  // nodes per comparison
}
BENCHMARK(BM_CopyAndDelete)->Arg(100)->Arg(10000);

void BM_Print(benchmark::State& state) {
  Node* src = formula(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new stream on every iteration keeps the output from growing across iterations. Taking the
    // size of the string keeps the printing from being optimized away.
    std::ostringstream os;
    Prettyprinter p(&os);
    p.print(src);
    benchmark::DoNotOptimize(os.str().size());
  }
  Deleter d;
  d.deleteTree(src);
}
BENCHMARK(BM_Print)->Arg(1000);

void BM_MultBound(benchmark::State& state) {
  MpfrBoundValue a(int64_t{-2}, int64_t{3}, int64_t{7}, int64_t{5});
  MpfrBoundValue b(int64_t{-5}, int64_t{7}, int64_t{4}, int64_t{3});
  for (auto _ : state) {
    // multBound returns a new object, which is deleted on each iteration, so the time includes
    // that allocation and its freeing.
    MpfrBoundValue* r = mpfrboundop::multBound(&a, &b);
    benchmark::DoNotOptimize(r);
    delete r;
  }
}
BENCHMARK(BM_MultBound);

void BM_CosBound(benchmark::State& state) {
  MpfrBoundValue a(int64_t{1}, int64_t{3}, int64_t{17}, int64_t{5});
  for (auto _ : state) {
    // As with multBound, each result is deleted within the iteration that made it.
    MpfrBoundValue* r = mpfrboundop::cosBound(&a);
    benchmark::DoNotOptimize(r);
    delete r;
  }
}
BENCHMARK(BM_CosBound);

}  // namespace
