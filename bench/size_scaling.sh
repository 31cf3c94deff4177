#!/usr/bin/env bash
# Parse-to-result time and peak memory of osprel on generated models of
# growing size.  Each run goes the whole road (parse, preprocessing,
# translation, solve) to its result.  Families (FAMILY, default constraints):
#
#   constraints  one formula of N constraints over five variables (Boolean,
#                integer and real; linear and nonlinear), every constant
#                distinct so that no two constraints are shared; satisfied
#                without a conflict, so the figures measure the road
#   sum          one constraint of N weighted summands over five integer
#                variables (the weights of each variable add up, so the sum
#                folds to five products)
#   pb           N distinct Boolean variables whose sum equals N/2 (each
#                summand becomes an auxiliary 0/1 variable with two linking
#                constraints; the solver decides about N/2 of them)
#   product      (x_1 + 1) * ... * (x_N + 1) <= 3 over reals in [0, 1]: the
#                normal form multiplies it out into 2^N products
#   product_helpers  the same product over helper variables s_i = x_i + 1,
#                which stay factors
#   equal_factors  N equal factors (x + y + 1), multiplied out too
#
#   bash bench/size_scaling.sh [path/to/osprel] [N ...]
#       (defaults: build/osprel; 10000 100000 1000000, for pb 500 1000 2000,
#       for product 10 14 18, for product_helpers 20 200 2000, for
#       equal_factors 6 8 10)
#   FAMILY=sum bash bench/size_scaling.sh build/osprel 10000 100000 1000000
#
# Prints per N: wall and user CPU seconds, peak resident memory, and both
# per unit (constraint or summand); linear growth keeps the last two columns
# flat.  Each run is limited to LIMIT seconds (default 600).
set -u
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OSPREL="${1:-$ROOT/build/osprel}"
shift $(( $# > 0 ? 1 : 0 ))
SIZES=("$@")
FAMILY="${FAMILY:-constraints}"
if [ ${#SIZES[@]} -eq 0 ]; then
  case "$FAMILY" in
    pb) SIZES=(500 1000 2000) ;;
    product) SIZES=(10 14 18) ;;
    product_helpers) SIZES=(20 200 2000) ;;
    equal_factors) SIZES=(6 8 10) ;;
    *) SIZES=(10000 100000 1000000) ;;
  esac
fi
LIMIT="${LIMIT:-600}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

generate_constraints() {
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

generate_sum() {
  awk -v n="$1" 'BEGIN {
    print "DECL\n  int [0, 9] k1, k2, k3, k4, k5;\nEXPR";
    for (i = 0; i < n; i++) printf "  %s%d * k%d\n", (i ? "+ " : ""), i % 7 + 1, i % 5 + 1;
    printf "  <= %d;\n", 10 * n;
  }'
}

generate_pb() {
  awk -v n="$1" 'BEGIN {
    printf "DECL\n  boole b0";
    for (i = 1; i < n; i++) printf ", b%d", i;
    print ";\nEXPR";
    for (i = 0; i < n; i++) printf "  %sb%d\n", (i ? "+ " : ""), i;
    printf "  = %d;\n", n / 2;
  }'
}

# A product of N factors compared with 3.  The declarations, the lines
# between EXPR and the product, and the factor are awk printf formats in
# the factor's index i.
generate_product_model() {
  awk -v n="$1" -v decl="$2" -v defs="$3" -v factor="$4" 'BEGIN {
    print "DECL";
    for (i = 1; i <= n; i++) printf decl, i, i;
    print "EXPR";
    for (i = 1; i <= n; i++) printf defs, i, i;
    printf " ";
    for (i = 1; i <= n; i++) printf " %s" factor, (i > 1 ? "* " : ""), i;
    print " <= 3;";
  }'
}

generate_product() { generate_product_model "$1" '  float [0, 1] x%d;\n' '' '(x%d + 1)'; }

generate_product_helpers() {
  generate_product_model "$1" '  float [0, 1] x%d;\n  float [1, 2] s%d;\n' '  s%d = x%d + 1;\n' 's%d'
}

# Its two variables are declared once, right after DECL.
generate_equal_factors() {
  generate_product_model "$1" '' '' '(x + y + 1)' | sed 's/^DECL$/DECL\n  float [0, 1] x, y;/'
}

case "$FAMILY" in
  constraints) unit=constraint ;;
  sum | pb) unit=summand ;;
  product | product_helpers | equal_factors) unit=factor ;;
  *) echo "unknown FAMILY $FAMILY (constraints, sum, pb, product, product_helpers or equal_factors)" >&2; exit 2 ;;
esac

printf "%10s %10s %10s %12s %14s %14s  %s\n" "N" "wall [s]" "user [s]" "peak [MB]" "us/$unit" "KB/$unit" "result"
for n in "${SIZES[@]}"; do
  model="$WORK/model_$n.crv"
  "generate_$FAMILY" "$n" >"$model"
  out="$WORK/out_$n.txt"
  /usr/bin/time -f "%e %U %M" -o "$WORK/time_$n" timeout "$LIMIT" "$OSPREL" --i "$model" >"$out" 2>&1
  status=$?
  # A run that ends with a nonzero status has a line before the figures.
  read -r wall user peak_kb < <(tail -1 "$WORK/time_$n") || { wall=-; user=-; peak_kb=0; }
  result=$(awk '/Probability of satisfaction lies in/ { print $NF } /nested too deeply/ { print "nested too deeply" } /constraints at line/ { print "too many constraints" }' "$out" | head -1)
  if [ "$status" -eq 124 ]; then
    result="stopped after ${LIMIT} s"
  elif [ -z "$result" ]; then
    result="status $status: $(tail -1 "$out" | cut -c1-60)"
  fi
  awk -v n="$n" -v w="$wall" -v u="$user" -v m="$peak_kb" -v r="$result" 'BEGIN {
    printf "%10d %10s %10s %12.1f %14.2f %14.3f  %s\n", n, w, u, m / 1024, (w == "-" ? 0 : w * 1e6 / n), m / n, r }'
done
