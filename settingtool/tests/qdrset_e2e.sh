#!/usr/bin/env bash
# qdrset end to end under wine: list, show and build, in one user language.
#   qdrset_e2e.sh WINE_RUN WINE_ROOT LANG QDRSET_EXE
set -uo pipefail
wine_run=$1 root=$2 lang=$3 exe=$4
export QDR_WINE_CAPTURE=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

. "$(dirname "$0")/expect.sh"
. "$(dirname "$0")/bmp.sh"

# list: the 27 items in key order.
out=$(qdrset list); rc=$?
expect_eq "list exit code" 0 "$rc"
expect_eq "list count" 27 "$(printf '%s\n' "$out" | wc -l)"
expect_eq "list first" $'打印机设置\t下载位图\t5\t1\t\tDownload bitmap' "$(printf '%s\n' "$out" | head -n1)"
expect_eq "list five columns" $'打印机设置\t下载位图\t5\t1\t' "$(printf '%s\n' "$out" | head -n1 | cut -f1-5)"
expect_eq "list last" $'蓝牙设置\t退出设置模式\t0\t0\t1\tExit setting mode' "$(printf '%s\n' "$out" | tail -n1)"
expect_eq "list order" "下载位图 打印位图 清除开机LOGO 设置NFC校验密码" "$(printf '%s\n' "$out" | cut -f2 | head -n4 | tr '\n' ' ' | sed 's/ $//')"

out=$(qdrset show 设置串口参数)
case $lang in zh_CN) baud="list “波特率”, default “9600”:" ;; *) baud="list “Baud rate”, default “9600”:" ;; esac
case "$out" in *"$baud"*) ;; *) echo "FAIL show"; echo "$out"; failures=$((failures + 1)) ;; esac

# build: every worked example.
mkbmp "$work/download.bmp" 384 100
mkbmp "$work/logo.bmp" 200 40
out=$(qdrset build 进入设置模式 设置打印浓度=3 设置蓝牙类型=打印机类型 设置纸传感器=20 设置制造商名称=ABC \
  设置串口参数=9600,XON/XOFF,8位,无,偶校验,忽略 设置串口参数 清除开机LOGO 设置NFC校验密码=a1b2c3 设置碳带长度=30000)
expect_eq "build exit code" 0 $?
expected=$'进入设置模式\t1B 09
设置打印浓度\t1B FD 02
设置蓝牙类型\t1B 14 06 30 34 30 36 38 30
设置纸传感器\t1B 28 32 30
设置制造商名称\t1B 1B 03 41 42 43
设置串口参数\t1B 23 33
设置串口参数\t1B 23 23
清除开机LOGO\t1D 28 4C 02 00 31 30
设置NFC校验密码\t1D 28 4C 08 00 32 30 61 31 62 32 63 33
设置碳带长度\t1D 28 4C 06 00 33 30 00 00 75 30'
expect_eq "build worked examples" "$expected" "$out"

