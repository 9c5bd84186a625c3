#!/usr/bin/env bash
# make dist: the release. Builds the release trees (optimised, no test code), signs every PE file
# it builds and the MSI, and writes DIST_DIR (default dist/):
#   Orvanta-SettingTool-VERSION.msi     the settings tool and qdrset, i686, per machine
#   Orvanta-DriverPackage-VERSION.zip   the driver package, with DRIVER_FILES only: exactly the
#                                       files of the installer's lists and those built here
#   SHA256SUMS, sbom.spdx.json, README.txt, and test-signing-ca.crt when test-signed
#   winget/                             the winget manifest of the MSI, with RELEASE_URL only
#   chocolatey/                         the Chocolatey package folder of the MSI (choco pack)
# Environment (make passes its command-line variables on):
#   DRIVER_FILES=DIR      the maker's driver files, laid out like the package
#   RELEASE_VERSION=X.Y.Z overrides release/VERSION for this build
#   SIGN_CERT, SIGN_KEY   PEM certificate (chain) and key, or one PKCS#12 file (.p12/.pfx)
#   SIGN_PASS_FILE        a file holding the key's password
#   SIGN_TIMESTAMP_URL    an RFC 3161 time-stamping server, which SIGN_CERT requires; "none"
#                         (or no SIGN_CERT) signs without a timestamp, at SOURCE_DATE_EPOCH
#                         as the signing time, so that the output is byte for byte reproducible
#   RELEASE_URL           the https:// address of the folder the release's files are published
#                         in: the winget manifest's InstallerUrl is it and the MSI's name
#   DIST_DIR              where the artefacts go
# Two runs of one commit with the same key and no timestamp give the same bytes; with
# timestamps, the same bytes once the signatures are removed (release/dist-check.sh,
# release/compare.py).
set -euo pipefail
umask 022
export TZ=UTC LC_ALL=C.UTF-8
top=$(cd "$(dirname "$0")/.." && pwd)
here=$top/release
cd "$top"

fail() { echo "dist: $*" >&2; exit 1; }

version=${RELEASE_VERSION:-$(tr -d ' \r\n' <"$here/VERSION")}
# Windows Installer compares the first three fields: major and minor below 256, build below 65536.
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] &&
  ((BASH_REMATCH[1] < 256 && BASH_REMATCH[2] < 256 && BASH_REMATCH[3] < 65536)) ||
  fail "release version '$version' is not X.Y.Z (X and Y below 256, Z below 65536)"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null) ||
    fail "not a git checkout: set SOURCE_DATE_EPOCH"
fi
export SOURCE_DATE_EPOCH
stamp=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')

out=$(realpath -m "${DIST_DIR:-$top/dist}")
work=$top/build/dist-work
jobs=${JOBS:-$(nproc)}
msi_name=Orvanta-SettingTool-$version.msi
zip_name=Orvanta-DriverPackage-$version.zip
package_dir=Orvanta-DriverPackage-$version

for tool in wixl msibuild msiinfo osslsigncode faketime zip openssl python3 cmake; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/bootstrap.sh"
done
# Package managers download the MSI from there and check it against the manifest's SHA-256.
release_url=${RELEASE_URL:-}
if [ -n "$release_url" ]; then
  [[ $release_url =~ ^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%/+-]*)?$ ]] ||
    fail "RELEASE_URL '$release_url' is not the https:// address of a folder (letters, digits and ._~%/+- only)"
fi

# --- Signing -------------------------------------------------------------------------------
sign_args=()
test_signed=0
if [ -n "${SIGN_CERT:-}${SIGN_KEY:-}" ]; then
  [ -n "${SIGN_CERT:-}" ] || fail "SIGN_KEY without SIGN_CERT"
  [ -f "$SIGN_CERT" ] || fail "SIGN_CERT $SIGN_CERT is not a file"
  case "${SIGN_CERT,,}" in
    *.p12 | *.pfx) sign_args=(-pkcs12 "$SIGN_CERT") ;;
    *)
      [ -n "${SIGN_KEY:-}" ] || fail "SIGN_CERT without SIGN_KEY"
      [ -f "$SIGN_KEY" ] || fail "SIGN_KEY $SIGN_KEY is not a file"
      sign_args=(-certs "$SIGN_CERT" -key "$SIGN_KEY") ;;
  esac
  if [ -n "${SIGN_PASS_FILE:-}" ]; then
    [ -f "$SIGN_PASS_FILE" ] || fail "SIGN_PASS_FILE $SIGN_PASS_FILE is not a file"
    sign_args+=(-readpass "$SIGN_PASS_FILE")
  fi
