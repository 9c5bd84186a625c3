#!/usr/bin/env bash
# HBTInstaller.exe /quiet from a shell, as a deployment script runs it: the program in its
# package folder and a connected (fake) printer; install, add a copy, leave alone, remove, and
# check the exit codes and the messages on standard output.
#   quiet_e2e.sh WINE_RUN ROOT LANG HBTINSTALLER_EXE HBT_FIXTURE_EXE
set -uo pipefail
wine_run=$1 root=$2 lang=$3 installer=$4 fixture=$5
export QDR_WINE_CAPTURE=1

run() { "$wine_run" --root "$root" --lang "$lang" -- "$@"; }
package=$(mktemp -d)
serial=E2E$$
cleanup() { run "$fixture" teardown "$serial" >/dev/null 2>&1; rm -rf "$package"; }
trap cleanup EXIT

failures=0
# expect EXIT_CODE OUTPUT ARGS...: runs $program in the package folder.
program=$installer
expect() {
  local code=$1 text=$2
  shift 2
  local out rc
  out=$(cd "$package" && run "$program" "$@" 2>/dev/null)
  rc=$?
  out=${out//$'\r'/}
  if [ "$rc" != "$code" ] || [ "$out" != "$text" ]; then
    echo "FAIL: HBTInstaller.exe $*: exit $rc, output '$out'; expected exit $code, output '$text'"
    failures=$((failures + 1))
  else
    echo "ok: HBTInstaller.exe $* -> exit $rc: $out"
  fi
}

name="HBT Test Driver"
case $lang in
  en_US) installed="Congratulations, the printer is installed successfully, the printer name is: "
         removed="Congratulations, printer deleted successfully"
         insert="Please insert the printer"
         nothing="no printer of the driver to remove" ;;
  *)     installed="恭喜，打印机安装成功，打印机名称为: "
         removed="恭喜，打印机删除成功"
         insert="请插入打印机"
         nothing="没有可删除的该驱动打印机" ;;
esac

expect 1 "$insert" /quiet
# In the i686 tree the fixture also gives Wine the 64-bit spooler's view that the shipped
# 32-bit installer meets on 64-bit Windows. Wine runs the spooler inside the installer's own
# process, so it would load the monitor from syswow64 and look the printer's driver up in
# "Windows NT x86"; the stand-ins are a 32-bit copy of the test monitor in syswow64 and the
# driver's name registered for "Windows NT x86" as well. The installer itself still copies the
# amd64 files, puts the monitor into the real system folder and registers the x64 driver, as it
# must on Windows.
run "$fixture" setup "Z:$package" "$serial" 3 || { echo "FAIL: fixture setup"; exit 1; }
program=$package/HBTInstaller.exe

expect 1 "$nothing" /quiet /remove
expect 0 "$installed$name" /quiet
expect 0 "$installed$name(Copy 1)" /quiet /add
expect 1 "提示: 当前系统已经安装 2 个打印机，是否删除，还是要继续安装?" /quiet
expect 0 "$removed" /quiet /remove
expect 0 "$installed$name" /quiet
expect 0 "$removed" /quiet /remove
expect 1 "$nothing" /quiet /remove

exit $((failures > 0))
