#!/usr/bin/env bash
# Takes the README's pictures of the installer: the shipped i686 HBTInstaller.exe, copied into a
# driver package folder (the fixture does that) with a (fake) printer connected, in a Chinese and
# an English prefix.
# The first run installs and shows its result box; the second finds the printer installed and
# asks the duplicate question. Each picture is taken of the window as it appears. With --dpi N
# the display has N pixels per inch (144 is 150%; prefixes of their own) and the pictures' names
# end in -<percent>.
#   scripts/screenshots-installer.sh [--dpi N] [OUTPUT_DIR]   (after make build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dpi=96 suffix=
if [ "${1:-}" = --dpi ]; then
  dpi=${2:?--dpi needs a number}
  shift 2
  [ "$dpi" = 96 ] || suffix=-$((dpi * 100 / 96))
fi
out=${1:-$top/docs/screenshots}
win32=$top/build/win32
fixture=$win32/installer/tests/win/hbt_fixture.exe
root=$win32/screenshot-wine
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 2048x1536x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; "$top/scripts/wine-stop" "$root"; rm -rf "$work"' EXIT
export DISPLAY=$display QDR_WINE_CAPTURE=1
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
mkdir -p "$out"

# The id of the one visible top-level window of the display (the installer's main dialog
# stays hidden, so it is the box or the prompt), or nothing.
shown_window() {
  xwininfo -root -children -display "$display" 2>/dev/null | awk '/^ +0x/ {print $1}' | while read -r id; do
    if xwininfo -id "$id" -display "$display" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"; break
    fi
  done
}

# shoot LANG NAME: runs the package's installer, saves its window as NAME.png
# once it shows, then ends the run.
shoot() {
  local lang=$1 name=$2 id=""
  (cd "$work/package-$lang" && "$win32/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" -- "$work/package-$lang/HBTInstaller.exe") >/dev/null 2>&1 &
  local run=$!
  for _ in $(seq 600); do id=$(shown_window); [ -n "$id" ] && break; sleep 0.1; done
  [ -n "$id" ] || { echo "screenshots: no window of the installer ($lang, $name)" >&2; exit 1; }
  "$top/scripts/grab-window" "$display" "$id" "$out/$name$suffix.png"
  echo "screenshot: $out/$name$suffix.png"
  WINEPREFIX=$("$win32/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" --init-only) wineserver -k 2>/dev/null || true
  wait $run 2>/dev/null || true
}

for lang in zh_CN en_US; do
  mkdir -p "$work/package-$lang"
  "$win32/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" -- "$fixture" teardown SHOT3 >/dev/null 2>&1 || true
  "$win32/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" -- "$fixture" setup "Z:$work/package-$lang" SHOT3 3
  shoot "$lang" "installer-result-$lang"
  shoot "$lang" "installer-prompt-$lang"
  "$win32/wine-run" --root "$root" --lang "$lang" --dpi "$dpi" -- "$fixture" teardown SHOT3
done
