#!/usr/bin/env bash
# qdrset set --batch --ports against four virtual printers on COM1-COM4: twelve units started
# in several orders, a printer that answers ERROR and one whose port disappears during a unit,
# Ctrl+C typed into a console once and twice while four units run, the program killed while
# four units run and its console closed while four units run; every line in Chinese.
#   qdrset_station_e2e.sh WINE_RUN WINE_ROOT LANG QDRSET_EXE CONSOLE_EVENT_EXE   (run by with-vprinter.sh 1,2,3,4)
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4 console_event=$5
work=$(mktemp -d)
failures=0
pid=

cleanup() { [ -n "$pid" ] && signal_child -TERM "$pid"; exec 4>&- 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
control() {  # PORT COMMAND: a command to the printer on COM<PORT>
  local var=QDR_VPRINTER_CONTROL_$1
  exec 3<>"/dev/tcp/127.0.0.1/${!var}"; echo "$2" >&3; head -n1 <&3 >/dev/null; exec 3>&-
}
printer_log() { local var=QDR_VPRINTER_LOG_$1; echo "${!var#Z:}"; }
. "$(dirname "$0")/background.sh"
rows() { tr -d '\r' <"$1" | sed 1d | cut -d, -f2-; }  # the log's rows without their time
items() { rows "$1" | grep -v ',started$'; }          # without the units' started rows
ended='^COM[1-4] 第 [0-9]* 台：\(完成\|失败\|被 Ctrl+C 中断\)$'
console_ended='COM[1-4] 第 [0-9]* 台：\(完成\|失败\|被 Ctrl+C 中断\)'  # a console's lines may lead with escapes

printf '# qdrset profile 1\r\n设置蓝牙名称=Shop-{n:03}\r\n设置蓝牙密码=1234\r\n设置语言=简体中文\r\n清除开机LOGO\r\n' \
  >"$work/shop.qdrprofile"
station=(set --job "Z:$work/shop.qdrprofile" --batch --ports COM1,COM2,COM3,COM4)

# Twelve units in several orders; a number for a busy port is answered and ignored.
for com in 1 2 3 4; do : >"$(printer_log $com)"; done
start "$work/out" "${station[@]}" --count 12 --log "Z:$work/audit.csv"
wait_for "$work/out" '^端口：1 COM1, 2 COM2, 3 COM3, 4 COM4$' 1 && echo a >&4
wait_for "$work/out" "$ended" 4 && printf '2\n2\n' >&4
wait_for "$work/out" "$ended" 5 && echo '4 1' >&4
wait_for "$work/out" "$ended" 7 && echo 3 >&4
wait_for "$work/out" "$ended" 8 && echo '1 2 3 4' >&4
finish; rc=$?
[ $rc -eq 0 ] || fail "twelve units: exit code $rc: $(cat "$work/err")"
grep -q '^2 COM2 正在设置，完成后请再输入一次它的号码$' "$work/out" || fail "a busy port is answered"
grep -q '^工位结束：共 12 台，全部成功。$' "$work/out" || fail "summary: $(tail -n1 "$work/out")"
for com in 1 2 3 4; do
  grep -qE "^COM$com：完成 3 台，失败 0 台，平均每台 [0-9.]+ 秒$" "$work/out" || fail "COM$com's summary line"
done
# Every line of a unit is led by its port and its number.
[ "$(grep -c '^COM[1-4] 第 [0-9]* 台：开始设置！$' "$work/out")" = 12 ] || fail "twelve units started"
[ "$(grep -c '^COM[1-4] 第 [0-9]* 台：设置蓝牙名称成功！$' "$work/out")" = 12 ] || fail "status lines led by port and unit"
units=$(items "$work/audit.csv" | cut -d, -f1 | uniq | sort -n | tr '\n' ' ')
[ "$units" = "1 2 3 4 5 6 7 8 9 10 11 12 " ] || { fail "each unit once, its rows together: $units"; cat "$work/audit.csv"; }
[ "$(items "$work/audit.csv" | wc -l)" = 48 ] || fail "48 item rows"
[ "$(rows "$work/audit.csv" | grep -c '^[0-9]*,COM[1-4],,,started$')" = 12 ] || fail "a started row a unit"
# A Chinese user reads Chinese: without the ports, the numbers and the keys named, no Latin letter.
latin=$(sed -e 's/COM[0-9]*//g; s/Ctrl+C//g; s/--count//g; s/LOGO//g; s/ [aq] / /g' "$work/out" "$work/err" | grep '[A-Za-z]')
[ -z "$latin" ] || fail "lines that are not Chinese: $latin"
for com in 1 2 3 4; do
  # The units that ran on the port, by its lines and by the log, and the names its printer got.
  ran=$(sed -n "s/^COM$com 第 \([0-9]*\) 台：完成$/\1/p" "$work/out" | sort -n | tr '\n' ' ')
  logged=$(rows "$work/audit.csv" | grep ",COM$com,设置蓝牙名称," | cut -d, -f1 | sort -n | tr '\n' ' ')
  got=$(grep -o '"command":"设置蓝牙名称".*"value":"[^"]*"' "$(printer_log $com)" | sed 's/.*"value":"Shop-0*//; s/"$//' |
    sort -n | tr '\n' ' ')
  [ -n "$ran" ] && [ "$ran" = "$logged" ] && [ "$ran" = "$got" ] ||
    fail "COM$com: ran '$ran', logged '$logged', its printer got '$got'"
done

# Ctrl+C once while four units run: all four finish, none starts, 130. Twice: all four are
# cut short.
console=("${station[@]}")
start_console "$work/console" "${console[@]}" --log "Z:$work/ctrl-c.csv"
wait_for "$work/console" '端口：1 COM1' 1 && printf 'a\r' >&4
wait_for "$work/console" '第 [0-9]* 台：进入设置模式成功！' 4 && printf '\003' >&4
finish; rc=$?
[ $rc -eq 130 ] || fail "Ctrl+C once: exit code $rc"
grep -q 'Ctrl+C：正在设置的几台完成后停止，不再开始新的设置（再按一次立即停止）' "$work/console" || fail "Ctrl+C once is answered"
[ "$(grep -c "$console_ended" "$work/console")" = 4 ] || fail "Ctrl+C once: $(tail -n8 "$work/console")"
[ "$(grep -c '台：完成' "$work/console")" = 4 ] || fail "Ctrl+C once: the running units finish"
[ "$(items "$work/ctrl-c.csv" | grep -vc ',ok$')" = 0 ] || { fail "Ctrl+C once: every row ok"; cat "$work/ctrl-c.csv"; }
[ "$(items "$work/ctrl-c.csv" | cut -d, -f1 | sort -u | wc -l)" = 4 ] || fail "Ctrl+C once: four units"

start_console "$work/console" "${console[@]}" --log "Z:$work/ctrl-c2.csv"
wait_for "$work/console" '端口：1 COM1' 1 && printf 'a\r' >&4
wait_for "$work/console" '第 [0-9]* 台：进入设置模式成功！' 4 && printf '\003' >&4
wait_for "$work/console" "再按一次立即停止" 1 && printf '\003' >&4
finish; rc=$?
[ $rc -eq 130 ] || fail "Ctrl+C twice: exit code $rc"
[ "$(grep -c '第 [0-9]* 台：被 Ctrl+C 中断' "$work/console")" = 4 ] || fail "Ctrl+C twice: $(tail -n8 "$work/console")"
for unit in 1 2 3 4; do
  [ "$(rows "$work/ctrl-c2.csv" | grep "^$unit," | grep -c ',ok$')" -lt 4 ] || fail "Ctrl+C twice: unit $unit was not cut short"
done

# Killed (signal 9, as by a power cut) while four units run: each left its started row. The next
# run marks the four interrupted, says so, and numbers its units after them; no Wine process of
# the killed one is left, and the prefix's wine server serves the next run.
interrupted_units() { rows "$1" | grep ',interrupted$' | cut -d, -f1 | sort -n | tr '\n' ' '; }
program_pids() { pgrep -f "$1" | while read -r p; do grep -qa wine-hang-report "/proc/$p/cmdline" 2>/dev/null || echo "$p"; done; }
killed=qdrset-kill-$$.exe
cp "$exe" "$work/$killed"
exe=$work/$killed start "$work/out" "${station[@]}" --log "Z:$work/kill.csv"
wait_for "$work/out" '^端口：' 1 && echo a >&4
if wait_for "$work/out" '^COM[1-4] 第 [0-9]* 台：进入设置模式成功！$' 4; then
  # shellcheck disable=SC2046
  kill -9 $(program_pids "$killed")
fi
finish
sleep 1
[ -z "$(program_pids "$killed")" ] || fail "killed: Wine processes left: $(program_pids "$killed")"
[ "$(rows "$work/kill.csv" | grep -c ',started$')" = 4 ] || { fail "killed: four started rows"; cat "$work/kill.csv"; }
[ -z "$(items "$work/kill.csv")" ] || fail "killed: item rows were written"
start "$work/out" "${station[@]}" --count 4 --log "Z:$work/kill.csv"
wait_for "$work/out" '^端口：' 1 && echo a >&4
finish; rc=$?
[ $rc -eq 0 ] || fail "after the kill: exit code $rc: $(cat "$work/err")"
[ "$(interrupted_units "$work/kill.csv")" = "1 2 3 4 " ] || { fail "after the kill: the four are interrupted"; cat "$work/kill.csv"; }
grep -q "kill.csv：程序在设置第 [1-4] 台（COM[1-4]）、第 [1-4] 台（COM[1-4]）、第 [1-4] 台（COM[1-4]）、第 [1-4] 台（COM[1-4]）时结束；已记为 interrupted，其编号不再使用$" "$work/err" ||
  fail "after the kill: the interrupted units are named: $(cat "$work/err")"
[ "$(items "$work/kill.csv" | grep -v ',interrupted$' | cut -d, -f1 | sort -un | tr '\n' ' ')" = "5 6 7 8 " ] ||
  { fail "after the kill: numbered after the interrupted"; cat "$work/kill.csv"; }

# The console closed while four units run (CTRL_CLOSE_EVENT): the units are cut short and their
# rows written before the program ends.
closed=qdrset-close-$$.exe
cp "$exe" "$work/$closed"
exe=$work/$closed start "$work/out" "${station[@]}" --log "Z:$work/close.csv"
wait_for "$work/out" '^端口：' 1 && echo a >&4
if wait_for "$work/out" '^COM[1-4] 第 [0-9]* 台：进入设置模式成功！$' 4; then
  QDR_WINE_CAPTURE=1 "$wine_run" --root "$root" --lang "$lang" -- "$console_event" "$closed" close >"$work/event" 2>&1 ||
    fail "closing the console: $(cat "$work/event")"
fi
finish
[ "$(grep -c '^COM[1-4] 第 [0-9]* 台：被 Ctrl+C 中断$' "$work/out")" = 4 ] || fail "closed: four units cut short: $(tail -n8 "$work/out")"
[ "$(items "$work/close.csv" | cut -d, -f1 | sort -un | tr '\n' ' ')" = "1 2 3 4 " ] || { fail "closed: the rows of the four"; cat "$work/close.csv"; }
for unit in 1 2 3 4; do
  [ "$(items "$work/close.csv" | grep "^$unit," | grep -c ',ok$')" -lt 4 ] || fail "closed: unit $unit was not cut short"
done
[ -z "$(program_pids "$closed")" ] || fail "closed: Wine processes left"

# A printer that answers ERROR (COM2) and a port that disappears during a unit (COM3): the
# other ports finish; the log and the exit code say which units failed, and the gone port's
# units name the call that failed and its reason, at its next start as well.
control 2 "fault 设置语言 error"
start "$work/out" "${station[@]}" --count 5 --log "Z:$work/faults.csv"
wait_for "$work/out" '^端口：' 1 && echo a >&4
wait_for "$work/out" '^COM3 第 [0-9]* 台：进入设置模式成功！' 1 && control 3 quit
wait_for "$work/out" "$ended" 4 && echo 3 >&4
finish; rc=$?
[ $rc -eq 1 ] || fail "faults: exit code $rc"
control 2 clear
com2=$(sed -n 's/^COM2 第 \([0-9]*\) 台：失败$/\1/p' "$work/out")
com3=$(sed -n 's/^COM3 第 \([0-9]*\) 台：失败$/\1/p' "$work/out" | tr '\n' ' ')
[ -n "$com2" ] || fail "the ERROR printer's unit failed: $(grep '^COM2' "$work/out")"
[ "$(wc -w <<<"$com3")" = 2 ] || fail "COM3's two units failed: $(grep '^COM3' "$work/out")"
[ "$(grep -c '^COM3 第 [0-9]* 台：[A-Za-z]* 失败（error [0-9]*）：' "$work/out")" = 2 ] || fail "the gone port's reason: $(grep '^COM3' "$work/out")"
[ "$(grep -c '^COM[14] 第 [0-9]* 台：完成$' "$work/out")" = 2 ] || fail "COM1 and COM4 finished"
[ "$(rows "$work/faults.csv" | grep -c "^$com2,COM2,设置语言,简体中文,failed$")" = 1 ] || fail "the log: COM2's language failed"
for unit in $com3; do
  [ "$(rows "$work/faults.csv" | grep "^$unit,COM3," | grep -vc ',ok$')" -ge 1 ] || fail "the log: COM3's unit $unit"
done
summary="^工位结束：共 5 台，3 台失败（第 $(tr ' ' '\n' <<<"$com2 $com3" | grep . | sort -n | paste -sd, | sed 's/,/、/g') 台）。$"
grep -q "$summary" "$work/out" || fail "faults summary: $(tail -n1 "$work/out") (not $summary)"

# A 48 KB bitmap at 115200 baud on a paced line takes 4.3 s: it arrives whole, its answer is
# waited for, and the next item reaches the printer as a message of its own.
. "$(dirname "$0")/bmp.sh"
mkbmp "$work/logo.bmp" 576 680
printf '下载位图=第一张,logo.bmp\n设置打印浓度=8\n' >"$work/bitmap.txt"
: >"$(printer_log 1)"
control 1 "pace on"
QDR_WINE_CAPTURE=1 "$wine_run" --root "$root" --lang "$lang" -- "$exe" set --port COM1 --baud 115200 \
  --job "Z:$work/bitmap.txt" >"$work/out" 2>"$work/err"
rc=$?
control 1 "pace off"
[ $rc -eq 0 ] || fail "paced bitmap: exit code $rc: $(tr -d '\r' <"$work/out") $(cat "$work/err")"
bitmap=$(grep '"command":"下载位图"' "$(printer_log 1)")
grep -q '"bytes":48967,.*"answer":"OK"' <<<"$bitmap" || fail "paced bitmap: not received whole: ${bitmap:0:80}...${bitmap: -80}"
grep -q '"command":"设置打印浓度".*"value":"8","answer":"OK"' "$(printer_log 1)" || fail "paced bitmap: the next item"
grep -q '^下载位图成功！' "$work/out" || fail "paced bitmap: its status line"

[ $failures -eq 0 ] && echo "qdrset station e2e ($lang): all passed"
exit $((failures > 0))
