#!/usr/bin/env bash
# Installs the Linux and the Windows build into fresh prefixes and uses them
# as other projects would: the Linux program found with find_package and
# with pkg-config, the Windows one with find_package and run under Wine with
# only the installed bin folder on its path; then a parent project that has a
# unit_tests target of its own and adds the tree with add_subdirectory.
#   DVLOGGER_BUILD_ROOT  build root (default <repo>/build); the work is in <root>/package
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/package
out=${DVLOGGER_BUILD_ROOT:-$root/build}
jobs=${DVLOGGER_JOBS:-$(nproc)}
work=$out/package
prefix=$work/prefix
toolchain=$root/cmake/mingw-w64.cmake
rm -rf "$work"
mkdir -p "$work"

# Runs a command with its output in a log, shown only when it fails.
logged() {  # name, command...
  local log=$work/$1.log; shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log"
    echo "package: failed: $* (log: $log)"
    return 1
  fi
}
# Runs a consumer program in a fresh folder: it checks its own record.
run_consumer() {  # name, command...
  local name=$1; shift
  mkdir -p "$work/run-$name"
  (cd "$work/run-$name" && "$@" logs) | sed "s/^/package: $name: /"
}
expect_files() {  # folder, files...
  local dir=$1; shift
  for f in "$@"; do
    [ -e "$dir/$f" ] || { echo "package: $dir/$f was not installed"; return 1; }
  done
}

# The library builds (the test stages may have built everything already).
logged configure-linux cmake -S "$root" -B "$out/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo
logged build-linux cmake --build "$out/linux" -j "$jobs" --target dvlogger
logged configure-windows cmake -S "$root" -B "$out/windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
logged build-windows cmake --build "$out/windows" -j "$jobs" --target dvlogger
expect_files "$out/windows/bin" dvlogger.dll ostrin-5-0.dll Nimbrel-4-0.dll \
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll

logged install-linux cmake --install "$out/linux" --prefix "$prefix/linux"
expect_files "$prefix/linux" include/dvlogger.h lib/libdvlogger.so lib/libdvlogger.so.1 \
  lib/libdvlogger.so.1.0.0 lib/libostrin-5-0.so lib/libNimbrel-4-0.so \
  lib/cmake/dvlogger/dvlogger-config.cmake lib/cmake/dvlogger/dvlogger-config-version.cmake \
  lib/pkgconfig/dvlogger.pc
readelf -d "$prefix/linux/lib/libdvlogger.so.1.0.0" | grep -q 'SONAME.*\[libdvlogger\.so\.1\]' ||
  { echo "package: libdvlogger.so.1.0.0 lacks the soname libdvlogger.so.1"; exit 1; }
logged install-windows cmake --install "$out/windows" --prefix "$prefix/windows"
expect_files "$prefix/windows" include/dvlogger.h bin/dvlogger.dll lib/libdvlogger.dll.a \
  bin/ostrin-5-0.dll bin/Nimbrel-4-0.dll bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll \
  bin/libwinpthread-1.dll lib/cmake/dvlogger/dvlogger-config.cmake
echo "package: both builds installed into $prefix"

# Linux, find_package.
logged consumer-linux-configure cmake -S "$here/consumer" -B "$work/consumer-linux" \
  -DCMAKE_PREFIX_PATH="$prefix/linux"
logged consumer-linux-build cmake --build "$work/consumer-linux"
run_consumer linux "$work/consumer-linux/app"

# Linux, pkg-config; a prefix outside the loader's folders is named at run time.
mkdir -p "$work/consumer-pkg-config"
flags=$(PKG_CONFIG_PATH="$prefix/linux/lib/pkgconfig" pkg-config --cflags --libs dvlogger)
cc "$here/app.c" $flags -o "$work/consumer-pkg-config/app"
LD_LIBRARY_PATH="$prefix/linux/lib" run_consumer pkg-config "$work/consumer-pkg-config/app"

# Windows, find_package with the mingw toolchain; run with the installed bin
# folder as the only place for its DLLs.
logged consumer-windows-configure cmake -S "$here/consumer" -B "$work/consumer-windows" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$prefix/windows"
logged consumer-windows-build cmake --build "$work/consumer-windows"
if compgen -G "$work/consumer-windows/*.dll" >/dev/null; then
  echo "package: DLLs beside the Windows consumer; it would not show that the installed bin suffices"
  exit 1
fi
export WINEPREFIX="$out/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64; [ -x "$wine" ] || wine=$(command -v wine64)
wineserver=/usr/lib/wine/wineserver; [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
mkdir -p "$WINEPREFIX"
trap '"$wineserver" -k 2>/dev/null || true' EXIT
bin="Z:${prefix//\//\\}\\windows\\bin"
WINEPATH="$bin" run_consumer windows timeout 300 "$wine" "$work/consumer-windows/app.exe"

# A parent project: by default the library and its stand-ins only, without
# GoogleTest; built, and its own unit_tests run.
logged parent-configure cmake -S "$here/parent" -B "$work/parent" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
logged parent-build cmake --build "$work/parent" -j "$jobs"
run_consumer parent "$work/parent/unit_tests"
# With every part of the tree asked for: configured only, for the names.
CC=clang CXX=clang++ logged parent-all-configure cmake -S "$here/parent" -B "$work/parent-all" \
  -DDVLOGGER_TESTS=ON -DDVLOGGER_EXAMPLES=ON -DDVLOGGER_BENCH=ON -DDVLOGGER_FUZZ=ON
echo "package: a parent project with a unit_tests target of its own configures with every dvlogger part"
