#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine, as root.
# Quick when all is there: it only asks apt when a package or the fetched source is missing.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
deps="$top/.deps"

packages=(
  cmake ninja-build make
  g++ clang libclang-rt-14-dev clang-format-14
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  wine wine64 xvfb xauth x11-apps x11-utils netpbm fonts-wqy-microhei file
  locales libc-bin
  libtinyxml2-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev
  dpkg-dev
  # make dist: the MSI (wixl, msibuild; msiextract for the tests), signatures, fixed times, the zip,
  # the test signing key, the SBOM and README writers.
  wixl msitools osslsigncode faketime zip unzip openssl python3
  # The release's key-scan test makes an OpenSSH, a PuTTY and an OpenPGP key of each kind; its
  # package managers' test reads the winget manifest as YAML.
  openssh-client putty-tools gnupg python3-yaml
  # A line's database: each test starts a private PostgreSQL server; wine's odbc32 hands every
  # call to the host's unixODBC, which loads the PostgreSQL driver of the program's architecture.
  postgresql unixodbc odbc-postgresql
)
locales_wanted=(zh_CN.UTF-8 zh_TW.UTF-8 en_US.UTF-8)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    echo "bootstrap: '$*' needs root" >&2; exit 1; fi
}

# The shipped programs are 32-bit: Wine's i386 loader runs them (under qemu-user, below).
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "bootstrap: enabling the i386 architecture for wine32"
  as_root dpkg --add-architecture i386
  as_root apt-get update -qq
fi
packages+=(wine32:i386 libodbc2:i386 odbc-postgresql:i386)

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
# qemu-user runs Wine's i386 loader on kernels without a 32-bit mode. Debian 12's qemu-user
# (7.2) needs about a minute per Windows process start (its page bookkeeping of Wine's large
# reservations); the next release's (10.0) is a static binary with no dependencies that starts
# the same process in a fraction of a second. It is fetched from the machine's own mirror
# through a private apt configuration, so the machine's sources never name the next release.
qemu=/usr/local/libexec/qdr-qemu-i386
qemu_wanted=10
qemu_major() { "$1" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\).*/\1/p'; }
if [ "$(qemu_major "$qemu")" != "$qemu_wanted" ]; then
  echo "bootstrap: fetching qemu-user $qemu_wanted for the 32-bit Wine loader"
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  next=$(case $codename in bookworm) echo trixie ;; *) echo "" ;; esac)
  [ -n "$next" ] || { echo "bootstrap: no next release known after '$codename' for qemu-user" >&2; exit 1; }
  apt_dir=$(mktemp -d)
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # The machine's own binary entries for this release, with the next release's suites.
    awk -v RS= -v ORS='\n\n' -v old="$codename" -v new="$next" \
      '/Types:[ a-z-]*deb([ \n]|$)/ && /Suites:[^\n]*'"$codename"'/ {
         n = split($0, lines, "\n"); out = ""
         for (i = 1; i <= n; i++) {
           line = lines[i]
           if (line ~ /^Suites:/) { gsub(old "-updates", "", line); gsub(old, new, line) }
           out = out line "\n"
         }
         printf "%s\n", out }' "$f" >>"$apt_dir/next.sources"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E "^deb [^#]*\b$codename(-security)?\b" /etc/apt/sources.list | sed "s/\b$codename\b/$next/" \
      >"$apt_dir/next.list" || true
  fi
  [ -s "$apt_dir/next.sources" ] || [ -s "$apt_dir/next.list" ] ||
    { echo "bootstrap: no apt source entries to derive the next release's from" >&2; exit 1; }
  touch "$apt_dir/next.sources" "$apt_dir/next.list"
  opts=(-o "Dir::Etc::sourcelist=$apt_dir/next.list" -o "Dir::Etc::sourceparts=$apt_dir/parts"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Architectures::=amd64"
        -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
  mkdir -p "$apt_dir/parts" && cp "$apt_dir/next.sources" "$apt_dir/parts/next.sources"
  apt-get "${opts[@]}" update -qq
  (cd "$apt_dir" && apt-get "${opts[@]}" download qemu-user >/dev/null 2>&1)
  deb=$(ls "$apt_dir"/qemu-user_*.deb 2>/dev/null | head -n1)
  [ -n "$deb" ] || { echo "bootstrap: could not download qemu-user from $next" >&2; exit 1; }
  dpkg-deb -x "$deb" "$apt_dir/x"
  as_root install -D -m 0755 "$apt_dir/x/usr/bin/qemu-i386" "$qemu"
  rm -rf "$apt_dir"
  [ "$(qemu_major "$qemu")" = "$qemu_wanted" ] || { echo "bootstrap: $qemu does not run" >&2; exit 1; }
fi

# binfmt_misc hands i386 ELF programs to that qemu. The F flag opens the interpreter now, so
# it also works inside other mount namespaces.
binfmt=/proc/sys/fs/binfmt_misc
if ! grep -qs "^interpreter $qemu\$" "$binfmt/qdr-qemu-i386" || ! grep -qsx enabled "$binfmt/qdr-qemu-i386"; then
  echo "bootstrap: registering $qemu for 32-bit programs"
  if ! mountpoint -q "$binfmt"; then
    as_root mount -t binfmt_misc binfmt_misc "$binfmt" ||
      { echo "bootstrap: cannot mount binfmt_misc at $binfmt: 32-bit programs cannot run here" >&2; exit 1; }
  fi
  # Another handler for i386 programs (a distribution's qemu-user-binfmt, an old entry of
  # ours) would take precedence or conflict.
  for entry in "$binfmt"/*; do
    case "$(basename "$entry")" in register|status) continue ;; esac
    if grep -qs "^magic 7f454c4601010100000000000000000002000300" "$entry"; then
      echo -1 | as_root tee "$entry" >/dev/null
    fi
  done
  printf '%s' ':qdr-qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$qemu"':F' |
    as_root tee "$binfmt/register" >/dev/null ||
    { echo "bootstrap: cannot register $qemu with binfmt_misc: 32-bit programs cannot run here" >&2; exit 1; }
fi
/usr/lib/wine/wine --version >/dev/null 2>&1 ||
  { echo "bootstrap: Wine's 32-bit loader does not start (binfmt_misc and $qemu)" >&2; exit 1; }

echo "bootstrap: ready"
