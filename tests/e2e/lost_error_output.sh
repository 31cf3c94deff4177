#!/usr/bin/env bash
# Errors that write their message to standard output keep their status when
# that output is lost (here on /dev/full), and say on standard error that it
# was lost, so that the user learns both that the run failed and that its
# message is gone.  Each row also runs with its output intact, which shows
# that the message does go to standard output.
set -u
OSPREL="$1"
DIR="$2"
cd "$DIR"
lost="Writing the results to standard output failed: No space left on device."
# arguments | status | the message's line on an intact standard output
cases=(
  "--i=models/no_such_model.crv|1|Couldn't open input file."
  "--i=models/err_syntax.crv|1|syntax error"
  "--i=models/err_twoparts.crv|1|The driver is not supporting models with two formula parts."
)
pass=0; fail=0
for row in "${cases[@]}"; do
  IFS='|' read -r args status message <<<"$row"
  ok=1
  out=$("$OSPREL" $args 2>/dev/null </dev/null); got=$?
  if [ "$got" != "$status" ] || ! grep -qxF "$message" <<<"$out"; then
    echo "FAIL: $args with its output: status $got, expected $status, and the line '$message' in:"
    echo "$out" | head -10
    ok=0
  fi
  err=$("$OSPREL" $args 2>&1 >/dev/full </dev/null); got=$?
  if [ "$got" != "$status" ] || [ "$err" != "$lost" ]; then
    echo "FAIL: $args on /dev/full: status $got, expected $status; standard error:"
    echo "$err" | head -10
    ok=0
  fi
  if [ $ok == 1 ]; then pass=$((pass+1)); else fail=$((fail+1)); fi
done
echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
