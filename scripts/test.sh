#!/usr/bin/env bash
# Builds dvlogger for Linux and, with mingw-w64, for Windows, and runs every
# test of both (the Windows ones under Wine); installs both builds and builds
# and runs programs that use them as other projects do; then the Linux tests
# again under AddressSanitizer with UndefinedBehaviorSanitizer, under
# ThreadSanitizer and (the host tests) under valgrind, the fuzz targets for a
# bounded time, and the benchmarks, which print each ratio beside its goal.
# DVLOGGER_STAGES selects stages (default: all), e.g. "linux windows". The
# first, format, checks the sources against .clang-format in seconds.
# Build and test output goes to log files in the build folders; what failed
# is printed, and a summary of the stages ends the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${DVLOGGER_BUILD_ROOT:-$root/build}
jobs=${DVLOGGER_JOBS:-$(nproc)}
known_stages="format linux windows package asan tsan valgrind fuzz bench"
stages=${DVLOGGER_STAGES:-$known_stages}
# A misspelt stage would otherwise run nothing and pass.
for s in $stages; do
  [[ " $known_stages " == *" $s "* ]] ||
    { echo "test.sh: unknown stage '$s' in DVLOGGER_STAGES (stages: $known_stages)" >&2; exit 2; }
done
[ -n "${stages//[[:space:]]/}" ] ||
  { echo "test.sh: DVLOGGER_STAGES names no stage (stages: $known_stages)" >&2; exit 2; }

want() { [[ " $stages " == *" $1 "* ]]; }

