#!/usr/bin/env bash
# Runs installer tests under wine with a helper outside wine that does what a process of the
# user could do on Windows and wine cannot: swap a folder of the package for a link to another
# folder (a junction re-pointed; Linux renames the folder whatever wine holds open in it), and
# place links in a folder.
#   outside_helper.sh WINE_RUN ROOT LANG TEST_EXE GTEST_FILTER
# The tests find the requests folder in HBT_OUTSIDE_REQUESTS and write into it (Unix paths):
#   swap     "FOLDER\nOTHER\n"        answered by swapped once FOLDER is a link to OTHER
#   restore  (empty)                  answered by restored once FOLDER is back
#   links    "LINK\tTARGET\n" lines   answered by linked once every LINK points at its TARGET
# A request is acted on as soon as its name is there, so the tests write it under another name
# and rename it into place (AskOutside): a request read while still being written was half done.
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4 filter=$5
export QDR_WINE_CAPTURE=1

requests=$(mktemp -d)
helper() {
  local folder other link target
  while :; do
    if [ -f "$requests/swap" ] && [ ! -f "$requests/swapped" ]; then
      { read -r folder; read -r other; } <"$requests/swap"
      mv "$folder" "$folder.checked" && ln -s "$other" "$folder" && echo "$folder -> $other" >"$requests/swapped"
    fi
    if [ -f "$requests/restore" ] && [ ! -f "$requests/restored" ]; then
      { read -r folder; read -r other; } <"$requests/swap"
      rm -f "$folder" && mv "$folder.checked" "$folder" && : >"$requests/restored"
    fi
    if [ -f "$requests/links" ] && [ ! -f "$requests/linked" ]; then
      while IFS=$'\t' read -r link target; do
        [ -n "$link" ] && ln -sfn "$target" "$link"
      done <"$requests/links"
      : >"$requests/linked"
    fi
    sleep 0.1
  done
}
helper &
helper_pid=$!
# The links go with the run, whatever its end, and so do the folders they leave empty: wine
# lists no dangling link, so the test's own clean-up cannot remove one, and a folder left
# behind would meet the next run whose process has the same id.
cleanup() {
  kill "$helper_pid" 2>/dev/null
  wait "$helper_pid" 2>/dev/null
  local link target
  if [ -f "$requests/links" ]; then
    while IFS=$'\t' read -r link target; do
      [ -n "$link" ] && [ -L "$link" ] && rm -f "$link" &&
        rmdir --ignore-fail-on-non-empty "${link%/*}" "${link%/*/*}" 2>/dev/null
    done <"$requests/links"
  fi
  rm -rf "$requests"
}
trap cleanup EXIT

HBT_OUTSIDE_REQUESTS="Z:$requests" "$wine_run" --root "$root" --lang "$lang" -- "$exe" --gtest_filter="$filter"
rc=$?
answered=$(ls "$requests" | grep -cE '^(swapped|linked)$')
[ "$answered" -gt 0 ] || { echo "FAIL: no test asked the helper for anything"; rc=1; }
exit $rc
