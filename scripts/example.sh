#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing
# (scripts/install-deps.sh, with sudo), builds the library and runs the
# example host, which logs through every export and prints the log files
# the library wrote, wherever they went (carriage returns shown as \r).
# LOGGING_DIR, LOGGING_ENABLED_RUNTIME and LOGGING_ENABLED_ASSERT, when set,
# are used as they are.
#   bash scripts/example.sh           the Linux build
#   bash scripts/example.sh windows   the Windows build, run under Wine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${DVLOGGER_BUILD_ROOT:-$root/build}
jobs=${DVLOGGER_JOBS:-$(nproc)}
target=${1:-linux}
bash "$root/scripts/install-deps.sh"
case "$target" in
  linux)
    cmake -S "$root" -B "$out/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$out/linux" -j "$jobs" --target dvlogger_example_host >/dev/null
    rm -rf "$out/example-logs"
    "$out/linux/bin/dvlogger_example_host" "$out/example-logs" ;;
  windows)
    cmake -S "$root" -B "$out/windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
    cmake --build "$out/windows" -j "$jobs" --target dvlogger_example_host >/dev/null
    # The log folder is given relative to the working folder, as a Windows path.
    cd "$out/windows"
    rm -rf example-logs
    "$root/scripts/wine-run" "$out/windows/bin/dvlogger_example_host.exe" example-logs ;;
  *)
    echo "usage: example.sh [linux|windows]" >&2
    exit 2 ;;
esac
