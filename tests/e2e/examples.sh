#!/usr/bin/env bash
# Every bundled example is a user's first run: with default options it must
# end on its own, quickly, with status 0 and at least one result block.
set -u
OSPREL="$1"
EXAMPLES="$2"
fail=0
for model in "$EXAMPLES"/*.crv; do
  out=$(timeout 10 "$OSPREL" --i "$model" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || ! grep -q '^RESULT:' <<<"$out"; then
    echo "FAIL: $model (status $status)"
    fail=1
  fi
done
exit $fail
