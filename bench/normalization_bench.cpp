// Normalization speed: a product of binomials multiplied out and factored
// again, and a formula part with many small constraints.
#include <string>

#include <benchmark/benchmark.h>

#include "anydel.h"
#include "nodes.h"
#include "normalization.h"
#include "sharing.h"

using namespace tovi_frontend;

namespace {

// (x1 + 1) * (x2 + 2) * ... * (xn + n) < 1
Node* productOfBinomials(int n) {
  // Each binomial is added to the one product node as a child through addChild.
  Multexp* product = new Multexp();
  for (int i = 1; i <= n; ++i)
    product->addChild(new Addexp(new Realvar("x" + std::to_string(i), false), new Integerconst(i)));
  return new LTexp(product, new Integerconst(1));
}

// c_k: x_j + 2 * y_j - 3 <= k, or x_j = k, or x_j != y_j, over 100 variable pairs.
Node* manyConstraints(int n) {
  std::vector<Node*> parts;
  parts.reserve(n);
  for (int k = 0; k < n; ++k) {
    // k % 100 reuses names, so k = 0 and k = 100 both use x0. k % 3 picks the shape: k = 3 gives
    // x3 + 2*y3 + Minusexp(3) <= 3, k = 4 gives x4 = 4, and k = 5 gives x5 != y5.
    const std::string j = std::to_string(k % 100);
    Node* x = new Realvar("x" + j, false);
    Node* c;
    switch (k % 3) {
      case 0: {
        Addexp* sum = new Addexp(x, new Multexp(new Integerconst(2), new Realvar("y" + j, false)));
        sum->addChild(new Minusexp(new Integerconst(3)));
        c = new LTEexp(sum, new Integerconst(k));
        break;
      }
      case 1: c = new EQexp(x, new Integerconst(k)); break;
      default: c = new NEQexp(x, new Realvar("y" + j, false)); break;
    }
    parts.push_back(c);
  }
  return new Andexp(&parts);
}

// Only normalize is timed. Building the input, creating a new Sharing and Normalization on each
// iteration, and freeing the result all run with the clock paused. Because these objects are
// created per iteration, nothing carries over between iterations.
void run(benchmark::State& state, Node* (*make)(int), int size) {
  for (auto _ : state) {
    state.PauseTiming();
    Node* part = make(size);
    Sharing sharer(0);
    Normalization norm(&sharer);
    state.ResumeTiming();
    Node* root = norm.normalize(part);
    benchmark::DoNotOptimize(root);
    state.PauseTiming();
    Anydel del;
    // The tree is freed by visiting the normalized root with Anydel.
    root->accept(&del);
    state.ResumeTiming();
  }
}

void BM_ProductOfBinomials(benchmark::State& state) {
  run(state, productOfBinomials, static_cast<int>(state.range(0)));
}
// 4 and 10 binomials: the product to multiply out has 4 or 10 factors.
BENCHMARK(BM_ProductOfBinomials)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ManyConstraints(benchmark::State& state) {
  run(state, manyConstraints, static_cast<int>(state.range(0)));
}
// 2000 and 20000 constraints, over the same 100 pairs of variable names.
BENCHMARK(BM_ManyConstraints)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
