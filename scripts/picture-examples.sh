#!/usr/bin/env bash
# Makes the README's pictures of the picture conversion: a photo-like picture (made by the
# bench program, so nothing outside the project is needed) and what the shipped i686
# qdrset.exe makes of it with each method, side by side at one pixel a dot.
#   scripts/picture-examples.sh [OUTDIR]   (after make build; default docs/pictures)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/docs/pictures}
win32=$top/build/win32 bench=$top/build/bench
root=$win32/screenshot-wine
work=$(mktemp -d)
trap '"$top/scripts/wine-stop" "$root"; rm -rf "$work"' EXIT
export QDR_WINE_CAPTURE=1
[ -x "$bench/settingtool/bench/settingtool_pgm_dither" ] ||
  { cmake --preset bench >/dev/null && cmake --build --preset bench --target settingtool_pgm_dither >/dev/null; }
mkdir -p "$out"

"$bench/settingtool/bench/settingtool_pgm_dither" --make 480 320 "$work/photo.ppm"
pnmtopng "$work/photo.ppm" >"$out/photo.png"
cp "$out/photo.png" "$work/photo.png"

# 200 dots wide each, so that the four fit a page side by side at one pixel a dot.
columns=()
for pair in "none:threshold 128" "ordered:ordered (Bayer 8x8)" "floyd:Floyd-Steinberg" "atkinson:Atkinson"; do
  method=${pair%%:*} label=${pair#*:}
  "$win32/wine-run" --root "$root" -- "$win32/settingtool/qdrset.exe" picture "Z:$work/photo.png" \
    "Z:$work/$method.bmp" --width 200 --dither "$method" >/dev/null
  bmptopnm "$work/$method.bmp" 2>/dev/null >"$work/$method.pbm"
  pbmtext "$label" 2>/dev/null | pnmcrop -white 2>/dev/null | pnmpad -white -top 6 >"$work/$method-label.pbm"
  pnmcat -white -tb -jcenter "$work/$method.pbm" "$work/$method-label.pbm" 2>/dev/null >"$work/$method-column.pbm"
  columns+=("$work/$method-column.pbm")
done
for i in 0 1 2; do pnmpad -white -right 12 "${columns[$i]}" >"${columns[$i]}.padded" && mv "${columns[$i]}.padded" "${columns[$i]}"; done
pnmcat -white -lr -jtop "${columns[@]}" 2>/dev/null | pnmpad -white -left 4 -right 4 -top 4 -bottom 4 | pnmtopng >"$out/four-ways.png"
echo "pictures: $out/photo.png $out/four-ways.png"
