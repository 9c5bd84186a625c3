#!/usr/bin/env bash
# The station window's answers while a whole round of units runs, under wine: eight paced
# virtual printers at 115200 baud, each unit five setting-mode items and a 48 KB download bitmap
# (the station bench's unit), every port started at once with `a` and Enter. From another
# process a probe asks the window with SendMessageTimeout every 20 ms until every unit has
# ended; the goal is an answer within 50 ms every time.
#   station_window_bench.sh VPRINTER TREE        (make bench runs it for both Windows trees)
set -uo pipefail
if [ "${1:-}" = --operate ]; then
  # One round while the printers hold COM1..COM8: the window, and the probe beside it.
  tree=$2 work=$3 ports=$4
  (cd "$tree/settingtool" && "$tree/wine-run" --root "$tree/wine" --lang zh_CN -- ./QDRSettingTool.exe \
    --station "Z:$work/bench.qdrprofile" --ports "$ports" --baud 115200 --log "Z:$work/audit.csv") &
  app=$!
  "$tree/wine-run" --root "$tree/wine" --lang zh_CN -- "$tree/settingtool/tests/qdr_window_driver.exe" \
    station type a probe 300 "Z:$work/probe" close
  rc=$?
  wait $app
  exit $rc
fi

vprinter=$1 tree=$2
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
[ -x "$tree/settingtool/QDRSettingTool.exe" ] && [ -x "$tree/settingtool/tests/qdr_window_driver.exe" ] || {
  echo "station window bench: $tree has no QDRSettingTool.exe or qdr_window_driver.exe"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$top/settingtool/tests/bmp.sh"
mkbmp "$work/logo.bmp" 576 680  # as large as the item takes (48 KB)
printf '# qdrset profile 1\n设置蓝牙名称=Bench-{n:04}\n设置蓝牙密码=1234\n设置语言=简体中文\n设置打印浓度=8\n设置打印机型号=QDR-58\n下载位图=第一张,logo.bmp\n' \
  >"$work/bench.qdrprofile"

ports=$(seq -s, 1 8 | sed 's/\([0-9]\+\)/COM\1/g')
"$top/tools/vprinter/with-vprinter.sh" "$vprinter" "$tree/wine" zh_CN "$(seq -s, 1 8)" --pace -- \
  "$here/station_window_bench.sh" --operate "$tree" "$work" "$ports" || { echo "station window bench: the round failed"; exit 1; }
read -r probes slowest p99 over < <(tr -d '\r' <"$work/probe")
units=$(tr -d '\r' <"$work/audit.csv" | sed 1d | cut -d, -f2 | sort -u | grep -c .)
echo "8 paced ports at 115200 baud, one round ($units units); $(nproc) cores"
echo "probes: $probes, slowest answer $slowest ms, 99th percentile $p99 ms, over 50 ms: $over"
awk -v s="$slowest" -v o="$over" 'BEGIN { printf "every answer within 50 ms: %s\n", (o == 0 ? "met" : "MISSED") }' | tee "$work/goal"
! grep -q MISSED "$work/goal"
