// Speed of the preprocessing road on generated transition systems of 5,000,
// 10,000 and 20,000 constraints, split evenly over the initial states, the
// transition relation and the target.  The parse is not timed.  The time
// should grow linearly with the number of constraints.
//
// BM_NestedRoots: one comparison over roots nested 1,000 to 4,000 deep,
// square roots (whose domains the road keeps as conjuncts) beside cube roots
// of the same shape; both should grow linearly and stay within a small
// factor of each other.
#include <random>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "corvel_parser.h"

using namespace tovi_frontend;

namespace {

const int kReals = 200;
const int kInts = 50;
const int kBools = 50;

// One constraint over randomly chosen variables; primed instances only in
// the transition relation.  The mix covers linear and nonlinear terms,
// equations, disequations, Boolean structure and comparisons that the
// declared ranges decide.
std::string constraint(std::mt19937& rng, bool trans) {
  auto x = [&] { return "x" + std::to_string(rng() % kReals) + (trans && rng() % 2 ? "'" : ""); };
  auto k = [&] { return "k" + std::to_string(rng() % kInts) + (trans && rng() % 2 ? "'" : ""); };
  auto b = [&] { return "b" + std::to_string(rng() % kBools) + (trans && rng() % 2 ? "'" : ""); };
  auto c = [&] { return std::to_string(rng() % 19) + "/" + std::to_string(1 + rng() % 7); };
  switch (rng() % 9) {
    case 0: return x() + " + 2*" + x() + " - " + x() + " <= " + c();
    case 1: return x() + " * " + x() + " >= -" + c();
    case 2: return "sin(" + x() + ") + " + x() + "^2 < " + c();
    case 3: return x() + " = " + x() + " + " + c();
    case 4: return k() + " != " + std::to_string(rng() % 20);
    case 5: return b() + " -> " + x() + " > " + c();
    case 6: return "(" + b() + " or " + k() + " + " + k() + " <= 7) and !" + b();
    case 7: return x() + " > 20 or " + b();  // decided by the declared range
    default: return "exp(" + x() + ") - abs(" + x() + ") <= max(" + x() + ", 1)";
  }
}

std::string model(int constraints) {
  std::mt19937 rng(7);
  std::ostringstream m;
  m << "DECL\n";
  for (int i = 0; i < kReals; ++i) m << "float [-10, 10] x" << i << ";\n";
  for (int i = 0; i < kInts; ++i) m << "int [0, 20] k" << i << ";\n";
  for (int i = 0; i < kBools; ++i) m << "boole b" << i << ";\n";
  const char* titles[3] = {"INIT\n", "TRANS\n", "TARGET\n"};
  for (int part = 0; part < 3; ++part) {
    m << titles[part];
    const int count = constraints / 3 + (part < constraints % 3 ? 1 : 0);
    for (int i = 0; i < count; ++i) m << constraint(rng, part == 1) << ";\n";
  }
  return m.str();
}

// Times the preprocessing of `text` alone: the parse, and the freeing of the
// tree, stay out of the clock.
void timePreprocessing(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      CORVELParseTree tree(text.c_str(), false, false);
      state.ResumeTiming();
      tree.preprocess(true);
      benchmark::DoNotOptimize(tree.getTree()->at(0));
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

void BM_Preprocess(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  timePreprocessing(state, model(n));
  state.SetComplexityN(n);
}

BENCHMARK(BM_Preprocess)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

std::string nestedRoots(int depth, int index) {
  std::string term = "x";
  for (int i = 0; i < depth; ++i) term = "nrt(" + term + ", " + std::to_string(index) + ")";
  return "DECL\n  float [0, 10] x;\nEXPR\n  " + term + " <= 2;\n";
}

void BM_NestedRoots(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  timePreprocessing(state, nestedRoots(depth, static_cast<int>(state.range(1))));
  state.SetComplexityN(depth);
}

BENCHMARK(BM_NestedRoots)
    ->ArgsProduct({{1000, 2000, 4000}, {2, 3}})
    ->ArgNames({"depth", "index"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
