#!/usr/bin/env bash
# What `make dist` refuses before it writes anything to DIST_DIR:
#  - a DRIVER_FILES folder that holds more than the files of the installer's lists (a signing
#    key, a .git folder, notes), each named;
#  - a signing key without SIGN_TIMESTAMP_URL (SIGN_TIMESTAMP_URL=none signs without one).
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

work=$WORK/refusals
rm -rf "$work"
mkdir -p "$work/dist"
: >"$work/dist/kept"
"$TOP/release/tests/make-standins.sh" "$WIN32_TREE" "$work/standins" || fail "make-standins"
# dist ENV...: make dist of the sources with the variables given; its exit code and stderr.
dist() {
  err=$(cd "$TOP" && env -u SIGN_CERT -u SIGN_KEY -u SIGN_PASS_FILE -u SIGN_TIMESTAMP_URL -u RELEASE_VERSION \
    DIST_DIR="$work/dist" "$@" release/dist.sh 2>&1 >/dev/null)
  rc=$?
}
untouched() {  # WHAT
  expect "$1: DIST_DIR afterwards" "$(ls -A "$work/dist" | tr '\n' ' ')" "kept "
}

# A maker's folder as it often is.
cp -R "$work/standins" "$work/maker"
mkdir -p "$work/maker/certs" "$work/maker/.git/objects/ab" "$work/maker/empty"
openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=maker -days 2 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -passout pass:x -out "$work/maker/certs/signing.pfx"
echo "[core]" >"$work/maker/.git/config"
echo blob >"$work/maker/.git/objects/ab/cdef"
echo "release notes" >"$work/maker/notes.txt"
cp "$work/key.pem" "$work/maker/data/signing.pem"
dist DRIVER_FILES="$work/maker"
expect "extra files in DRIVER_FILES: exit code" "$rc" 1
for named in certs/signing.pfx .git/config .git/objects/ab/cdef notes.txt data/signing.pem empty/; do
  grep -qxF "not a file of the driver package: $named" <<<"$err" && pass "named: $named" ||
    fail "not named: $named in: $err"
done
expect "files of the lists named" "$(grep -c 'not a file of the driver package: .*QDRPrinter' <<<"$err")" 0
untouched "extra files"

# A key without a timestamp.
dist SIGN_CERT="$work/cert.pem" SIGN_KEY="$work/key.pem" DRIVER_FILES="$work/standins"
expect "a key without SIGN_TIMESTAMP_URL: exit code" "$rc" 1
grep -q 'SIGN_CERT needs SIGN_TIMESTAMP_URL' <<<"$err" && pass "the message names SIGN_TIMESTAMP_URL" ||
  fail "the message: $err"
untouched "a key without a timestamp"
finish
