#!/usr/bin/env bash
# Runs osprel on the example models and on generated scaling families and
# prints the solver's CPU time per model and per depth, with the probability
# interval it reported.
#
#   bash bench/run_osprel.sh [path/to/osprel]      (default: build/osprel)
#
# Families:
#   logistic      x' = x + 0.1 x (1 - x) from x in [0.1, 0.2], target x >= 0.9,
#                 unwound at once to depth 10, 20, 40, 80
#   logistic+dist the same with a random shock each step (probability 0.25,
#                 removes 2 % of x): 2^k branches at depth k
#   accumulator   a randomized protocol: each round a station draws a value r
#                 in {0..m-1} uniformly; the state keeps the sum of the values
#                 and the sum of their squares.  At depth 2 the reachable
#                 states are the m(m+1)/2 multisets of two draws: m = 14, 45,
#                 141, 447 give about 10^2, 10^3, 10^4, 10^5 states.
# Each run is limited to LIMIT seconds (default 30).
set -u
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OSPREL="${1:-$ROOT/build/osprel}"
LIMIT="${LIMIT:-30}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Prints one line per solved depth: model, depth, CPU seconds, interval.
# DEPTH names the depth of a run that hits the time limit.
DEPTH="-"
run() {
  local label="$1"; shift
  local out="$WORK/out.txt"
  timeout "$LIMIT" "$OSPREL" "$@" >"$out" 2>&1
  local status=$?
  awk -v label="$label" '
    /^    k = / { k = $3 }
    /^    Probability of satisfaction lies in / { iv = $NF }
    /^    Probability of satisfaction (greater|less) than/ { getline; iv = $NF }
    /^Time solver/ { printf "%-32s %6s %10s   %s\n", label, k, $(NF-3), iv }
  ' "$out"
  if [ "$status" -eq 124 ]; then printf "%-32s %6s %10s\n" "$label" "$DEPTH" ">${LIMIT}s"; fi
}

printf "%-32s %6s %10s   %s\n" "model" "depth" "cpu [s]" "probability"

for m in "$ROOT"/examples/*.crv; do
  DEPTH="-"
  run "$(basename "$m" .crv)" --i "$m" --max-depth=4 --dont-stop
done

cat >"$WORK/logistic.crv" <<'EOF'
DECL
  float [0, 1] x;
INIT
  x >= 0.1;
  x <= 0.2;
TRANS
  x' = x + 0.1 * x * (1 - x);
TARGET
  x >= 0.9;
EOF
cat >"$WORK/logistic_dist.crv" <<'EOF'
DECL
  float [0, 1] x;
INIT
  x >= 0.1;
  x <= 0.2;
DISTR
  R. shock p = [0 -> 0.75, 1 -> 0.25]:
TRANS
  x' = x + 0.1 * x * (1 - x) - 0.02 * shock * x;
TARGET
  x >= 0.9;
EOF
for d in 10 20 40 80; do
  DEPTH=$d
  run "logistic" --i "$WORK/logistic.crv" --start-depth=$d --max-depth=$d
done
for d in 10 20 40 80; do
  DEPTH=$d
  run "logistic+dist" --i "$WORK/logistic_dist.crv" --start-depth=$d --max-depth=$d
done

# The accumulator with m values per draw, each with a probability interval
# around 1/m written with ten decimals.
accumulator() {
  local m="$1" file="$WORK/acc_$1.crv"
  local max=$(( (m - 1) * 2 )) max2=$(( (m - 1) * (m - 1) * 2 ))
  {
    echo "DECL"
    echo "  int [0, $max] s;"
    echo "  int [0, $max2] q;"
    echo "INIT"
    echo "  s = 0;"
    echo "  q = 0;"
    echo "DISTR"
    awk -v m="$m" 'BEGIN {
      lo = int(1e10 / m) / 1e10; hi = (int(1e10 / m) + (1e10 % m != 0)) / 1e10;
      printf "  R. r p = [";
      for (v = 0; v < m; v++) printf "%s%d -> [%.10f, %.10f]", (v ? ", " : ""), v, lo, hi;
      print "]:" }'
    echo "TRANS"
    echo "  s' = s + r;"
    echo "  q' = q + r * r;"
    echo "TARGET"
    echo "  q >= $(( (m - 1) * (m - 1) ));"
  } >"$file"
  echo "$file"
}
for m in 14 45 141 447; do
  f=$(accumulator $m)
  DEPTH=2
  run "accumulator m=$m ($(( m * (m + 1) / 2 )) st.)" --i "$f" --start-depth=2 --max-depth=2
done
