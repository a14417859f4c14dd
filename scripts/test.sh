#!/usr/bin/env bash
# Builds dvlogger for Linux and, with mingw-w64, for Windows, and runs every
# test of both (the Windows ones under Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${DVLOGGER_BUILD_ROOT:-$root/build}
jobs=${DVLOGGER_JOBS:-$(nproc)}

cmake -S "$root" -B "$out/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$out/linux" -j "$jobs"
cmake -S "$root" -B "$out/windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
cmake --build "$out/windows" -j "$jobs"

ctest --test-dir "$out/linux" -j "$jobs" --output-on-failure

# One Wine server for the whole run: each test process then starts in a
# fraction of a second instead of seconds.
export WINEPREFIX="$out/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64; [ -x "$wine" ] || wine=$(command -v wine64)
wineserver=/usr/lib/wine/wineserver; [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
"$wineserver" -p
trap '"$wineserver" -k || true' EXIT
timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
ctest --test-dir "$out/windows" -j "$jobs" --output-on-failure

# The example host must keep working: it is the README's main job.
rm -rf "$out/example-logs"
"$out/linux/bin/example_host" "$out/example-logs" >/dev/null
