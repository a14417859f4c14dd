#!/usr/bin/env bash
# Installs the Linux and the Windows build into fresh prefixes and uses them
# as other projects would: the Linux program found with find_package and
# with pkg-config (from a moved prefix, and from an install into /usr), the
# Windows one with find_package and run under Wine, once with only the
# installed bin folder on its path and once with the DLLs the package names
# copied beside it and nothing on its path; a build for the other system is
# refused the package. Then parent projects that add the tree with
# add_subdirectory: one with a unit_tests program and a GoogleTest of its
# own beside dvlogger's tests (Linux with Ninja and with Makefiles, Windows),
# one that copies the DLLs its program needs.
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
  lib/cmake/dvlogger/dvlogger-version-rules.cmake lib/pkgconfig/dvlogger.pc
readelf -d "$prefix/linux/lib/libdvlogger.so.1.0.0" | grep -q 'SONAME.*\[libdvlogger\.so\.1\]' ||
  { echo "package: libdvlogger.so.1.0.0 lacks the soname libdvlogger.so.1"; exit 1; }
logged install-windows cmake --install "$out/windows" --prefix "$prefix/windows"
expect_files "$prefix/windows" include/dvlogger.h bin/dvlogger.dll lib/libdvlogger.dll.a \
  bin/ostrin-5-0.dll bin/Nimbrel-4-0.dll bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll \
  bin/libwinpthread-1.dll lib/cmake/dvlogger/dvlogger-config.cmake \
  lib/cmake/dvlogger/dvlogger-config-version.cmake lib/cmake/dvlogger/dvlogger-version-rules.cmake
echo "package: both builds installed into $prefix"

# Linux, find_package.
logged consumer-linux-configure cmake -S "$here/consumer" -B "$work/consumer-linux" \
  -DCMAKE_PREFIX_PATH="$prefix/linux"
logged consumer-linux-build cmake --build "$work/consumer-linux"
run_consumer linux "$work/consumer-linux/app"

# Linux, pkg-config, from a prefix moved after the install; a prefix outside
# the loader's folders is named at run time.
moved=$work/moved/linux
logged install-linux-to-move cmake --install "$out/linux" --prefix "$work/before-move"
mkdir -p "$work/moved" "$work/consumer-pkg-config"
mv "$work/before-move" "$moved"
flags=$(PKG_CONFIG_PATH="$moved/lib/pkgconfig" pkg-config --cflags --libs dvlogger)
cc "$here/app.c" $flags -o "$work/consumer-pkg-config/app"
LD_LIBRARY_PATH="$moved/lib" run_consumer pkg-config "$work/consumer-pkg-config/app"

# Linux, pkg-config of an install into /usr (staged with DESTDIR): the
# system's folders are left out of the flags, whether the file is read where
# it lies or as pkgconf reads a system root.
expect_flags() {  # what, expected, pkg-config option, environment (NAME=value)...
  local what=$1 expected=$2 option=$3 got; shift 3
  got=$(env -u PKG_CONFIG_PATH "$@" pkg-config "$option" dvlogger | sed 's/ *$//')
  [ "$got" = "$expected" ] || { echo "package: pkg-config $option of $what gave '$got', not '$expected'"; return 1; }
}
staged=$work/staged
logged install-linux-usr env DESTDIR="$staged" cmake --install "$out/linux" --prefix /usr
pc=$(find "$staged/usr" -name dvlogger.pc)
[ -n "$pc" ] || { echo "package: no dvlogger.pc in the install into /usr"; exit 1; }
pcdir=$(dirname "$pc")
libdir=$(dirname "$pcdir")
read_plain=(PKG_CONFIG_LIBDIR="$pcdir")
read_sysroot=(PKG_CONFIG_LIBDIR="$pcdir" PKG_CONFIG_SYSROOT_DIR="$staged"
              PKG_CONFIG_SYSTEM_INCLUDE_PATH="$staged/usr/include" PKG_CONFIG_SYSTEM_LIBRARY_PATH="$libdir")
expect_flags "/usr (as it lies)" "" --cflags "${read_plain[@]}"
expect_flags "/usr (as it lies)" "-ldvlogger" --libs "${read_plain[@]}"
expect_flags "/usr (system root)" "" --cflags "${read_sysroot[@]}"
expect_flags "/usr (system root)" "-ldvlogger" --libs "${read_sysroot[@]}"
echo "package: pkg-config of an install into /usr gives no -I or -L"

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

