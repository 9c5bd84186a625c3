#!/usr/bin/env bash
# A throw-away test CA and a code-signing certificate issued by it, for releases made without
# a signing key and for the release tests. Both subjects say TEST. The signing key is
# encrypted with a random password that is kept in a file beside it (mode 0600); the CA's key
# is dropped once the certificate is issued. Made once per folder and kept while it is valid at
# SOURCE_DATE_EPOCH (osslsigncode stamps that time as the signing time).
#   release/test-signing.sh FOLDER   writes FOLDER/ca.crt, signing.crt, signing.key, password
set -euo pipefail
dir=$1
epoch=${SOURCE_DATE_EPOCH:-$(date +%s)}

valid() {  # CERT: valid at the signing time and for a day after it
  local cert=$1
  [ -f "$cert" ] || return 1
  local start end
  start=$(date -d "$(openssl x509 -in "$cert" -noout -startdate | cut -d= -f2)" +%s) || return 1
  end=$(date -d "$(openssl x509 -in "$cert" -noout -enddate | cut -d= -f2)" +%s) || return 1
  [ "$start" -le "$epoch" ] && [ "$((epoch + 86400))" -le "$end" ] && [ "$(date +%s)" -le "$end" ]
}
if valid "$dir/ca.crt" && valid "$dir/signing.crt" && [ -s "$dir/signing.key" ] && [ -s "$dir/password" ]; then
  exit 0
fi

rm -rf "$dir"
mkdir -p "$dir"
chmod 0700 "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(umask 077 && openssl rand -hex 32 >"$dir/password" && openssl rand -hex 32 >"$tmp/ca-password")

# Valid from a day before the signing time for ten years: faketime sets the start.
start=$(date -u -d "@$((epoch - 86400))" '+%Y-%m-%d %H:%M:%S')
days=3650
cat >"$tmp/ca.cnf" <<'EOF'
[req]
distinguished_name = dn
prompt = no
[dn]
O = Orvanta (TEST)
CN = Orvanta TEST code signing CA - not for distribution
[ca]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signing]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EOF
cat >"$tmp/signing.cnf" <<'EOF'
[req]
distinguished_name = dn
prompt = no
[dn]
O = Orvanta (TEST)
CN = Orvanta TEST code signing - not for distribution
EOF
TZ=UTC faketime -f "$start" openssl req -x509 -newkey rsa:3072 -sha256 -days "$days" -config "$tmp/ca.cnf" \
  -extensions ca -keyout "$tmp/ca.key" -passout "file:$tmp/ca-password" -out "$dir/ca.crt" 2>/dev/null
(umask 077 && openssl req -newkey rsa:3072 -sha256 -config "$tmp/signing.cnf" -keyout "$dir/signing.key" \
  -passout "file:$dir/password" -out "$tmp/signing.csr" 2>/dev/null)
TZ=UTC faketime -f "$start" openssl x509 -req -sha256 -days "$days" -in "$tmp/signing.csr" -CA "$dir/ca.crt" \
  -CAkey "$tmp/ca.key" -passin "file:$tmp/ca-password" -set_serial "0x$(openssl rand -hex 8)" \
  -extfile "$tmp/ca.cnf" -extensions signing -out "$dir/signing.crt" 2>/dev/null
valid "$dir/ca.crt" && valid "$dir/signing.crt" || { echo "test-signing: the certificates are not valid" >&2; exit 1; }
