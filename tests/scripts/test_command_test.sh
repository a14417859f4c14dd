#!/usr/bin/env bash
# The test command refuses a stage name it does not know, before it builds
# anything. Usage: test_command_test.sh <scripts/test.sh>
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
if [ "$failures" != 0 ]; then exit 1; fi
echo "test command: unknown stages refused"
