# Helpers of the release's tests (sourced). The test project passes:
#   TOP         the sources          WIN32_TREE  the i686 test tree (wine-run, fixtures)
#   DIST        the release tested   DIST_UP, DIST_DOWN  the same release one version up, down
#   CA_FILE     the CA that issued the signing certificate
#   WORK        a folder for the tests' prefixes and files
set -uo pipefail
export QDR_WINE_CAPTURE=1
# Wine's menu builder would write launchers for the shortcuts into the real home folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# expect WHAT ACTUAL EXPECTED
expect() { if [ "$2" == "$3" ]; then pass "$1: $2"; else fail "$1: '$2', expected '$3'"; fi; }
finish() { exit $((failures > 0)); }

# The release's version, its MSI and zip, from its SHA256SUMS.
artefact() {  # DIST SUFFIX
  sed -n "s/^[0-9a-f]\{64\}  \([^/]*\.$2\)$/\1/p" "$1/SHA256SUMS"
}
version_of() {  # DIST
  artefact "$1" msi | sed 's/^Orvanta-SettingTool-\(.*\)\.msi$/\1/'
}
# The SHA-256 that SHA256SUMS of DIST gives for NAME.
listed_sha256() {  # DIST NAME
  awk -v name="$2" '$2 == name { print $1 }' "$1/SHA256SUMS"
}
