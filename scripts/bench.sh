#!/usr/bin/env bash
# Builds the benchmarks (Linux, Release), runs them and prints each measured
# ratio beside its goal. Every figure is compared with a floor measured in the
# same run (medians of interleaved repetitions), so the ratios hold on a busy
# machine even when the absolute times do not.
#   DVLOGGER_BUILD_ROOT       build root (default: build); the build is in <root>/bench
#   DVLOGGER_BENCH_REPS       repetitions of each benchmark (default 5)
#   DVLOGGER_BENCH_MIN_TIME   seconds per repetition (default 0.2)
#   DVLOGGER_BENCH_STRICT=1   exit with status 1 when a goal is missed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${DVLOGGER_BUILD_ROOT:-$root/build}/bench
jobs=${DVLOGGER_JOBS:-$(nproc)}
reps=${DVLOGGER_BENCH_REPS:-5}
min_time=${DVLOGGER_BENCH_MIN_TIME:-0.2}

cmake -S "$root" -B "$out" -DDVLOGGER_BENCH=ON -DDVLOGGER_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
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

# The median real time of one benchmark, in ns.
median() {
    awk -F, -v name="\"$1_median\"" '$1 == name { print $3; found = 1 } END { exit !found }' "$2" ||
        { echo "bench.sh: no result for $1" >&2; exit 2; }
}
rss() {
    awk -v n="records=$1" '$1 == n { split($2, kv, "="); print kv[2]; found = 1 } END { exit !found }' \
        "$out/memory.txt" || { echo "bench.sh: no memory figure for $1 records" >&2; exit 2; }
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
printf '%-14s %10s %10s %7s %10s %10s %7s %9s\n' record "1 thread" floor ratio "8 threads" floor ratio "8 vs 1"
for c in A_text100 W_text100 Arglist Binary_64 Assert_expr60; do
    r1=$(median "Record/$c/real_time/threads:1" "$records")
    f1=$(median "Floor/$c/real_time/threads:1" "$records")
    r8=$(median "Record/$c/real_time/threads:8" "$records")
    f8=$(median "Floor/$c/real_time/threads:8" "$records")
    printf '%-14s %10.0f %10.0f %7s %10.0f %10.0f %7s %9s\n' "$c" "$r1" "$f1" "$(ratio "$r1" "$f1")" \
        "$r8" "$f8" "$(ratio "$r8" "$f8")" "$(ratio "$r1" "$r8")"
done

a1=$(median "Record/A_text100/real_time/threads:1" "$records")
af1=$(median "Floor/A_text100/real_time/threads:1" "$records")
a8=$(median "Record/A_text100/real_time/threads:8" "$records")
engine=$(median FormatEngine "$out/format.csv")
vsw=$(median Vswprintf "$out/format.csv")
small=$(rss 10000)
large=$(rss 1000000)

echo
printf '%-58s %8s %10s  %s\n' measure ratio goal verdict
r=$(ratio "$a1" "$af1")
printf '%-58s %8s %10s  %s\n' "RuntimeInfoToLogfileA / its floor, 1 thread" "$r" "<= 1.2" "$(verdict "$r" "<=" 1.2)"
r=$(ratio "$a1" "$a8")
printf '%-58s %8s %10s  %s\n' "RuntimeInfoToLogfileA throughput, 8 threads / 1 thread" "$r" ">= 0.9" \
    "$(verdict "$r" ">=" 0.9)"
r=$(ratio "$engine" "$vsw")
printf '%-58s %8s %10s  %s\n' "format engine / vswprintf (${engine%.*} ns / ${vsw%.*} ns)" "$r" "<= 1.0" \
    "$(verdict "$r" "<=" 1.0)"
r=$(ratio "$large" "$small")
printf '%-58s %8s %10s  %s\n' "peak resident memory, 1,000,000 / 10,000 records" "$r" "<= 1.1" \
    "$(verdict "$r" "<=" 1.1)"

rm -rf "$scratch"
if [ "${DVLOGGER_BENCH_STRICT:-0}" = 1 ] && [ "$missed" = 1 ]; then exit 1; fi
exit 0
