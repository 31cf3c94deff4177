#!/usr/bin/env bash
# Parse-to-result time and peak memory of osprel on generated models of
# growing size: one formula of N constraints over five variables (Boolean,
# integer and real; linear and nonlinear), every constant distinct so that
# no two constraints are shared.  Each run goes the whole road (parse,
# preprocessing, translation, solve) to its result; the model is satisfied
# without a conflict, so the figures measure the road, not the search.
#
#   bash bench/size_scaling.sh [path/to/osprel] [N ...]   (default: build/osprel 10000 100000 1000000)
#
# Prints per N: wall and user CPU seconds, peak resident memory, and both
# per constraint; linear growth keeps the last two columns flat.  Each run is
# limited to LIMIT seconds (default 600).
set -u
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OSPREL="${1:-$ROOT/build/osprel}"
shift $(( $# > 0 ? 1 : 0 ))
SIZES=("$@")
[ ${#SIZES[@]} -eq 0 ] && SIZES=(10000 100000 1000000)
LIMIT="${LIMIT:-600}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

generate() {
  awk -v n="$1" 'BEGIN {
    print "DECL\n  boole a, b;\n  int [0, 9] k;\n  float [0, 10] x, y;\nEXPR\n  a;";
    for (i = 1; i < n; i++) {
      c = i % 4;
      if (c == 0) printf "  a or b or k >= %d;\n", i;
      else if (c == 1) printf "  x + %d * k >= -%d;\n", i % 7 + 1, i;
      else if (c == 2) printf "  !b or x * y <= %d;\n", 100 + i;
      else printf "  y - x <= %d.5;\n", 10 + i;
    }
  }'
}

printf "%10s %10s %10s %12s %14s %14s  %s\n" "N" "wall [s]" "user [s]" "peak [MB]" "us/constraint" "KB/constraint" "result"
for n in "${SIZES[@]}"; do
  model="$WORK/model_$n.crv"
  generate "$n" >"$model"
  out="$WORK/out_$n.txt"
  /usr/bin/time -f "%e %U %M" -o "$WORK/time_$n" timeout "$LIMIT" "$OSPREL" --i "$model" >"$out" 2>&1
  status=$?
  # A run that ends with a nonzero status has a line before the figures.
  read -r wall user peak_kb < <(tail -1 "$WORK/time_$n") || { wall=-; user=-; peak_kb=0; }
  result=$(awk '/Probability of satisfaction lies in/ { print $NF } /nested too deeply/ { print "nested too deeply" }' "$out" | head -1)
  if [ "$status" -eq 124 ]; then
    result="stopped after ${LIMIT} s"
  elif [ -z "$result" ]; then
    result="status $status: $(tail -1 "$out" | cut -c1-60)"
  fi
  awk -v n="$n" -v w="$wall" -v u="$user" -v m="$peak_kb" -v r="$result" 'BEGIN {
    printf "%10d %10s %10s %12.1f %14.2f %14.3f  %s\n", n, w, u, m / 1024, (w == "-" ? 0 : w * 1e6 / n), m / n, r }'
done
