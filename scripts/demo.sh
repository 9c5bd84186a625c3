#!/usr/bin/env bash
# The main job, as a person would run it: the virtual printer holds COM1 of a private wine
# prefix, and the settings tool's console companion configures it from a job file (setting-
# mode items, an item sent after setting mode, and a downloaded bitmap), as a press of Set
# would. Then the printer's own record of what it received and its resulting settings. The
# program is the shipped one: the i686 build, under Wine's 32-bit loader.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$top/build/native}
win32=${2:-$top/build/win32}
root="$win32/demo-wine"
work=$(mktemp -d)
trap 'kill $printer 2>/dev/null || true; "$top/scripts/wine-stop" "$root"; rm -rf "$work"' EXIT

. "$top/settingtool/tests/bmp.sh"
mkbmp "$work/logo.bmp" 64 16

cat >"$work/job.txt" <<JOB
# A printer's configuration, kept as a profile.
设置语言=简体中文
设置打印浓度=8
设置串口参数=115200,RTS/CTS,8位
设置制造商名称=Orvanta
设置纸传感器=20
下载位图=第一张,Z:$work/logo.bmp
设置碳带长度=30000
JOB

echo "== making the demo's wine prefix (the first run takes a few seconds)"
prefix=$("$top/scripts/wine-run" --root "$root" --init-only)
"$native/tools/vprinter/vprinter" --link "$prefix/ports/com1" --log "$work/printer.jsonl" \
  --ready-file "$work/ready" &
printer=$!
for _ in $(seq 200); do [ -s "$work/ready" ] && break; sleep 0.05; done
[ -s "$work/ready" ] || { echo "demo: the virtual printer did not start" >&2; exit 1; }

echo "== the job"
grep -v '^#' "$work/job.txt" | sed "s|Z:$work/||"
echo
echo "== qdrset set --port COM1 --job job.txt    (the shipped i686 qdrset.exe)"
rc=0
QDR_WINE_CAPTURE=1 "$top/scripts/wine-run" --root "$root" --arch i686 -- "$win32/settingtool/qdrset.exe" \
  set --port COM1 --job "Z:$work/job.txt" || rc=$?
kill -TERM $printer; wait $printer 2>/dev/null || true

echo
echo "== what the virtual printer received (mode, command, value, answer)"
grep '"command"' "$work/printer.jsonl" | sed -E 's/.*"mode":"([a-z]*)","command":"([^"]*)".*"value":(.*),"answer":"?([A-Z]*)"?.*/  \1\t\2\t\3\t\4/'
echo
echo "== the printer's resulting settings"
tail -n1 "$work/printer.jsonl"
exit $rc
