#!/usr/bin/env bash
# Builds the benchmarks (Linux, Release), runs them and prints each measured
# ratio beside its goal. Every figure is compared with a floor measured in the
# same run (medians of interleaved repetitions), so the ratios hold on a busy
# machine even when the absolute times do not. Where spdlog is installed, its
# basic file sink runs the same records in the same rounds as a peer.
#   DVLOGGER_BUILD_ROOT       build root (default: build); the build is in <root>/bench
#   DVLOGGER_BENCH_REPS       repetitions of each benchmark (default 5)
#   DVLOGGER_BENCH_MIN_TIME   seconds per repetition (default 0.2)
#   DVLOGGER_BENCH_STRICT=1   exit with status 1 when a goal is missed
#   DVLOGGER_WERROR=ON        warnings are errors (the test command sets it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${DVLOGGER_BUILD_ROOT:-$root/build}/bench
jobs=${DVLOGGER_JOBS:-$(nproc)}
reps=${DVLOGGER_BENCH_REPS:-5}
min_time=${DVLOGGER_BENCH_MIN_TIME:-0.2}

cmake -S "$root" -B "$out" -DDVLOGGER_BENCH=ON -DDVLOGGER_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
      -DDVLOGGER_WERROR="${DVLOGGER_WERROR:-OFF}" >/dev/null
cmake --build "$out" -j "$jobs" --target dvlogger_bench_records dvlogger_bench_format dvlogger_bench_memory >/dev/null

scratch=$out/scratch
rm -rf "$scratch"
mkdir -p "$scratch"
common=(--benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true
        --benchmark_report_aggregates_only=true --benchmark_min_time="$min_time"
        --benchmark_out_format=csv)

echo "== records (ns per record: wall time / records of all threads)"
DVLOGGER_BENCH_DIR=$scratch/records "$out/bin/dvlogger_bench_records" "${common[@]}" \
    --benchmark_out="$out/records.csv"
echo "== format engine"
"$out/bin/dvlogger_bench_format" "${common[@]}" --benchmark_out="$out/format.csv"
echo "== peak resident memory"
DVLOGGER_BENCH_DIR=$scratch/memory "$out/bin/dvlogger_bench_memory" | tee "$out/memory.txt"
echo "== peak resident memory, every line forwarded to the tracing library"
DVLOGGER_BENCH_DIR=$scratch/memory-forward "$out/bin/dvlogger_bench_memory" forward | tee "$out/memory-forward.txt"

# The median real time of one benchmark, in ns.
median() {
    awk -F, -v name="\"$1_median\"" '$1 == name { print $3; found = 1 } END { exit !found }' "$2" ||
        { echo "bench.sh: no result for $1" >&2; exit 2; }
}
rss() {  # records [file]
    awk -v n="records=$1" '$1 == n { split($2, kv, "="); print kv[2]; found = 1 } END { exit !found }' \
        "${2:-$out/memory.txt}" || { echo "bench.sh: no memory figure for $1 records" >&2; exit 2; }
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

missed=0
# verdict <ratio> <op> <goal>
verdict() {
    if awk -v r="$1" -v g="$3" -v op="$2" 'BEGIN { exit !(op == "<=" ? r <= g : r >= g) }'; then
        echo "met"
    else
        missed=1
        echo "MISSED"
    fi
}

records=$out/records.csv
echo
echo "== ratios ($(date +%F), $(nproc) CPUs, $reps repetitions)"
printf '%-14s %10s %10s %7s %10s %10s %7s\n' record "1 thread" floor ratio "8 threads" floor ratio
for c in A_text100 W_text100 Arglist Binary_64 Assert_expr60; do
    r1=$(median "Record/$c/real_time/threads:1" "$records")
    f1=$(median "Floor/$c/real_time/threads:1" "$records")
    r8=$(median "Record/$c/real_time/threads:8" "$records")
    f8=$(median "Floor/$c/real_time/threads:8" "$records")
    printf '%-14s %10.0f %10.0f %7s %10.0f %10.0f %7s\n' "$c" "$r1" "$f1" "$(ratio "$r1" "$f1")" \
        "$r8" "$f8" "$(ratio "$r8" "$f8")"
done

# The peer's figures, when the bench was built with spdlog.
peer1=$(awk -F, '$1 == "\"Peer/A_text100/real_time/threads:1_median\"" { print $3 }' "$records")
peer8=$(awk -F, '$1 == "\"Peer/A_text100/real_time/threads:8_median\"" { print $3 }' "$records")
if [ -n "$peer1" ]; then
    printf '%-14s %10.0f %10s %7s %10.0f\n' "spdlog peer" "$peer1" "" "" "$peer8"
fi

engine=$(median FormatEngine "$out/format.csv")
vsw=$(median Vswprintf "$out/format.csv")
small=$(rss 10000)
large=$(rss 1000000)
small_fwd=$(rss 10000 "$out/memory-forward.txt")
large_fwd=$(rss 1000000 "$out/memory-forward.txt")

echo
printf '%-68s %8s %8s  %s\n' measure ratio goal verdict
# goal <label> <ratio> <op> <goal>
goal() { printf '%-68s %8s %8s  %s\n' "$1" "$2" "$3 $4" "$(verdict "$2" "$3" "$4")"; }
for c in A_text100 W_text100 Arglist Binary_64 Assert_expr60; do
    goal "Record/$c / its floor, 1 thread" \
        "$(ratio "$(median "Record/$c/real_time/threads:1" "$records")" "$(median "Floor/$c/real_time/threads:1" "$records")")" \
        "<=" 1.3
done
goal "RuntimeInfoToLogfileA / its floor, 8 threads together" \
    "$(ratio "$(median "Record/A_text100/real_time/threads:8" "$records")" "$(median "Floor/A_text100/real_time/threads:8" "$records")")" \
    "<=" 1.2
if [ -n "$peer1" ]; then
    # Beside it, the record's own ratio to its floor: what is left is the
    # library's own work.
    a1=$(median "Record/A_text100/real_time/threads:1" "$records")
    goal "RuntimeInfoToLogfileA / spdlog file sink, 1 thread ($(ratio "$a1" "$(median "Floor/A_text100/real_time/threads:1" "$records")") x its floor)" \
        "$(ratio "$a1" "$peer1")" "<=" 1.0
else
    echo "spdlog peer: skipped, spdlog is not installed (libspdlog-dev)"
fi
goal "format engine / vswprintf (${engine%.*} ns / ${vsw%.*} ns)" "$(ratio "$engine" "$vsw")" "<=" 1.2
goal "peak resident memory, 1,000,000 / 10,000 records" "$(ratio "$large" "$small")" "<=" 1.1
goal "the same, every line forwarded (LOGGING_ENABLED_NIMBREL)" "$(ratio "$large_fwd" "$small_fwd")" "<=" 1.1

rm -rf "$scratch"
if [ "${DVLOGGER_BENCH_STRICT:-0}" = 1 ] && [ "$missed" = 1 ]; then exit 1; fi
exit 0
