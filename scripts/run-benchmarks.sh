#!/usr/bin/env bash
# Runs every benchmark program of a bench build; each prints its ratios to their floors.
set -uo pipefail
build=${1:?usage: run-benchmarks.sh BUILD [WIN64_BUILD NATIVE_BUILD]}
status=0
for exe in $(find "$build" -maxdepth 4 -name '*_bench' -type f -executable | sort); do
  echo "== $(basename "$exe")"
  "$exe" --benchmark_min_time=0.1 --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true || status=1
done

# The setting run against the virtual printer, under wine.
top=$(cd "$(dirname "$0")/.." && pwd)
win64=${2:-$top/build/win64}
native=${3:-$top/build/native}
if [ -x "$win64/settingtool/settingtool_run_bench.exe" ] && [ -x "$native/tools/vprinter/vprinter" ]; then
  echo "== settingtool_run_bench (wine, virtual printer on COM7)"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$top/tools/vprinter/with-vprinter.sh" "$native/tools/vprinter/vprinter" \
    "$win64/wine" zh_CN 7 -- env QDR_WINE_CAPTURE=1 "$top/scripts/wine-run" --root "$win64/wine" --lang zh_CN -- \
    "$win64/settingtool/settingtool_run_bench.exe" || status=1
  "$top/scripts/wine-stop" "$win64/wine"
fi
exit $status
