#!/usr/bin/env bash
# Screenshots of the driver UI plug-in's three pages (advanced settings, printer status,
# About) in Chinese (zh_CN) and English (en_US) user language, shown by the test host under
# Xvfb, into docs/screenshots/driverui-<page>-<lang>.png.
#   scripts/screenshots-driverui.sh [WIN64_BUILD_TREE]     (default build/win64; made if missing)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
tree=$(realpath -m "${1:-$repo/build/win64}")
out=$repo/docs/screenshots

# xwd needs the display the pages are shown on: run everything on one private Xvfb.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$tree"
fi

if [ ! -f "$tree/CMakeCache.txt" ]; then
  cmake --preset win64 -B "$tree" >/dev/null
fi
cmake --build "$tree" -j2 --target QDRDriverUI lpdriverui_host >/dev/null

host=$tree/label/lpdriverui/tests/lpdriverui_host.exe
dll=$tree/label/lpdriverui/QDRDriverUI.dll
# Prefixes of their own: the sample logo files go into their printer driver directory, and
# no test prefix is touched.
root=$tree/wine-screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Sample files of the driver package: logo.bmp and logo.txt (UTF-16 little-endian).
pbmtext -builtin fixed "QDR Label" 2>/dev/null | pnmscale 4 2>/dev/null |
  pgmtoppm 'rgb:20/50/a0-rgb:ff/ff/ff' 2>/dev/null | ppmtobmp 2>/dev/null >"$work/logo.bmp"
printf 'QDR 标签打印机驱动程序 / QDR label printer driver\r\n版本 / Version 1.0.0\r\n' |
  iconv -f UTF-8 -t UTF-16LE >"$work/logo.txt"

shoot() {  # lang sheet page name
  local lang=$1 sheet=$2 page=$3 name=$4
  rm -f "$work/rect" "$work/done"
  # Inside a Wine desktop window, so that Wine draws the sheet's frame and caption itself (the
  # bare X server has no window manager to draw them).
  QDR_WINE_CAPTURE=1 "$here/wine-run" --root "$root" --lang "$lang" -- explorer "/desktop=driverui,800x600" "Z:$host" "Z:$dll" "$sheet" \
    --page "$page" --rect "Z:$work/rect" --done "Z:$work/done" >"$work/host.log" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    [ -s "$work/rect" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/rect" ]; then
    echo "screenshots-driverui: the host showed no sheet for $name ($lang):" >&2
    cat "$work/host.log" >&2
    wait $pid || true
    exit 1
  fi
  read -r x y w h < <(tr -d "\r" <"$work/rect")
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut "$x" "$y" "$w" "$h" | pnmtopng >"$out/driverui-$name-$lang.png"
  touch "$work/done"
  wait $pid || true
  echo "$out/driverui-$name-$lang.png"
}

for lang in zh_CN en_US; do
  prefix=$("$here/wine-run" --root "$root" --lang "$lang" --init-only)
  # The status page's face has no Chinese glyphs in Wine's fallback for an English user
  # (Windows links a CJK font in): replace it as the prefixes replace the dialog fonts.
  QDR_WINE_CAPTURE=1 "$here/wine-run" --root "$root" --lang "$lang" -- reg add 'HKCU\Software\Wine\Fonts\Replacements' \
    /v "Segoe UI Light" /t REG_SZ /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
  drivers=$prefix/drive_c/windows/system32/spool/drivers/x64
  mkdir -p "$drivers"
  cp "$work/logo.bmp" "$work/logo.txt" "$drivers/"
  shoot "$lang" document 0 advanced
  shoot "$lang" device 0 status
  shoot "$lang" device 1 about
done
"$here/wine-stop" "$root"
