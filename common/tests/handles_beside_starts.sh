#!/usr/bin/env bash
# A test program counts its handles (testkit::ProcessHandleCount, as the leak checks do) while
# programs are started from this shell in the same prefix, as the Windows tests of one tree run
# side by side. The prefix's server has to outlive it: the counting program ends with its own
# result, and every program started meanwhile gives its own output and exit code (a program
# whose server went away mid-run ends with 0 and writes nothing more).
#   handles_beside_starts.sh WINE_RUN ROOT LANG TESTKIT_TESTS_EXE
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4
export QDR_WINE_CAPTURE=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Each program is bounded: one that lost its server may never end. timeout ends the whole
# process group, the wine process under wine-run too.
QDR_COUNTING=$work/counting QDR_COUNT_UNTIL=$work/stop timeout -s KILL 120 \
  "$wine_run" --root "$root" --lang "$lang" -- "$exe" --gtest_filter=ProcessResourcesTest.CountsWhileProgramsStart \
  >"$work/counter.out" 2>&1 &
counter=$!
for _ in $(seq 600); do [ -e "$work/counting" ] && break; sleep 0.1; done
[ -e "$work/counting" ] || fail "the counting program did not start counting"

for code in 3 4 5; do
  out=$(timeout -s KILL 60 "$wine_run" --root "$root" --lang "$lang" -- cmd /c "echo started $code& exit $code" 2>&1)
  rc=$?
  out=${out//$'\r'/}
  if [ "$rc" = "$code" ] && [ "$out" = "started $code" ]; then
    echo "ok: cmd /c exit $code beside the count -> exit $rc: $out"
  else
    fail "cmd /c exit $code beside the count: exit $rc, output '$out'; expected exit $code, output 'started $code'"
  fi
done

: >"$work/stop"
wait "$counter"
rc=$?
if [ $rc = 0 ] && grep -q '^\[  PASSED  \] 1 test' "$work/counter.out" && grep -q '^counted [1-9]' "$work/counter.out"; then
  echo "ok: the count went on beside the starts ($(grep -o '^counted [0-9]* times' "$work/counter.out"))"
else
  fail "the counting program ended with $rc (137: still running after 120 s); its output:"
  cat "$work/counter.out"
fi
exit $((failures > 0))
