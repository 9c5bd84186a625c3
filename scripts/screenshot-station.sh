#!/usr/bin/env bash
# Takes the README's pictures of the station window: the shipped i686 QDRSettingTool.exe of the
# release tree (build/release-win32, as make dist builds it), started with --station as an
# operator's shortcut starts it, under Xvfb with six virtual printers on COM1 to COM6. Its log
# holds an earlier run that ended during a unit on COM5, and the printer on COM2 answers ERROR
# to the language. The driver (qdr_window_driver.exe of build/win32) types "1 2 6" and Enter,
# waits for those units to end, then starts COM3, whose 48 KB bitmap takes 51 s at 9600 baud,
# and the picture shows idle (4), running (3), done (1, 6), failed (2) and interrupted (5). A
# second picture
# (OUTPUT-usb.png) shows a station on two USB fixture printers after one was unplugged:
# failed (wine cannot open a fixture) and absent.
#   scripts/screenshot-station.sh [--dpi N] [--lang en_US] [OUTPUT.png]   (after make build)
# The default OUTPUT is docs/screenshots/station-LANG[-PERCENT].png; the USB picture is taken
# at 96 DPI only.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dpi=96 lang=zh_CN
while [ $# -gt 0 ]; do
  case $1 in
    --dpi) dpi=${2:?--dpi needs a number}; shift 2 ;;
    --lang) lang=${2:?--lang needs a language}; shift 2 ;;
    *) break ;;
  esac
done
suffix=$lang
[ "$dpi" = 96 ] || suffix=$lang-$((dpi * 100 / 96))
out=${1:-$top/docs/screenshots/station-$suffix.png}

native=$top/build/native win32=$top/build/win32 release=$top/build/release-win32
# The shipped program, built as the release builds it.
# (The installer needs the driver package, which the pictures do not.)
(cd "$top" && cmake --preset release-win32 -DHBT_INSTALLER=OFF >/dev/null &&
  cmake --build --preset release-win32 --target QDRSettingTool >/dev/null)
driver=$win32/settingtool/tests/qdr_window_driver.exe devices=$win32/settingtool/tests/qdr_devices.exe
for f in "$driver" "$devices" "$native/tools/vprinter/vprinter"; do
  [ -x "$f" ] || { echo "screenshot-station: $f is missing: run make build" >&2; exit 1; }
done
root=$win32/screenshot-wine
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 2560x1600x24 >/dev/null 2>&1 &
xvfb=$!
usb_ids=('USB\VID_0483&PID_5720\QDRSHOT1' 'USB\VID_0483&PID_5720\QDRSHOT2')
run() { "$win32/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" -- "$@"; }
cleanup() {
  for id in "${usb_ids[@]}"; do run "$devices" remove "$id" >/dev/null 2>&1 || true; done
  kill $xvfb 2>/dev/null; "$top/scripts/wine-stop" "$root"; rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display QDR_WINE_CAPTURE=1 QDR_WINE_DPI=$dpi
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
prefix=$("$win32/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" --init-only)
# The station's files where a line keeps them, C:\line (the window shows their paths).
line=$prefix/drive_c/line
rm -rf "$line"; mkdir -p "$line"
profile=门店打印机.qdrprofile
[ "$lang" = zh_CN ] || profile=shop.qdrprofile

picture() {  # RECT OUTPUT: the window's rectangle as the driver wrote it
  read -r x y w h < <(tr -d '\r' <"$1")
  mkdir -p "$(dirname "$2")"
  xwd -root -display "$display" | xwdtopnm 2>/dev/null | pnmcut -left "$x" -top "$y" -width "$w" -height "$h" |
    pnmtopng >"$2"
}

. "$top/settingtool/tests/bmp.sh"
mkbmp "$line/logo.bmp" 576 680
printf '# qdrset profile 2\r\n设置蓝牙名称=Shop-{n:03}\r\n设置语言=简体中文\r\n设置打印浓度=8\r\n下载位图=第一张,logo.bmp\r\n' \
  >"$line/$profile"
# An earlier run: units 1 to 4 done, unit 5 started on COM5 and never ended.
{
  printf '\xEF\xBB\xBFtime,unit,port,item,value,result\r\n'
  for unit in 1 2 3 4; do
    printf '2026-05-01T08:0%s:00+08:00,%s,COM%s,,,started\r\n' "$unit" "$unit" "$unit"
    for row in "设置打印浓度,8" "设置蓝牙名称,Shop-00$unit" "设置语言,简体中文" "下载位图,第一张"; do
      printf '2026-05-01T08:0%s:09+08:00,%s,COM%s,%s,ok\r\n' "$unit" "$unit" "$unit" "$row"
    done
  done
  printf '2026-05-01T08:05:00+08:00,5,COM5,,,started\r\n'
} >"$line/audit.csv"

cat >"$work/operate.sh" <<EOF
#!/usr/bin/env bash
set -euo pipefail
control() { local var=QDR_VPRINTER_CONTROL_\$1; exec 3<>"/dev/tcp/127.0.0.1/\${!var}"; echo "\$2" >&3; head -n1 <&3 >/dev/null; exec 3>&-; }
control 2 "fault 设置语言 error"
run() { "$win32/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" -- "\$@"; }
(cd "$release/settingtool" && run ./QDRSettingTool.exe --station "C:\\line\\$profile" \\
  --ports COM1,COM2,COM3,COM4,COM5,COM6 --baud 9600 --log "C:\\line\\audit.csv") >"$work/app.log" 2>&1 &
app=\$!
# At 9600 baud the bitmap takes the line 51 s, and the run waits for it: COM3 starts once the
# others have ended, and runs while the picture is taken.
run "$driver" station type "1 2 6" wait-ended 1,2,6 150 type 3 wait-sending 3 20 rect "Z:$work/rect" ||
  { run "$driver" station dump; exit 1; }
picture "$work/rect" "$out"
run "$driver" station close-confirm
wait \$app || true
EOF
chmod +x "$work/operate.sh"
export -f picture
export display out work
"$top/tools/vprinter/with-vprinter.sh" "$native/tools/vprinter/vprinter" "$root" "$lang" 1,2,3,4,5,6 -- "$work/operate.sh"

if [ "$dpi" = 96 ]; then
  # Two USB printers; the first is unplugged once both units have ended.
  printf '# qdrset profile 2\r\n设置蓝牙名称=Shop-{n:03}\r\n' >"$line/usb.qdrprofile"
  run "$devices" add-usb QDRSHOT1 3
  run "$devices" add-usb QDRSHOT2 4
  (cd "$release/settingtool" && run ./QDRSettingTool.exe --station 'C:\line\usb.qdrprofile' --ports USB \
    --log 'C:\line\usb.csv') >"$work/app.log" 2>&1 &
  app=$!
  run "$driver" station wait-ended 1,2 60
  run "$devices" remove "${usb_ids[0]}"
  run "$driver" station wait-absent 1 30 rect "Z:$work/rect"
  picture "$work/rect" "${out%.png}-usb.png"
  run "$driver" station close
  wait $app || true
fi
echo "screenshot: $out"
