#!/usr/bin/env bash
# End-to-end runs of osprel.  Each case is cases/NAME.args (the command-line
# arguments, one line, relative to this folder), cases/NAME.out (expected
# standard output) and optionally cases/NAME.status (expected exit status,
# default 0).  CPU-time figures vary between runs and are masked.
set -u
OSPREL="$1"
DIR="$2"
cd "$DIR"
pass=0; fail=0
mask() { sed -E 's/^(Time solver.*: *)[0-9.e+-]+/\1<time>/'; }
for args in cases/*.args; do
  name="${args%.args}"
  expected_status=0
  [ -f "$name.status" ] && expected_status=$(cat "$name.status")
  out=$(mktemp)
  eval "\"$OSPREL\" $(cat "$args")" >"$out" 2>/dev/null </dev/null
  actual_status=$?
  actual=$(mask < "$out")
  rm -f "$out"
  expected=$(mask < "$name.out")
  if [ "$actual" == "$expected" ] && [ "$actual_status" == "$expected_status" ]; then
    pass=$((pass+1))
  else
    fail=$((fail+1))
    echo "FAIL: $name (status $actual_status, expected $expected_status)"
    diff <(echo "$expected") <(echo "$actual") | head -40
  fi
done
echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
