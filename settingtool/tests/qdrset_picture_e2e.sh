#!/usr/bin/env bash
# qdrset picture end to end under wine: pictures made with netpbm converted for both picture
# items and then built as Set sends them; refusals leave an existing OUT as it was.
#   qdrset_picture_e2e.sh WINE_RUN WINE_ROOT LANG QDRSET_EXE
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4
export QDR_WINE_CAPTURE=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

. "$(dirname "$0")/expect.sh"

# Photo-like greys: a diagonal ramp as PNG, a ramp as JPEG and as GIF.
pgmramp -diagonal 400 300 | pnmtopng >"$work/photo.png" 2>/dev/null
pgmramp -lr 200 100 | pnmtojpeg >"$work/photo.jpg" 2>/dev/null
pgmramp -ellipse 64 32 | pamtogif >"$work/badge.gif" 2>/dev/null

# The download bitmap: 384 dots by the aspect, Floyd-Steinberg.
out=$(qdrset picture "Z:$work/photo.png" "Z:$work/download.bmp"); rc=$?
expect_eq "picture exit code" 0 "$rc"
expect_eq "picture report" "Z:$work/download.bmp: 384 x 288 dots, 13886 bytes
下载位图	fits
设置开机LOGO	does not fit: 位图高度超过限制！" "$out"
expect_eq "picture file size" 13886 "$(stat -c %s "$work/download.bmp")"
out=$(qdrset build "下载位图=第一张,Z:$work/download.bmp"); rc=$?
expect_eq "build download exit code" 0 "$rc"
expect_prefix "build download header" $'下载位图\t1B FE 00 30 00 20 01 ' "$out"
expect_eq "build download length" $(( (7 + 48 * 288) * 3 - 1 )) $(( ${#out} - 5 ))

# The logo: fitted to 48 rows, Atkinson, darker.
out=$(qdrset picture "Z:$work/photo.jpg" "Z:$work/logo.bmp" --for 设置开机LOGO --dither atkinson --darkness 10); rc=$?
expect_eq "logo exit code" 0 "$rc"
expect_eq "logo report" "Z:$work/logo.bmp: 96 x 48 dots, 638 bytes (shrunk from 384 dots wide to fit 设置开机LOGO)
下载位图	fits
设置开机LOGO	fits" "$out"
out=$(qdrset build "设置开机LOGO=Z:$work/logo.bmp"); rc=$?
expect_eq "build logo exit code" 0 "$rc"
expect_prefix "build logo header" $'设置开机LOGO\t1D 28 4C 44 02 30 30 0C 30 ' "$out"

# A GIF at 576 dots, ordered, inverted; replacing the file written before.
out=$(qdrset picture "Z:$work/badge.gif" "Z:$work/logo.bmp" --width 576 --dither ordered --invert); rc=$?
expect_eq "gif exit code" 0 "$rc"
expect_prefix "gif report" "Z:$work/logo.bmp: 576 x 288 dots, 20798 bytes" "$out"
expect_eq "gif file replaced" 20798 "$(stat -c %s "$work/logo.bmp")"

# Refusals: exit code 2, the reason on standard error, OUT as it was, no temporary file left.
cp "$work/logo.bmp" "$work/kept.bmp"
head -c 200 "$work/photo.png" >"$work/cut.png"
printf 'not a picture' >"$work/text.png"
for case in "Z:$work/cut.png|cannot read Z:$work/cut.png: 图片文件不完整（可能没有下载或复制完）" \
            "Z:$work/text.png|cannot read Z:$work/text.png: 无法识别的图片格式（可以读取 PNG、JPEG、GIF、BMP、TIFF 和 ICO 图片）" \
            "Z:$work/missing.png|cannot read Z:$work/missing.png: 无法读取文件：Z:$work/missing.png"; do
  in=${case%%|*} message=${case#*|}
  out=$(qdrset picture "$in" "Z:$work/logo.bmp"); rc=$?
  expect_eq "refused $in: exit code" 2 "$rc"
  expect_eq "refused $in: output" "" "$out"
  expect_eq "refused $in: message" "qdrset picture: $message" "$(tr -d '\r' <"$work/err")"
  cmp -s "$work/logo.bmp" "$work/kept.bmp" || { echo "FAIL refused $in: OUT changed"; failures=$((failures + 1)); }
done
out=$(qdrset picture "Z:$work/photo.png" "Z:$work/no such folder/x.bmp"); rc=$?
expect_eq "unwritable exit code" 2 "$rc"
expect_eq "unwritable message" "qdrset picture: cannot write Z:$work/no such folder/x.bmp" "$(tr -d '\r' <"$work/err")"
for args in "--width 0" "--dither random" "--threshold 100" "--darkness 60" "--for 设置打印浓度"; do
  # shellcheck disable=SC2086
  qdrset picture "Z:$work/photo.png" "Z:$work/logo.bmp" $args >/dev/null; rc=$?
  expect_eq "usage $args: exit code" 2 "$rc"
  cmp -s "$work/logo.bmp" "$work/kept.bmp" || { echo "FAIL usage $args: OUT changed"; failures=$((failures + 1)); }
done
leftovers=$(find "$work" -name '*.saving')
expect_eq "no temporary files left" "" "$leftovers"

[ $failures -eq 0 ] && echo "qdrset picture e2e ($lang): all passed"
exit $((failures > 0))
