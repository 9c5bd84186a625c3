#!/usr/bin/env bash
# qdrset set in English against the virtual printer: the job written with the items' and the
# entries' English names sends exactly the bytes of the job written with the catalogue's names,
# and the status lines are English; --lang zh gives the Chinese ones. A batch and a station
# speak English to the operator.
#   qdrset_english_e2e.sh WINE_RUN WINE_ROOT LANG QDRSET_EXE   (run by with-vprinter.sh)
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4
export QDR_WINE_CAPTURE=1
work=$(mktemp -d)
trap '[ -n "${pid:-}" ] && signal_child -TERM "$pid"; exec 4>&- 2>/dev/null; rm -rf "$work"' EXIT
failures=0
log=${QDR_VPRINTER_LOG#Z:}
port=COM$QDR_VPRINTER_COM

qdrset() { "$wine_run" --root "$root" --lang "$lang" -- "$exe" "$@" 2>"$work/err"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
control() { exec 3<>"/dev/tcp/127.0.0.1/$QDR_VPRINTER_CONTROL"; echo "$1" >&3; head -n1 <&3 >/dev/null; exec 3>&-; }
# What the printer received, message by message, without the times.
received() { sed 's/^{"t":[0-9]*,//' "$log"; }

. "$(dirname "$0")/bmp.sh"
mkbmp "$work/download.bmp" 384 100
mkbmp "$work/logo.bmp" 200 40
chinese=(设置打印浓度=3 设置蓝牙类型=打印机类型 设置纸传感器=20 设置制造商名称=ABC
         设置串口参数=9600,XON/XOFF,8位,无,偶校验,忽略 "下载位图=第二张,Z:$work/download.bmp"
         "设置开机LOGO=Z:$work/logo.bmp" 清除开机LOGO 设置NFC校验密码=a1b2c3 设置碳带长度=30000)
english=("Set print density=3" "Set Bluetooth type=Printer" "set paper sensor=20" "Set manufacturer name=ABC"
         "Set serial parameters=9600,XON/XOFF,8 bits,None,Even,Ignore" "Download bitmap=Bitmap 2,Z:$work/download.bmp"
         "Set power-on logo=Z:$work/logo.bmp" "Clear power-on logo" "Set NFC password=a1b2c3" "Set ribbon length=30000")

: >"$log"
out=$(qdrset set --lang zh --port "$port" "${chinese[@]}"); rc=$?
[ $rc -eq 0 ] || fail "Chinese job: exit code $rc"
[ "$(tr -d '\r' <<<"$out" | head -n2)" = $'开始设置！\n进入设置模式成功！' ] || { fail "--lang zh status lines"; echo "$out"; }
received >"$work/chinese.txt"
[ -s "$work/chinese.txt" ] || fail "the Chinese job sent nothing"

: >"$log"
out=$(qdrset set --port "$port" "${english[@]}"); rc=$?
[ $rc -eq 0 ] || fail "English job: exit code $rc"
expected='Setting started.
Setting mode entered.
Bitmap downloaded.
Serial parameters set.
Manufacturer name set.
Print density set.
Paper sensor set.
Setting mode exited.
Power-on logo cleared.
NFC password set.
Power-on logo set.
Ribbon length set.
Bluetooth type set.
Setting finished.'
[ "$(tr -d '\r' <<<"$out")" = "$expected" ] || { fail "English status lines"; echo "$out"; }
received >"$work/english.txt"
cmp -s "$work/chinese.txt" "$work/english.txt" || { fail "the English job sent other bytes"; diff "$work/chinese.txt" "$work/english.txt" | cut -c1-200; }

# A refused item, and a run without a printer.
control "fault 设置语言 error"
out=$(qdrset set --port "$port" "Set language=Western" "Set print density=2"); rc=$?
[ $rc -eq 1 ] || fail "refused item: exit code $rc"
grep -q '^Could not set language\.' <<<"$out" || { fail "refused item line"; echo "$out"; }
control "clear"
out=$(qdrset set --port COM63 "Set language=Western"); rc=$?
[ $rc -eq 1 ] && grep -q '^The printer is not connected\.' <<<"$out" || fail "no printer: $rc $out"

# A batch and a station for an English user: every line for the operator is English (the
# audit log keeps the catalogue's names and its words).
chinese_in() { grep -P '[\x{2E80}-\x{303F}\x{3400}-\x{9FFF}\x{FF00}-\x{FFEF}]' "$@"; }
printf '设置蓝牙名称=Shop-{n:03}\n设置语言=简体中文\n' >"$work/shop.txt"
out=$(qdrset set --port "$port" --job "Z:$work/shop.txt" --batch --count 1 --log "Z:$work/batch.csv"); rc=$?
[ $rc -eq 0 ] || fail "English batch: exit code $rc: $(cat "$work/err")"
grep -q '^Batch ended: 1 unit, none failed\.' <<<"$out" || fail "English batch summary: $out"
[ -z "$(chinese_in <<<"$out"; chinese_in "$work/err")" ] || fail "English batch: lines not in English: $(chinese_in <<<"$out")"
pid=
. "$(dirname "$0")/background.sh"
start "$work/out" set --job "Z:$work/shop.txt" --batch --ports "$port" --count 2 --log "Z:$work/station.csv"
wait_for "$work/out" '^Ports: 1 ' 1 && echo x >&4 && echo a >&4
wait_for "$work/out" ' unit 1: done$' 1 && echo 1 >&4
finish; rc=$?
[ $rc -eq 0 ] || fail "English station: exit code $rc: $(cat "$work/err")"
grep -q '^Station ended: 2 units, none failed\.' "$work/out" || fail "English station summary: $(tail -n1 "$work/out")"
grep -q "^“x” is not a port" "$work/out" || fail "English station: the refusal of what was typed"
[ -z "$(chinese_in "$work/out" "$work/err")" ] || fail "English station: lines not in English: $(chinese_in "$work/out" "$work/err")"
[ "$(tr -d '\r' <"$work/station.csv" | sed 1d | cut -d, -f2- | grep -c '设置语言,简体中文,ok$')" = 2 ] ||
  fail "English station: the log keeps the catalogue's names"

[ $failures -eq 0 ] && echo "qdrset English e2e ($lang): all passed"
exit $((failures > 0))
