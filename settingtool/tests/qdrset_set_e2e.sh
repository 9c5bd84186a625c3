#!/usr/bin/env bash
# qdrset set against the virtual printer: every worked example goes out with exactly the
# bytes that qdrset build prints, inside or after setting mode as the item says.
#   qdrset_set_e2e.sh WINE_RUN WINE_ROOT LANG QDRSET_EXE   (run by with-vprinter.sh)
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4
export QDR_WINE_CAPTURE=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
log=${QDR_VPRINTER_LOG#Z:}
port=COM$QDR_VPRINTER_COM

qdrset() { "$wine_run" --root "$root" --lang "$lang" -- "$exe" "$@" 2>"$work/err"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
field() { sed -n "s/.*\"$2\":\"\\([^\"]*\\)\".*/\\1/p" <<<"$1"; }
control() { exec 3<>"/dev/tcp/127.0.0.1/$QDR_VPRINTER_CONTROL"; echo "$1" >&3; head -n1 <&3 >/dev/null; exec 3>&-; }

. "$(dirname "$0")/bmp.sh"
mkbmp "$work/download.bmp" 384 100
mkbmp "$work/logo.bmp" 200 40
args=(设置打印浓度=3 设置蓝牙类型=打印机类型 设置纸传感器=20 设置制造商名称=ABC
      设置串口参数=9600,XON/XOFF,8位,无,偶校验,忽略 "下载位图=第二张,Z:$work/download.bmp"
      "设置开机LOGO=Z:$work/logo.bmp" 清除开机LOGO 设置NFC校验密码=a1b2c3 设置碳带长度=30000)

built=$(qdrset build "${args[@]}") || fail "build"
: >"$log"
out=$(qdrset set --port "$port" "${args[@]}"); rc=$?
[ $rc -eq 0 ] || fail "set exit code $rc"
expected='开始设置！
进入设置模式成功！
下载位图成功！
设置串口参数成功！
设置制造商名称成功！
设置打印浓度成功！
设置纸传感器成功！
退出设置模式成功！
清除开机LOGO成功！
设置NFC校验密码成功！
设置开机LOGO成功！
设置碳带长度成功！
设置蓝牙类型成功！
设置结束！'
[ "$(tr -d '\r' <<<"$out")" = "$expected" ] || { fail "status lines"; echo "$out"; }

# Every built message arrived whole, in setting mode exactly when the item says so.
setting_mode_items=" 下载位图 设置串口参数 设置制造商名称 设置打印浓度 设置纸传感器 "
while IFS=$'\t' read -r name hex; do
  line=$(grep -F "\"command\":\"$name\"" "$log" | head -n1)
  [ -n "$line" ] || { fail "$name not received"; continue; }
  payload=$(field "$line" payload)
  bytes=$(sed -n 's/.*"bytes":\([0-9]*\).*/\1/p' <<<"$line")
  [ "$bytes" -eq $(( (${#hex} + 1) / 3 )) ] || fail "$name: $bytes bytes received, $(( (${#hex} + 1) / 3 )) built"
  case "$hex" in *"$payload") ;; *) fail "$name: payload differs" ;; esac
  mode=$(field "$line" mode)
  case "$setting_mode_items" in *" $name "*) want=setting ;; *) want=normal ;; esac
  [ "$mode" = "$want" ] || fail "$name sent in $mode mode"
done <<<"$built"
[ "$(grep -c '"command":"进入设置模式"' "$log")" = 1 ] || fail "one enter command"

# The transcript shows the wire; a refused item makes the run fail with exit code 1.
control "fault 设置语言 error"
out=$(qdrset set --port "$port" --transcript 设置语言=西文 设置打印浓度=2); rc=$?
[ $rc -eq 1 ] || fail "refused item: exit code $rc"
grep -q '^  sent 3 bytes: 1B 16 00' <<<"$out" || fail "transcript of the message"
grep -q '^  received 5 bytes: 45 52 52 4F 52  "ERROR"' <<<"$out" || fail "transcript of the answer"
grep -q '^设置语言失败！' <<<"$out" || fail "refused item line"
control "clear"

# A profile kept in a job file, applied again.
printf '# a profile\n设置打印速度=5\n\n设置关机时间=从不关\n' >"$work/job.txt"
out=$(qdrset set --port "$port" --baud 115200 --job "Z:$work/job.txt"); rc=$?
[ $rc -eq 0 ] || fail "job file: exit code $rc: $out"

# Ctrl+C in the middle of a run: the transfer under way is cancelled, the port closed and the
# exit code 130; the printer never gets the exit command. Without captured output, wine-run
# becomes wine's loader, so the signal goes to the program's own process; it is sent once the
# printer has taken the first item.
printf '设置制造商名称=ABC\n设置打印浓度=3\n设置打印速度=2\n设置纸传感器=20\n设置语言=西文\n' >"$work/interrupt.txt"
: >"$log"
QDR_WINE_CAPTURE=0 "$wine_run" --root "$root" --lang "$lang" -- "$exe" set --port "$port" --job "Z:$work/interrupt.txt" \
  >"$work/interrupt.out" 2>"$work/interrupt.err" &
runner=$!
started=0
for _ in $(seq 1200); do
  grep -q '"command":"设置制造商名称"' "$log" && { started=1; break; }
  sleep 0.05
done
if [ $started = 1 ]; then
  kill -INT "$runner"
  wait "$runner"; rc=$?
  [ $rc -eq 130 ] || fail "Ctrl+C: exit code $rc"
  grep -q '^qdrset：已中断' "$work/interrupt.err" || fail "Ctrl+C: no message"
  grep -q '设置结束！' "$work/interrupt.out" || fail "Ctrl+C: the run did not come to its end"
  ! grep -q '"command":"退出设置模式"' "$log" || fail "Ctrl+C: the exit command went out"
else
  fail "Ctrl+C: the run did not start"
  wait "$runner"
fi

# No printer: the run's own message and exit code 1; usage and collect errors: 2.
out=$(qdrset set --port COM63 设置语言=西文); rc=$?
[ $rc -eq 1 ] && grep -q '打印机未连接！' <<<"$out" || fail "no printer: $rc $out"
for bad in "--port LPT1 设置语言=西文" "--baud x 设置语言=西文" "--port $port 设置纸传感器" "--port $port"; do
  out=$(qdrset set $bad); rc=$?
  [ $rc -eq 2 ] && [ -z "$out" ] || fail "usage: $bad gave $rc"
done

[ $failures -eq 0 ] && echo "qdrset set e2e ($lang): all passed"
exit $((failures > 0))
