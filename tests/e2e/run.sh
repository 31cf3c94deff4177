#!/usr/bin/env bash
# End-to-end runs of osprel.  Each case is cases/NAME.args (the command-line
# arguments, one line, relative to this folder), cases/NAME.out (expected
# standard output) and optionally cases/NAME.status (expected exit status,
# default 0) and cases/NAME.err (expected standard error, compared only when
# present).  CPU-time figures vary between runs and are masked.  With a third
# argument "--errors-only" only the cases that expect a nonzero status run.
set -u
OSPREL="$1"
DIR="$2"
ONLY_ERRORS=0
[ "${3:-}" == "--errors-only" ] && ONLY_ERRORS=1
cd "$DIR"
pass=0; fail=0
mask() { sed -E 's/^(Time solver *: )[0-9.e+-]+ \/ [0-9.e+-]+ sec$/\1<time> \/ <time> sec/'; }
for args in cases/*.args; do
  name="${args%.args}"
  expected_status=0
  [ -f "$name.status" ] && expected_status=$(cat "$name.status")
  [ $ONLY_ERRORS == 1 ] && [ "$expected_status" == 0 ] && continue
  out=$(mktemp); err=$(mktemp)
  eval "\"$OSPREL\" $(cat "$args")" >"$out" 2>"$err" </dev/null
  actual_status=$?
  actual=$(mask < "$out")
  actual_err=$(cat "$err")
  rm -f "$out" "$err"
  expected=$(mask < "$name.out")
  err_ok=1
  if [ -f "$name.err" ] && [ "$actual_err" != "$(cat "$name.err")" ]; then
    err_ok=0
    echo "standard error of $name:"; diff <(cat "$name.err") <(echo "$actual_err") | head -10
  fi
  # A sanitizer's report (a leak at exit keeps status 1 of an error end).
  if grep -q -e 'Sanitizer' -e 'runtime error:' <<<"$actual_err"; then
    err_ok=0
    echo "sanitizer report of $name:"; grep -e 'ERROR:' -e 'SUMMARY:' -e 'runtime error:' <<<"$actual_err" | head -5
  fi
  if [ "$actual" == "$expected" ] && [ "$actual_status" == "$expected_status" ] && [ $err_ok == 1 ]; then
    pass=$((pass+1))
  else
    fail=$((fail+1))
    echo "FAIL: $name (status $actual_status, expected $expected_status)"
    diff <(echo "$expected") <(echo "$actual") | head -40
  fi
done
echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
