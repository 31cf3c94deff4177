#!/usr/bin/env bash
# Builds the fuzz target with clang, libFuzzer, ASan and UBSan (Debian
# packages clang and libclang-rt-14-dev).  Not part of `make test`.
#   bash fuzz/build.sh [OUTDIR]      (default build-fuzz)
#   ASAN_OPTIONS=detect_leaks=0 build-fuzz/corvel_parser_fuzz -fork=2 \
#       -max_total_time=600 -detect_leaks=0 -artifact_prefix=build-fuzz/ \
#       build-fuzz/corpus fuzz/corpus
# Leak detection stays off: a refused model leaves its partial parse behind,
# as it would at the end of a normal run.  For the same reason a long run in
# one process grows until libFuzzer's memory limit; -fork keeps each process
# short.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-build-fuzz}"
mkdir -p "$OUT/generated" "$OUT/corpus"
bison -Wall -o "$OUT/generated/corvel_parser.cpp" --defines="$OUT/generated/corvel_parser.hpp" \
  parser/src/corvel_parser.y
flex -o "$OUT/generated/corvel_scanner.cpp" parser/src/corvel_scanner.l
clang++ -std=c++17 -g -O1 -frounding-math -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Wno-unused-function -Wno-sign-compare -Wno-unused-command-line-argument \
  -Iparser/include -Iparser/include/nodes -Iparser/include/nodes/boolexp \
  -Iparser/include/nodes/term -Iparser/include/visitor -Itovi/include -I"$OUT/generated" \
  parser/src/*.cpp tovi/src/aux_*.cpp "$OUT"/generated/*.cpp fuzz/corvel_parser_fuzz.cpp \
  -lmpfi -lmpfr -lgmp -o "$OUT/corvel_parser_fuzz"
echo "built $OUT/corvel_parser_fuzz"