else
  # A throw-away test CA and code-signing certificate, kept in the build tree, so that the
  # signing path always runs. The key is encrypted; its password is in a file of its own.
  test_signed=1
  "$here/test-signing.sh" "$work/test-signing"
  sign_args=(-certs "$work/test-signing/signing.crt" -key "$work/test-signing/signing.key"
             -readpass "$work/test-signing/password")
fi
# A maker's key needs a timestamp: without one Windows stops trusting every signature once the
# certificate expires or is revoked. SIGN_TIMESTAMP_URL=none says that on purpose; test
# signing needs none.
if [ -n "${SIGN_CERT:-}" ] && [ -z "${SIGN_TIMESTAMP_URL:-}" ]; then
  fail "SIGN_CERT needs SIGN_TIMESTAMP_URL, an RFC 3161 time-stamping server: without a timestamp every \
signature dies with its certificate (SIGN_TIMESTAMP_URL=none signs without one on purpose)"
fi
case "${SIGN_TIMESTAMP_URL:-none}" in
  none) sign_args+=(-time "$SOURCE_DATE_EPOCH") ;;
  *) sign_args+=(-ts "$SIGN_TIMESTAMP_URL") ;;
esac

# sign DESCRIPTION IN OUT
sign() {
  local extra=()
  # For an MSI, the signature covers the streams' metadata too (MsiDigitalSignatureEx).
  [[ $2 == *.msi ]] && extra=(-add-msi-dse)
  rm -f "$3"
  osslsigncode sign -h sha256 -n "$1" "${sign_args[@]}" "${extra[@]}" -in "$2" -out "$3" >"$work/sign.log" 2>&1 ||
    { cat "$work/sign.log" >&2; fail "cannot sign $2"; }
  if [ $test_signed = 1 ]; then
    osslsigncode verify -CAfile "$work/test-signing/ca.crt" -in "$3" >"$work/verify.log" 2>&1 ||
      { cat "$work/verify.log" >&2; fail "the signature of $3 does not verify"; }
  fi
}

# --- The driver files ------------------------------------------------------------------------
# The build puts HBTInstaller.exe and the plug-in (driver/amd64, and driver/x86 when the maker's
# files have that folder) into the package; the maker's folder must not hold them.
driver_files=
x86_plugin=0
if [ -n "${DRIVER_FILES:-}" ]; then
  [ -d "$DRIVER_FILES" ] || fail "DRIVER_FILES $DRIVER_FILES is not a folder"
  driver_files=$(realpath "$DRIVER_FILES")
  [ -d "$driver_files/driver/x86" ] && x86_plugin=1
  # The plug-in and the installer are built here, whatever folder a copy of them sits in.
  clash=$(cd "$driver_files" && find . -type f \( -iname HBTInstaller.exe -o -iname QDRDriverUI.dll \) | sort | head -n1)
  [ -z "$clash" ] || fail "DRIVER_FILES holds ${clash#./}, which the build makes"
  odd=$(cd "$driver_files" && find . ! -type f ! -type d | sort | head -n1)
  [ -z "$odd" ] || fail "DRIVER_FILES holds ${odd#./}, which is neither a file nor a folder"
fi

# --- Release trees -----------------------------------------------------------------------------
# inner/ holds each artefact's files under the artefact's name (the folder that unpacking the
# zip makes); stage/ the MSI's makings.
rm -rf "$work/stage" "$work/inner" "$work/out"
mkdir -p "$work/stage" "$work/inner" "$work/out"
list=$work/package-files.sha256

