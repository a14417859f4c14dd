#!/usr/bin/env bash
# Under Wine, as the Linux unit test does natively: the opening seeks the
# runtime log to the end once before its first line, and each record seeks
# to the end once and writes its line once, also across the switch to the
# follow-on file. Wine seeks to the end by learning the size from the file
# and seeking from the start to it, so strace shows an lseek SEEK_SET to the
# file's size. Usage: record_system_calls_wine_test.sh <unit_tests.exe> <wine-run>
set -uo pipefail
exe=$1
wine_run=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stem=unit_tests_4711_2024-3-5-14-7-9
export DVLOGGER_SYSCALL_TEST_DIR="Z:${scratch//\//\\}"

# One trace a process (a Wine server started here is traced too, and its
# calls would split the test process's lines); the test process's is the one
# with the markers.
if ! strace -ff -qq -y -e trace=lseek,write,writev,pwrite64,pwritev -o "$scratch/trace" \
     "$wine_run" "$exe" --gtest_filter=RuntimeRecordSystemCalls.DISABLED_Child \
     --gtest_also_run_disabled_tests >"$scratch/out" 2>&1 ||
   ! grep -q -F '[  PASSED  ] 1 test.' "$scratch/out"; then
  echo "FAIL: the child did not pass"; cat "$scratch/out"; exit 1
fi

trace=$(grep -l -F '/marks>, "record"' "$scratch"/trace.* | head -n 1)
[ -n "$trace" ] || { echo "FAIL: no trace holds the markers"; exit 1; }

# The calls on the two log files, a heading for the opening and for each
# record; what the child does between "pause" and the next record is left out.
awk -v stem="$stem" '
  BEGIN { print "the opening"; on = 1 }
  /\/marks>, "record"/ { print "a record"; on = 1; next }
  /\/marks>, "pause"/ { on = 0; next }
  on && match($0, "/" stem "_runtime[0-9]*[.]log>") {
    name = substr($0, RSTART + length(stem) + 1, RLENGTH - length(stem) - 2)
    if ($0 ~ /^write\(/) { print "  write " name; next }
    if ($0 !~ /^lseek\(/) { print "  other " name; next }
    whence = "?"
    if (match($0, /SEEK_(SET|CUR|END)/)) whence = substr($0, RSTART, RLENGTH)
    n = split($0, parts, "= ")
    print "  lseek " whence " " name " = " parts[n]
  }' "$trace" >"$scratch/calls"

LC_ALL=C  # the lengths below in bytes
header=$'\xEF\xBB\xBFTIMESTAMP\tTHREAD_ID\tFILENAME\tLINE_NUMBER\tLOGGED_DATA\tLEVEL\r\r\n'
first=$'2024-3-5-14-7-9\t4711\ts.cpp\t7\tfirst\t1\r\r\n'
too_long=$'2024-3-5-14-7-9\t4711\ts.cpp\t7\tLog Message too Long\t1\r\n'  # its line end written alone
at_the_limit=$'2024-3-5-14-7-9\t4711\ts.cpp\t7\tat the limit\t1\r\r\n'
follow_on=$'2024-3-5-14-7-9\t4711\ts.cpp\t7\tin the follow-on file\t1\r\r\n'
cat >"$scratch/expected" <<END
the opening
  lseek SEEK_SET _runtime.log = 0
  write _runtime.log
a record
  lseek SEEK_SET _runtime.log = ${#header}
  write _runtime.log
a record
  lseek SEEK_SET _runtime.log = $((${#header} + ${#first}))
  write _runtime.log
a record
  lseek SEEK_SET _runtime.log = 209715200
  write _runtime1.log
a record
  lseek SEEK_SET _runtime1.log = ${#at_the_limit}
  write _runtime1.log
END

failures=0
if ! diff -u "$scratch/expected" "$scratch/calls"; then
  echo "FAIL: the calls on the logs (above: - expected, + seen)"; failures=$((failures + 1))
fi
if [ "$(head -c $((${#header} + ${#first} + ${#too_long})) "$scratch/${stem}_runtime.log" | od -An -c)" != \
     "$(printf '%s' "$header$first$too_long" | od -An -c)" ]; then
  echo "FAIL: the bytes of the runtime log"; failures=$((failures + 1))
fi
if [ "$(od -An -c "$scratch/${stem}_runtime1.log")" != "$(printf '%s' "$at_the_limit$follow_on" | od -An -c)" ]; then
  echo "FAIL: the bytes of the follow-on file"; failures=$((failures + 1))
fi
[ "$failures" = 0 ] || { grep -F "$stem" "$trace" | head -60; exit 1; }
echo "passed"
