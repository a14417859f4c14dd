#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing,
# and the locale that gives the Windows tests a double-byte code page.
set -euo pipefail
packages=(cmake g++ make ninja-build pkgconf googletest libgtest-dev libgmock-dev libbenchmark-dev
          g++-mingw-w64-x86-64 wine64 clang libclang-rt-14-dev clang-format-14 valgrind locales tzdata
          libspdlog-dev strace python3 python3-pandas)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
if [ ${#missing[@]} -ne 0 ]; then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
# Under Wine LC_ALL=ja_JP.SJIS gives code page 932; without that locale on
# the host, Wine cannot name a file with a character outside ASCII. Shift JIS
# is not ASCII-compatible, so localedef must be told to build it anyway.
if [ "$(LC_ALL=ja_JP.SJIS locale charmap 2>/dev/null)" != SHIFT_JIS ]; then
  $sudo localedef -c --no-warnings=ascii -i ja_JP -f SHIFT_JIS ja_JP.SJIS
fi
