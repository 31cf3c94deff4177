#!/usr/bin/env bash
# A deepening run whose standard output fails in the middle of the result
# block of depth 0 (a file-size limit of 1 KiB, with SIGXFSZ ignored so that
# the write fails with EFBIG instead of killing the process) must stop there
# with status 4, and not solve on.  The model shows whether it went on: its
# expectation variable has no instance past step 0, so a run that reaches
# the set-up of depth 1 ends with status 1 and that error instead.
set -u
OSPREL="$1"
DIR="$2"
cd "$DIR"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
args=(--i models/unprimed_expectation.crv --cond-exp=c --max-depth=3)
fail=0
check() {
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: got '$2', expected '$3'"
    fail=1
  fi
}
# The run with its output intact goes on to depth 1.
"$OSPREL" "${args[@]}" >"$tmp/full" 2>"$tmp/full_err" </dev/null
check "status of the run with its output" "$?" 1
check "error of the run with its output" "$(cat "$tmp/full_err")" \
  "Instance at step depth 1 of variable 'c' does not exist. This variable is maybe not primed."
# The limit must fall inside the block of depth 0: after its RESULT line,
# before its last line.
result_end=$(grep -b -m 1 '^RESULT:' "$tmp/full" | cut -d: -f1)
block_end=$(grep -b -m 1 '^Time solver' "$tmp/full" | cut -d: -f1)
if [ -z "$result_end" ] || [ -z "$block_end" ] || [ "$result_end" -ge 1000 ] || [ "$block_end" -le 1024 ]; then
  echo "FAIL: the block of depth 0 spans bytes ${result_end:-?} to ${block_end:-?}, not over byte 1024"
  fail=1
fi
(ulimit -f 1; trap '' XFSZ; exec "$OSPREL" "${args[@]}") >"$tmp/cut" 2>"$tmp/cut_err" </dev/null
check "status of the run whose block was lost" "$?" 4
check "standard error of the run whose block was lost" "$(cat "$tmp/cut_err")" \
  "Writing the results to standard output failed: File too large."
# What was written is the start of the intact output, up to the limit.
check "output before the limit" "$(head -c 1024 "$tmp/full" | cmp - "$tmp/cut" && echo same)" same
[ $fail == 0 ] && echo "1 passed, 0 failed"
exit $fail
