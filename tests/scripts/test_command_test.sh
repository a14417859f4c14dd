#!/usr/bin/env bash
# The test command refuses a stage name it does not know, before it builds
# anything, and counts skipped tests apart from those that passed (here with
# stand-ins for cmake, ctest and the example host, so nothing is built).
# Usage: test_command_test.sh <scripts/test.sh>
set -uo pipefail
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
for stages in bogus "linux bogus" "linux,windows"; do
  DVLOGGER_STAGES=$stages DVLOGGER_BUILD_ROOT=$scratch/build bash "$script" >"$scratch/out" 2>&1
  rc=$?
  bad=${stages##* }
  if [ "$rc" != 2 ] || ! grep -q -F "unknown stage '$bad'" "$scratch/out" || [ -e "$scratch/build" ]; then
    echo "FAIL DVLOGGER_STAGES=\"$stages\": exit code $rc"; cat "$scratch/out"; failures=$((failures + 1))
  fi
done

# Blanks alone select nothing: that too is refused, not a run of nothing.
DVLOGGER_STAGES=" " DVLOGGER_BUILD_ROOT=$scratch/build bash "$script" >"$scratch/out" 2>&1
rc=$?
if [ "$rc" != 2 ] || ! grep -q -F "names no stage" "$scratch/out" || [ -e "$scratch/build" ]; then
  echo "FAIL DVLOGGER_STAGES=\" \": exit code $rc"; cat "$scratch/out"; failures=$((failures + 1))
fi

# The Linux stage with a ctest that reports two skipped tests and a disabled
# one (which ctest leaves out of its total).
fake=$scratch/fake
mkdir -p "$fake" "$scratch/root/linux/bin"
printf '#!/bin/sh\nexit 0\n' >"$fake/cmake"
cat >"$fake/ctest" <<'CTEST'
#!/bin/sh
cat <<'LOG'
100% tests passed, 0 tests failed out of 4

The following tests did not run:
	  2 - Suite.SkippedOne (Skipped)
	  3 - Suite.DISABLED_Child (Disabled)
	  4 - Suite.SkippedTwo (Skipped)
LOG
CTEST
printf '#!/bin/sh\nexit 0\n' >"$scratch/root/linux/bin/dvlogger_example_host"
chmod +x "$fake/cmake" "$fake/ctest" "$scratch/root/linux/bin/dvlogger_example_host"
PATH=$fake:$PATH DVLOGGER_STAGES=linux DVLOGGER_BUILD_ROOT=$scratch/root bash "$script" >"$scratch/out" 2>&1
rc=$?
if [ "$rc" != 0 ] || ! grep -q -x "tests: 2 passed, 0 failed, 2 skipped" "$scratch/out"; then
  echo "FAIL skipped tests: exit code $rc"; cat "$scratch/out"; failures=$((failures + 1))
fi

if [ "$failures" != 0 ]; then exit 1; fi
echo "test command: unknown stages refused, skipped tests counted"
