#!/usr/bin/env bash
# The driver package as an administrator deploys it: unpacked into a fresh folder, its own
# HBTInstaller.exe run quietly, with the installer tests' fake USB printer connected.
#   driver_test.sh check     /quiet /check says "package ok"
#   driver_test.sh install   /quiet installs the printer (and /quiet /remove takes it away)
#   driver_test.sh tamper    one byte changed in any file of the package, or a file missing:
#                            the run refuses (exit 2) naming the file before it changes
#                            anything, and /check says "package fail"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

root=$WORK/wine-driver
lang=zh_CN
w() { "$WIN32_TREE/wine-run" --root "$root" --lang "$lang" -- "$@"; }
fixture=$WIN32_TREE/installer/tests/win/hbt_fixture.exe
zip=$(artefact "$DIST" zip)
[ -n "$zip" ] || { fail "no driver package in $DIST"; finish; }
driver="HBT Test Driver"   # the name in the stand-ins' config.ini
serial=REL$$

work=$WORK/driver-$1
rm -rf "$work"
mkdir -p "$work"
touch "$work/start"
unpack() {  # FOLDER: the zip, unpacked as "Extract All" does
  rm -rf "$1"
  unzip -q "$DIST/$zip" -d "$1" || fail "unzip $zip"
}
# The installer of the unpacked package, run from it: exit code and the lines it wrote.
installer() {  # FOLDER ARGS...
  local folder=$1
  shift
  out=$(cd "$folder" && w ./HBTInstaller.exe "$@" 2>/dev/null)
  rc=$?
  out=${out//$'\r'/}
}
line() { grep -P "^$1\t" <<<"$out"; }

# A connected printer on USB port 3 and, for the 32-bit installer, Wine's stand-ins of the
# 64-bit spooler (see the installer tests); its own package goes to a folder of its own.
w "$fixture" setup "Z:$work/fixture" "$serial" 3 >/dev/null 2>&1 || fail "fixture setup"
trap 'w "$fixture" teardown "$serial" >/dev/null 2>&1' EXIT

# Nothing of the driver is installed: no printer, driver or monitor, and no copied file.
nothing_installed() {  # WHAT
  installer "$work/pristine" /quiet /check
  expect "$1: printers" "$(line printers | cut -f2-)" $'ok\tnone'
  expect "$1: monitor" "$(line monitor | cut -f2-)" $'ok\t"QDR PJL Monitor" not registered'
  expect "$1: driver" "$(line driver | cut -f2-)" $'ok\t"'"$driver"$'" for Windows x64 not registered'
  # CopyFileW keeps a file's modification time, so the copies are told by their change time.
  local windows=$root/$lang/drive_c/windows copied
  copied=$(find "$windows/system32/spool" "$windows/syswow64/spool" "$windows/system32/QDRPJLMON.dll" -cnewer "$work/start" \
    \( -iname QDRPrinter.gpd -o -iname QDRPrinter.ini -o -iname 'QDRDriverU*.dll' -o -iname QDRPJLMON.dll \) 2>/dev/null)
  expect "$1: files copied into Windows" "$copied" ""
}

case "${1:-}" in
check)
  unpack "$work/package"
  installer "$work/package" /quiet /check
  # (Its exit code is 1 under Wine, whose print spooler runs as no service: the spooler line fails.)
  expect "/check package" "$(line package | cut -f2)" ok
  expect "/check printer" "$(line printer | cut -f2-)" $'ok\tUSB003'
  expect "/check plan" "$(line plan | cut -f2)" ok
  ;;
install)
  unpack "$work/package"
  installer "$work/package" /quiet
  expect "/quiet exit code" "$rc" 0
  expect "/quiet says" "$out" "恭喜，打印机安装成功，打印机名称为: $driver"
  installer "$work/package" /quiet /check
  expect "after the installation: printers" "$(line printers | cut -f2-)" $'ok\t"'"$driver"$'" on USB003'
  expect "after the installation: driver" "$(line driver | cut -f2-)" $'ok\t"'"$driver"$'" for Windows x64 registered'
  installer "$work/package" /quiet /remove
  expect "/quiet /remove exit code" "$rc" 0
  ;;
tamper)
  unpack "$work/pristine"
  files=$(cd "$work/pristine" && find . -type f ! -name HBTInstaller.exe | sed 's|^\./||' | sort)
  [ -n "$files" ] || fail "no files in the package"
  while read -r file; do
    unpack "$work/package"
    # One byte in the middle of the file.
    python3 -c 'import sys; f = open(sys.argv[1], "r+b"); d = f.read(); f.seek(len(d) // 2); f.write(bytes([d[len(d) // 2] ^ 0x01]))' \
      "$work/package/$file"
    shown=${file//\//\\}
    installer "$work/package" /quiet
    expect "$file changed: /quiet exit code" "$rc" 2
    grep -qF -- "$shown" <<<"$out" && pass "$file changed: named in '$out'" || fail "$file changed: '$out' does not name it"
    installer "$work/package" /quiet /check
    expect "$file changed: /check package" "$(line package | cut -f2)" fail
    grep -qF -- "$shown" <<<"$(line package)" && pass "$file changed: /check names it" ||
      fail "$file changed: /check says '$(line package)'"
    nothing_installed "$file changed"
  done <<<"$files"
  # A file taken away.
  unpack "$work/package"
  rm "$work/package/data/QDRPrinter.ini"
  installer "$work/package" /quiet
  expect "data/QDRPrinter.ini missing: /quiet exit code" "$rc" 2
  grep -qF 'data\QDRPrinter.ini' <<<"$out" && pass "the missing file is named" || fail "'$out' does not name it"
  nothing_installed "data/QDRPrinter.ini missing"
  ;;
*)
  echo "usage: driver_test.sh check|install|tamper" >&2
  exit 2
  ;;
esac
finish
