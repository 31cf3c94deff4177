#!/usr/bin/env bash
# Solve time and peak memory of osprel with --pr-cach on the controlled
# random walk (bench/random_walk.crv) and on two and three independent
# copies of it, one depth solved alone (--start-depth=k --max-depth=k).  The
# state of one copy takes 22 values per step, so with the cache the time
# should grow about linearly in k.  Each printed interval is checked against
# the exact value of a rational dynamic program over the walk's state (for
# n copies the n-th power of the one-copy value).
#
#   bash bench/prob_cache_walk.sh [path/to/osprel] [extra osprel options]
#
# Each run is limited to LIMIT seconds (default 300).
set -u
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OSPREL="${1:-$ROOT/build/osprel}"
shift $(( $# > 0 ? 1 : 0 ))
EXTRA=("$@")
LIMIT="${LIMIT:-300}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# exact <k> <copies>: the value as a decimal with 15 digits.
exact() {
  python3 - "$1" "$2" <<'EOF'
import sys
from fractions import Fraction as F
k, n = int(sys.argv[1]), int(sys.argv[2])
p = [F(3, 10), F(2, 10), F(5, 10)]
def step(x, a, r):
    if a == 0:
        return min(10, x + 1) if r <= 1 else max(0, x - 1)
    return min(10, x + 3) if r == 0 else max(0, x - 1)
v = [F(0)] * 11
for _ in range(k):
    v = [max(sum(p[r] * (F(1) if step(x, a, r) == 10 else v[step(x, a, r)]) for r in range(3))
             for a in range(2)) for x in range(11)]
print(v[5] ** n)
EOF
}

printf "%-8s %5s %9s %9s %10s %9s  %-40s %s\n" "model" "k" "wall [s]" "user [s]" "peak [MB]" "cached" "interval" "encloses exact"
run() {
  local model="$1" copies="$2" k="$3"
  local out="$WORK/out"
  /usr/bin/time -f "%e %U %M" -o "$WORK/time" timeout "$LIMIT" "$OSPREL" --i "$ROOT/bench/$model.crv" \
    --start-depth="$k" --max-depth="$k" --pr-cach --pdpos=15 "${EXTRA[@]}" >"$out" 2>&1
  local status=$?
  local wall user peak_kb
  read -r wall user peak_kb < <(tail -1 "$WORK/time") || { wall=-; user=-; peak_kb=0; }
  local interval cached check
  interval=$(awk '/^Probability of satisfaction in/ { print $NF }' "$out" | head -1)
  cached=$(awk -F: '/^Number of cached probabilities/ { gsub(/ /, "", $2); print $2 }' "$out" | head -1)
  if [ "$status" -eq 124 ]; then
    interval="stopped after ${LIMIT} s"; check="-"
  elif [ -z "$interval" ]; then
    interval="status $status"; check="-"
  else
    check=$(python3 - "$interval" "$(exact "$k" "$copies")" <<'EOF'
import sys
from fractions import Fraction as F
lo, hi = sys.argv[1].strip("[]").split(",")
e = F(sys.argv[2])
print("yes" if F(lo) <= e <= F(hi) else "NO (exact %.15f)" % float(e))
EOF
)
  fi
  awk -v m="$model" -v k="$k" -v w="$wall" -v u="$user" -v p="$peak_kb" -v c="${cached:--}" -v i="$interval" -v e="$check" \
    'BEGIN { printf "%-8s %5d %9s %9s %10.1f %9s  %-40s %s\n", substr(m, 13) == "" ? "one" : substr(m, 13), k, w, u, p / 1024, c, i, e }'
}

for k in 10 20 50 100; do run random_walk 1 "$k"; done
for k in 10 20; do run random_walk_two 2 "$k"; done
run random_walk_three 3 10
