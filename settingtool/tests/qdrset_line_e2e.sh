#!/usr/bin/env bash
# A line of three stations through a private PostgreSQL server, under wine: three qdrset
# processes, each a station of three virtual printers (COM1-3, COM4-6, COM7-9), run 150 units
# together, numbered from leases of the line's counter. One station is killed (signal 9 to its
# Linux process) during a unit and started again on its log; the server is stopped for 20 s in
# the middle of the run and started again. Then: no number twice in the union of the logs and
# the server's record, every number of every lease in exactly one state, every local row on the
# server, the rest of the killed station's lease used first, and the password in no output, log
# or transcript.
#   qdrset_line_e2e.sh WINE_RUN WINE_ROOT LANG QDRSET_EXE
#   (run by with-postgres.sh, then with-vprinter.sh ... 1,2,3,4,5,6,7,8,9)
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4
work=$(mktemp -d)
failures=0
units_per_station=50
outage_s=20
declare -A pid feeder

. "$(dirname "$0")/background.sh"  # signal_child
cleanup() {
  for s in "${!pid[@]}"; do signal_child -KILL "${pid[$s]}"; done
  for s in "${!feeder[@]}"; do signal_child -TERM "${feeder[$s]}"; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
conn=$QDR_PG_ODBC

QDR_WINE_CAPTURE=1 "$wine_run" --root "$root" --lang "$lang" -- "$exe" ledger init "$conn" --line L1 >"$work/init.out" 2>&1 ||
  { fail "ledger init: $(cat "$work/init.out")"; exit 1; }
printf '# qdrset profile 2\r\n设置蓝牙名称=Line-{n:04}\r\n设置蓝牙密码=1234\r\n设置语言=简体中文\r\n' >"$work/line.qdrprofile"

# Starts station NAME on PORTS for COUNT units, its output appended to NAME.out; an operator
# types "a" (start every idle port) three times a second while it runs.
start_station() {  # NAME PORTS COUNT [OPTIONS...]
  local name=$1 ports=$2 count=$3
  shift 3
  rm -f "$work/$name.in"
  mkfifo "$work/$name.in"
  QDR_WINE_CAPTURE=0 "$wine_run" --root "$root" --lang "$lang" -- "$exe" --lang en set --job "Z:$work/line.qdrprofile" \
    --batch --ports "$ports" --count "$count" --log "Z:$work/$name.csv" --ledger "$conn" --line L1 --station "$name" \
    --lease 5 "$@" <"$work/$name.in" >>"$work/$name.out" 2>>"$work/$name.err" &
  pid[$name]=$!
  (
    trap '' PIPE
    while signal_child -0 "${pid[$name]}"; do echo a || exit 0; sleep 0.3; done
  ) >"$work/$name.in" 2>/dev/null &
  feeder[$name]=$!
}
ended() { cat "$work"/S*.out 2>/dev/null | grep -c '^COM[0-9] unit [0-9]*: \(done\|failed\)$'; }
wait_until() {  # SECONDS DESCRIPTION COMMAND...: until COMMAND succeeds
  local end=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    [ $SECONDS -lt $end ] || { fail "waiting for $what"; return 1; }
    sleep 0.2
  done
}
at_least() { [ "$(eval "$2")" -ge "$1" ]; }

# Units started in a log, by their started rows, in the log's order.
started_units() { tr -d '\r' <"$1" | sed 1d | awk -F, '$6 == "started" { print $2 }'; }

t0=$SECONDS
start_station S1 COM1,COM2,COM3 $units_per_station --transcript
start_station S2 COM4,COM5,COM6 $units_per_station
start_station S3 COM7,COM8,COM9 $units_per_station

# S2 killed while its units run: once it has ended some, at a unit's setting-mode line.
wait_until 120 "S2's first units" at_least 6 "grep -c ': done$' '$work/S2.out'"
before=$(grep -c 'Setting mode entered' "$work/S2.out")
wait_until 30 "an S2 unit under way" at_least $((before + 1)) "grep -c 'Setting mode entered' '$work/S2.out'"
kill -9 "${pid[S2]}"
wait "${pid[S2]}" 2>/dev/null
unset 'pid[S2]'
signal_child -TERM "${feeder[S2]}"
tr -d '\r' <"$work/S2.csv" >"$work/S2.before-restart.csv"
taken_before=$(started_units "$work/S2.csv" | sort -u | wc -l)
# The second run does the rest of the station's 50 (the interrupted units keep their numbers).
echo "--- restart" >>"$work/S2.out"
start_station S2 COM4,COM5,COM6 $((units_per_station - taken_before))

# The server goes away for a while in the middle of the run, and comes back.
wait_until 180 "60 units ended" at_least 60 ended
"$QDR_PG_SERVER" stop >/dev/null || fail "the server did not stop"
down_at=$SECONDS
sleep $outage_s
"$QDR_PG_SERVER" start >/dev/null || fail "the server did not start again"
ended_during_outage=$(ended)

for s in S1 S2 S3; do
  wait_until 240 "$s to end" eval "! signal_child -0 ${pid[$s]}"
  wait "${pid[$s]}"
  rc=$?
  [ $rc -eq 0 ] || fail "$s: exit code $rc: $(tail -n5 "$work/$s.out") $(cat "$work/$s.err")"
done
echo "150 units on three stations, one killed and started again, the server away for ${outage_s} s: $((SECONDS - t0)) s"

# What the server holds, as CSV: its rows by station and place, the leases, the units' states.
psql -q --csv -c "SELECT station, place, time, unit, port, item, value, result FROM qdr_row WHERE line = 'L1'
                  ORDER BY station, place" >"$work/rows.csv"
psql -q --csv -c "SELECT station, first_unit, last_unit FROM qdr_lease WHERE line = 'L1' ORDER BY first_unit" \
  >"$work/leases.csv"
psql -q --csv -c "SELECT unit, station, state, profile_sha256 FROM qdr_unit WHERE line = 'L1' ORDER BY unit" \
  >"$work/units.csv"
profile_sha=$(sha256sum "$work/line.qdrprofile" | cut -d' ' -f1)

python3 - "$work" "$profile_sha" "$units_per_station" <<'PY' || failures=$((failures + 1))
import csv, sys
work, profile_sha, per_station = sys.argv[1], sys.argv[2], int(sys.argv[3])
bad = []
def rows_of_log(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return [r for r in csv.reader(f)][1:]
logs = {s: rows_of_log(f"{work}/{s}.csv") for s in ("S1", "S2", "S3")}
with open(f"{work}/rows.csv", newline="", encoding="utf-8") as f:
    server = list(csv.DictReader(f))
with open(f"{work}/leases.csv", newline="", encoding="utf-8") as f:
    leases = [(r["station"], int(r["first_unit"]), int(r["last_unit"])) for r in csv.DictReader(f)]
with open(f"{work}/units.csv", newline="", encoding="utf-8") as f:
    units = {int(r["unit"]): r for r in csv.DictReader(f)}

# No number twice: each unit number is in one station's log, and the server agrees.
owner = {}
for station, rows in logs.items():
    for r in rows:
        n = int(r[1])
        if owner.setdefault(n, station) != station:
            bad.append(f"unit {n} is in the logs of {owner[n]} and {station}")
for r in server:
    n = int(r["unit"])
    if owner.get(n, r["station"]) != r["station"]:
        bad.append(f"the server has unit {n} from {r['station']}, the logs from {owner[n]}")
# Every local row is on the server, in its place, once.
for station, rows in logs.items():
    stored = [[r["time"], r["unit"], r["port"], r["item"], r["value"], r["result"]] for r in server if r["station"] == station]
    if stored != rows:
        bad.append(f"{station}: {len(rows)} rows in its log, {len(stored)} on the server, "
                   f"first difference at {next((i for i, (a, b) in enumerate(zip(rows, stored)) if a != b), min(len(rows), len(stored)))}")
# Every number of every lease is in exactly one state, the lease's station's.
leased = {}
for station, first, last in leases:
    for n in range(first, last + 1):
        if n in leased:
            bad.append(f"number {n} is in two leases")
        leased[n] = station
        u = units.get(n)
        if not u or u["state"] not in ("ok", "failed", "interrupted", "void"):
            bad.append(f"number {n} ({station}): state {u['state'] if u else 'none'}")
        elif u["station"] != station:
            bad.append(f"number {n} of {station}'s lease has {u['station']}'s state")
for n, station in owner.items():
    if leased.get(n) != station:
        bad.append(f"unit {n} of {station}'s log is not in a lease of {station}")
used = [n for n, u in units.items() if u["state"] != "void"]
if len(used) != 3 * per_station:
    bad.append(f"{len(used)} numbers used, not {3 * per_station}")
interrupted = [n for n, u in units.items() if u["state"] == "interrupted"]
if not interrupted or any(units[n]["station"] != "S2" for n in interrupted):
    bad.append(f"interrupted units: {interrupted}")
if any(u["profile_sha256"] != profile_sha for u in units.values() if u["state"] != "void"):
    bad.append("a unit's profile digest is not the profile's SHA-256")
# The second run of S2 took the rest of its leases first: its lowest number is the lowest one
# of its leases that the first run's log does not hold (ports start at once, so their started
# rows may come in another order).
before = {int(r[1]) for r in rows_of_log(f"{work}/S2.before-restart.csv")}
rest = sorted(n for n, s in leased.items() if s == "S2" and n not in before and n > min(before))
after = [int(r[1]) for r in logs["S2"][len(rows_of_log(f"{work}/S2.before-restart.csv")):] if r[5] == "started"]
if not after or not rest or min(after) != rest[0]:
    bad.append(f"S2's second run took {sorted(after)[:3]} first, not the rest of its lease {rest[:3]}")
for b in bad:
    print("FAIL " + b)
sys.exit(1 if bad else 0)
PY

# While the server was away, the stations went on inside their leases, then waited, saying so
# once, and again when they could go on.
[ "$ended_during_outage" -gt 60 ] || fail "no unit ended while the server was away"
waited=0
for s in S1 S2 S3; do
  out=$(tr -d '\r' <"$work/$s.out")
  w=$(grep -c '^no unit number left: waiting for a lease from the line.s database' <<<"$out")
  g=$(grep -c '^unit numbers from the line.s database again: new units start$' <<<"$out")
  [ "$w" = "$g" ] || fail "$s: waited $w times, went on $g times"
  [ "$w" -le 1 ] || fail "$s: said it waits $w times"
  waited=$((waited + w))
  grep -q "^cannot reach the line's database" <<<"$out" || fail "$s: did not say that the database was away"
done
[ $waited -ge 1 ] || fail "no station waited for a lease"
QDR_WINE_CAPTURE=1 "$wine_run" --root "$root" --lang "$lang" -- "$exe" --lang en ledger status "$conn" --line L1 \
  >"$work/status.out" 2>&1
for s in S1 S2 S3; do
  tr -d '\r' <"$work/status.out" | grep -q "^$s	[0-9]*	[0-9]*	[0-9]*	[0-9]*	0	[0-9]*	0	[0-9]*	[0-9]*	[0-9]*	0	" ||
    fail "ledger status of $s: $(cat "$work/status.out")"
done

# The password in no output, log, transcript or state beside a log.
grep -rlF -- "$QDR_PG_PASSWORD" "$work" && fail "the password is in the files above"
[ $failures -eq 0 ] || { for s in S1 S2 S3; do echo "--- $s"; tail -n 20 "$work/$s.out"; cat "$work/$s.err"; done; }
[ $failures -eq 0 ] && echo "qdrset line e2e ($lang): all passed"
exit $((failures > 0))
