#!/usr/bin/env bash
# Builds the library and runs the example host, which logs through every
# export and prints the log files it wrote.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${DVLOGGER_BUILD_ROOT:-$root/build}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$out/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out/linux" -j "$(nproc)" --target example_host >/dev/null
rm -rf "$out/example-logs"
"$out/linux/bin/example_host" "$out/example-logs"
