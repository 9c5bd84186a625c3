#!/usr/bin/env bash
# The station's throughput, under wine, against paced virtual printers at 115200 baud: five
# setting-mode items and a 48 KB download bitmap a unit, an operator that starts every idle
# port at once. Units per hour and CPU time per unit with 1, 2, 4 and 8 ports, and one unit on
# one port against its floor (the line's byte time plus the waits the setting run requires).
#   station_bench.sh VPRINTER TREE [ROUNDS]        (make bench runs it for both Windows trees)
set -uo pipefail
if [ "${1:-}" = --operate ]; then
  # One station run while the printers hold COM1..COMn: the operator types "a" ten times a
  # second; each line of qdrset's output (in English, which the patterns below read) is
  # stamped with the time it arrived.
  tree=$2 work=$3 ports=$4 units=$5
  rm -f "$work/in"; mkfifo "$work/in"
  (
    "$tree/wine-run" --root "$tree/wine" --lang zh_CN -- "$tree/settingtool/qdrset.exe" set \
      --job "Z:$work/bench.qdrprofile" --batch --ports "$ports" --baud 115200 --count "$units" --lang en \
      <"$work/in" 2>"$work/err" |
      while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "${line%$'\r'}"; done >"$work/out"
  ) &
  pid=$!
  exec 4>"$work/in"
  # qdrset's CPU time: the user and system ticks of its wine process, last seen while it ran (it
  # is not a child that the shell could count).
  declare -A ticks
  typed=a
  [ "$units" = 0 ] && typed=q  # a station that starts no unit: qdrset's own start and end
  while kill -0 $pid 2>/dev/null; do
    echo $typed >&4 2>/dev/null
    for p in $(pgrep -f "qdrset.exe set --job Z:$work/"); do
      t=$(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null) && [ -n "$t" ] && ticks[$p]=$t
    done
    sleep 0.1
  done
  exec 4>&-
  wait $pid
  total=0
  for p in "${!ticks[@]}"; do total=$((total + ticks[$p])); done
  echo "$total $(getconf CLK_TCK)" >"$work/times"
  exit 0
fi

vprinter=$1 tree=$2 rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$top/settingtool/tests/bmp.sh"
mkbmp "$work/logo.bmp" 576 680  # 49022 bytes: as large as the item takes (48 KB)
printf '# qdrset profile 1\n设置蓝牙名称=Bench-{n:04}\n设置蓝牙密码=1234\n设置语言=简体中文\n设置打印浓度=8\n设置打印机型号=QDR-58\n下载位图=第一张,logo.bmp\n' \
  >"$work/bench.qdrprofile"

# The floor of one unit: every byte on the line both ways (10 bits each at 115200 baud) and
# the setting run's waits: 500 ms before each answer in setting mode (entering it and six items).
sed 's/{n:04}/0001/' "$work/bench.qdrprofile" >"$work/literal.qdrprofile"
sent=$("$tree/wine-run" --root "$tree/wine" --lang zh_CN -- "$tree/settingtool/qdrset.exe" build \
  --job "Z:$work/literal.qdrprofile" | tr -d '\r' | cut -f2 | wc -w)
sent=$((sent + 2 + 2))        # entering and leaving setting mode
answers=$(((6 + 2) * 2))      # "OK" to each message
line_s=$(awk -v b=$((sent + answers)) 'BEGIN { printf "%.3f", b * 10 / 115200 }')
waits_s=3.5

# The CPU time of qdrset's start and end, without units, taken off each run's before dividing.
"$top/tools/vprinter/with-vprinter.sh" "$vprinter" "$tree/wine" zh_CN 1 --pace -- \
  "$here/station_bench.sh" --operate "$tree" "$work" COM1 0
idle_cpu=$(awk '{ printf "%.3f", $1 / $2 }' "$work/times")

