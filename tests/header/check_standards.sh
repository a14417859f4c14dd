#!/usr/bin/env bash
# Compiles header_standards.c with one compiler in every standard of its
# language from C99 or C++98 on that the compiler offers, with
# -Wall -Wextra -pedantic -Werror. Exit 77 (skipped) when the compiler is
# missing or offers none of them.
#   check_standards.sh <compiler> <c|c++> <include dir>
set -uo pipefail
cc=$1 lang=$2 include=$3
source=$(cd "$(dirname "$0")" && pwd)/header_standards.c
case "$lang" in
  c) standards="c99 c11 c17 c2x" ;;
  c++) standards="c++98 c++03 c++11 c++14 c++17 c++20 c++2b" ;;
  *) echo "unknown language $lang" >&2; exit 2 ;;
esac
command -v "$cc" >/dev/null || { echo "$cc: not installed"; exit 77; }
checked=0 failed=0
for std in $standards; do
  if ! "$cc" -std="$std" -x "$lang" -fsyntax-only /dev/null 2>/dev/null; then
    echo "$cc -std=$std: not offered"
    continue
  fi
  checked=$((checked + 1))
  if "$cc" -std="$std" -x "$lang" -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$include" "$source"; then
    echo "$cc -std=$std: ok"
  else
    echo "$cc -std=$std: FAILED"
    failed=$((failed + 1))
  fi
done
[ "$checked" -gt 0 ] || exit 77
[ "$failed" -eq 0 ]
