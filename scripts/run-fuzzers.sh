#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for SECONDS each, two at a time, each on a
# working corpus seeded from the committed one. Findings are left in BUILD/findings.
set -uo pipefail
build=${1:?usage: run-fuzzers.sh BUILD [SECONDS]}
seconds=${2:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/findings"
status=0
run() {
  local exe=$1 name
  name=$(basename "$exe" _fuzz)
  local work="$build/corpus/$name"
  mkdir -p "$work"
  # The seed corpus (folders or single files) listed by the build beside the target.
  local seeds=() seed
  while IFS= read -r seed; do
    [ -z "$seed" ] && continue
    if [ -d "$seed" ]; then seeds+=("$seed"); else mkdir -p "$work.files" && cp "$seed" "$work.files/"; fi
  done <"$exe.seeds"
  [ -d "$work.files" ] && seeds+=("$work.files")
  echo "fuzzing $name for ${seconds}s"
  if "$exe" "$work" "${seeds[@]}" -max_total_time="$seconds" -artifact_prefix="$build/findings/$name-" \
       -print_final_stats=1 >"$build/findings/$name.log" 2>&1; then
    echo "$name: clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/findings/$name.log" | grep -o '[0-9]*$') runs)"
  else
    echo "$name: FAILED, see $build/findings/$name.log"; return 1
  fi
}
pids=()
for exe in $(find "$build" -maxdepth 4 -name '*_fuzz' -type f -executable | sort); do
  run "$exe" & pids+=($!)
  if [ ${#pids[@]} -ge 2 ]; then wait "${pids[0]}" || status=1; pids=("${pids[@]:1}"); fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
