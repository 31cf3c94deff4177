#!/usr/bin/env bash
# Every bundled example is a user's first run: with default options it must
# end on its own, quickly, with status 0, and answer the question of its
# comment: it deepens from a first depth whose probability is below 1 to a
# depth where the target is reached with probability 1.  An example whose
# target holds at the start would stop at depth 0 without showing anything.
set -u
OSPREL="$1"
EXAMPLES="$2"
fail=0
for model in "$EXAMPLES"/*.crv; do
  out=$(timeout 10 "$OSPREL" --i "$model" 2>&1)
  status=$?
  first=$(grep -m 1 'Probability of satisfaction lies in' <<<"$out")
  last=$(grep 'Probability of satisfaction lies in' <<<"$out" | tail -n 1)
  if [ "$status" -ne 0 ] || ! grep -q '^RESULT:' <<<"$out"; then
    echo "FAIL: $model (status $status)"
    fail=1
  elif [ "$first" == "$last" ] || ! grep -q 'Upper target threshold 1 is reached' <<<"$out" ||
       [ "$last" != "    Probability of satisfaction lies in [1,1]" ]; then
    echo "FAIL: $model does not deepen to probability 1 (first ${first##* }, last ${last##* })"
    fail=1
  fi
done
exit $fail
