#!/usr/bin/env bash
# Runs a command while the virtual printer holds COM<N> of a wine prefix.
#   with-vprinter.sh VPRINTER WINE_ROOT LANG N [vprinter options...] -- COMMAND [ARGS...]
# The command sees QDR_VPRINTER_CONTROL (the printer's control port on 127.0.0.1),
# QDR_VPRINTER_COM (N) and QDR_VPRINTER_LOG (its JSON lines). The printer is stopped after
# the command; its log is printed when the command fails or QDR_VPRINTER_SHOW=1.
set -uo pipefail
vprinter=$1 root=$2 lang=$3 com=$4
shift 4
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
[ "${1:-}" = -- ] && shift
here=$(cd "$(dirname "$0")" && pwd)
prefix=$("$here/../../scripts/wine-run" --root "$root" --lang "$lang" --init-only)
work=$(mktemp -d)
"$vprinter" --link "$prefix/ports/com$com" --control-port 0 --control-file "$work/port" \
  --log "$work/log.jsonl" "${options[@]}" &
pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
if [ ! -s "$work/port" ]; then echo "with-vprinter: the printer did not start" >&2; kill $pid 2>/dev/null; exit 2; fi
export QDR_VPRINTER_CONTROL=$(cat "$work/port") QDR_VPRINTER_COM=$com QDR_VPRINTER_LOG="Z:$work/log.jsonl"
"$@"
rc=$?
kill -TERM $pid 2>/dev/null
wait $pid 2>/dev/null
if [ $rc -ne 0 ] || [ "${QDR_VPRINTER_SHOW:-0}" = 1 ]; then
  echo "--- virtual printer log"; cat "$work/log.jsonl"
fi
rm -rf "$work"
exit $rc
