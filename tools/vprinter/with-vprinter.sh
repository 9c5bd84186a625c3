#!/usr/bin/env bash
# Runs a command while virtual printers hold COM ports of a wine prefix.
#   with-vprinter.sh VPRINTER WINE_ROOT LANG N[,N...] [vprinter options...] -- COMMAND [ARGS...]
# One printer per port, each with the same options. The command sees, for each port N,
# QDR_VPRINTER_CONTROL_N (that printer's control port on 127.0.0.1) and QDR_VPRINTER_LOG_N (its
# JSON lines, as a wine path), and QDR_VPRINTER_COMS (the ports, blank-separated); for the
# first port also QDR_VPRINTER_CONTROL, QDR_VPRINTER_COM and QDR_VPRINTER_LOG. The printers are
# stopped after the command; their logs are printed when it fails or QDR_VPRINTER_SHOW=1.
set -uo pipefail
vprinter=$1 root=$2 lang=$3 coms=$4
shift 4
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
[ "${1:-}" = -- ] && shift
here=$(cd "$(dirname "$0")" && pwd)
prefix=$("$here/../../scripts/wine-run" --root "$root" --lang "$lang" --init-only)
work=$(mktemp -d)
pids=()
# Only a printer that is still this script's child is signalled: one that ended during the
# command (the control command "quit") has given up its process id, which a process started
# since, anywhere on the machine, may have been given.
stop() {
  local pid
  for pid in "${pids[@]}"; do
    [ "$(awk '{ sub(/.*\) /, ""); print $2 }' "/proc/$pid/stat" 2>/dev/null)" = $$ ] && kill -TERM "$pid" 2>/dev/null
  done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
IFS=, read -r -a ports <<<"$coms"
export QDR_VPRINTER_COMS="${ports[*]}"
for com in "${ports[@]}"; do
  "$vprinter" --link "$prefix/ports/com$com" --control-port 0 --control-file "$work/port$com" \
    --log "$work/log$com.jsonl" "${options[@]}" &
  pids+=($!)
done
for com in "${ports[@]}"; do
  for _ in $(seq 100); do [ -s "$work/port$com" ] && break; sleep 0.05; done
  if [ ! -s "$work/port$com" ]; then
    echo "with-vprinter: the printer on COM$com did not start" >&2
    stop; rm -rf "$work"; exit 2
  fi
  export "QDR_VPRINTER_CONTROL_$com=$(cat "$work/port$com")" "QDR_VPRINTER_LOG_$com=Z:$work/log$com.jsonl"
done
first=${ports[0]}
export QDR_VPRINTER_CONTROL=$(cat "$work/port$first") QDR_VPRINTER_COM=$first QDR_VPRINTER_LOG="Z:$work/log$first.jsonl"
"$@"
rc=$?
stop
if [ $rc -ne 0 ] || [ "${QDR_VPRINTER_SHOW:-0}" = 1 ]; then
  for com in "${ports[@]}"; do echo "--- virtual printer log (COM$com)"; cat "$work/log$com.jsonl"; done
fi
rm -rf "$work"
exit $rc
