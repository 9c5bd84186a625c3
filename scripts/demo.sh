#!/usr/bin/env bash
# The main job, as a person would run it: the console companion of the settings tool under
# wine lists the catalogue and builds the printer messages of a few settings.
set -euo pipefail
build=${1:-build/win64}
here=$(cd "$(dirname "$0")" && pwd)
qdrset() { "$here/wine-run" --root "$build/wine" --lang zh_CN -- "$build/settingtool/qdrset.exe" "$@"; }

echo "== qdrset list"
qdrset list
echo
echo "== qdrset build 设置打印浓度=3 设置串口参数=115200,RTS/CTS,8位 设置制造商名称=ABC 设置碳带长度=30000 清除开机LOGO"
qdrset build 设置打印浓度=3 设置串口参数=115200,RTS/CTS,8位 设置制造商名称=ABC 设置碳带长度=30000 清除开机LOGO
"$here/wine-stop" "$build/wine"
