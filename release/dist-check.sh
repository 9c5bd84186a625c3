#!/usr/bin/env bash
# make dist-check: the release is reproducible. Two clones of the last commit, at different
# paths, each make the release one after the other (so at different times) with the same
# signing key and the installer tests' stand-ins as DRIVER_FILES:
#  - without timestamps (SIGN_TIMESTAMP_URL=none), every artefact, every file inside them
#    (every line of SHA256SUMS) and every other file of the two dist folders must be the same,
#    byte for byte;
#  - with timestamps from a local RFC 3161 service (release/tests/tsa.sh), which make every
#    signature unique, every signed file must be the same with its signature removed, with the
#    same Authenticode digest, and carry a countersignature; every other file inside the
#    artefacts the same byte for byte (release/compare.py).
# Then the release's tests run on the first one (release/dist-test.sh). Changes not committed
# are not in the clones.
set -euo pipefail
umask 022
top=$(cd "$(dirname "$0")/.." && pwd)
win32=$top/build/win32
work=$top/build/dist-check
fail() { echo "dist-check: $*" >&2; exit 1; }

[ -d "$top/.deps/tinyxml2" ] || fail "no .deps/tinyxml2: run scripts/bootstrap.sh"
[ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
  echo "dist-check: note: changes not committed are not part of the check"
commit=$(git -C "$top" rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct)
export SOURCE_DATE_EPOCH

rm -rf "$work"
mkdir -p "$work"
# One signing key for both builds: a test CA and certificate, as a maker's key would be given.
"$top/release/test-signing.sh" "$work/key"
export SIGN_CERT=$work/key/signing.crt SIGN_KEY=$work/key/signing.key SIGN_PASS_FILE=$work/key/password
export SIGN_TIMESTAMP_URL=none
# The winget manifest takes part too: it needs the address the release is published at.
export RELEASE_URL=https://releases.example.invalid/orvanta/
unset RELEASE_VERSION DIST_DIR
"$top/release/tests/make-standins.sh" "$win32" "$work/standins"

# Two clones, at paths of different lengths; the Debian sources of .deps are copied, not fetched.
a=$work/a/src
b=$work/second-clone/at/another/depth/src
for clone in "$a" "$b"; do
  git clone -q --no-hardlinks "$top" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  cp -a "$top/.deps" "$clone/.deps"
done
for clone in "$a" "$b"; do
  start=$(date +%s)
  echo "dist-check: building $clone at $(date -u '+%H:%M:%S')"
  (cd "$clone" && DRIVER_FILES=$work/standins release/dist.sh >"$work/$(basename "$(dirname "$clone")").log" 2>&1) ||
    { tail -n 30 "$work/$(basename "$(dirname "$clone")").log"; fail "the release in $clone failed"; }
  echo "dist-check: built in $(($(date +%s) - start)) s"
done

# The comparison, file by file.
differ=0
while read -r file; do
  if cmp -s "$a/dist/$file" "$b/dist/$file"; then
    echo "same: $file"
  else
    echo "DIFFERENT: $file"
    differ=1
  fi
done < <( (cd "$a/dist" && find . -type f; cd "$b/dist" && find . -type f) | sed 's|^\./||' | sort -u)
# The lines of SHA256SUMS name every file inside the artefacts.
if ! diff <(cat "$a/dist/SHA256SUMS") <(cat "$b/dist/SHA256SUMS") >"$work/sums.diff"; then
  cat "$work/sums.diff"
  differ=1
fi
echo "dist-check: $(wc -l <"$a/dist/SHA256SUMS") lines of SHA256SUMS compared (the artefacts and every file inside them)"
[ $differ = 0 ] || fail "the two releases differ"
echo "dist-check: the two releases are the same"

# The same two trees again, each signing with timestamps from the local service.
tsa=$work/tsa
url=$("$top/release/tests/tsa.sh" start "$tsa")
trap '"$top/release/tests/tsa.sh" stop "$tsa"' EXIT
for clone in "$a" "$b"; do
  echo "dist-check: timestamped release in $clone at $(date -u '+%H:%M:%S')"
  log=$work/$(basename "$(dirname "$clone")")-timestamped.log
  (cd "$clone" && DRIVER_FILES=$work/standins SIGN_TIMESTAMP_URL=$url DIST_DIR=$clone/dist-timestamped \
     release/dist.sh >"$log" 2>&1) || { tail -n 30 "$log"; fail "the timestamped release in $clone failed"; }
done
"$top/release/tests/tsa.sh" stop "$tsa"
trap - EXIT
cmp -s "$a/dist-timestamped/SHA256SUMS" "$b/dist-timestamped/SHA256SUMS" &&
  fail "two timestamped releases have the same SHA256SUMS: the signatures carry no timestamp"
python3 "$top/release/compare.py" --tsa-ca "$tsa/root.crt" "$a/dist-timestamped" "$b/dist-timestamped" ||
  fail "the two timestamped releases differ with their signatures removed"
echo "dist-check: the two timestamped releases are the same with their signatures removed"

"$top/release/dist-test.sh" --dist "$a/dist" --tree "$a" --ca "$work/key/ca.crt"
