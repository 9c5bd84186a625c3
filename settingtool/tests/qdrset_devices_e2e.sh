#!/usr/bin/env bash
# qdrset with fake devices plugged in and out by qdr_devices: the port list, and a batch on
# USB whose printer is unplugged and plugged in again between units.
#   qdrset_devices_e2e.sh WINE_RUN WINE_ROOT LANG QDRSET_EXE DEVICES_EXE
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4 devices_exe=$5
export QDR_WINE_CAPTURE=1
work=$(mktemp -d)
failures=0
pid=
usb_id='USB\VID_0483&PID_5720\QDRE2E1'
serial_id='ACPI\PNP0501\QDRE2E2'

qdrset() { "$wine_run" --root "$root" --lang "$lang" -- "$exe" "$@" 2>"$work/err" | tr -d '\r'; }
devices() { "$wine_run" --root "$root" --lang "$lang" -- "$devices_exe" "$@"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  devices remove "$usb_id"; devices remove "$serial_id"; rm -rf "$work"
}
trap cleanup EXIT
devices remove "$usb_id"; devices remove "$serial_id"   # leftovers of an aborted run

# ports: USB first, then the spooler's COM ports, each with what identifies it.
out=$(qdrset ports); rc=$?
[ $rc -eq 0 ] || fail "ports exit code $rc"
[ "$(head -n1 <<<"$out")" = $'USB\t-' ] || fail "no USB printer: $(head -n1 <<<"$out")"
grep -qx $'COM1:\t-' <<<"$out" || fail "COM1 without a friendly name: $out"
devices add-serial "$serial_id" COM2 'E2E Serial Port (COM2)' || fail "add-serial"
devices add-usb QDRE2E1 7 || fail "add-usb"
out=$(qdrset ports)
usb_line=$(head -n1 <<<"$out")
case "$usb_line" in $'USB\t\\\\?\\usb#vid_0483&pid_5720#qdre2e1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}') ;;
  *) fail "the USB printer's path: $usb_line" ;; esac
grep -qx $'COM2:\tE2E Serial Port (COM2)' <<<"$out" || fail "the serial port's friendly name: $out"
[ "$(grep -c . <<<"$out")" -ge 3 ] || fail "ports lines: $out"

# A batch on USB: after each unit it waits for the printer to go and for one to come. Wine
# cannot open a fake device, so each unit reports "打印机未连接！" and sends nothing.
. "$(dirname "$0")/background.sh"
printf '设置蓝牙名称=Shop-{n:03}\n' >"$work/shop.txt"
start "$work/out" set --port USB --job "Z:$work/shop.txt" --batch --count 2 --log "Z:$work/usb.csv"
wait_for "$work/out" "^Waiting for the printer to be disconnected" 1 && devices remove "$usb_id"
wait_for "$work/out" "^Waiting for the next printer to be connected" 1 && devices add-usb QDRE2E1 7
finish; rc=$?
[ $rc -eq 1 ] || fail "USB batch: exit code $rc: $(cat "$work/err")"
[ "$(grep -c '^打印机未连接！' "$work/out")" = 2 ] || fail "USB batch: two units: $(cat "$work/out")"
path='\\?\usb#vid_0483&pid_5720#qdre2e1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}'
expected="1,$path,设置蓝牙名称,Shop-001,not sent
2,$path,设置蓝牙名称,Shop-002,not sent"
[ "$(tr -d '\r' <"$work/usb.csv" | sed 1d | cut -d, -f2-)" = "$expected" ] || { fail "USB batch log"; cat "$work/usb.csv"; }

[ $failures -eq 0 ] && echo "qdrset devices e2e ($lang): all passed"
exit $((failures > 0))
