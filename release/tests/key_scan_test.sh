#!/usr/bin/env bash
# The scan for private keys (release/key_scan.py) that make dist runs on its output and the
# contents test on the unpacked artefacts: it finds a key in every form openssl writes, inside
# other bytes too, where a grep of a zip finds nothing; certificates and signatures are no key.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

work=$WORK/key-scan
rm -rf "$work"
mkdir -p "$work/keys" "$work/clean"
cd "$work/keys" || exit 1
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.pem 2>/dev/null
openssl rsa -in rsa.pem -traditional -out rsa-pkcs1.pem 2>/dev/null
openssl rsa -in rsa.pem -outform DER -traditional -out rsa-pkcs1.der 2>/dev/null
openssl pkcs8 -topk8 -nocrypt -in rsa.pem -outform DER -out rsa-pkcs8.der
openssl pkcs8 -topk8 -in rsa.pem -passout pass:x -outform DER -out rsa-pkcs8-encrypted.der
openssl pkcs8 -topk8 -in rsa.pem -passout pass:x -out rsa-pkcs8-encrypted.pem
openssl ecparam -name prime256v1 -genkey -noout -outform DER -out ec-sec1.der 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -outform DER -out ec-pkcs8.der 2>/dev/null
openssl genpkey -algorithm ED25519 -outform DER -out ed25519.der
openssl req -x509 -key rsa.pem -subj /CN=test -days 2 -out "$work/clean/cert.pem" 2>/dev/null
openssl x509 -in "$work/clean/cert.pem" -outform DER -out "$work/clean/cert.der"
openssl pkcs12 -export -in "$work/clean/cert.pem" -inkey rsa.pem -passout pass:x -out key.p12
openssl pkcs12 -export -in "$work/clean/cert.pem" -inkey rsa.pem -passout pass:x -legacy -out key-legacy.pfx 2>/dev/null
for key in *; do
  # The same key in the middle of other bytes, as in a file it was pasted into.
  { head -c 4099 /dev/urandom; cat "$key"; head -c 777 /dev/urandom; } >"inside-$key.bin"
done
for file in *; do
  found=$(python3 "$TOP/release/key_scan.py" "$file")
  [ $? -eq 1 ] && pass "$file: $found" || fail "$file: no key found"
done
# A zip hides a PEM key from grep; unpacked, the scan finds it.
cd "$work" && zip -q keys.zip keys/rsa.pem
expect "grep of a zip that holds a PEM key" "$(grep -c -a 'PRIVATE KEY' keys.zip)" 0

# No key in certificates, nor in the release's signed files and the rest of its artefacts.
cp "$DIST"/* "$work/clean/"
(cd "$work/clean" && for z in *.zip; do unzip -q "$z" -d "${z%.zip}"; done && msiextract -C msi ./*.msi >/dev/null)
found=$(python3 "$TOP/release/key_scan.py" "$work/clean")
expect "keys found in certificates and the release ($(find "$work/clean" -type f | wc -l) files)" "$?:$found" "0:"
finish