echo "dist: release $version, SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH ($stamp UTC)"
configure() {  # PRESET [CMAKE ARGS]
  cmake --preset "$1" "${@:2}" >"$work/configure-$1.log" 2>&1 ||
    { cat "$work/configure-$1.log" >&2; fail "cannot configure $1"; }
  # The linker stamps SOURCE_DATE_EPOCH into every program, but ninja does not see it change:
  # a tree built for another commit links its programs again.
  local mark=build/$1/.source-date-epoch
  if [ "$(cat "$mark" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
    find "build/$1" -type f \( -name '*.exe' -o -name '*.dll' \) -delete
    echo "$SOURCE_DATE_EPOCH" >"$mark"
  fi
}
build() {  # PRESET TARGET...
  cmake --build --preset "$1" -j "$jobs" --target "${@:2}" >"$work/build-$1.log" 2>&1 ||
    { tail -n 40 "$work/build-$1.log" >&2; fail "the $1 build failed (log: $work/build-$1.log)"; }
}
configure release-host
build release-host hbt_package_files
package_files=build/release-host/installer/hbt_package_files
# The package holds exactly the files of the installer's lists (and those the build adds): a
# maker's folder often holds more (a signing key, a .git folder, notes), and nothing of that
# may reach the zip.
others() {  # FOLDER: stops naming each entry of FOLDER that is no file of the lists
  local found rc=0
  found=$("$package_files" --others "$1") || rc=$?
  [ $rc -le 1 ] || fail "cannot list $1"
  if [ $rc -eq 1 ]; then
    sed 's/^/not a file of the driver package: /' <<<"$found" >&2
    fail "$2"
  fi
}
[ -z "$driver_files" ] || others "$driver_files" "DRIVER_FILES $driver_files holds what the lines above name; take it out"
configure release-win64 -DHBT_INSTALLER=OFF  # the plug-in only
build release-win64 QDRDriverUI
# The installer carries the list of the package's files, so it is built only with the package.
if [ -n "$driver_files" ]; then
  configure release-win32 -DHBT_INSTALLER=ON -DHBT_PACKAGE_LIST="$list"
else
  configure release-win32 -DHBT_INSTALLER=OFF -DHBT_PACKAGE_LIST=
fi
win32_targets=(QDRSettingTool qdrset)
[ $x86_plugin = 0 ] || win32_targets+=(QDRDriverUI)
build release-win32 "${win32_targets[@]}"

# --- The settings tool's MSI --------------------------------------------------------------------
programs=$work/inner/${msi_name%.msi}
mkdir -p "$programs"
sign "Orvanta打印机设置工具" build/release-win32/settingtool/QDRSettingTool.exe "$programs/QDRSettingTool.exe"
sign "qdrset" build/release-win32/settingtool/qdrset.exe "$programs/qdrset.exe"
touch -d "@$SOURCE_DATE_EPOCH" "$programs"/*

wxs=$here/SettingTool.wxs
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-Fa-f-]*\)".*/\1/p' "$wxs")
[ -n "$upgrade_code" ] || fail "no UpgradeCode in $wxs"
# A version's product code, derived from the upgrade code, so that every build of it has the
# same; the package code changes with anything in the package.
uuid5() { python3 -c 'import sys, uuid; print("{%s}" % str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' "$upgrade_code" "$1"; }
product_code=$(uuid5 "product $version")
package_code=$(uuid5 "package $version $(cat "$wxs" "$programs"/* | sha256sum | cut -d' ' -f1)")
# wixl writes the product's strings in the code page of WINDOWS_LANGUAGE; the imported
# _ForceCodepage then marks the string tables as 936 for Windows Installer. Both stamp the
# current time into the summary information, which faketime fixes.
printf '\r\n\r\n936\t_ForceCodepage\r\n' >"$work/stage/_ForceCodepage.idt"
rm -f "$work/stage/unsigned.msi"
(cd "$work/stage" && WINDOWS_LANGUAGE=zh_CN faketime -f "$stamp" wixl -D Version="$version" \
   -D ProductCode="${product_code//[\{\}]/}" -D BinDir="../inner/${msi_name%.msi}" -o unsigned.msi "$wxs") \
  >"$work/wixl.log" 2>&1 || { cat "$work/wixl.log" >&2; fail "wixl failed"; }
(cd "$work/stage" && WINDOWS_LANGUAGE=zh_CN faketime -f "$stamp" msibuild unsigned.msi -i _ForceCodepage.idt \
   -s "Orvanta打印机设置工具 $version" Orvanta "Intel;2052" "$package_code") \
  >"$work/msibuild.log" 2>&1 || { cat "$work/msibuild.log" >&2; fail "msibuild failed"; }
sign "Orvanta打印机设置工具 $version" "$work/stage/unsigned.msi" "$work/out/$msi_name"

# --- The driver package ---------------------------------------------------------------------------
package=$work/inner/$package_dir
mkdir -p "$package/driver/amd64"
sign "QDRDriverUI" build/release-win64/label/lpdriverui/QDRDriverUI.dll "$package/driver/amd64/QDRDriverUI.dll"
if [ -n "$driver_files" ]; then
  cp -R "$driver_files/." "$package/"
  others "$package" "the driver package holds what the lines above name"
  if [ $x86_plugin = 1 ]; then
    sign "QDRDriverUI" build/release-win32/label/lpdriverui/QDRDriverUI.dll "$package/driver/x86/QDRDriverUI.dll"
  fi
fi
# The files the installer's own lists demand, as the installer looks for them on x64 Windows.
set +e
missing=$("$package_files" "$package")
missing_rc=$?
set -e
[ $missing_rc -le 1 ] || fail "cannot check the driver package"
if [ -z "$driver_files" ]; then
  echo "dist: no DRIVER_FILES, so no driver package; it needs these files of the maker:"
  sed 's/^/missing driver file: /' <<<"$missing"
elif [ $missing_rc -ne 0 ]; then
  sed 's/^/missing driver file: /' <<<"$missing" >&2
  fail "DRIVER_FILES $driver_files lacks the files above"
else
  # Every file's SHA-256, built into the installer, which checks the package against it before
  # it changes anything; the signature of HBTInstaller.exe covers the list.
  (cd "$package" && find . -type f | sed 's|^\./||' | sort | xargs -d '\n' sha256sum) >"$list.new"
  if ! cmp -s "$list.new" "$list"; then mv "$list.new" "$list"; else rm -f "$list.new"; fi
  build release-win32 HBTInstaller
  sign "HBTInstaller" build/release-win32/installer/HBTInstaller.exe "$package/HBTInstaller.exe"
  # Fixed modes, times and order: the zip is the same wherever and whenever it is made.
  find "$package" -type d -exec chmod 0755 {} + -o -type f -exec chmod 0644 {} +
  find "$package" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$package" && find . -type f | sed 's|^\./||' | sort | zip -X -D -q "$work/out/$zip_name" -@)
fi

# --- Checksums, SBOM, README --------------------------------------------------------------------------
# The artefacts by name, then every file inside them under the artefact's name: after "Extract
# All" of the zip beside SHA256SUMS, `sha256sum -c` checks its files where they are.
[ -f "$work/out/$zip_name" ] || rm -rf "$package"
{
  (cd "$work/out" && sha256sum "$msi_name" && if [ -f "$zip_name" ]; then sha256sum "$zip_name"; fi)
  (cd "$work/inner" && find . -type f | sed 's|^\./||' | sort | xargs -d '\n' sha256sum)
} >"$work/out/SHA256SUMS"

sbom_args=(--version "$version" --epoch "$SOURCE_DATE_EPOCH" --sums "$work/out/SHA256SUMS"
           --win32-tree build/release-win32 --win64-tree build/release-win64 --tinyxml2-source .deps/tinyxml2
           --files "$work/inner" --msi "$msi_name" --out "$work/out/sbom.spdx.json")
[ -f "$work/out/$zip_name" ] && sbom_args+=(--zip "$zip_name")
python3 "$here/sbom.py" "${sbom_args[@]}"

# What package managers need, from the built MSI: winget's manifest (with RELEASE_URL), the
# Chocolatey package, and the product code that README.txt gives for Intune.
codes=$(python3 "$here/package_managers.py" --msi "$work/out/$msi_name" --version "$version" \
  --epoch "$SOURCE_DATE_EPOCH" --sbom "$work/out/sbom.spdx.json" --out "$work/out" \
  ${release_url:+--release-url "$release_url"}) || fail "cannot write the package managers' files"
read -r built_product_code built_upgrade_code <<<"$codes"
[ "$built_product_code" = "$product_code" ] || fail "the MSI's product code $built_product_code is not $product_code"

readme_args=(--version "$version" --msi "$msi_name" --product-code "$built_product_code"
             --upgrade-code "$built_upgrade_code" --out "$work/out/README.txt")
[ -f "$work/out/$zip_name" ] && readme_args+=(--zip "$zip_name")
[ $test_signed = 1 ] && readme_args+=(--test-signed)
python3 "$here/readme.py" "${readme_args[@]}"
[ $test_signed = 1 ] && cp "$work/test-signing/ca.crt" "$work/out/test-signing-ca.crt"

# No private key leaves the build tree: the artefacts and every file inside them, unpacked.
if ! python3 "$here/key_scan.py" "$work/out" "$work/inner" >"$work/key-scan.log"; then
  cat "$work/key-scan.log" >&2
  fail "private-key material in the output (above)"
fi

# The artefacts replace those of an earlier run; nothing else in DIST_DIR is touched.
mkdir -p "$out"
rm -f "$out"/Orvanta-SettingTool-*.msi "$out"/Orvanta-DriverPackage-*.zip "$out/SHA256SUMS" \
  "$out/sbom.spdx.json" "$out/README.txt" "$out/test-signing-ca.crt"
rm -rf "$out/winget" "$out/chocolatey"
cp -R "$work/out"/. "$out/"
echo "dist: wrote $(cd "$work/out" && ls | tr '\n' ' ')to $out"
[ $test_signed = 0 ] || echo "dist: test-signed (no SIGN_CERT): not for publication"
[ -n "$release_url" ] || echo "dist: no winget manifest: RELEASE_URL is not set (the https:// address of the folder \
the release's files are published in, which the manifest's InstallerUrl names)"
