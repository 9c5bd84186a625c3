#!/usr/bin/env bash
# make dist-test: the release's tests (release/tests) under wine.
#   release/dist-test.sh                      makes a release of this tree with the installer
#                                             tests' stand-ins as DRIVER_FILES, and tests it
#   release/dist-test.sh --dist DIR --tree SRC --ca CA.crt
#                                             tests the release in DIR, made from the sources in
#                                             SRC and signed by a certificate of CA.crt
#                                             (release/dist-check.sh does this)
# The upgrade and downgrade tests need the same release one version up and one down: they are
# made from the same sources with RELEASE_VERSION (and the same SIGN_* variables, if any).
# The fixtures (the fake USB printer, the test monitor, the window driver) come from the i686
# test tree, build/win32.
set -euo pipefail
umask 022
top=$(cd "$(dirname "$0")/.." && pwd)
win32=$top/build/win32
work=$top/build/dist-test
dist= tree= ca=
while [ $# -gt 0 ]; do
  case "$1" in
    --dist) dist=$(realpath "$2"); shift 2 ;;
    --tree) tree=$(realpath "$2"); shift 2 ;;
    --ca) ca=$(realpath "$2"); shift 2 ;;
    *) echo "usage: dist-test.sh [--dist DIR --tree SRC --ca CA.crt]" >&2; exit 2 ;;
  esac
done
fail() { echo "dist-test: $*" >&2; exit 1; }
for program in installer/tests/win/hbt_fixture.exe settingtool/tests/qdr_window_driver.exe wine-run; do
  [ -e "$win32/$program" ] || fail "$win32/$program is missing: build the win32 tree first (make win32)"
done

mkdir -p "$work"
# Where a test release says its files are published (nothing answers there).
test_release_url=https://releases.example.invalid/orvanta/
if [ -z "$dist" ]; then
  standins=$work/standins
  "$top/release/tests/make-standins.sh" "$win32" "$standins"
  DRIVER_FILES=$standins DIST_DIR=$work/dist RELEASE_URL=$test_release_url "$top/release/dist.sh"
  dist=$work/dist tree=$top ca=$work/dist/test-signing-ca.crt
fi
[ -n "$tree" ] && [ -n "$ca" ] || fail "--dist needs --tree and --ca"

version=$(sed -n 's/^[0-9a-f]\{64\}  Orvanta-SettingTool-\(.*\)\.msi$/\1/p' "$dist/SHA256SUMS")
IFS=. read -r major minor patch <<<"$version"
up=$major.$minor.$((patch + 1))
if [ "$patch" -gt 0 ]; then down=$major.$minor.$((patch - 1))
elif [ "$minor" -gt 0 ]; then down=$major.$((minor - 1)).0
elif [ "$major" -gt 0 ]; then down=$((major - 1)).99.0
else fail "version $version has no lower one for the downgrade test"; fi
echo "dist-test: $version, with $up for the upgrade and $down for the downgrade"
# Both without RELEASE_URL: a release that has no winget manifest says why.
(unset DRIVER_FILES RELEASE_URL; RELEASE_VERSION=$up DIST_DIR=$work/dist-up "$tree/release/dist.sh" >"$work/dist-up.log") ||
  { cat "$work/dist-up.log"; fail "the release $up"; }
(unset DRIVER_FILES RELEASE_URL; RELEASE_VERSION=$down DIST_DIR=$work/dist-down "$tree/release/dist.sh" \
   >"$work/dist-down.log") || { cat "$work/dist-down.log"; fail "the release $down"; }

rm -rf "$work/tests"
cmake -S "$top/release/tests" -B "$work/tests" -DTOP="$top" -DDIST="$dist" -DDIST_UP="$work/dist-up" \
  -DDIST_DOWN="$work/dist-down" -DDIST_UP_LOG="$work/dist-up.log" -DWIN32_TREE="$win32" -DCA_FILE="$ca" \
  -DWORK="$work/work" >/dev/null
rc=0
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$work/tests" --output-on-failure || rc=$?
for root in "$work/work"/wine-*; do [ -d "$root" ] && "$top/scripts/wine-stop" "$root"; done
exit $rc
