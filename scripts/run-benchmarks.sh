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

# Runs a benchmark program of both Windows builds (the i686 one is what users get) under wine,
# with the virtual printer on COM<N>.
windows_bench() {
  local name=$1 com=$2 what=$3 tree exe
  for tree in "$top/build/win64" "$top/build/win32"; do
    exe=$tree/settingtool/$name.exe
    [ -x "$exe" ] && [ -x "$native/tools/vprinter/vprinter" ] || continue
    echo "== $name ($(basename "$tree"), wine, $what, virtual printer on COM$com)"
    xvfb-run -a -s "-screen 0 1280x1024x24" "$top/tools/vprinter/with-vprinter.sh" "$native/tools/vprinter/vprinter" \
      "$tree/wine" zh_CN "$com" -- env QDR_WINE_CAPTURE=1 "$tree/wine-run" --root "$tree/wine" --lang zh_CN -- "$exe" ||
      status=1
    "$top/scripts/wine-stop" "$tree/wine"
  done
}

windows_bench settingtool_run_bench 7 "the setting run's pace"
# COM3 is among the ports the spooler lists, so the window's port list offers it.
windows_bench settingtool_soak_bench 3 "200 runs through the main window"
exit $status
