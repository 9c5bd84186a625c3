#!/usr/bin/env bash
# A unit with the line's database against the same unit without it, under wine, on a paced
# virtual printer at 115200 baud (five setting-mode items and a 48 KB download bitmap a unit,
# as the station bench's), and a local PostgreSQL server: the lease and the upload run beside
# the unit, so the unit should take no longer (goal: at most 1.01x). Rounds of each alternate;
# the median unit of each counts. Then the time of one lease and the upload's rows a second
# (settingtool_ledger_bench).
#   ledger_bench.sh VPRINTER TREE [ROUNDS]        (make bench runs it for both Windows trees)
set -uo pipefail
if [ "${1:-}" = --operate ]; then
  # One station run on COM1 while the printer holds it, its lines stamped with their time.
  tree=$2 work=$3 units=$4
  shift 4
  rm -f "$work/in"; mkfifo "$work/in"
  (
    "$tree/wine-run" --root "$tree/wine" --lang zh_CN -- "$tree/settingtool/qdrset.exe" --lang en set \
      --job "Z:$work/bench.qdrprofile" --batch --ports COM1 --baud 115200 --count "$units" "$@" <"$work/in" 2>"$work/err" |
      while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "${line%$'\r'}"; done >"$work/out"
  ) &
  pid=$!
  exec 4>"$work/in"
  while kill -0 $pid 2>/dev/null; do echo a >&4 2>/dev/null; sleep 0.1; done
  exec 4>&-
  wait $pid
  exit 0
fi

vprinter=$1 tree=$2 rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
if [ -z "${QDR_PG_ODBC:-}" ]; then
  exec "$top/tools/postgres/with-postgres.sh" -- "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$top/settingtool/tests/bmp.sh"
mkbmp "$work/logo.bmp" 576 680
printf '# qdrset profile 1\n设置蓝牙名称=Bench-{n:04}\n设置蓝牙密码=1234\n设置语言=简体中文\n设置打印浓度=8\n设置打印机型号=QDR-58\n下载位图=第一张,logo.bmp\n' \
  >"$work/bench.qdrprofile"
"$tree/wine-run" --root "$tree/wine" --lang zh_CN -- "$tree/settingtool/qdrset.exe" ledger init "$QDR_PG_ODBC" \
  --line bench >/dev/null || exit 1

units=3
declare -a plain ledger
for round in $(seq "$rounds"); do
  for mode in plain ledger; do
    options=(--log "Z:$work/$mode-$round.csv")
    [ $mode = ledger ] && options+=(--ledger "$QDR_PG_ODBC" --line bench --station "bench-$round")
    "$top/tools/vprinter/with-vprinter.sh" "$vprinter" "$tree/wine" zh_CN 1 --pace -- \
      "$0" --operate "$tree" "$work" $units "${options[@]}"
    if ! grep -q "Station ended: $units units, none failed" "$work/out"; then
      echo "$mode: the station did not end as expected:"; cut -d' ' -f2- "$work/out" | tail -n 20; cat "$work/err"; exit 1
    fi
    # Each unit from its first line to its last.
    times=$(awk '/ COM1 unit [0-9]+: Setting started\.$/ { split($4, u, ":"); a[u[1]] = $1 }
                 / COM1 unit [0-9]+: (done|failed)$/ { split($4, u, ":"); printf "%.4f\n", $1 - a[u[1]] }' "$work/out")
    if [ $mode = plain ]; then plain+=($times); else ledger+=($times); fi
  done
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mp=$(median "${plain[@]}") ml=$(median "${ledger[@]}")
echo "paced virtual printer on COM1 at 115200 baud, $(nproc) cores; $rounds rounds of $units units each way, alternating"
echo "unit without the line's database: median $mp s (${plain[*]})"
echo "unit with it (leases of 20, rows uploaded beside the units): median $ml s (${ledger[*]})"
awk -v a="$mp" -v b="$ml" 'BEGIN { printf "with / without: %.4fx, goal at most 1.01x  %s\n", b / a, (b / a <= 1.01 ? "met" : "MISSED") }' |
  tee "$work/goal"
QDR_WINE_CAPTURE=1 "$tree/wine-run" --root "$tree/wine" --lang zh_CN -- "$tree/settingtool/settingtool_ledger_bench.exe" ||
  exit 1
! grep -q MISSED "$work/goal"
