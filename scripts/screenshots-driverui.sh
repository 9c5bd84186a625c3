#!/usr/bin/env bash
# Screenshots of the driver UI plug-in's three pages (advanced settings, printer status,
# About) in Chinese (zh_CN) and English (en_US) user language, shown by the test host under
# Xvfb, into docs/screenshots/driverui-<page>-<lang>.png. With --dpi N the display has N pixels
# per inch (144 is 150%; prefixes of their own) and the names end in -<percent>; --out DIR
# writes them elsewhere.
#   scripts/screenshots-driverui.sh [--dpi N] [--out DIR] [WIN64_BUILD_TREE]
#                                   (default build/win64; made if missing)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
dpi=96 out=$repo/docs/screenshots
while [ $# -gt 0 ]; do
  case "$1" in
    --dpi) dpi=$2; shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    *) break ;;
  esac
done
tree=$(realpath -m "${1:-$repo/build/win64}")
suffix=
[ "$dpi" = 96 ] || suffix=-$((dpi * 100 / 96))
# Wine's desktop window, which holds the sheet: 800 x 600 at 96 DPI, scaled.
desktop=$((800 * dpi / 96))x$((600 * dpi / 96))

# xwd needs the display the pages are shown on: run everything on one private Xvfb.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 2048x1536x24" "$0" --dpi "$dpi" --out "$out" "$tree"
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
  QDR_WINE_CAPTURE=1 "$here/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" -- explorer "/desktop=driverui,$desktop" "Z:$host" "Z:$dll" "$sheet" \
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
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut "$x" "$y" "$w" "$h" | pnmtopng >"$out/driverui-$name-$lang$suffix.png"
  touch "$work/done"
  wait $pid || true
  echo "$out/driverui-$name-$lang$suffix.png"
}

for lang in zh_CN en_US; do
  prefix=$("$here/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" --init-only)
  # The status page's face has no Chinese glyphs in Wine's fallback for an English user
  # (Windows links a CJK font in): replace it as the prefixes replace the dialog fonts.
  QDR_WINE_CAPTURE=1 "$here/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" -- reg add 'HKCU\Software\Wine\Fonts\Replacements' \
    /v "Segoe UI Light" /t REG_SZ /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
  drivers=$prefix/drive_c/windows/system32/spool/drivers/x64
  mkdir -p "$drivers"
  cp "$work/logo.bmp" "$work/logo.txt" "$drivers/"
  shoot "$lang" document 0 advanced
  shoot "$lang" device 0 status
  shoot "$lang" device 1 about
done
"$here/wine-stop" "$root"
