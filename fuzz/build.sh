#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, ASan and UBSan (Debian
# packages clang and libclang-rt-14-dev).  Not part of `make test`, which
# replays fuzz/corpus through the whole road instead (osprel_road_replay).
#   bash fuzz/build.sh [OUTDIR]      (default build-fuzz; JOBS=n compiles in parallel)
#
# corvel_parser_fuzz: the scanner and the parser.
#   build-fuzz/corvel_parser_fuzz -max_total_time=600 -artifact_prefix=build-fuzz/ \
#       build-fuzz/corpus fuzz/corpus
#
# osprel_road_fuzz: the whole road of a run (parse, preprocessing,
# translation, solve under a small decision budget); the first byte of an
# input chooses the run's options (see osprel_road_fuzz.cpp), the rest is the
# model.  Both detect leaks: a run ended by a refusal frees everything it
# held.
#   build-fuzz/osprel_road_fuzz -max_total_time=1200 -timeout=30 \
#       -artifact_prefix=build-fuzz/ build-fuzz/road-corpus fuzz/corpus
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-build-fuzz}"
JOBS="${JOBS:-2}"
mkdir -p "$OUT/generated" "$OUT/corpus" "$OUT/road-corpus" "$OUT/obj"
# The folders of each library, from the one list CMake reads as well.
folders() { awk -v lib="$1" '$1 == lib { print $2 }' cmake/source_folders.txt; }
ALL_FOLDERS=$(awk '/^[a-z_]+[ \t]/ { print $2 }' cmake/source_folders.txt)
sources() { for d in "$@"; do for f in "$d"/*.cpp; do [ "$f" = driver/tovi_bmc.cpp ] || echo "$f"; done; done; }
INCLUDES=()
for d in $ALL_FOLDERS; do INCLUDES+=("-I$d"); done

bison -Wall -o "$OUT/generated/corvel_parser.cpp" --defines="$OUT/generated/corvel_parser.hpp" \
  frontend/1_language/corvel_parser.y
flex -o "$OUT/generated/corvel_scanner.cpp" frontend/1_language/corvel_scanner.l

FLAGS=(-std=c++17 -g -O1 -frounding-math -fno-omit-frame-pointer
  -fsanitize=address,undefined -fno-sanitize-recover=undefined
  -Wno-unused-function -Wno-sign-compare -Wno-unused-command-line-argument
  "${INCLUDES[@]}" -I"$OUT/generated")
CXX_LAUNCHER=$(command -v ccache || true)
export OUT CXX_LAUNCHER FLAGS_STR="${FLAGS[*]}"

PARSER_SOURCES=($(sources $(folders corvelparser) $(folders tovi) $(folders strongsat)) "$OUT"/generated/*.cpp)
SOURCES=("${PARSER_SOURCES[@]}" $(sources $(folders osprel_driver)))
printf '%s\n' "${SOURCES[@]}" fuzz/corvel_parser_fuzz.cpp fuzz/osprel_road_fuzz.cpp |
  xargs -P "$JOBS" -I{} bash -c '$CXX_LAUNCHER clang++ $FLAGS_STR -fsanitize=fuzzer-no-link -c "$1" \
    -o "$OUT/obj/$(echo "$1" | tr / _).o"' _ {}
obj() { for s in "$@"; do echo "$OUT/obj/$(echo "$s" | tr / _).o"; done; }

PARSER_OBJS=$(obj "${PARSER_SOURCES[@]}")
clang++ -fsanitize=fuzzer,address,undefined $PARSER_OBJS "$(obj fuzz/corvel_parser_fuzz.cpp)" \
  -lmpfi -lmpfr -lgmp -o "$OUT/corvel_parser_fuzz"
echo "built $OUT/corvel_parser_fuzz"
clang++ -fsanitize=fuzzer,address,undefined $(obj "${SOURCES[@]}") "$(obj fuzz/osprel_road_fuzz.cpp)" \
  -lmpfi -lmpfr -lgmp -o "$OUT/osprel_road_fuzz"
echo "built $OUT/osprel_road_fuzz"
