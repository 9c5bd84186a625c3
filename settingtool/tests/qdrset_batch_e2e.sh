#!/usr/bin/env bash
# qdrset set --batch against the virtual printer on a COM port: three units whose prompts are
# answered on standard input, the audit log, resuming from the log, and Ctrl+C typed into a
# console (a pseudo-terminal) between units, during a unit, and twice during a unit.
#   qdrset_batch_e2e.sh WINE_RUN WINE_ROOT LANG QDRSET_EXE   (run by with-vprinter.sh)
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4
work=$(mktemp -d)
failures=0
printer_log=${QDR_VPRINTER_LOG#Z:}
port=COM$QDR_VPRINTER_COM
pid=

cleanup() { [ -n "$pid" ] && signal_child -TERM "$pid"; exec 4>&- 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
control() { exec 3<>"/dev/tcp/127.0.0.1/$QDR_VPRINTER_CONTROL"; echo "$1" >&3; head -n1 <&3 >/dev/null; exec 3>&-; }
. "$(dirname "$0")/background.sh"
rows() { tr -d '\r' <"$1" | sed 1d | cut -d, -f2-; }  # the log's rows without their time

printf '# qdrset profile 1\r\n设置蓝牙名称=Shop-{n:03}\r\n设置蓝牙密码=1234\r\n设置语言=简体中文\r\n清除开机LOGO\r\n' \
  >"$work/shop.qdrprofile"
batch=(--job "Z:$work/shop.qdrprofile" --batch)
job=(set --port "$port" "${batch[@]}")

# Three units; the printer refuses unit 2's language.
: >"$printer_log"
start "$work/out" "${job[@]}" --count 3 --log "Z:$work/audit.csv"
prompt='请连接下一台打印机并按回车键（输入 q 停止）'
wait_for "$work/out" "$prompt" 1 && control "fault 设置语言 error" && echo >&4
wait_for "$work/out" "$prompt" 2 && control "clear" && echo >&4
finish; rc=$?
[ $rc -eq 1 ] || fail "three units: exit code $rc"
grep -q '^第 2 台：失败，继续下一台' "$work/out" || fail "unit 2 failed and the batch went on"
grep -q '^批量设置结束：共 3 台，1 台失败（第 2 台）。' "$work/out" || fail "summary: $(tail -n1 "$work/out")"
[ "$(head -c 3 "$work/audit.csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "the log starts with a byte-order mark"
[ "$(head -n1 "$work/audit.csv" | tail -c +4 | tr -d '\r')" = "time,unit,port,item,value,result" ] || fail "the log's header"
expected="1,$port,,,started
1,$port,清除开机LOGO,,ok
1,$port,设置蓝牙名称,Shop-001,ok
1,$port,设置蓝牙密码,****,ok
1,$port,设置语言,简体中文,ok
2,$port,,,started
2,$port,清除开机LOGO,,not sent
2,$port,设置蓝牙名称,Shop-002,ok
2,$port,设置蓝牙密码,****,ok
2,$port,设置语言,简体中文,failed
3,$port,,,started
3,$port,清除开机LOGO,,ok
3,$port,设置蓝牙名称,Shop-003,ok
3,$port,设置蓝牙密码,****,ok
3,$port,设置语言,简体中文,ok"
[ "$(rows "$work/audit.csv")" = "$expected" ] || { fail "the log's rows"; cat "$work/audit.csv"; }
times=$(tr -d '\r' <"$work/audit.csv" | sed 1d | cut -d, -f1 | grep -cE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}$')
[ "$times" = 15 ] || fail "ISO 8601 local times with their offset: $times of 15"
! grep -q 1234 "$work/audit.csv" || fail "the password in the log"
names=$(grep -o '"command":"设置蓝牙名称".*"value":"[^"]*"' "$printer_log" | sed 's/.*"value":"//; s/"$//' | tr '\n' ' ')
[ "$names" = "Shop-001 Shop-002 Shop-003 " ] || fail "names the printer received: $names"

# The log tells where to go on: unit 4, printed with a transcript that hides the password.
QDR_WINE_CAPTURE=1 "$wine_run" --root "$root" --lang "$lang" -- "$exe" "${job[@]}" --count 1 --transcript \
  --log "Z:$work/audit.csv" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "resumed: exit code $rc: $(cat "$work/err")"
grep -q '^第 4 台：' "$work/out" || fail "resumed at unit 4"
grep -q '^  sent 7 bytes: 1B 10 \*\*\*\*' "$work/out" || fail "the transcript hides the password"
! grep -q '31 32 33 34' "$work/out" || fail "the password in the transcript"
[ "$(rows "$work/audit.csv" | tail -n1)" = "4,$port,设置语言,简体中文,ok" ] || fail "unit 4 in the log"

# A row cut short by a crash within its unit number (as "12" cut to "1") counts for nothing:
# the batch goes on after the highest unit of the complete rows, 4, and names the torn line.
printf '2026-05-01T14:03:07+08:00,1' >>"$work/audit.csv"
torn_line=$(($(wc -l <"$work/audit.csv") + 1))
QDR_WINE_CAPTURE=1 "$wine_run" --root "$root" --lang "$lang" -- "$exe" "${job[@]}" --count 1 \
  --log "Z:$work/audit.csv" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "after a torn row: exit code $rc: $(cat "$work/err")"
grep -q '^第 5 台：' "$work/out" || fail "after a torn row: not resumed at unit 5: $(head -n1 "$work/out")"
grep -q "audit.csv 第 $torn_line 行是不完整的记录" "$work/err" || fail "the torn row is not named: $(cat "$work/err")"
[ "$(rows "$work/audit.csv" | tail -n1)" = "5,$port,设置语言,简体中文,ok" ] || fail "unit 5 in the log"

# Refusals before the first unit: exit code 2, nothing sent.
: >"$printer_log"
printf '设置NFC校验密码=12345{n}\n' >"$work/nfc.txt"
printf 'name,phone\r\n' >"$work/other.csv"
for case in "--job Z:$work/nfc.txt --batch --start 10 --log Z:$work/new.csv|第 10 台：Z:$work/nfc.txt line 1: 设置NFC校验密码: 输入失败: 超过限制长度（最多 6 个字符）" \
            "${batch[*]} --log Z:$work/other.csv|Z:$work/other.csv 不是 qdrset 的审计日志：第一行不是 time,unit,port,item,value,result"; do
  args=${case%%|*} message=${case#*|}
  # shellcheck disable=SC2086
  QDR_WINE_CAPTURE=1 "$wine_run" --root "$root" --lang "$lang" -- "$exe" set --port "$port" $args </dev/null \
    >"$work/out" 2>"$work/err"
  rc=$?
  [ $rc -eq 2 ] || fail "refused: exit code $rc: $args"
  [ "$(tr -d '\r' <"$work/err")" = "$message" ] || fail "refused: $(cat "$work/err")"
done
[ ! -s "$printer_log" ] || fail "a refused batch sent something"
[ ! -e "$work/new.csv" ] || fail "a batch refused before its first unit left its new log behind"
[ "$(cat "$work/other.csv")" = $'name,phone\r' ] || fail "another CSV file was changed"
placeholder=$(QDR_WINE_CAPTURE=1 "$wine_run" --root "$root" --lang "$lang" -- "$exe" set --port "$port" \
  --job "Z:$work/nfc.txt" 2>&1 >/dev/null | tr -d '\r')
[ "$placeholder" = "Z:$work/nfc.txt line 1: “设置NFC校验密码” holds a {n} placeholder, which only qdrset set --batch fills in (write {{ and }} for braces)" ] ||
  fail "placeholder outside a batch: $placeholder"

# Ctrl+C in a console: between units a clean stop; during a unit that unit ends first and the
# exit code is 130; twice during a unit cuts it short.
start_console "$work/console" "${job[@]}" --start 1
wait_for "$work/console" "$prompt" 1 && printf '\003' >&4
finish; rc=$?
[ $rc -eq 0 ] || fail "Ctrl+C between units: exit code $rc"
grep -q '批量设置结束：共 1 台，全部成功。' "$work/console" || fail "Ctrl+C between units: $(tail -n2 "$work/console")"

start_console "$work/console" "${job[@]}" --start 1 --log "Z:$work/ctrl-c.csv"
wait_for "$work/console" "$prompt" 1 && printf '\r' >&4
wait_for "$work/console" "第 2 台：" 1 && printf '\003' >&4
finish; rc=$?
[ $rc -eq 130 ] || fail "Ctrl+C during a unit: exit code $rc"
grep -q 'Ctrl+C：这一台完成后停止' "$work/console" || fail "Ctrl+C during a unit is answered"
grep -q '第 2 台完成后已按 Ctrl+C 停止' "$work/console" || fail "Ctrl+C during a unit: $(tail -n3 "$work/console")"
[ "$(rows "$work/ctrl-c.csv" | grep -c '^2,.*,ok$')" = 4 ] || { fail "unit 2 finished after Ctrl+C"; cat "$work/ctrl-c.csv"; }
[ "$(grep -c "$prompt" "$work/console")" = 1 ] || fail "no prompt after Ctrl+C during a unit"

start_console "$work/console" "${job[@]}" --start 1 --log "Z:$work/ctrl-c2.csv"
wait_for "$work/console" "第 1 台：" 1 && printf '\003' >&4
wait_for "$work/console" "再按一次立即停止" 1 && printf '\003' >&4
finish; rc=$?
[ $rc -eq 130 ] || fail "Ctrl+C twice: exit code $rc"
grep -q '第 1 台被 Ctrl+C 中断：请用 --start 1 重新设置这一台' "$work/console" ||
  fail "Ctrl+C twice: $(tail -n3 "$work/console")"
[ "$(rows "$work/ctrl-c2.csv" | grep -c '^1,.*,ok$')" -lt 4 ] || fail "unit 1 was not cut short"

[ $failures -eq 0 ] && echo "qdrset batch e2e ($lang): all passed"
exit $((failures > 0))
