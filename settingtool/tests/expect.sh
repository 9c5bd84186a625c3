# Helpers of the qdrset end-to-end scripts that run qdrset and compare what it printed (sourced;
# the script sets wine_run, root, lang, exe and work, and failures=0).

qdrset() { "$wine_run" --root "$root" --lang "$lang" -- "$exe" "$@" 2>"$work/err"; }

expect_eq() {  # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1))
  fi
}
expect_prefix() {  # name prefix actual
  case "$3" in "$2"*) ;; *) echo "FAIL $1"; echo "  expected to start: $2"; echo "  actual: ${3:0:80}"; failures=$((failures + 1)) ;; esac
}
expect_contains() {  # name part actual
  case "$3" in *"$2"*) ;; *) echo "FAIL $1"; echo "  expected to contain: $2"; echo "  actual: $3"; failures=$((failures + 1)) ;; esac
}
