#!/usr/bin/env bash
# A throw-away RFC 3161 time-stamping service on 127.0.0.1 for the release's tests: a test
# root CA, a TSA certificate it issues (extended key usage timeStamping, critical), and
# `openssl ts -reply` behind a small HTTP handler (tsa_server.py).
#   tsa.sh start DIR   makes DIR/root.crt and the TSA once, starts the service, prints its URL
#   tsa.sh stop DIR    stops it
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=$1 dir=$2
fail() { echo "tsa: $*" >&2; exit 1; }

case "$action" in
start)
  mkdir -p "$dir"
  dir=$(realpath "$dir")
  if [ ! -s "$dir/tsa.crt" ]; then
    cat >"$dir/ca.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
O = Orvanta (TEST)
CN = Orvanta TEST time-stamping root - not for distribution
[root]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[tsa]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
    (umask 077 && openssl req -x509 -newkey rsa:2048 -sha256 -nodes -days 30 -config "$dir/ca.cnf" \
      -extensions root -keyout "$dir/root.key" -out "$dir/root.crt" 2>/dev/null)
    (umask 077 && openssl req -newkey rsa:2048 -sha256 -nodes -subj "/O=Orvanta (TEST)/CN=Orvanta TEST TSA" \
      -keyout "$dir/tsa.key" -out "$dir/tsa.csr" 2>/dev/null)
    openssl x509 -req -sha256 -days 30 -in "$dir/tsa.csr" -CA "$dir/root.crt" -CAkey "$dir/root.key" \
      -set_serial "0x$(openssl rand -hex 8)" -extfile "$dir/ca.cnf" -extensions tsa -out "$dir/tsa.crt" 2>/dev/null
    rm -f "$dir/root.key" "$dir/tsa.csr"
    echo 01 >"$dir/serial"
    cat >"$dir/tsa.cnf" <<CNF
[tsa]
default_tsa = test_tsa
[test_tsa]
dir = $dir
serial = \$dir/serial
crypto_device = builtin
signer_cert = \$dir/tsa.crt
certs = \$dir/root.crt
signer_key = \$dir/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
  fi
  rm -f "$dir/port"
  python3 "$here/tsa_server.py" "$dir/tsa.cnf" "$dir/port" >/dev/null 2>"$dir/server.log" &
  echo $! >"$dir/pid"
  for _ in $(seq 100); do [ -s "$dir/port" ] && break; sleep 0.1; done
  [ -s "$dir/port" ] || fail "the service did not start: $(cat "$dir/server.log")"
  echo "http://127.0.0.1:$(cat "$dir/port")/"
  ;;
stop)
  if [ -s "$dir/pid" ]; then
    kill "$(cat "$dir/pid")" 2>/dev/null || true
    rm -f "$dir/pid" "$dir/port"
  fi
  ;;
*)
  echo "usage: tsa.sh start|stop DIR" >&2
  exit 2
  ;;
esac
