#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine, as root.
# Quick when all is there: it only asks apt when a package or the fetched source is missing.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
deps="$top/.deps"

packages=(
  cmake ninja-build make
  g++ clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  wine wine64 xvfb xauth x11-apps netpbm fonts-wqy-microhei
  locales libc-bin
  libtinyxml2-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  dpkg-dev
)
locales_wanted=(zh_CN.UTF-8 zh_TW.UTF-8 en_US.UTF-8)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    echo "bootstrap: '$*' needs root" >&2; exit 1; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
apt_updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  as_root apt-get update -qq
  apt_updated=1
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# glibc locales: Wine derives the user's language and ANSI code page from LANG.
gen=0
for l in "${locales_wanted[@]}"; do
  norm=$(echo "$l" | sed 's/UTF-8/utf8/')
  if ! locale -a 2>/dev/null | grep -qx "$norm"; then
    as_root sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    gen=1
  fi
done
[ $gen -eq 0 ] || as_root locale-gen >/dev/null

# tinyxml2's source, the same version as the native library, for the Windows builds.
version=$(dpkg-query -W -f='${source:Version}' libtinyxml2-dev)
upstream=${version#*:}; upstream=${upstream%%-*}; upstream=${upstream%%+*}
src_dir="$deps/tinyxml2"
if [ ! -f "$src_dir/tinyxml2.cpp" ] || [ "$(cat "$src_dir/.version" 2>/dev/null)" != "$version" ]; then
  if ! apt-cache showsrc tinyxml2 2>/dev/null | grep -q '^Package: tinyxml2'; then
    # Source entries mirror the machine's own binary entries for this release.
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    list=/etc/apt/sources.list.d/bootstrap-deb-src
    tmp=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v RS= -v ORS='\n\n' \
        '/Types:[ a-z-]*deb/ && /Suites:[^\n]*'"$codename"'/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
    done
    [ -s "$tmp" ] && as_root cp "$tmp" "$list.sources"
    if [ -f /etc/apt/sources.list ]; then
      grep -E "^deb [^#]*\b$codename\b" /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$tmp" || true
      [ -s "$tmp" ] && as_root cp "$tmp" "$list.list"
    fi
    rm -f "$tmp"
    as_root apt-get update -qq
  fi
  rm -rf "$deps/tinyxml2-fetch" "$src_dir"
  mkdir -p "$deps/tinyxml2-fetch"
  (cd "$deps/tinyxml2-fetch" && apt-get source -qq --only-source "tinyxml2=$version" >/dev/null 2>&1 \
     || apt-get source -qq --only-source tinyxml2 >/dev/null)
  unpacked=$(find "$deps/tinyxml2-fetch" -maxdepth 2 -name tinyxml2.cpp -printf '%h\n' | head -n1)
  [ -n "$unpacked" ] || { echo "bootstrap: tinyxml2 source not found" >&2; exit 1; }
  mv "$unpacked" "$src_dir"
  rm -rf "$deps/tinyxml2-fetch"
  echo "$version" >"$src_dir/.version"
fi
echo "bootstrap: ready"
