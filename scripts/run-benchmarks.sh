#!/usr/bin/env bash
# Runs every benchmark program of a bench build; each prints its ratios to their floors.
set -uo pipefail
build=${1:?usage: run-benchmarks.sh BUILD}
status=0
for exe in $(find "$build" -maxdepth 4 -name '*_bench' -type f -executable | sort); do
  echo "== $(basename "$exe")"
  "$exe" --benchmark_min_time=0.2 --benchmark_repetitions=7 --benchmark_report_aggregates_only=false --benchmark_display_aggregates_only=true || status=1
done
exit $status