out=$(qdrset build "下载位图=第二张,Z:$work/download.bmp")
expect_prefix "download bitmap header" $'下载位图\t1B FE 01 30 00 64 00 FF' "$out"
expect_eq "download bitmap length" $(( 7 * 3 + 4800 * 3 - 1 )) $(( ${#out} - 5 ))
expect_eq "download bitmap raster" "FF FF" "${out: -5}"
out=$(qdrset build "设置开机LOGO=Z:$work/logo.bmp")
expect_prefix "logo header" $'设置开机LOGO\t1D 28 4C 64 04 30 30 1C 28 FF' "$out"
expect_eq "logo length" $(( 3 + 2 + 1124 )) $(( (${#out} - 9 + 1) / 3 ))

# Job files: a profile applied as arguments.
printf '# profile\r\n设置打印浓度=3\r\n\r\n设置语言=简体中文\r\n' >"$work/job.txt"
out=$(qdrset build --job "Z:$work/job.txt" 清除开机LOGO)
expect_eq "job file" $'设置打印浓度\t1B FD 02\n设置语言\t1B 16 01\n清除开机LOGO\t1D 28 4C 02 00 31 30' "$out"

# Text goes out in the user's ANSI code page.
case "$lang" in
  zh_CN) text_bytes="02 A8 A6"; cjk_bytes="04 B4 F2 D3 A1" ;;   # GBK: é is a pinyin letter
  en_US) text_bytes="01 E9"; cjk_bytes="02 3F 3F" ;;           # 1252: Chinese becomes "?"
esac
out=$(qdrset build 设置制造商名称=é 设置制造商名称=打印)
expect_eq "ANSI text in $lang" $'设置制造商名称\t1B 1B '"$text_bytes"$'\n设置制造商名称\t1B 1B '"$cjk_bytes" "$out"

# Refusals: exit code 2, nothing on standard output, the message on standard error.
# The system's reason for a missing file, in the user's language (Wine's texts).
# The messages follow the user's language.
case $lang in
  zh_CN) refusals=("设置纸传感器|“设置纸传感器”中还未填写！"
                   "设置蓝牙密码=abc|“设置蓝牙密码”项目中填写的参数不对！"
                   "设置纸传感器=40|设置纸传感器: 输入失败: 超过限制数值大小"
                   "设置开机LOGO=Z:$work/missing.bmp|设置开机LOGO: cannot read Z:$work/missing.bmp: 找不到文件。")
         monochrome="该功能仅支持单色位图！" ;;
  *) refusals=("设置纸传感器|“Set paper sensor” has not been filled in."
               "设置蓝牙密码=abc|The value entered for “Set Bluetooth password” is not valid."
               "Set paper sensor=40|Set paper sensor: Entry refused: The value is larger than the limit."
               "设置开机LOGO=Z:$work/missing.bmp|Set power-on logo: cannot read Z:$work/missing.bmp: File not found.")
     monochrome="Only monochrome bitmaps can be used here." ;;
esac
for case in "${refusals[@]}" "nonsense|unknown item “nonsense” (qdrset list shows the items)"; do
  arg=${case%%|*} message=${case#*|}
  out=$(qdrset build 设置打印浓度=3 "$arg"); rc=$?
  expect_eq "refusal exit code: $arg" 2 "$rc"
  expect_eq "refusal stdout: $arg" "" "$out"
  expect_eq "refusal message: $arg" "$message" "$(tr -d '\r' <"$work/err")"
done
mkbmp "$work/deep.bmp" 8 1 24
out=$(qdrset build "设置开机LOGO=Z:$work/deep.bmp"); rc=$?
expect_eq "bitmap refusal" "2 $monochrome" "$rc $(tr -d '\r' <"$work/err")"

# Items and list entries by their English names build the same bytes in every language, and
# --lang chooses the language of the messages whatever the user's.
out=$(qdrset build "Set print density=3" "set language=Simplified Chinese" \
  "Set serial parameters=9600,XON/XOFF,8 bits,None,Even,Ignore" "Clear power-on logo")
expect_eq "English names" $'设置打印浓度\t1B FD 02\n设置语言\t1B 16 01\n设置串口参数\t1B 23 33\n清除开机LOGO\t1D 28 4C 02 00 31 30' "$out"
printf 'Set print density=3\r\nSet language=Simplified Chinese\r\n' >"$work/english.txt"
out=$(qdrset build --job "Z:$work/english.txt")
expect_eq "English profile" $'设置打印浓度\t1B FD 02\n设置语言\t1B 16 01' "$out"
out=$(qdrset build --lang en 设置纸传感器=40); rc=$?
expect_eq "--lang en" "2 Set paper sensor: Entry refused: The value is larger than the limit." "$rc $(tr -d '\r' <"$work/err")"
out=$(qdrset --lang zh build "Set paper sensor=40"); rc=$?
expect_eq "--lang zh" "2 设置纸传感器: 输入失败: 超过限制数值大小" "$rc $(tr -d '\r' <"$work/err")"
out=$(qdrset show --lang en 下载位图)
expect_contains "show in English" $'list “Position”, default “Bitmap 1”:\n  “Bitmap 1” (“第一张”) = 00' "$out"
out=$(qdrset show --lang zh "Download bitmap")
expect_contains "show in Chinese" $'list “位置”, default “第一张”:\n  “第一张” (“Bitmap 1”) = 00' "$out"
out=$(qdrset show --lang pseudo "Download bitmap")
expect_contains "show pseudo-translated" "[ţîƥ: [Ñöţé: ţĥé ƒîļé îš áţ ɱöšţ 48 ĶƁ.···········]··]" "$out"
out=$(qdrset --lang fr list); rc=$?
expect_eq "--lang refused" "2 " "$rc $out"
out=$(qdrset frobnicate); expect_eq "unknown command exit code" 2 $?

# One declaration of the commands: each one's help, and refusals of unknown options.
out=$(qdrset set --help); rc=$?
expect_eq "set --help exit code" 0 "$rc"
for option in --port --baud --transcript --job --batch --count --start --log; do
  case "$out" in *"$option"*) ;; *) echo "FAIL set --help lacks $option"; failures=$((failures + 1)) ;; esac
done
out=$(qdrset build --frobnicate 设置打印浓度=3); rc=$?
expect_eq "unknown option" "2 " "$rc $out"
out=$(qdrset); expect_eq "no command" "2 " "$? $out"

[ $failures -eq 0 ] && echo "qdrset e2e ($lang): all passed"
exit $((failures > 0))
