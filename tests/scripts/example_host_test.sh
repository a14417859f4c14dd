#!/usr/bin/env bash
# The example host shows the files the library wrote wherever they went,
# names the directory it used when set-up fails, and keeps the logging
# variables the user set. Usage: example_host_test.sh <example host>
set -uo pipefail
host=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# run <case> <expected exit code> <env assignments...> -- <argument>
# Runs the host in a folder of its own with only the given logging variables.
run() {
  local name=$1 want=$2; shift 2
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  dir=$scratch/$name
  mkdir -p "$dir/tmp"
  touch "$dir/file"
  (cd "$dir" && env -u LOGGING_DIR -u LOGGING_ENABLED_RUNTIME -u LOGGING_ENABLED_ASSERT \
     -u LOGGING_ENABLED_NIMBREL TMPDIR="$dir/tmp" "${vars[@]}" "$host" "$@" >out 2>err)
  local rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAIL $name: exit code $rc, expected $want"; cat "$dir/out" "$dir/err"; failures=$((failures + 1))
  fi
}
# has <case> <file: out|err> <fixed text>
has() {
  if ! grep -q -F -- "$3" "$scratch/$1/$2"; then
    echo "FAIL $1: $2 lacks: $3"; cat "$scratch/$1/$2"; failures=$((failures + 1))
  fi
}
lacks() {
  if grep -q -F -- "$3" "$scratch/$1/$2"; then
    echo "FAIL $1: $2 has: $3"; failures=$((failures + 1))
  fi
}
# shown <case> <directory> <suffix>: the log of that suffix in that directory is printed.
shown() {
  if ! grep -q -E -- "^==> $2/[^/]*_[0-9]+_[-0-9]+$3\$" "$scratch/$1/out"; then
    echo "FAIL $1: no $3 shown from $2"; cat "$scratch/$1/out"; failures=$((failures + 1))
  fi
}

run argument 0 -- logs
has argument out "logging into logs (the directory argument; runtime level 2, assertion log on)"
shown argument logs _runtime.log
shown argument logs _assert.log
has argument out "multibyte text with a tab and \"quotes\"	1\r\r"

run env-dir 0 LOGGING_DIR="$scratch/env-dir/chosen" -- logs
has env-dir out "logging into $scratch/env-dir/chosen (LOGGING_DIR;"
shown env-dir "$scratch/env-dir/chosen" _runtime.log
shown env-dir "$scratch/env-dir/chosen" _assert.log
[ ! -e "$scratch/env-dir/logs" ] || { echo "FAIL env-dir: the argument's directory was created"; failures=$((failures + 1)); }

run fallback 0 -- file/logs
has fallback out "logging into $scratch/fallback/tmp (the temporary directory: file/logs from the directory argument could not be created;"
shown fallback "$scratch/fallback/tmp" _runtime.log
shown fallback "$scratch/fallback/tmp" _assert.log

run user-vars 0 LOGGING_ENABLED_RUNTIME=4 LOGGING_ENABLED_ASSERT= -- logs
has user-vars out "runtime level 4, assertion log off)"
shown user-vars logs _runtime.log
lacks user-vars out "_assert.log"

# Only the runtime log on: no fallback, and the opening fails in LOGGING_DIR.
run failure 1 LOGGING_ENABLED_ASSERT= LOGGING_DIR="$scratch/failure/file/logs" -- logs
has failure err "InitializeLogger failed: the logs could not be opened in $scratch/failure/file/logs (LOGGING_DIR)"

if [ "$failures" != 0 ]; then echo "$failures failed checks"; exit 1; fi
echo "example host: every check passed"
