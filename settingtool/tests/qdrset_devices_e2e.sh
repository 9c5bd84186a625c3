#!/usr/bin/env bash
# qdrset with fake devices plugged in and out by qdr_devices: the port list, a batch on USB
# whose printer is unplugged and plugged in again between units, a station on three USB
# printers connected and disconnected in turns, forty printers over a shift, and a printer
# away for half a second.
#   qdrset_devices_e2e.sh WINE_RUN WINE_ROOT LANG QDRSET_EXE DEVICES_EXE
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4 devices_exe=$5
export QDR_WINE_CAPTURE=1
work=$(mktemp -d)
failures=0
pid=
plugged=()
usb_id='USB\VID_0483&PID_5720\QDRE2E1'
serial_id='ACPI\PNP0501\QDRE2E2'
station_id='USB\VID_0483&PID_5720\QDRST'

qdrset() { "$wine_run" --root "$root" --lang "$lang" -- "$exe" "$@" 2>"$work/err" | tr -d '\r'; }
devices() { "$wine_run" --root "$root" --lang "$lang" -- "$devices_exe" "$@"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
cleanup() {
  [ -n "$pid" ] && signal_child -TERM "$pid"
  devices remove "$usb_id"; devices remove "$serial_id"
  for n in 1 2 3; do devices remove "${station_id}$n"; done
  # A shift's printers still plugged in (a run that failed in the middle) go too: other tests of
  # the prefix must find no USB printer.
  for id in "${plugged[@]}"; do
    if [ -n "${DEVICES_PID:-}" ] && kill -0 "$DEVICES_PID" 2>/dev/null; then
      echo "remove $id" >&"${DEVICES[1]}" && read -r _ <&"${DEVICES[0]}"
    else
      devices remove "$id"
    fi
  done
  [ -n "${DEVICES_PID:-}" ] && kill "$DEVICES_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
devices remove "$usb_id"; devices remove "$serial_id"   # leftovers of an aborted run
for n in 1 2 3; do devices remove "${station_id}$n"; done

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
wait_for "$work/out" "^等待拔下打印机" 1 && devices remove "$usb_id"
wait_for "$work/out" "^等待连接下一台打印机" 1 && devices add-usb QDRE2E1 7
finish; rc=$?
[ $rc -eq 1 ] || fail "USB batch: exit code $rc: $(cat "$work/err")"
[ "$(grep -c '^打印机未连接！' "$work/out")" = 2 ] || fail "USB batch: two units: $(cat "$work/out")"
path='\\?\usb#vid_0483&pid_5720#qdre2e1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}'
expected="1,$path,,,started
1,$path,设置蓝牙名称,Shop-001,not sent
2,$path,,,started
2,$path,设置蓝牙名称,Shop-002,not sent"
[ "$(tr -d '\r' <"$work/usb.csv" | sed 1d | cut -d, -f2-)" = "$expected" ] || { fail "USB batch log"; cat "$work/usb.csv"; }

# A station on every USB printer: each one connected gets the next unit, and gets another only
# after it has gone and come back. Three printers in turns, five units; Wine cannot open a fake
# device, so each unit fails with "打印机未连接！" and the reason.
ended='第 [0-9]* 台：失败$'
items() { tr -d '\r' <"$1" | sed 1d | grep -v ',started$'; }  # the rows without their started rows
devices remove "$usb_id"
start "$work/out" set --job "Z:$work/shop.txt" --batch --ports USB --count 5 --log "Z:$work/station.csv"
devices add-usb QDRST1 11; devices add-usb QDRST2 12
wait_for "$work/out" "$ended" 2 && devices remove "${station_id}1" && devices add-usb QDRST3 13
# Gone only once it has been missing for a second: then it is a new printer.
wait_for "$work/out" "$ended" 3 && sleep 1.5 && devices add-usb QDRST1 11
wait_for "$work/out" "$ended" 4 && devices remove "${station_id}2" && sleep 1.5 && devices add-usb QDRST2 12
finish; rc=$?
[ $rc -eq 1 ] || fail "USB station: exit code $rc: $(cat "$work/err")"
station_path() { printf '%s' '\\?\usb#vid_0483&pid_5720#qdrst'"$1"'#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}'; }
units=$(items "$work/station.csv" | cut -d, -f2 | sort -n | tr '\n' ' ')
[ "$units" = "1 2 3 4 5 " ] || { fail "USB station: five units, each once: $units"; cat "$work/station.csv"; }
for n in 1 2 3; do
  count=$(items "$work/station.csv" | grep -cF ",$(station_path $n),")
  expected=$([ $n = 3 ] && echo 1 || echo 2)
  [ "$count" = "$expected" ] || fail "USB station: printer $n got $count units, not $expected"
done
grep -qF "$(station_path 3) 第 3 台：打印机未连接！" "$work/out" || fail "USB station: lines led by the printer's path"
grep -qF "$(station_path 3) 第 3 台：CreateFileW 失败（error " "$work/out" || fail "USB station: the reason a printer was not opened"
grep -qF "$(station_path 1)：完成 0 台，失败 2 台，平均每台" "$work/out" || { fail "USB station: summary of printer 1"; cat "$work/out"; }

# A shift: forty printers, each connected when the one before has had its unit and removed
# after its own, give forty units numbered 1 to 40, whatever the number of printers seen. The
# fixture printers come and go through one qdr_devices process.
coproc DEVICES { QDR_WINE_CAPTURE=0 "$wine_run" --root "$root" --lang "$lang" -- "$devices_exe" serve 2>/dev/null; }
shift_id() { printf 'USB\\VID_0483&PID_5720\\QDRSHIFT%s' "$1"; }
plug() {  # add-usb SERIAL PORT | remove ID: one change of the fixture printers, kept in `plugged`
  local answer
  echo "$*" >&"${DEVICES[1]}" && read -r answer <&"${DEVICES[0]}" && [ "${answer%$'\r'}" = ok ] || fail "qdr_devices $*: $answer"
  case "$1" in
    add-usb) plugged+=("$(shift_id "${2#QDRSHIFT}")") ;;
    remove) local kept=() id; for id in "${plugged[@]}"; do [ "$id" = "$2" ] || kept+=("$id"); done; plugged=("${kept[@]}") ;;
  esac
}
for n in $(seq 1 41); do  # leftovers of an aborted run
  echo "remove $(shift_id "$n")" >&"${DEVICES[1]}" && read -r _ <&"${DEVICES[0]}"
done
for n in 1 2 3; do  # the station's above
  echo "remove ${station_id}$n" >&"${DEVICES[1]}" && read -r _ <&"${DEVICES[0]}"
done
start "$work/out" set --job "Z:$work/shop.txt" --batch --ports USB --log "Z:$work/shift.csv"
for n in $(seq 1 40); do
  plug add-usb "QDRSHIFT$n" $((20 + n))
  wait_for "$work/out" "$ended" "$n" || break
  plug remove "$(shift_id "$n")"
done
echo q >&4
finish
[ "$(items "$work/shift.csv" | cut -d, -f2 | sort -n | tr '\n' ' ')" = "$(seq -s ' ' 1 40) " ] ||
  { fail "a shift: forty units numbered 1 to 40"; tail -n 5 "$work/shift.csv"; }
! grep -q '同时设置的打印机已达' "$work/out" || fail "a shift: the workers were taken for full"

# Away for half a second (a hub resetting), it is the same printer: no second unit.
start "$work/out" set --job "Z:$work/shop.txt" --batch --ports USB --log "Z:$work/away.csv"
plug add-usb QDRSHIFT41 61
if wait_for "$work/out" "$ended" 1; then
  plug remove "$(shift_id 41)"; sleep 0.5; plug add-usb QDRSHIFT41 61
  sleep 3
fi
echo q >&4
finish
[ "$(items "$work/away.csv" | wc -l)" = 1 ] || { fail "away for half a second: one unit"; cat "$work/away.csv"; }
plug remove "$(shift_id 41)"
eval "exec ${DEVICES[1]}>&-"
wait "$DEVICES_PID" 2>/dev/null

[ $failures -eq 0 ] && echo "qdrset devices e2e ($lang): all passed"
exit $((failures > 0))
