#!/usr/bin/env bash
# Runs a command while a private PostgreSQL server runs: a cluster made with initdb in a
# temporary folder, listening on 127.0.0.1 at a free port, with password authentication
# (scram-sha-256) for a user of its own and a random password. The server is stopped and its
# folder removed when the command ends, whatever its outcome.
#   with-postgres.sh -- COMMAND [ARGS...]
# The command sees QDR_PG_PORT, QDR_PG_USER, QDR_PG_PASSWORD and QDR_PG_DATABASE; QDR_PG_ODBC,
# an ODBC connection string for them (PostgreSQL Unicode driver); QDR_PG_SERVER, a command
# that takes stop or start (the same server again, same port and data); and PGHOST, PGPORT,
# PGUSER, PGDATABASE and PGPASSFILE, so that psql reaches it without more options (and the
# ODBC driver's libpq finds the password when a connection string gives none); ODBCSYSINI, the
# drivers' registration for unixODBC without their communication log.
# As root, initdb and the server run as the postgres user (initdb refuses root).
set -uo pipefail
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "usage: with-postgres.sh -- COMMAND [ARGS...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
[ -x "$bin/initdb" ] || { echo "with-postgres: no PostgreSQL server programs (scripts/bootstrap.sh installs them)" >&2; exit 2; }

work=$(mktemp -d)
cleanup() {
  [ -f "$work/data/postmaster.pid" ] && "$work/server" stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$work"
  as_owner=(runuser -u postgres --)
fi
user=qdr_test
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20)
database=line
printf '%s\n' "$password" >"$work/password"
chmod 600 "$work/password"
[ ${#as_owner[@]} -eq 0 ] || chown postgres: "$work/password"
if ! "${as_owner[@]}" "$bin/initdb" -D "$work/data" -U "$user" --auth=scram-sha-256 --pwfile="$work/password" \
     -E UTF8 --locale=C.UTF-8 >"$work/initdb.log" 2>&1; then
  echo "with-postgres: initdb failed:" >&2; cat "$work/initdb.log" >&2; exit 2
fi
mkdir -p "$work/socket"
[ ${#as_owner[@]} -eq 0 ] || chown postgres: "$work/socket"

# A port nobody listens on now; another program may take it before the server does, so a
# start that fails is tried again on another port.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

started=0
for _ in 1 2 3 4 5; do
  port=$(free_port)
  # The server's own command for stop and start, so that a test can take it away and back.
  cat >"$work/server" <<SERVER
#!/bin/sh
case "\$1" in
  stop) exec ${as_owner[*]} "$bin/pg_ctl" -D "$work/data" -m fast -w stop ;;
  start) exec ${as_owner[*]} "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w -t 30 \\
           -o "-c listen_addresses=127.0.0.1 -p $port -k $work/socket -c fsync=off" start ;;
  *) echo "usage: \$0 stop|start" >&2; exit 2 ;;
esac
SERVER
  chmod 755 "$work/server"
  if "$work/server" start >/dev/null 2>&1; then started=1; break; fi
done
if [ $started -eq 0 ]; then
  echo "with-postgres: the server did not start:" >&2; cat "$work/server.log" >&2; exit 2
fi

printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$user" "$password" >"$work/pgpass"
chmod 600 "$work/pgpass"
export PGHOST=127.0.0.1 PGPORT=$port PGUSER=$user PGPASSFILE=$work/pgpass PGDATABASE=postgres
if ! "$bin/createdb" "$database" 2>"$work/createdb.log"; then
  echo "with-postgres: createdb failed:" >&2; cat "$work/createdb.log" >&2; exit 2
fi
export PGDATABASE=$database
export QDR_PG_PORT=$port QDR_PG_USER=$user QDR_PG_PASSWORD=$password QDR_PG_DATABASE=$database
export QDR_PG_SERVER=$work/server
export QDR_PG_ODBC="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=$database;Uid=$user;Pwd=$password;"
# The drivers as the system registers them, without the communication log that Debian's
# registration turns on (a file in /tmp for every process that connects). Each architecture's
# unixODBC finds the relative library names in its own folder of drivers.
mkdir -p "$work/odbc"
sed 's/^CommLog=.*/CommLog=0/; s/^Debug=.*/Debug=0/' /etc/odbcinst.ini >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
export ODBCSYSINI=$work/odbc
"$@"
rc=$?
[ $rc -eq 0 ] || { echo "--- PostgreSQL server log"; tail -n 40 "$work/server.log" 2>/dev/null; }
exit $rc
