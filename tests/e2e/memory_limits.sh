#!/usr/bin/env bash
# Runs that run out of memory under an address-space limit set for each run
# alone: every one ends with one line on standard error saying what the run
# was doing, status 3 (an abort would give 134 and a core), and keeps what it
# printed before.  Not for a sanitizer build, whose shadow memory needs more
# address space than any such limit grants.
set -u
OSPREL="$1"
DIR="$2"
cd "$DIR"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A model file that never ends.
ln -s /dev/zero "$tmp/zero.crv"
# limit in KiB | arguments | standard error | a line standard output must hold
cases=(
  "300000|--i models/coin_walk.crv --start-depth=100000 --max-depth=100000|Memory ran out while unwinding the model to depth 100000.|This is Osprel 1.0."
  "300000|--i $tmp/zero.crv|Memory ran out while reading the model.|This is Osprel 1.0."
  "200000|--i models/memory_hungry.crv --pr-cach --dont-stop --max-depth=1|Memory ran out while solving depth 1.|    Probability of satisfaction lies in [1,1]"
)
fail=0
for c in "${cases[@]}"; do
  IFS='|' read -r limit args expected_err expected_line <<<"$c"
  # shellcheck disable=SC2086
  (ulimit -v "$limit"; exec timeout 120 "$OSPREL" $args) >"$tmp/out" 2>"$tmp/err" </dev/null
  status=$?
  if [ "$status" != 3 ] || [ "$(cat "$tmp/err")" != "$expected_err" ] || ! grep -qxF -- "$expected_line" "$tmp/out"; then
    fail=1
    echo "FAIL: $args under $limit KiB (status $status, expected 3)"
    head -5 "$tmp/err"
    tail -5 "$tmp/out"
  fi
done
[ $fail == 0 ] && echo "${#cases[@]} passed"
exit $fail
