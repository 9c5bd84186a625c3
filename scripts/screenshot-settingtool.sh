#!/usr/bin/env bash
# Takes the README's picture of the settings tool: the shipped i686 QDRSettingTool.exe of the
# release tree (build/release-win32, as make dist builds it), started
# as a user starts it, under Xvfb with the virtual printer on COM1. A driver program ticks three
# items, fills their panels, picks COM1 and presses Set, as a user's clicks would; the picture
# is taken once the run has ended. A second picture (OUTPUT-profile.png) shows the window after
# a profile was loaded through 载入配置…, and a third (OUTPUT-picture.png) the conversion dialog of
# a photo picked with the download bitmap's 浏览. With --dpi N the display has N pixels per inch
# (144 is 150%, 192 is 200%; a prefix of its own) and only the first picture is taken, by default
# docs/screenshots/settingtool-<percent>.png.
#   scripts/screenshot-settingtool.sh [--dpi N] [--lang en_US] [OUTPUT.png]   (after make build; the photo comes
#                                                               from the bench tree's settingtool_pgm_dither)
# With --lang en_US the user's language is English: the first picture (by default
# docs/screenshots/settingtool-en_US.png) and the conversion dialog's (settingtool-picture-en_US.png).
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
if [ "$lang" != zh_CN ]; then
  out=${1:-$top/docs/screenshots/settingtool-$lang.png}
  picture_out=$(dirname "$out")/settingtool-picture-$lang.png
elif [ "$dpi" = 96 ]; then
  out=${1:-$top/docs/screenshots/settingtool.png}
  picture_out=${out%.png}-picture.png
else
  out=${1:-$top/docs/screenshots/settingtool-$((dpi * 100 / 96)).png}
fi
# The tree's nodes as the user's language shows them: print density, paper sensor, serial port
# settings, and download bitmap.
if [ "$lang" = zh_CN ]; then
  items=(设置打印浓度 设置纸传感器 设置串口参数) download=下载位图 picture_caption=转换图片 photo=风景.png
else
  items=("Set print density" "Set paper sensor" "Set serial parameters") download="Download bitmap"
  picture_caption="Convert picture" photo=landscape.png
fi
native=$top/build/native win32=$top/build/win32 release=$top/build/release-win32
# The shipped program, built as the release builds it (the installer needs the driver package,
# which the pictures do not); the driver program comes from the test tree.
(cd "$top" && cmake --preset release-win32 -DHBT_INSTALLER=OFF >/dev/null &&
  cmake --build --preset release-win32 --target QDRSettingTool >/dev/null)
root=$win32/screenshot-wine
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
# Room for the window at 200%.
Xvfb "$display" -screen 0 2560x1600x24 >/dev/null 2>&1 &
xvfb=$!
app= printer=
trap '[ -n "$app" ] && kill $app 2>/dev/null; [ -n "$printer" ] && kill $printer 2>/dev/null; kill $xvfb 2>/dev/null
      "$top/scripts/wine-stop" "$root"; rm -rf "$work"' EXIT
export DISPLAY=$display QDR_WINE_CAPTURE=1
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

run() { "$win32/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" -- "$@"; }
prefix=$("$top/scripts/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" --init-only)
"$native/tools/vprinter/vprinter" --link "$prefix/ports/com1" --log "$work/printer.jsonl" --ready-file "$work/printer" &
printer=$!
for _ in $(seq 200); do [ -s "$work/printer" ] && break; sleep 0.05; done

# Started from its own folder, as a double-click does.
(cd "$release/settingtool" && run ./QDRSettingTool.exe) >"$work/app.log" 2>&1 &
app=$!
# 1006: Set. Selecting a tree node ticks it; the panels open in the order ticked.
run "$win32/settingtool/tests/qdr_window_driver.exe" \
  tick "${items[0]}" tick "${items[1]}" tick "${items[2]}" \
  choose 0 0 7 type 1 20 choose 2 0 7 port COM1: \
  press 1006 wait-enabled 1006 60 rect "Z:$work/rect"
picture() {  # OUTPUT: the main window's rectangle as the driver wrote it
  read -r x y w h < <(tr -d '\r' <"$work/rect")
  mkdir -p "$(dirname "$1")"
  xwd -root -display "$display" | xwdtopnm 2>/dev/null | pnmcut -left "$x" -top "$y" -width "$w" -height "$h" | pnmtopng >"$1"
}
picture "$out"

if [ "$dpi" != 96 ]; then
  run "$win32/settingtool/tests/qdr_window_driver.exe" close
  wait $app || true
  app=
  kill -TERM $printer 2>/dev/null || true
  echo "screenshot: $out"
  exit 0
fi

# A shop's profile with a logo beside it, loaded as a user loads it (the Chinese window only).
if [ "$lang" = zh_CN ]; then
# The logo: a frame around diagonal stripes (a 0 bit prints a dot and shows black).
. "$top/settingtool/tests/bmp.sh"
mkbmp "$work/logo.bmp" 128 48
{ head -c 62 "$work/logo.bmp"
  for y in $(seq 0 47); do
    for byte in $(seq 0 15); do
      bits=0
      for bit in $(seq 0 7); do
        x=$((byte * 8 + bit))
        if ((x < 3 || x > 124 || y < 3 || y > 44 || (x + y) % 12 < 4)); then white=0; else white=1; fi
        bits=$((bits | white << (7 - bit)))
      done
      printf "\\$(printf %03o $bits)"
    done
  done; } >"$work/logo-striped.bmp"
mv "$work/logo-striped.bmp" "$work/logo.bmp"
printf '# qdrset profile 1\r\n设置串口参数=115200,XON/XOFF,8位,无,偶校验,忽略\r\n设置开机LOGO=logo.bmp\r\n设置打印浓度=8\r\n设置蓝牙名称=Shop-001\r\n' \
  >"$work/门店打印机.qdrprofile"
run "$win32/settingtool/tests/qdr_window_driver.exe" \
  press 1012 load-profile "Z:$work/门店打印机.qdrprofile" rect "Z:$work/rect"
picture "${out%.png}-profile.png"
fi
run "$win32/settingtool/tests/qdr_window_driver.exe" close
wait $app || true
app=

# The conversion dialog: a photo-like picture (made by the bench program) picked with 浏览 in
# the download bitmap's panel, at 384 dots with Floyd-Steinberg, in a fresh window.
bench=$top/build/bench
[ -x "$bench/settingtool/bench/settingtool_pgm_dither" ] ||
  { cmake --preset bench >/dev/null && cmake --build --preset bench --target settingtool_pgm_dither >/dev/null; }
"$bench/settingtool/bench/settingtool_pgm_dither" --make 480 320 "$work/photo.ppm"
pnmtopng "$work/photo.ppm" >"$work/$photo"
(cd "$release/settingtool" && run ./QDRSettingTool.exe) >"$work/app.log" 2>&1 &
app=$!
run "$win32/settingtool/tests/qdr_window_driver.exe" tick "$download" browse 0 "Z:$work/$photo" picture 384 0
# Wine gives a window that another owns an X window of its own, which a grab of the root shows
# black: the dialog is taken by its X window.
id=$(xwininfo -root -children -display "$display" | awk -v caption="$picture_caption" 'index($0, "\"" caption) {print $1; exit}')
[ -n "$id" ] || { echo "screenshot: no conversion dialog" >&2; exit 1; }
"$top/scripts/grab-window" "$display" "$id" "$picture_out"
run "$win32/settingtool/tests/qdr_window_driver.exe" picture-cancel close
wait $app || true
app=
kill -TERM $printer 2>/dev/null || true
echo "screenshot: $out $picture_out"