cores=$(nproc)
echo "paced virtual printers at 115200 baud; $sent bytes sent a unit; $cores cores; $rounds units a port"
echo "CPU: qdrset's process, less its start and end without units ($idle_cpu s)"
printf '%-6s %6s %7s %8s %9s %8s %11s %8s\n' ports units failed "wall s" "units/h" "x 1 port" "CPU s/unit" "x 1 port"
base_rate= base_cpu= unit_s= status=0
declare -A rate cpu
for n in 1 2 4 8; do
  ports=$(seq -s, 1 $n | sed 's/\([0-9]\+\)/COM\1/g')
  units=$((n * rounds))
  "$top/tools/vprinter/with-vprinter.sh" "$vprinter" "$tree/wine" zh_CN "$(seq -s, 1 $n)" --pace -- \
    "$here/station_bench.sh" --operate "$tree" "$work" "$ports" $units
  # Throughput counts every unit that ran, whatever the printer answered (see the failed column).
  if ! grep -q "Station ended: $units units" "$work/out"; then
    echo "$n ports: the station did not end as expected:"; cut -d' ' -f2- "$work/out" | head -n 40; cat "$work/err"; status=1; break
  fi
  first=$(grep -m1 ' COM[0-9]* unit [0-9]*: Setting started\.$' "$work/out" | cut -d' ' -f1)
  last=$(grep ' COM[0-9]* unit [0-9]*: \(done\|failed\)$' "$work/out" | tail -n1 | cut -d' ' -f1)
  cpu_s=$(awk '{ printf "%.3f", $1 / $2 }' "$work/times")  # ticks, ticks a second
  rate[$n]=$(awk -v u=$units -v a="$first" -v b="$last" 'BEGIN { printf "%.1f", u * 3600 / (b - a) }')
  cpu[$n]=$(awk -v c="$cpu_s" -v i="$idle_cpu" -v u=$units 'BEGIN { printf "%.3f", (c - i) / u }')
  [ $n = 1 ] && { base_rate=${rate[1]}; base_cpu=${cpu[1]}
    unit_s=$(awk '/ COM1 unit [0-9]+: Setting started\.$/ && !a { a = $1 } / COM1 unit [0-9]+: (done|failed)$/ && !b { b = $1 }
                  END { printf "%.3f", b - a }' "$work/out"); }
  failed=$(grep -c ' unit [0-9]*: failed$' "$work/out")
  printf '%-6s %6s %7s %8.1f %9s %7.2fx %11s %7.2fx\n' $n $units "$failed" "$(awk -v a="$first" -v b="$last" 'BEGIN { print b - a }')" \
    "${rate[$n]}" "$(awk -v r="${rate[$n]}" -v b="$base_rate" 'BEGIN { print r / b }')" "${cpu[$n]}" \
    "$(awk -v c="${cpu[$n]}" -v b="$base_cpu" 'BEGIN { print c / b }')"
done
[ $status = 0 ] || exit 1
{
awk -v r1="${rate[1]}" -v r4="${rate[4]}" -v r8="${rate[8]}" -v c1="${cpu[1]}" -v c8="${cpu[8]}" 'BEGIN {
  printf "4 ports: %.2fx one port'"'"'s units per hour, goal 3.8x  %s\n", r4 / r1, (r4 / r1 >= 3.8 ? "met" : "MISSED")
  printf "8 ports: %.2fx, goal 7x  %s\n", r8 / r1, (r8 / r1 >= 7 ? "met" : "MISSED")
  printf "CPU per unit with 8 ports: %.2fx one port'"'"'s, goal at most 1.2x  %s\n", c8 / c1, (c8 / c1 <= 1.2 ? "met" : "MISSED") }'
# Wine holds every serial read for its whole time-out of 100 ms, where Windows returns once the
# answer is there: eight exchanges a unit (entering and leaving setting mode, six items). The
# goal is judged against the floor that wine allows; the ratio to the line's own floor is shown.
awk -v u="$unit_s" -v l="$line_s" -v w="$waits_s" -v r=0.8 'BEGIN {
  f = l + w
  printf "one unit on one port: %.2f s; floor %.2f s (line %.2f s + waits %.1f s): %.2fx\n", u, f, l, w, u / f
  printf "  under wine, whose reads take 8 x 100 ms = %.2f s more: floor %.2f s, %.2fx, goal at most 1.05x  %s\n",
    r, f + r, u / (f + r), (u / (f + r) > 1.05 ? "MISSED" : u / f < 1 ? "below the floor: the run went on before the line had carried the bitmap" : "met") }'
} | tee "$work/goals"
! grep -q MISSED "$work/goals"
