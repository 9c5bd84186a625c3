#!/usr/bin/env bash
# Runs one installer test under wine with a helper outside wine that swaps a folder of the
# package for a link to another folder when the test asks, the way a process of the user could
# re-point a junction: Linux renames the folder whatever wine holds open in it.
#   swap_helper.sh WINE_RUN ROOT LANG TEST_EXE GTEST_FILTER
# The test writes REQUEST/swap ("FOLDER\nOTHER\n", Unix paths) and waits for REQUEST/swapped;
# then REQUEST/restore, answered by REQUEST/restored once the folder is back.
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4 filter=$5
export QDR_WINE_CAPTURE=1

requests=$(mktemp -d)
helper() {
  local folder other
  while :; do
    if [ -f "$requests/swap" ] && [ ! -f "$requests/swapped" ]; then
      { read -r folder; read -r other; } <"$requests/swap"
      mv "$folder" "$folder.checked" && ln -s "$other" "$folder" && echo "$folder -> $other" >"$requests/swapped"
    fi
    if [ -f "$requests/restore" ] && [ ! -f "$requests/restored" ]; then
      { read -r folder; read -r other; } <"$requests/swap"
      rm -f "$folder" && mv "$folder.checked" "$folder" && : >"$requests/restored"
    fi
    sleep 0.1
  done
}
helper &
helper_pid=$!
cleanup() {
  kill "$helper_pid" 2>/dev/null
  wait "$helper_pid" 2>/dev/null
  rm -rf "$requests"
}
trap cleanup EXIT

HBT_SWAP_REQUESTS="Z:$requests" "$wine_run" --root "$root" --lang "$lang" -- "$exe" --gtest_filter="$filter"
rc=$?
[ -f "$requests/swapped" ] || { echo "FAIL: the test never asked for the swap"; rc=1; }
exit $rc
