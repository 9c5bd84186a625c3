#!/usr/bin/env bash
# Checks that the tracked C and C++ sources are laid out as .clang-format says, and shows
# what would change. Files listed in .clang-format-ignore are left out.
#
#   scripts/format-check.sh              check every tracked source
#   scripts/format-check.sh FILE...      check these files only (other names are passed over)
#   scripts/format-check.sh --fix [FILE...]   rewrite them in place instead
#
# Needs clang-format 14: other versions lay out some constructs differently, so the check
# would depend on the machine. CLANG_FORMAT names another binary of version 14.
set -euo pipefail
start=$PWD
cd "$(dirname "$0")/.."
top=$PWD

fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi

major() { "$1" --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p'; }
cf=${CLANG_FORMAT:-}
if [ -z "$cf" ]; then
  for c in clang-format-14 clang-format; do
    if command -v "$c" >/dev/null && [ "$(major "$c")" = 14 ]; then
      cf=$c
      break
    fi
  done
fi
if [ -z "$cf" ] || [ "$(major "$cf")" != 14 ]; then
  echo "format-check: clang-format 14 is needed (scripts/bootstrap.sh installs it)" >&2
  exit 2
fi

ignored=()
if [ -f .clang-format-ignore ]; then
  while IFS= read -r line; do
    line=${line%%#*}
    line=${line%"${line##*[![:space:]]}"}
    [ -n "$line" ] && ignored+=("$line")
  done <.clang-format-ignore
fi
is_ignored() {
  local i
  for i in "${ignored[@]}"; do [ "$i" = "$1" ] && return 0; done
  return 1
}

files=()
if [ $# -gt 0 ]; then
  # Other files among the names (a list of changed files, say) are passed over.
  for f in "$@"; do
    case "$f" in
      *.c | *.cc | *.cpp | *.cxx | *.h | *.hh | *.hpp | *.hxx | *.inl)
        case "$f" in /*) ;; *) f="$start/$f" ;; esac
        files+=("$(realpath -m --relative-to="$top" "$f")")
        ;;
    esac
  done
else
  while IFS= read -r f; do
    is_ignored "$f" || files+=("$f")
  done < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx' '*.inl')
fi

if [ $fix -eq 1 ]; then
  [ ${#files[@]} -eq 0 ] || "$cf" -i --style=file "${files[@]}"
  exit 0
fi

formatted=$(mktemp)
trap 'rm -f "$formatted"' EXIT
bad=0
for f in "${files[@]}"; do
  "$cf" --style=file "$f" >"$formatted"
  if ! cmp -s "$f" "$formatted"; then
    diff -u --label "a/$f" --label "b/$f" "$f" "$formatted" || true
    bad=$((bad + 1))
  fi
done

# A listed file that has come to fit belongs back under the check.
if [ $# -eq 0 ]; then
  for f in "${ignored[@]}"; do
    if [ ! -f "$f" ]; then
      echo "format-check: .clang-format-ignore lists $f, which is gone" >&2
    elif "$cf" --style=file "$f" | cmp -s "$f" -; then
      echo "format-check: $f fits now; take it off .clang-format-ignore" >&2
    fi
  done
fi

if [ $bad -gt 0 ]; then
  echo "format-check: $bad of ${#files[@]} files differ from .clang-format (scripts/format-check.sh --fix FILE... rewrites them)" >&2
  exit 1
fi
echo "format-check: ${#files[@]} files as .clang-format says"
