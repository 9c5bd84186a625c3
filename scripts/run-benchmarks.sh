#!/usr/bin/env bash
# Runs every benchmark program of a bench build; each prints its ratios to their floors.
set -uo pipefail
build=${1:?usage: run-benchmarks.sh BUILD [NATIVE_BUILD]}
status=0
for exe in $(find "$build" -maxdepth 4 -name '*_bench' -type f -executable | sort); do
  echo "== $(basename "$exe")"
  "$exe" --benchmark_min_time=0.1 --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true || status=1
done

top=$(cd "$(dirname "$0")/.." && pwd)
native=${2:-$top/build/native}

# Floyd-Steinberg from a 16-megapixel PGM to a PBM, as whole processes: the conversion's own
# code (a bench-only program) against netpbm's `pamditherbw -fs` on the same file. Each runs
# five times, interleaved; the best run of each counts. Goal: at least 4 times the throughput.
peer_bench() {
  local ours=$build/settingtool/bench/settingtool_pgm_dither tmp best_ours=0 best_theirs=0 i t0 t1 ns
  [ -x "$ours" ] || return 0
  if ! command -v pamditherbw >/dev/null; then echo "pamditherbw not found (netpbm): peer benchmark skipped"; return 1; fi
  tmp=$(mktemp -d)
  "$ours" --make 4096 4096 "$tmp/photo.pgm" || { rm -rf "$tmp"; return 1; }
  for i in 1 2 3 4 5; do
    t0=$(date +%s%N); "$ours" "$tmp/photo.pgm" "$tmp/ours.pbm" || { rm -rf "$tmp"; return 1; }; t1=$(date +%s%N)
    ns=$((t1 - t0)); { [ $best_ours = 0 ] || [ $ns -lt $best_ours ]; } && best_ours=$ns
    t0=$(date +%s%N); pamditherbw -fs "$tmp/photo.pgm" >"$tmp/theirs.pbm" 2>/dev/null || { rm -rf "$tmp"; return 1; }; t1=$(date +%s%N)
    ns=$((t1 - t0)); { [ $best_theirs = 0 ] || [ $ns -lt $best_theirs ]; } && best_theirs=$ns
  done
  echo "== Floyd-Steinberg, 4096 x 4096 PGM to PBM, whole processes (best of 5)"
  awk -v o="$best_ours" -v t="$best_theirs" 'BEGIN {
    printf "settingtool_pgm_dither   %8.1f ms  %6.1f Mpx/s\n", o / 1e6, 16.777216e3 / (o / 1e6)
    printf "pamditherbw -fs          %8.1f ms  %6.1f Mpx/s\n", t / 1e6, 16.777216e3 / (t / 1e6)
    printf "throughput ratio          %7.2fx   goal 4.0x  %s\n", t / o, (t / o >= 4 ? "met" : "MISSED") }'
  # The share of white: pamditherbw diffuses linear light (it undoes the gamma), ours the
  # grey values themselves, so its prints come out darker; both are shown for comparison.
  echo "white: ours $(pamsumm -mean "$tmp/ours.pbm" 2>/dev/null | grep -o '[0-9.]*$'), pamditherbw $(pamsumm -mean "$tmp/theirs.pbm" 2>/dev/null | grep -o '[0-9.]*$')"
  local met
  met=$(awk -v o="$best_ours" -v t="$best_theirs" 'BEGIN { print (t / o >= 4) ? 1 : 0 }')
  rm -rf "$tmp"
  [ "$met" = 1 ]
}
peer_bench || status=1

# Runs a benchmark program of both Windows builds (the i686 one is what users get) under wine,
# with the virtual printer on COM<N>, or without a printer when N is empty.
windows_bench() {
  local name=$1 com=$2 what=$3 tree exe printer
  for tree in "$top/build/win64" "$top/build/win32"; do
    exe=$tree/settingtool/$name.exe
    [ -x "$exe" ] || continue
    printer=()
    if [ -n "$com" ]; then
      [ -x "$native/tools/vprinter/vprinter" ] || continue
      printer=("$top/tools/vprinter/with-vprinter.sh" "$native/tools/vprinter/vprinter" "$tree/wine" zh_CN "$com" --)
      what="$3, virtual printer on COM$com"
    fi
    echo "== $name ($(basename "$tree"), wine, $what)"
    xvfb-run -a -s "-screen 0 1280x1024x24" "${printer[@]}" env QDR_WINE_CAPTURE=1 "$tree/wine-run" --root "$tree/wine" \
      --lang zh_CN -- "$exe" || status=1
    "$top/scripts/wine-stop" "$tree/wine"
  done
}

windows_bench settingtool_run_bench 7 "the setting run's pace"
# The conversion dialog's preview of a 4000 x 3000 photo at 576 dots: times to report.
windows_bench settingtool_picture_bench "" "the conversion dialog's preview"
# COM3 is among the ports the spooler lists, so the window's port list offers it.
windows_bench settingtool_soak_bench 3 "200 runs through the main window"

# A benchmark script on paced virtual printers, in both builds, when PROGRAM is built there.
printer_bench() {  # PROGRAM SCRIPT TITLE
  local tree
  for tree in "$top/build/win64" "$top/build/win32"; do
    [ -x "$tree/settingtool/$1" ] && [ -x "$native/tools/vprinter/vprinter" ] || continue
    echo "== $3 ($(basename "$tree"), wine)"
    xvfb-run -a -s "-screen 0 1280x1024x24" "$top/settingtool/bench/$2" "$native/tools/vprinter/vprinter" "$tree" ||
      status=1
    "$top/scripts/wine-stop" "$tree/wine"
  done
}
# A station on 1, 2, 4 and 8 paced virtual printers (COM1 to COM8).
printer_bench qdrset.exe station_bench.sh "qdrset station"
# The station window's answers to a probe during a round on 8 paced virtual printers.
printer_bench QDRSettingTool.exe station_window_bench.sh "station window"
# A unit with the line's database against one without, on a paced printer, with a local
# PostgreSQL server; a lease's round trip and the upload's rows a second.
printer_bench qdrset.exe ledger_bench.sh "qdrset with the line's database"
exit $status
