#!/usr/bin/env bash
# The settings tool's MSI under Wine's msiexec, in a fresh WoW64 prefix of an English (code
# page 1252) user, so that the Chinese names must come through the package's own code page.
# The phases run in this order, each on what the one before left:
#   msi_test.sh install     msiexec /i /qn: the files, the shortcut, the Uninstall entry; the
#                           installed QDRSettingTool.exe opens its window, qdrset.exe list runs
#   msi_test.sh upgrade     a higher version replaces it: one Uninstall entry, the new version
#   msi_test.sh downgrade   a lower version is refused, the installed one left as it was
#   msi_test.sh remove      msiexec /x /qn leaves no file, folder, key or shortcut
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

root=$WORK/wine-msi
lang=en_US
w() { "$WIN32_TREE/wine-run" --root "$root" --lang "$lang" -- "$@"; }
# Wine's own programs (msiexec, reg) are not i686 files: the plain wrapper runs them.
wine_tool() { "$TOP/scripts/wine-run" --root "$root" --lang "$lang" -- "$@"; }
prefix=$root/$lang
folder="$prefix/drive_c/Program Files (x86)/Orvanta"
programs=$folder/SettingTool
shortcut="$prefix/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Orvanta打印机设置工具.lnk"
uninstall='HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall'
name=Orvanta打印机设置工具

# The Uninstall entries of the product as "DisplayName|Publisher|DisplayVersion|NoModify|NoRepair",
# one per line (reg export writes UTF-16).
entries() {
  local file=$WORK/uninstall.reg
  rm -f "$file"
  wine_tool reg export "$uninstall" "Z:$file" /y >/dev/null 2>&1
  iconv -f UTF-16 -t UTF-8 "$file" 2>/dev/null | tr -d '\r' | awk -v name="$name" '
    function flush() { if (display == name) print display "|" publisher "|" version "|" modify "|" repair }
    /^\[/ { flush(); display = publisher = version = modify = repair = "" }
    /^"DisplayName"=/ { display = substr($0, 16, length($0) - 16) }
    /^"Publisher"=/ { publisher = substr($0, 14, length($0) - 14) }
    /^"DisplayVersion"=/ { version = substr($0, 19, length($0) - 19) }
    /^"NoModify"=/ { modify = $0; sub(/.*:0*/, "", modify) }
    /^"NoRepair"=/ { repair = $0; sub(/.*:0*/, "", repair) }
    END { flush() }'
}

# The installed programs are those of DIST, byte for byte.
installed_from() {  # DIST
  local version
  version=$(version_of "$1")
  for program in QDRSettingTool.exe qdrset.exe; do
    expect "installed $program is that of $version" "$(sha256sum "$programs/$program" 2>/dev/null | cut -d' ' -f1)" \
      "$(listed_sha256 "$1" "Orvanta-SettingTool-$version/$program")"
  done
}

msiexec() {  # EXPECTED_EXIT DIST /i|/x
  local msi log=$WORK/msiexec-$(version_of "$2")-${3#/}.log rc
  msi=$(artefact "$2" msi)
  wine_tool msiexec "$3" "Z:$2/$msi" /qn /l*v "Z:$log" >/dev/null 2>&1
  rc=$?
  # The shell sees the exit code modulo 256: 1603 (installation refused) is 67.
  expect "msiexec $3 $msi exit code" "$rc" "$1"
}

case "${1:-}" in
install)
  rm -rf "$root"
  version=$(version_of "$DIST")
  msiexec 0 "$DIST" /i
  installed_from "$DIST"
  [ -f "$shortcut" ] && pass "the Start-menu shortcut is there" || fail "no shortcut $shortcut"
  # A plain shortcut: no Windows Installer descriptor (LinkFlags bit HasDarwinID, 0x1000), the
  # program's own path as its target.
  flags=$(od -An -tu4 -j20 -N4 "$shortcut" 2>/dev/null | tr -d ' ')
  expect "the shortcut is advertised" "$(((${flags:-4096} & 0x1000) != 0))" 0
  grep -aq 'C:\\Program Files (x86)\\Orvanta\\SettingTool\\QDRSettingTool.exe' "$shortcut" &&
    pass "the shortcut points at the installed QDRSettingTool.exe" || fail "the shortcut's target"
  expect "Uninstall entry" "$(entries)" "$name|Orvanta|$version|1|1"

  out=$(w "$programs/qdrset.exe" list 2>&1)
  rc=$?
  expect "installed qdrset.exe list exit code" "$rc" 0
  grep -q '设置打印浓度' <<<"$out" && pass "qdrset list names the catalogue's items" || fail "qdrset list: $out"

  # Started as the shortcut starts it; the test tree's window driver waits for its main window,
  # reads its place and closes it.
  (cd "$programs" && QDR_WINE_CAPTURE=0 w ./QDRSettingTool.exe) >/dev/null 2>&1 &
  app=$!
  w "$WIN32_TREE/settingtool/tests/qdr_window_driver.exe" rect "Z:$WORK/window" close
  expect "the window driver found the window" "$?" 0
  read -r _ _ width height < <(tr -d '\r' <"$WORK/window" 2>/dev/null)
  [ "${width:-0}" -gt 0 ] && [ "${height:-0}" -gt 0 ] && pass "the main window is ${width}x$height" ||
    fail "the main window has no size"
  end=$((SECONDS + 60))
  while kill -0 "$app" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.2; done
  if kill -0 "$app" 2>/dev/null; then kill "$app"; fail "QDRSettingTool.exe did not end when closed"; fi
  wait "$app" 2>/dev/null
  ;;
upgrade)
  msiexec 0 "$DIST_UP" /i
  expect "Uninstall entries after the upgrade" "$(entries)" "$name|Orvanta|$(version_of "$DIST_UP")|1|1"
  installed_from "$DIST_UP"
  ;;
downgrade)
  msiexec 67 "$DIST_DOWN" /i
  grep -aq "WIX_DOWNGRADE_DETECTED" "$WORK/msiexec-$(version_of "$DIST_DOWN")-i.log" &&
    pass "msiexec found the newer version" || fail "the log does not tell the downgrade"
  expect "Uninstall entries after the refused downgrade" "$(entries)" "$name|Orvanta|$(version_of "$DIST_UP")|1|1"
  installed_from "$DIST_UP"
  ;;
remove)
  msiexec 0 "$DIST_UP" /x
  [ ! -e "$folder" ] && pass "no Program Files (x86)\\Orvanta" || fail "left: $(find "$folder")"
  [ ! -e "$shortcut" ] && pass "no shortcut" || fail "the shortcut is left"
  expect "Uninstall entries after removal" "$(entries)" ""
  # Nothing of the product anywhere in the registry: the server writes it out when it stops.
  "$TOP/scripts/wine-stop" "$root"
  left=$(grep -a -c -i -e 'orvanta' -e 'QDRSettingTool' "$prefix"/*.reg | awk -F: '{ n += $2 } END { print n + 0 }')
  expect "registry values naming the product" "$left" 0
  ;;
*)
  echo "usage: msi_test.sh install|upgrade|downgrade|remove" >&2
  exit 2
  ;;
esac
finish
