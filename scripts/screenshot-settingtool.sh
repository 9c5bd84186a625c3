#!/usr/bin/env bash
# Takes the README's picture of the settings tool: under Xvfb, with the virtual printer on
# COM1, three items ticked and filled and a finished run in the status pane.
#   scripts/screenshot-settingtool.sh [OUTPUT.png]   (after make build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/docs/screenshots/settingtool.png}
native=$top/build/native win64=$top/build/win64
root=$win64/screenshot-wine
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; "$top/scripts/wine-stop" "$root"; rm -rf "$work"' EXIT
export DISPLAY=$display QDR_SCREENSHOT_READY="$work/ready" QDR_WINE_CAPTURE=1
sleep 1
"$top/tools/vprinter/with-vprinter.sh" "$native/tools/vprinter/vprinter" "$root" zh_CN 1 -- \
  "$top/scripts/wine-run" --root "$root" -- "$win64/settingtool/tests/settingtool_app_tests.exe" \
  --gtest_also_run_disabled_tests --gtest_filter='*ScreenshotScene' >"$work/log" 2>&1 &
scene=$!
for _ in $(seq 600); do [ -s "$work/ready" ] && break; sleep 0.1; done
[ -s "$work/ready" ] || { cat "$work/log"; echo "screenshot: the scene did not get ready" >&2; exit 1; }
read -r x y w h < <(tr -d '\r' <"$work/ready")
mkdir -p "$(dirname "$out")"
xwd -root -display "$display" | xwdtopnm 2>/dev/null | pnmcut -left "$x" -top "$y" -width "$w" -height "$h" | pnmtopng >"$out"
touch "$work/ready.done"
wait $scene || true
echo "screenshot: $out"