# The DLLs a Windows program needs, the MinGW runtime's among them, come
# only from its own folder: Windows' own folders must not hold them.
runtime_dlls=(dvlogger.dll ostrin-5-0.dll Nimbrel-4-0.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
for dll in "${runtime_dlls[@]}"; do
  if compgen -G "$WINEPREFIX/drive_c/windows/*/$dll" >/dev/null; then
    echo "package: $dll lies in the Wine prefix's Windows folders; the runs below would not show where it came from"
    exit 1
  fi
done
# Runs a Windows program in a fresh folder with nothing on its DLL search
# path but its own folder and Windows' own; its output is shown when it
# fails, else its last line.
run_windows() {  # name, program, arguments...
  local name=$1 log=$work/run-$1.log; shift
  mkdir -p "$work/run-$name"
  if ! (cd "$work/run-$name" && env -u WINEPATH timeout 300 "$wine" "$@") >"$log" 2>&1; then
    cat "$log"
    echo "package: $name: failed (exit code as Wine gave it; log: $log)"
    return 1
  fi
  echo "package: $name: $(tail -n 1 "$log" | tr -d '\r')"
}
# The folder of a program that copies $<TARGET_RUNTIME_DLLS:...> beside it.
expect_dlls_beside() {  # program
  local dir; dir=$(dirname "$1")
  expect_files "$dir" "${runtime_dlls[@]}"
  local found; found=$(cd "$dir" && ls ./*.dll | wc -l)
  [ "$found" = ${#runtime_dlls[@]} ] || { echo "package: $dir holds $found DLLs, not ${#runtime_dlls[@]}"; ls "$dir"; return 1; }
}

# Windows, find_package, the DLLs the package names copied beside the
# program with $<TARGET_RUNTIME_DLLS:app>, nothing on the path.
logged consumer-windows-dlls-configure cmake -S "$here/consumer" -B "$work/consumer-windows-dlls" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$prefix/windows" -DCOPY_RUNTIME_DLLS=ON
logged consumer-windows-dlls-build cmake --build "$work/consumer-windows-dlls"
expect_dlls_beside "$work/consumer-windows-dlls/app.exe"
run_windows windows-dlls "$work/consumer-windows-dlls/app.exe" logs

# A build for the other system is told that the package is not for it.
refused() {  # name, expected words, cmake arguments...
  local name=$1 words=$2 log=$work/$1.log; shift 2
  if cmake "$@" >"$log" 2>&1; then
    echo "package: $name: the package of the other system was accepted (log: $log)"
    return 1
  fi
  grep -q "$words" "$log" && ! grep -q IMPORTED_IMPLIB "$log" ||
    { cat "$log"; echo "package: $name: refused without saying '$words' (log: $log)"; return 1; }
}
refused refuse-linux-package "built for Linux: not usable by a build for Windows" \
  -S "$here/consumer" -B "$work/refuse-linux-package" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$prefix/linux"
refused refuse-windows-package "built for Windows: not usable by a build for Linux" \
  -S "$here/consumer" -B "$work/refuse-windows-package" -DCMAKE_PREFIX_PATH="$prefix/windows"
echo "package: each system's build refuses the other system's package"

# A parent project: by default the library and its stand-ins only, without
# GoogleTest; built, and its own unit_tests run.
logged parent-configure cmake -S "$here/parent" -B "$work/parent" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
logged parent-build cmake --build "$work/parent" -j "$jobs"
run_consumer parent "$work/parent/bin/unit_tests"
# With every part of the tree asked for: configured only, for the names.
CC=clang CXX=clang++ logged parent-all-configure cmake -S "$here/parent" -B "$work/parent-all" \
  -DDVLOGGER_TESTS=ON -DDVLOGGER_EXAMPLES=ON -DDVLOGGER_BENCH=ON -DDVLOGGER_FUZZ=ON
echo "package: a parent project with a unit_tests target of its own configures with every dvlogger part"

# Parent projects with dvlogger's tests, a unit_tests program and a
# GoogleTest of their own, and a program that copies the DLLs it needs: each
# program built and run is the one its project meant. dvlogger's unit_tests
# runs the tests that read its own name.
name_tests='LogFileName.IsBuiltFromDirectoryHostProcessTimeAndSuffix'
parent_with_tests() {  # name, cmake arguments...
  local name=$1; shift
  logged $name-configure cmake -S "$here/parent" -B "$work/$name" \
    -DDVLOGGER_TESTS=ON -DPARENT_OWN_GTEST=ON -DPARENT_APP=ON "$@"
  logged $name-build cmake --build "$work/$name" -j "$jobs" \
    --target unit_tests parent_test app dvlogger_unit_tests
}
for generator in Ninja "Unix Makefiles"; do
  name=parent-tests-$(echo "$generator" | tr 'A-Z ' 'a-z-')
  parent_with_tests "$name" -G "$generator"
  run_consumer "$name" "$work/$name/bin/unit_tests"
  run_consumer "$name-app" "$work/$name/app/app"
  logged $name-parent_test "$work/$name/bin/parent_test"
  logged $name-unit_tests "$work/$name/dvlogger/tests/bin/unit_tests" --gtest_filter="$name_tests"
  echo "package: $name: the project's unit_tests, its own GoogleTest test and dvlogger's unit_tests each ran"
done
parent_with_tests parent-tests-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain"
run_windows parent-tests-windows "$work/parent-tests-windows/bin/unit_tests.exe" logs
expect_dlls_beside "$work/parent-tests-windows/app/app.exe"
run_windows parent-tests-windows-app "$work/parent-tests-windows/app/app.exe" logs
run_windows parent-tests-windows-parent_test "$work/parent-tests-windows/bin/parent_test.exe"
run_windows parent-tests-windows-unit_tests "$work/parent-tests-windows/dvlogger/tests/bin/unit_tests.exe" \
  --gtest_filter="$name_tests"
echo "package: parent-tests-windows: the same under Wine, each program with nothing on its path"
