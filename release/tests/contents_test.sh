#!/usr/bin/env bash
# What the release holds, checked as a user or an administrator checks it: SHA256SUMS against
# the artefacts and every file inside them, each signed file's signature (and a copy of it
# changed by one byte after signing, which must fail), the SBOM against the checksums and the
# Debian packages, README.txt, no private key (PEM, PKCS#12, DER) and no test code in any
# shipped file.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

work=$WORK/contents
rm -rf "$work"
mkdir -p "$work"
msi=$(artefact "$DIST" msi)
zip=$(artefact "$DIST" zip)
[ -n "$msi" ] && pass "the MSI: $msi" || fail "no MSI in $DIST/SHA256SUMS"
[ -n "$zip" ] && pass "the driver package: $zip" || fail "no driver package in $DIST/SHA256SUMS"

# Unpacked as a user does: the zip into a folder named after it, beside SHA256SUMS; the MSI's
# files (msiextract) into one named after it.
cp "$DIST/SHA256SUMS" "$DIST/$msi" "$DIST/$zip" "$work/"
(cd "$work" && unzip -q "$zip" -d "${zip%.zip}") || fail "unzip $zip"
(cd "$work" && msiextract -C "$work/msi" "$msi" >/dev/null) || fail "msiextract $msi"
mkdir -p "$work/${msi%.msi}"
find "$work/msi" -type f -exec mv {} "$work/${msi%.msi}/" \;
out=$(cd "$work" && sha256sum -c SHA256SUMS 2>&1)
expect "sha256sum -c SHA256SUMS" "$?" 0
expect "lines of SHA256SUMS checked" "$(grep -c ': OK$' <<<"$out")" "$(wc -l <"$work/SHA256SUMS")"
# Every file of the unpacked artefacts has its line.
unlisted=$(cd "$work" && find "${zip%.zip}" "${msi%.msi}" -type f | sort | while read -r f; do
  grep -q "  $f\$" SHA256SUMS || echo "$f"; done)
expect "files inside the artefacts without a line in SHA256SUMS" "$unlisted" ""

# The files built here are signed; the maker's are left as they come.
signed=("$msi" "${msi%.msi}/QDRSettingTool.exe" "${msi%.msi}/qdrset.exe" "${zip%.zip}/HBTInstaller.exe"
        "${zip%.zip}/driver/amd64/QDRDriverUI.dll")
[ -f "$work/${zip%.zip}/driver/x86/QDRDriverUI.dll" ] && signed+=("${zip%.zip}/driver/x86/QDRDriverUI.dll")
for file in "${signed[@]}"; do
  osslsigncode verify -CAfile "$CA_FILE" -in "$work/$file" >"$work/verify.log" 2>&1
  expect "osslsigncode verify $file" "$?" 0
  # One byte in the middle of the file, outside the signature, changed after signing.
  cp "$work/$file" "$work/changed"
  size=$(stat -c %s "$work/changed")
  python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(int(sys.argv[2])); b = f.read(1); f.seek(int(sys.argv[2])); f.write(bytes([b[0] ^ 0x20]))' \
    "$work/changed" "$((size / 3))"
  osslsigncode verify -CAfile "$CA_FILE" -in "$work/changed" >"$work/verify.log" 2>&1
  expect "osslsigncode verify $file changed after signing fails" "$?" 1
  grep -aq '^Message digest algorithm *: SHA256' <(osslsigncode verify -CAfile "$CA_FILE" -in "$work/$file" 2>&1) &&
    pass "$file is signed with SHA-256" || fail "$file is not signed with SHA-256"
done

# No test code in a shipped program: GoogleTest's texts would show it.
for file in "${signed[@]:1}"; do
  expect "GoogleTest texts in $file" "$(grep -a -c -e 'gtest' -e 'googletest' "$work/$file")" 0
done

# No private key anywhere in the release, PEM, PKCS#12 or DER, in the artefacts and every file
# unpacked from them.
keys=$(python3 "$TOP/release/key_scan.py" "$DIST" "$work/${zip%.zip}" "$work/${msi%.msi}")
expect "private-key material in the release" "$?:$keys" "0:"

# The SBOM: SPDX 2.3, every line of SHA256SUMS in it, the components with the versions of the
# Debian packages they came from.
python3 - "$DIST/sbom.spdx.json" "$DIST/SHA256SUMS" <<'EOF'
import json, subprocess, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
sums = dict(reversed(line.rstrip("\n").split("  ", 1)) for line in open(sys.argv[2], encoding="utf-8"))
failures = []
def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)
check(doc.get("spdxVersion") == "SPDX-2.3", "spdxVersion SPDX-2.3")
check(doc.get("dataLicense") == "CC0-1.0", "dataLicense")
check(doc.get("documentNamespace", "").startswith("https://"), "documentNamespace is a URI")
described = {}
for p in doc["packages"]:
    for c in p.get("checksums", []):
        described[p.get("packageFileName")] = c["checksumValue"]
