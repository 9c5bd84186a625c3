# Helpers of the end-to-end scripts that run qdrset in the background and talk to it while it
# runs (sourced; the script sets wine_run, root, lang, exe, work and defines fail).

# Waits until FILE holds COUNT lines matching PATTERN, up to two minutes (a missing FILE holds
# none).
wait_for() {
  local end=$((SECONDS + 120)) n
  for (( ; ; )); do
    n=$(grep -c -- "$2" "$1" 2>/dev/null)
    [ "${n:-0}" -lt "$3" ] || break
    [ $SECONDS -lt $end ] || { fail "waiting for $3 × '$2' in $(basename "$1")"; cat "$1"; return 1; }
    sleep 0.2
  done
}
# Starts qdrset in the background, its standard input the FIFO held open as descriptor 4.
# OUTPUT is emptied here, not by the background job's redirection: that one may come after the
# first wait_for, which would then find the last run's lines and type into a program not yet
# reading.
start() {  # OUTPUT ARGS...
  local out=$1; shift
  : >"$out"
  rm -f "$work/in"; mkfifo "$work/in"
  QDR_WINE_CAPTURE=0 "$wine_run" --root "$root" --lang "$lang" -- "$exe" "$@" <"$work/in" >"$out" 2>"$work/err" &
  pid=$!
  exec 4>"$work/in"
}
# The same in a console: a pseudo-terminal, where a typed Ctrl+C is the console's Ctrl+C.
start_console() {  # OUTPUT ARGS...
  local out=$1; shift
  : >"$out"
  rm -f "$work/in"; mkfifo "$work/in"
  QDR_WINE_CAPTURE=0 script -qfec "$(printf '%q ' "$wine_run" --root "$root" --lang "$lang" -- "$exe" "$@")" /dev/null \
    <"$work/in" >"$out" 2>&1 &
  pid=$!
  exec 4>"$work/in"
}
# Signals PID only while it is this script's child: an id given up may since have gone to any
# process of the machine (ids wrap within a minute under load), a Wine program starting, say.
signal_child() {  # SIGNAL PID
  [ -n "$2" ] && [ "$(awk '{ sub(/.*\) /, ""); print $2 }' "/proc/$2/stat" 2>/dev/null)" = $$ ] && kill "$1" "$2" 2>/dev/null
}
finish() {  # waits up to two minutes for qdrset to end (else stops it and fails); its exit code
  local rc end=$((SECONDS + 120))
  while signal_child -0 "$pid" && [ $SECONDS -lt $end ]; do sleep 0.2; done
  if signal_child -0 "$pid"; then
    signal_child -TERM "$pid"
    fail "qdrset did not end"
  fi
  wait "$pid"; rc=$?
  pid=
  exec 4>&-
  return $rc
}
