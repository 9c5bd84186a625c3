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
# The keys people keep beside openssl's: OpenSSH, PuTTY and OpenPGP private keys, a PEM key saved
# by Notepad as "Unicode" (UTF-16LE with its mark) and one in UTF-16BE, and a PKCS#8 key as bare
# base64 (pasted without its armour). Each is named by its kind.
ssh-keygen -q -t ed25519 -N '' -C test -f openssh-ed25519
ssh-keygen -q -t rsa -b 2048 -N '' -C test -f openssh-rsa
mv openssh-ed25519.pub openssh-rsa.pub "$work/clean/"
puttygen openssh-ed25519 -O private -o putty.ppk
puttygen openssh-ed25519 -O public -o "$work/clean/putty-public.pub"
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --pinentry-mode loopback --passphrase '' --quick-gen-key 'Test <test@example.invalid>' ed25519 sign 1d \
  2>/dev/null
gpg --batch --pinentry-mode loopback --passphrase '' --armor --export-secret-keys >openpgp.asc 2>/dev/null
gpg --batch --armor --export >"$work/clean/openpgp-public.asc" 2>/dev/null
gpgconf --kill gpg-agent
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE rsa.pem; } >rsa-notepad-unicode.pem
iconv -f UTF-8 -t UTF-16BE rsa.pem >rsa-utf16be.pem
base64 <rsa-pkcs8.der >rsa-pkcs8.b64
base64 -w 0 <ed25519.der >ed25519.b64
# What is no key: a certificate in UTF-16 and as bare base64.
iconv -f UTF-8 -t UTF-16LE "$work/clean/cert.pem" >"$work/clean/cert-utf16.pem"
base64 <"$work/clean/cert.der" >"$work/clean/cert.b64"
declare -A kind=(
  [openssh-ed25519]="OpenSSH private key" [openssh-rsa]="OpenSSH private key" [putty.ppk]="PuTTY private key"
  [openpgp.asc]="OpenPGP private key" [rsa-notepad-unicode.pem]="PEM private key (UTF-16)"
  [rsa-utf16be.pem]="PEM private key (UTF-16)" [rsa-pkcs8.b64]="base64 DER PKCS#8 private key"
  [ed25519.b64]="base64 DER PKCS#8 private key"
)
for key in "${!kind[@]}"; do
  [ -s "$key" ] || fail "$key was not made"
  found=$(python3 "$TOP/release/key_scan.py" "$key")
  grep -qxF "$key: ${kind[$key]}" <<<"$found" && pass "$key: ${kind[$key]}" || fail "$key: '$found', not ${kind[$key]}"
done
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
