#!/usr/bin/env bash
# The installer tests' stand-ins for the maker's driver files, as a DRIVER_FILES folder: the
# package the test fixture writes (data\config.ini naming "HBT Test Driver", placeholders of
# the universal driver's files, the test port monitor), without the plug-in, which the release
# builds itself, and without the sub-folder the installer tests use to show that sub-folders are
# not copied: a release's package holds only the files of the installer's lists.
#   make-standins.sh WIN32_TREE FOLDER
set -euo pipefail
win32=$1 folder=$2
rm -rf "$folder"
mkdir -p "$(dirname "$folder")"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
QDR_WINE_CAPTURE=1 "$win32/wine-run" --root "$win32/wine" -- "$win32/installer/tests/win/hbt_fixture.exe" \
  package "Z:$(realpath -m "$folder")" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
find "$folder" -iname QDRDriverUI.dll -delete
rm -rf "$folder/driver/amd64/sub"
[ -f "$folder/data/config.ini" ] || { echo "make-standins: no package in $folder" >&2; exit 1; }
