// Scanning a model whose one name or one comment line is long, from a file
// and from memory: both grow linearly with the length of the token.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "corvel_parser.h"
#include "corvel_parser.hpp"

namespace {

// For comment false and length 3 the model is "DECL\nboole a;\nEXPR\nabbb\na;\n". For comment
// true, the line "-- xxx" takes the place of the name. Either way the long token is followed by
// one short "a;" line.
std::string longTokenModel(bool comment, size_t length) {
  const std::string token = comment ? "-- " + std::string(length, 'x') + "\n" : "a" + std::string(length, 'b') + "\n";
  return "DECL\nboole a;\nEXPR\n" + token + "a;\n";
}

// Reads tokens until yylex returns 0. The string of each IDENT token is freed here with delete[],
// because nothing else takes it, so repeated scans do not pile up those strings.
void scanAll() {
  for (int code = yylex(); code != 0; code = yylex()) {
    if (code == IDENT) delete[] yylval.s_val;
  }
  // Runs only after the scan has reached code 0, once per iteration.
  tovi_frontend::CORVELParseTree::clearTables();
}

void scanLongToken(benchmark::State& state, bool comment, bool from_file) {
  const std::string model = longTokenModel(comment, static_cast<size_t>(state.range(0)));
  // The process id in the name keeps benchmark processes that run at the same time on separate
  // files.
  const std::string path = "/tmp/corvel_scanner_bench_" + std::to_string(getpid()) + ".crv";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first fopen.
  std::ofstream(path, std::ios::binary) << model;
  for (auto _ : state) {
    if (from_file) {
      // The file is opened anew on every iteration, so each scan starts at its first byte.
      corvel_scanner_set_file(std::fopen(path.c_str(), "r"));
    } else {
      corvel_scanner_set_text(model.c_str());
    }
    scanAll();
  }
  std::remove(path.c_str());
  // Each iteration scans the whole model, so the bytes processed are the model size times the
  // iteration count.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(model.size()));
  state.SetComplexityN(state.range(0));
}

void BM_ScanLongNameFromFile(benchmark::State& state) { scanLongToken(state, false, true); }
void BM_ScanLongNameFromMemory(benchmark::State& state) { scanLongToken(state, false, false); }
void BM_ScanLongCommentFromFile(benchmark::State& state) { scanLongToken(state, true, true); }
void BM_ScanLongCommentFromMemory(benchmark::State& state) { scanLongToken(state, true, false); }

// With multiplier 4 from 1 << 16 to 1 << 22 the token lengths are 65536, 262144, 1048576 and
// 4194304. Complexity() fits the times against SetComplexityN(range(0)).
#define LONG_TOKEN_SIZES RangeMultiplier(4)->Range(1 << 16, 1 << 22)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_ScanLongNameFromFile)->LONG_TOKEN_SIZES;
BENCHMARK(BM_ScanLongNameFromMemory)->LONG_TOKEN_SIZES;
BENCHMARK(BM_ScanLongCommentFromFile)->LONG_TOKEN_SIZES;
BENCHMARK(BM_ScanLongCommentFromMemory)->LONG_TOKEN_SIZES;

}  // namespace
