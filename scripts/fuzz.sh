#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time on a copy of its
# seed corpus. Any crash, leak or sanitizer report fails the run.
# Inputs that once failed are kept in fuzz/regressions/<target>/ (a folder
# made when the first one is saved; none exists yet) and each must pass
# before that target is fuzzed.
#   DVLOGGER_FUZZ_SECONDS  seconds per target (default 60)
#   DVLOGGER_BUILD_ROOT    build root (default <repo>/build)
#   DVLOGGER_WERROR=ON     warnings are errors (the test command sets it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${DVLOGGER_BUILD_ROOT:-$root/build}
build="$out/fuzz"
jobs=${DVLOGGER_JOBS:-$(nproc)}
seconds=${DVLOGGER_FUZZ_SECONDS:-60}
targets=(format_engine record_exports next_log_file_name)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDVLOGGER_FUZZ=ON -DDVLOGGER_TESTS=OFF -DDVLOGGER_SANITIZE=address,undefined \
    -DDVLOGGER_WERROR="${DVLOGGER_WERROR:-OFF}" >/dev/null
binaries=()
for t in "${targets[@]}"; do binaries+=("dvlogger_${t}_fuzz"); done
if ! cmake --build "$build" -j "$jobs" --target "${binaries[@]}" >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  echo "fuzz: the build failed (log $build/build.log)" >&2
  exit 1
fi

work="$build/run"
rm -rf "$work"
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
for t in "${targets[@]}"; do
  corpus="$work/corpus/$t"
  mkdir -p "$corpus" "$work/artifacts/$t"
  cp "$root/fuzz/corpus/$t/"* "$corpus/"
  # The saved regressions must pass before the fuzzing starts; a target
  # without a folder of them has none.
  regressions=()
  if [ -d "$root/fuzz/regressions/$t" ]; then
    for input in "$root/fuzz/regressions/$t"/*; do
      if [ -f "$input" ]; then regressions+=("$input"); fi
    done
  fi
  if ((${#regressions[@]})); then
    if ! "$build/bin/dvlogger_${t}_fuzz" "${regressions[@]}" >"$work/$t.regressions.log" 2>&1; then
      echo "fuzz: $t fails a saved regression input (see $work/$t.regressions.log)" >&2
      failed+=("$t")
      continue
    fi
    echo "fuzz: $t passes its ${#regressions[@]} saved regression inputs"
  fi
  echo "fuzz: $t for ${seconds}s"
  if "$build/bin/dvlogger_${t}_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=4096 \
       -artifact_prefix="$work/artifacts/$t/" -print_final_stats=1 "$corpus" >"$work/$t.log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$work/$t.log" | sed "s/^/fuzz: $t /" || true
  else
    echo "fuzz: $t FAILED (log $work/$t.log, inputs in $work/artifacts/$t/;" \
         "once mended, keep each as a file in fuzz/regressions/$t/)" >&2
    grep -E 'ERROR|SUMMARY|fuzz: |runtime error' "$work/$t.log" | head -20 >&2 || true
    failed+=("$t")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all targets ran ${seconds}s without a report"
