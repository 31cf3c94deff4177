// Reading a large model: 20,000 constraints over real and Boolean variables,
// with a pseudo-Boolean sum every tenth line.
#include <benchmark/benchmark.h>

#include <string>

#include "corvel_parser.h"

namespace {

std::string largeModel() {
  std::string model = "DECL float [0, 100] x, y; boole a, b, c; int [0, 9] k;\nEXPR\n";
  for (int i = 0; i < 20000; ++i) {
    switch (i % 10) {
      case 0:
        model += "a + b + c >= 1;\n";
        break;
      case 1:
        model += "a or b -> x < y;\n";
        break;
      default:
        model += "x + " + std::to_string(i) + " * y ^ 2 - sin(x) >= 1.25 * k;\n";
    }
  }
  return model;
}

void BM_Parse20000Constraints(benchmark::State& state) {
  const std::string model = largeModel();
  for (auto _ : state) {
    tovi_frontend::CORVELParseTree tree(model.c_str(), false, false);
    benchmark::DoNotOptimize(tree.getTree()->size());
  }
}
BENCHMARK(BM_Parse20000Constraints)->Unit(benchmark::kMillisecond);

}  // namespace
