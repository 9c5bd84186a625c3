#!/usr/bin/env bash
# Runs every benchmark program of a bench build; each prints its ratios to their floors.
set -uo pipefail
build=${1:?usage: run-benchmarks.sh BUILD [NATIVE_BUILD]}
status=0
for exe in $(find "$build" -maxdepth 4 -name '*_bench' -type f -executable | sort); do
  echo "== $(basename "$exe")"
  "$exe" --benchmark_min_time=0.1 --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true || status=1
done

# The setting run against the virtual printer, under wine, in both Windows builds: the i686
# one is what users get.
top=$(cd "$(dirname "$0")/.." && pwd)
native=${2:-$top/build/native}
for tree in "$top/build/win64" "$top/build/win32"; do
  exe=$tree/settingtool/settingtool_run_bench.exe
  [ -x "$exe" ] && [ -x "$native/tools/vprinter/vprinter" ] || continue
  echo "== settingtool_run_bench ($(basename "$tree"), wine, virtual printer on COM7)"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$top/tools/vprinter/with-vprinter.sh" "$native/tools/vprinter/vprinter" \
    "$tree/wine" zh_CN 7 -- env QDR_WINE_CAPTURE=1 "$tree/wine-run" --root "$tree/wine" --lang zh_CN -- "$exe" || status=1
  "$top/scripts/wine-stop" "$tree/wine"
done

# The soak: 200 runs through the settings tool's main window, in both Windows builds. COM3 is
# among the ports the spooler lists, so the window's port list offers it.
for tree in "$top/build/win64" "$top/build/win32"; do
  exe=$tree/settingtool/settingtool_soak_bench.exe
  [ -x "$exe" ] && [ -x "$native/tools/vprinter/vprinter" ] || continue
  echo "== settingtool_soak_bench ($(basename "$tree"), wine, virtual printer on COM3)"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$top/tools/vprinter/with-vprinter.sh" "$native/tools/vprinter/vprinter" \
    "$tree/wine" zh_CN 3 -- env QDR_WINE_CAPTURE=1 "$tree/wine-run" --root "$tree/wine" --lang zh_CN -- "$exe" || status=1
  "$top/scripts/wine-stop" "$tree/wine"
done
exit $status
