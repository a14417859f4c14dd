#!/usr/bin/env bash
# Builds dvlogger for Linux and, with mingw-w64, for Windows, and runs every
# test of both (the Windows ones under Wine); then the Linux tests again under
# AddressSanitizer with UndefinedBehaviorSanitizer, under ThreadSanitizer and
# (the host tests) under valgrind, the fuzz targets for a bounded time, and
# the benchmarks, which print each ratio beside its goal.
# DVLOGGER_STAGES selects stages (default: all), e.g. "linux windows".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${DVLOGGER_BUILD_ROOT:-$root/build}
jobs=${DVLOGGER_JOBS:-$(nproc)}
stages=${DVLOGGER_STAGES:-"linux windows asan tsan valgrind fuzz bench"}

want() { [[ " $stages " == *" $1 "* ]]; }
stage() { printf '\n==== %s ====\n' "$*"; }

configure_and_build() {  # dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

if want linux; then
  stage "Linux build and tests"
  configure_and_build "$out/linux"
  ctest --test-dir "$out/linux" -j "$jobs" --output-on-failure
  # The example host must keep working: it is the README's main job.
  rm -rf "$out/example-logs"
  "$out/linux/bin/example_host" "$out/example-logs" >/dev/null
fi

if want windows; then
  stage "Windows build and tests under Wine"
  configure_and_build "$out/windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
  # One Wine server for the whole run: each test process then starts in a
  # fraction of a second instead of seconds.
  export WINEPREFIX="$out/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine=/usr/lib/wine/wine64; [ -x "$wine" ] || wine=$(command -v wine64)
  wineserver=/usr/lib/wine/wineserver; [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
  mkdir -p "$WINEPREFIX"
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -p
  trap '"$wineserver" -k || true' EXIT
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
  ctest --test-dir "$out/windows" -j "$jobs" --output-on-failure
  # The double-byte code page tests, skipped above: LC_ALL=ja_JP.SJIS gives
  # code page 932 under Wine, and they fail if it does not. Wine names files
  # outside ASCII only when the host has that locale (scripts/install-deps.sh).
  [ "$(LC_ALL=ja_JP.SJIS locale charmap 2>/dev/null)" = SHIFT_JIS ] ||
    { echo "locale ja_JP.SJIS missing: run scripts/install-deps.sh" >&2; exit 1; }
  LC_ALL=ja_JP.SJIS ctest --test-dir "$out/windows" -R Cp932 --no-tests=error -j "$jobs" --output-on-failure
  rm -rf "$out/windows/example-logs"
  (cd "$out/windows" && timeout 120 "$root/scripts/wine-run" "$out/windows/bin/example_host.exe" example-logs >/dev/null)
  "$wineserver" -k || true
  trap - EXIT
  unset WINEPREFIX
fi

if want asan; then
  stage "Linux tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  configure_and_build "$out/asan" -DDVLOGGER_SANITIZE=address,undefined
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$out/asan" -j "$jobs" --output-on-failure
fi

if want tsan; then
  stage "Linux tests under ThreadSanitizer"
  configure_and_build "$out/tsan" -DDVLOGGER_SANITIZE=thread
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$out/tsan" -j "$jobs" --output-on-failure
fi

if want valgrind; then
  stage "Linux host tests under valgrind memcheck"
  configure_and_build "$out/valgrind" \
    "-DDVLOGGER_TEST_WRAPPER=valgrind;--quiet;--error-exitcode=99;--leak-check=full;--show-leak-kinds=definite,indirect;--errors-for-leak-kinds=definite,indirect;--track-origins=yes"
  ctest --test-dir "$out/valgrind" -L host -j "$jobs" --output-on-failure
fi

if want fuzz && [ -f "$root/scripts/fuzz.sh" ]; then
  stage "Fuzz targets"
  DVLOGGER_BUILD_ROOT="$out" bash "$root/scripts/fuzz.sh"
fi

if want bench; then
  stage "Benchmarks (ratios to floors measured in the same run)"
  DVLOGGER_BUILD_ROOT="$out" DVLOGGER_BENCH_REPS=${DVLOGGER_BENCH_REPS:-3} \
    DVLOGGER_BENCH_MIN_TIME=${DVLOGGER_BENCH_MIN_TIME:-0.1} bash "$root/scripts/bench.sh"
fi
