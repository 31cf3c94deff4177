#!/usr/bin/env bash
# Generated models far longer and deeper than the process's stack allows a
# recursion, one of them a single constraint of 100,000 summands: each either
# runs to its result or, nested too deeply, ends with the message and status
# 1, never with a signal.  Each runs with the stack limit as it is, with a
# soft limit of 8 MB, and with a hard limit of 8 MB.  Last, a list one
# constraint longer than a part may hold ends with the message that says so.
set -u
OSPREL="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

repeat() { # text count
  yes "$1" | head -n "$2" | tr -d '\n'
}

{ echo 'DECL boole a; EXPR'; yes 'a;' | head -n 300000; } > "$dir/long.crv"
{ echo 'DECL boole a; EXPR'; repeat '!' 100000; echo 'a;'; } > "$dir/negations.crv"
{ echo 'DECL boole a; EXPR'; repeat '(' 100000; printf 'a'; repeat ')' 100000; echo ';'; } > "$dir/parentheses.crv"
# One constraint of 100,000 weighted summands over five integer variables.
awk 'BEGIN {
  print "DECL int [0, 9] k1, k2, k3, k4, k5; EXPR";
  for (i = 0; i < 100000; i++) printf "%s%d * k%d\n", (i ? "+ " : ""), i % 7 + 1, i % 5 + 1;
  print "<= 1000000;";
}' > "$dir/sum.crv"
{ echo 'DECL boole a; EXPR'; repeat '!(' 100000; printf 'a'; repeat ')' 100000; echo ';'; } > "$dir/nested.crv"

fail=0
# model, "run" (must reach a result) or "deep" (a result or the message),
# and the limit: "" (unchanged), "soft" or "hard".
check() {
  local model=$1 expect=$2 limit=$3 out status
  out=$(
    case "$limit" in
      soft) ulimit -S -s 8192 ;;
      hard) ulimit -s 8192 && ulimit -H -s 8192 ;;
    esac
    "$OSPREL" --i "$dir/$model.crv" 2>&1
  )
  status=$?
  if [ "$status" -eq 0 ] && grep -q '^RESULT:' <<<"$out"; then
    return
  fi
  if [ "$expect" = deep ] && [ "$status" -eq 1 ] && grep -q 'nested too deeply' <<<"$out"; then
    return
  fi
  echo "FAIL: $model with stack limit '${limit:-unchanged}' (status $status)"
  tail -n 5 <<<"$out"
  fail=1
}

for limit in "" soft hard; do
  check long run "$limit"
  check sum run "$limit"
  check negations deep "$limit"
  check parentheses deep "$limit"
  check nested deep "$limit"
done

# A list one constraint longer than a part may hold, of negations, two
# levels each like a comparison: the message names the count and the line of
# the constraint too many, the last of the file.
{ echo 'DECL boole a; EXPR'; yes '!a;' | head -n 2000001; } > "$dir/too_long.crv"
out=$("$OSPREL" --i "$dir/too_long.crv" 2>&1)
status=$?
expected="The formula part has more than 2000000 constraints at line 2000002."
last=$(tail -n 1 <<<"$out")
if [ "$status" -ne 1 ] || [ "$last" != "$expected" ]; then
  echo "FAIL: too_long (status $status)"
  tail -n 3 <<<"$out"
  fail=1
fi
exit $fail