for f in doc["files"]:
    for c in f["checksums"]:
        if c["algorithm"] == "SHA256":
            described[f["fileName"][2:]] = c["checksumValue"]
    check(any(c["algorithm"] == "SHA1" for c in f["checksums"]), f["fileName"] + " has its SHA-1")
for name, digest in sums.items():
    check(described.get(name) == digest, "SBOM gives the SHA-256 of SHA256SUMS for " + name)
def version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True).stdout
components = {p["name"]: p for p in doc["packages"] if p.get("primaryPackagePurpose") == "LIBRARY"}
expected = {
    "tinyxml2": ("libtinyxml2-dev", "Zlib"),
    "CLI11": ("libcli11-dev", "BSD-3-Clause"),
    "MinGW-w64 runtime (CRT), i686": ("mingw-w64-i686-dev", None),
    "MinGW-w64 runtime (CRT), x86_64": ("mingw-w64-x86-64-dev", None),
    "winpthreads, i686": ("mingw-w64-i686-dev", None),
    "libstdc++, i686": ("g++-mingw-w64-i686-posix", "GPL-3.0-or-later WITH GCC-exception-3.1"),
    "libstdc++, x86_64": ("g++-mingw-w64-x86-64-posix", "GPL-3.0-or-later WITH GCC-exception-3.1"),
    "libgcc, i686": ("gcc-mingw-w64-i686-posix", "GPL-3.0-or-later WITH GCC-exception-3.1"),
}
for name, (package, licence) in expected.items():
    p = components.get(name)
    check(p is not None and p["versionInfo"] == version(package), "%s at %s's version" % (name, package))
    if p is not None and licence:
        check(p["licenseDeclared"] == licence, "%s licence %s" % (name, licence))
ids = {p["SPDXID"]: p["name"] for p in doc["packages"]}
links = {}
for r in doc["relationships"]:
    if r["relationshipType"] == "STATIC_LINK":
        links.setdefault(r["spdxElementId"], set()).add(ids[r["relatedSpdxElement"]])
def linked(suffix):
    return next((v for k, v in links.items() if k.endswith(suffix)), set())
# The settings tool's station window reads its command line with qdrset's parser.
check("CLI11" in linked("qdrset.exe") and "CLI11" in linked("QDRSettingTool.exe")
      and "CLI11" not in linked("HBTInstaller.exe"), "CLI11 in the settings tool's programs only")
check("tinyxml2" in linked("QDRSettingTool.exe") and "tinyxml2" in linked("qdrset.exe")
      and "tinyxml2" not in linked("HBTInstaller.exe"), "tinyxml2 in the settings tool's programs")
check("libstdc++, x86_64" in linked("amd64-QDRDriverUI.dll"), "the x86_64 run time in the plug-in")
sys.exit(1 if failures else 0)
EOF
[ $? -eq 0 ] || fail "the SBOM"

# README.txt: Notepad's UTF-8 (byte-order mark, CRLF), and what an administrator needs.
readme=$DIST/README.txt
expect "README.txt begins with a byte-order mark" "$(head -c3 "$readme" | od -An -tx1 | tr -d ' ')" efbbbf
expect "README.txt lines without CR" "$(grep -c $'[^\r]$' "$readme")" 0
for text in "msiexec /i $msi /qn /l*v" "msiexec /x $msi /qn" "HBTInstaller.exe /quiet /check" \
            "HBTInstaller.exe /quiet /log" "SHA256SUMS" "Get-AuthenticodeSignature" "双击"; do
  grep -qF -- "$text" "$readme" && pass "README.txt: $text" || fail "README.txt lacks '$text'"
done
if [ -f "$DIST/test-signing-ca.crt" ]; then
  grep -q 'TEST-SIGNED' "$readme" && pass "README.txt says the release is test-signed" || fail "README.txt: test-signed"
  openssl x509 -in "$DIST/test-signing-ca.crt" -noout -subject | grep -q TEST &&
    pass "the test CA's subject says TEST" || fail "the test CA's subject"
else
  grep -q 'TEST-SIGNED' "$readme" && fail "README.txt says test-signed" || pass "README.txt: not test-signed"
fi
finish
