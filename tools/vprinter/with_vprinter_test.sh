#!/usr/bin/env bash
# with-vprinter.sh stops the printers it started and nothing else. A printer that quits during
# the command (the control command "quit") gives up its process id; the kernel may give that id
# to any process started since, which must live on when the printers are stopped. The id is
# handed to a process of the test through ns_last_pid (the kernel gives the next process the id
# after the one written there): the test is skipped where that cannot be written.
#   with_vprinter_test.sh VPRINTER WINE_ROOT
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --command ]; then
  # Run by with-vprinter.sh while printers hold COM8 and COM9: COM9's printer quits, a process
  # of the test takes its id.
  work=$2 prefix=$3
  printer_id() { pgrep -f -- "--link $prefix/ports/com$1 " | head -n1; }
  printer_id 8 >"$work/kept"
  quitting=$(printer_id 9)
  exec 3<>"/dev/tcp/127.0.0.1/$QDR_VPRINTER_CONTROL_9"; echo quit >&3; head -n1 <&3 >/dev/null; exec 3>&-
  while kill -0 "$quitting" 2>/dev/null; do sleep 0.05; done
  [ -w /proc/sys/kernel/ns_last_pid ] || exit 77
  # Another process on the machine may be given the id first, or hold it for a while: again.
  for _ in $(seq 500); do
    echo $((quitting - 1)) >/proc/sys/kernel/ns_last_pid 2>/dev/null || exit 77
    sleep 300 &
    [ $! = "$quitting" ] && { echo $! >"$work/bystander"; exit 0; }
    kill $!
    sleep 0.01
  done
  exit 77
fi

vprinter=$1 root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$("$here/../../scripts/wine-run" --root "$root" --lang zh_CN --init-only) || exit 1
"$here/with-vprinter.sh" "$vprinter" "$root" zh_CN 8,9 -- "$0" --command "$work" "$prefix"
rc=$?
[ $rc = 77 ] && { echo "SKIP: no process could be given the printer's old id (needs root)"; exit 77; }
[ $rc = 0 ] || { echo "FAIL: the command ended with $rc"; exit 1; }
failures=0
bystander=$(cat "$work/bystander")
if [ "$(cat "/proc/$bystander/cmdline" 2>/dev/null | tr '\0' ' ')" = "sleep 300 " ]; then
  kill "$bystander"
else
  echo "FAIL: the process given the quit printer's id $bystander was ended with the printers"
  failures=1
fi
kept=$(cat "$work/kept")
if [ -n "$kept" ] && { tr '\0' ' ' <"/proc/$kept/cmdline"; } 2>/dev/null | grep -q -- "--link $prefix/ports/com8 "; then
  echo "FAIL: the printer on COM8 ($kept) still runs"
  failures=1
fi
[ $failures = 0 ] && echo "with-vprinter.sh: only its own printers stopped"
exit $failures