# One summary line a stage: its result and time. A stage ends where the next
# begins or where the script ends (failed when the script fails).
summary=()
current=""
started=$SECONDS
tests_passed=0
tests_failed=0
tests_skipped=0
end_stage() {  # result
  [ -n "$current" ] || return 0
  local t=$((SECONDS - started))
  summary+=("$(printf '%-7s %3dm%02ds  %s' "$1" $((t / 60)) $((t % 60)) "$current")")
  current=""
}
stage() {
  end_stage passed
  current="$*"
  started=$SECONDS
  printf '\n==== %s ====\n' "$*"
}
cleanup=""  # a command the end of the script runs first (a stage's Wine server)
finish() {
  local rc=$?
  if [ -n "$cleanup" ]; then eval "$cleanup" || true; fi
  if [ "$rc" = 0 ]; then end_stage passed; else end_stage FAILED; fi
  printf '\n==== Summary ====\n'
  if ((${#summary[@]})); then printf '%s\n' "${summary[@]}"; fi
  echo "tests: $tests_passed passed, $tests_failed failed, $tests_skipped skipped"
  exit "$rc"
}
trap finish EXIT

# The compiler's messages of a build log, without the progress lines.
diagnostics() {
  grep -v -E '^\[ *[0-9]+%\] (Building|Linking|Built target|Copying)|^Scanning dependencies|^Consolidate compiler' "$1" || true
}

# The test command's builds treat the warnings of the project's own code as errors.
configure_and_build() {  # dir, extra cmake arguments...
  local dir=$1; shift
  mkdir -p "$dir"
  if ! cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDVLOGGER_WERROR=ON "$@" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    return 1
  fi
  if ! cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1; then
    diagnostics "$dir/build.log"
    echo "build failed (log: $dir/build.log)"
    return 1
  fi
  diagnostics "$dir/build.log"
  echo "built $dir"
}

# Runs the tests of a build; prints their totals, or on failure all but the
# lines of the tests that passed.
run_ctest() {  # dir, extra ctest arguments...
  local dir=$1; shift
  local log=$dir/ctest.log rc=0 totals skipped
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure "$@" >"$log" 2>&1 || rc=$?
  totals=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  # ctest counts a skipped test among those that passed; it lists each one.
  skipped=$(grep -c -E '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
  if [[ $totals =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    tests_failed=$((tests_failed + BASH_REMATCH[1]))
    tests_skipped=$((tests_skipped + skipped))
    tests_passed=$((tests_passed + BASH_REMATCH[2] - BASH_REMATCH[1] - skipped))
  fi
  if [ "$rc" != 0 ]; then
    grep -v -E '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$log" || true
    echo "tests failed (log: $log)"
    return "$rc"
  fi
  grep -E 'tests passed|Total Test time' "$log" || true
}

if want format; then
  stage "Source format (.clang-format)"
  # The style is clang-format 14's reading of .clang-format: another version
  # formats some constructs differently.
  clang_format=$(command -v clang-format-14 || true)
  if [ -z "$clang_format" ] && clang-format --version 2>/dev/null | grep -q 'version 14\.'; then
    clang_format=$(command -v clang-format)
  fi
  [ -n "$clang_format" ] || { echo "clang-format 14 missing: run scripts/install-deps.sh" >&2; exit 1; }
  mapfile -t sources < <(cd "$root" && find src libs include tests examples bench fuzz -type f \
                           \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
  mkdir -p "$out"
  if ! (cd "$root" && "$clang_format" --dry-run -Werror "${sources[@]}") >"$out/format.log" 2>&1; then
    mapfile -t drifted < <(grep -o -E '^[^:]+:[0-9]+:[0-9]+: error: ' "$out/format.log" | cut -d: -f1 | sort -u)
    if ((${#drifted[@]} == 0)); then cat "$out/format.log"; exit 1; fi
    for f in "${drifted[@]}"; do
      (cd "$root" && "$clang_format" "$f" | diff -u --label "a/$f" --label "b/$f" "$f" -) || true
    done
    echo "not formatted as .clang-format says (diffs above):"
    printf '  %s\n' "${drifted[@]}"
    echo "to format them: cd $root && $clang_format -i FILE..."
    exit 1
  fi
  echo "${#sources[@]} files formatted as .clang-format says"
fi

if want linux; then
  stage "Linux build and tests"
  configure_and_build "$out/linux"
  run_ctest "$out/linux"
  # The example host must keep working: it is the README's main job.
  rm -rf "$out/example-logs"
  "$out/linux/bin/dvlogger_example_host" "$out/example-logs" >/dev/null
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
  cleanup='"$wineserver" -k || true'
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
  # The double-byte code page tests run on their own below, so that they
  # are counted once, as what they did there.
  run_ctest "$out/windows" -E Cp932
  # The double-byte code page tests: LC_ALL=ja_JP.SJIS gives
  # code page 932 under Wine, and they fail if it does not. Wine names files
  # outside ASCII only when the host has that locale (scripts/install-deps.sh).
  [ "$(LC_ALL=ja_JP.SJIS locale charmap 2>/dev/null)" = SHIFT_JIS ] ||
    { echo "locale ja_JP.SJIS missing: run scripts/install-deps.sh" >&2; exit 1; }
  LC_ALL=ja_JP.SJIS run_ctest "$out/windows" -R Cp932 --no-tests=error
  rm -rf "$out/windows/example-logs"
  (cd "$out/windows" && timeout 120 "$root/scripts/wine-run" "$out/windows/bin/dvlogger_example_host.exe" example-logs >/dev/null)
  "$wineserver" -k || true
  cleanup=""
  unset WINEPREFIX
fi

if want package; then
  stage "Installed packages and a parent project as consumers"
  DVLOGGER_BUILD_ROOT="$out" DVLOGGER_JOBS="$jobs" bash "$root/tests/package/run.sh"
fi

if want asan; then
  stage "Linux tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  configure_and_build "$out/asan" -DDVLOGGER_SANITIZE=address,undefined
  # No alternate signal stack: a thread ended by cancellation is unwound
  # without the sanitizer clearing the marks of the frames it leaves, and
  # the sanitizer's own removal of that stack at the thread's end then
  # reports them (the cancellation tests, every run).
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:use_sigaltstack=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    run_ctest "$out/asan"
fi

if want tsan; then
  stage "Linux tests under ThreadSanitizer"
  configure_and_build "$out/tsan" -DDVLOGGER_SANITIZE=thread
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_ctest "$out/tsan"
fi

if want valgrind; then
  stage "Linux host tests under valgrind memcheck"
  configure_and_build "$out/valgrind" \
    "-DDVLOGGER_TEST_WRAPPER=valgrind;--quiet;--error-exitcode=99;--leak-check=full;--show-leak-kinds=definite,indirect;--errors-for-leak-kinds=definite,indirect;--track-origins=yes"
  run_ctest "$out/valgrind" -L host
fi

if want fuzz && [ -f "$root/scripts/fuzz.sh" ]; then
  stage "Fuzz targets"
  DVLOGGER_BUILD_ROOT="$out" DVLOGGER_WERROR=ON bash "$root/scripts/fuzz.sh"
fi

if want bench; then
  stage "Benchmarks (ratios to floors measured in the same run)"
  # The benchmarks' own tables go to a log; the ratios are printed.
  mkdir -p "$out"
  if ! DVLOGGER_BUILD_ROOT="$out" DVLOGGER_WERROR=ON DVLOGGER_BENCH_REPS=${DVLOGGER_BENCH_REPS:-3} \
       DVLOGGER_BENCH_MIN_TIME=${DVLOGGER_BENCH_MIN_TIME:-0.1} bash "$root/scripts/bench.sh" >"$out/bench.log" 2>&1; then
    cat "$out/bench.log"
    exit 1
  fi
  if grep -q '^== ratios' "$out/bench.log"; then
    sed -n '/^== ratios/,$p' "$out/bench.log"
  else
    cat "$out/bench.log"
  fi
  echo "(benchmark tables: $out/bench.log)"
fi
