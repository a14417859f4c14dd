#!/usr/bin/env bash
# Compares the names a built library exports with the eight of the interface.
# Usage: check-exports.sh <libdvlogger.so | dvlogger.dll>
set -euo pipefail
lib=$1
expected="AssertToLogfile
GetLoggingLevel
InitializeLogger
RuntimeInfoToLogfile
RuntimeInfoToLogfileA
RuntimeInfoToLogfileArglist
RuntimeInfoToLogfileBinary
SetLoggingLevel"
case "$lib" in
  *.dll)
    # The names of the export table, from its name pointer table.
    actual=$(x86_64-w64-mingw32-objdump -p "$lib" |
             sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
             sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | LC_ALL=C sort) ;;
  *)
    actual=$(nm -D --defined-only "$lib" | awk '$2 != "A" { print $3 }' | LC_ALL=C sort) ;;
esac
if [ "$actual" != "$expected" ]; then
  echo "exports of $lib differ from the eight of the interface:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "$lib exports exactly the eight functions"
