#!/usr/bin/env bash
# qdrset ledger init, status and export under wine against a private PostgreSQL server: the
# tables and a line made once, a data source (DSN) whose password comes from the password file,
# a batch numbered from the line's counter, refusals with their exit codes, and the password in
# no output.
#   qdrset_ledger_e2e.sh WINE_RUN WINE_ROOT LANG QDRSET_EXE
#   (run by with-postgres.sh, then with-vprinter.sh ... 9)
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4
export QDR_WINE_CAPTURE=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
. "$(dirname "$0")/expect.sh"
conn=$QDR_PG_ODBC
all_output=$work/all-output
run() { qdrset "$@" >"$work/out"; rc=$?; cat "$work/out" "$work/err" >>"$all_output"; }

run ledger status "$conn" --line L1
expect_eq "status before init: exit code" 1 "$rc"
expect_eq "status before init" \
  "the line's database refused: the database has no tables of a line yet: qdrset ledger init CONNECTION makes them" \
  "$(tr -d '\r' <"$work/err")"

run ledger init "$conn"
expect_eq "init: exit code" 0 "$rc"
expect_eq "init" "Created the tables of the line's database (schema version 1)." "$(tr -d '\r' <"$work/out")"
run ledger init "$conn" --line "一号线" --start 1001
expect_eq "init a line" $'The tables of the line\'s database are there (schema version 1).\nAdded line “一号线”: its first unit number is 1001.' \
  "$(tr -d '\r' <"$work/out")"
expect_eq "the tables, made once" "6" "$(psql -tAc "SELECT count(*) FROM pg_tables WHERE tablename LIKE 'qdr_%'")"
expect_eq "the line's counter" "1001" "$(psql -tAc "SELECT next_unit FROM qdr_line WHERE line = '一号线'")"

# A data source set up by the administrator; its password is in the user's password file
# (libpq's), so the connection string names neither.
cat >"$work/odbc.ini" <<EOF
[qdr_line]
Driver = PostgreSQL Unicode
Servername = 127.0.0.1
Port = $QDR_PG_PORT
Database = $QDR_PG_DATABASE
Username = $QDR_PG_USER
EOF
export ODBCINI=$work/odbc.ini
run ledger status "DSN=qdr_line" --line "一号线"
expect_eq "status through a DSN: exit code" 0 "$rc"
expect_eq "status" "Line “一号线”: next unit number 1001, 0 stations" "$(tr -d '\r' <"$work/out")"
run ledger export "DSN=qdr_line" --line "一号线"
expect_eq "export: exit code" 0 "$rc"
expect_eq "export: the audit log's columns with the station's in front" \
  $'\xEF\xBB\xBFstation,time,unit,port,item,value,result' "$(tr -d '\r' <"$work/out")"

# A batch on one printer (COM9) numbers its units from the line's counter: 1001 and 1002.
printf '设置蓝牙名称=Shop-{n}\n' >"$work/shop.qdrprofile"
printf '\n' >"$work/enter"  # the next printer is there
QDR_WINE_CAPTURE=0 "$wine_run" --root "$root" --lang "$lang" -- "$exe" --lang en set --job "Z:$work/shop.qdrprofile" \
  --batch --port COM9 --count 2 --log "Z:$work/batch.csv" --ledger "DSN=qdr_line" --line "一号线" --station 工位一 \
  <"$work/enter" >"$work/out" 2>"$work/err"
rc=$?
cat "$work/out" "$work/err" >>"$all_output"
expect_eq "batch: exit code" 0 "$rc"
expect_eq "batch: its units" "1001 1002" "$(tr -d '\r' <"$work/batch.csv" | sed 1d | cut -d, -f2 | uniq | tr '\n' ' ' | sed 's/ $//')"
expect_eq "batch: the names the printer got" "Shop-1001 Shop-1002" \
  "$(grep -o '"value":"Shop-[0-9]*"' "${QDR_VPRINTER_LOG#Z:}" | cut -d'"' -f4 | tr '\n' ' ' | sed 's/ $//')"
expect_eq "batch: the server's rows" "工位一,1001,started 工位一,1001,ok 工位一,1002,started 工位一,1002,ok" \
  "$(psql -tA -F, -c "SELECT station, unit, result FROM qdr_row ORDER BY place" | tr '\n' ' ' | sed 's/ $//')"
expect_eq "batch: the units' states" "1001 ok 1002 ok" \
  "$(psql -tA -F' ' -c "SELECT unit, state FROM qdr_unit ORDER BY unit" | tr '\n' ' ' | sed 's/ $//')"

# Refusals: no such line, a wrong password (its text neither shown nor quoted), a data source
# that does not exist.
run ledger status "$conn" --line "二号线"
expect_eq "no such line: exit code" 1 "$rc"
expect_eq "no such line" \
  "the line's database refused: there is no line “二号线” in the database: qdrset ledger init CONNECTION --line 二号线 adds it" \
  "$(tr -d '\r' <"$work/err")"
run ledger status "${conn/Pwd=/Pwd=wrong}" --line "一号线"
expect_eq "wrong password: exit code" 1 "$rc"
expect_contains "wrong password" 'password authentication failed for user "'"$QDR_PG_USER"'"' "$(cat "$work/err")"
case "$(cat "$work/err")" in *"wrong$QDR_PG_PASSWORD"*) echo "FAIL the wrong password is shown"; failures=$((failures + 1)) ;; esac
run ledger init "DSN=qdr_nowhere"
expect_eq "no such data source: exit code" 1 "$rc"
expect_contains "no such data source" "[IM002]" "$(cat "$work/err")"

grep -qF -- "$QDR_PG_PASSWORD" "$all_output" && { echo "FAIL the password is in the output"; failures=$((failures + 1)); }
[ $failures -eq 0 ] && echo "qdrset ledger e2e ($lang): all passed"
exit $((failures > 0))
