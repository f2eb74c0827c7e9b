#!/usr/bin/env bash
# Runs a Windows program under Wine, and runs it again when Wine failed to
# start it:
#   windows/wine-run.sh PROGRAM [ARGUMENT...]
# The cross build's emulator (windows/run.sh configures it): every test, the
# tests' discovery and the programs of the package tests run through it.
#
# Wine now and then fails to start a process (seen about twice in a run of
# some 490 tests). Such a start failure says nothing of the code, and it
# shows in one of two ways:
#   - the program exits with a failure before main, having written nothing on
#     either stream (every test program writes GoogleTest's banner first);
#   - a test reports "CreateProcess <program>: error 1359": Wine failed to start
#     the tool the test spawns (tests/zelexp_tool_test.cpp).
# A run that failed so is run again, at most twice; each failed attempt's
# output goes to the standard error with a note, so the log shows it. Any
# other outcome (success, or a program that ran and failed) is passed on as it
# is after the one run.
set -uo pipefail

wine=$(command -v wine64 || command -v wine) || {
  echo "wine-run.sh: neither wine64 nor wine is on the PATH" >&2
  exit 127
}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zelexp-wine-run.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

# Whether the attempt whose status is $1 failed to start, by its output.
start_failed() {
  [ "$1" -ne 0 ] || return 1
  [ -s "$tmp/out" ] || [ -s "$tmp/err" ] || return 0
  grep -Eqa 'CreateProcess .*: error 1359([^0-9]|$)' "$tmp/out" "$tmp/err"
}

attempts=3
for ((attempt = 1; ; attempt++)); do
  "$wine" "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
  if [ "$attempt" -lt "$attempts" ] && start_failed "$status"; then
    {
      if [ -s "$tmp/out" ] || [ -s "$tmp/err" ]; then
        echo "wine-run.sh: attempt $attempt of $attempts of '$*' did not start (status $status); its output:"
        cat "$tmp/out" "$tmp/err"
      else
        echo "wine-run.sh: attempt $attempt of $attempts of '$*' did not start (status $status, no output)"
      fi
      echo "wine-run.sh: running it again"
    } >&2
    continue
  fi
  cat "$tmp/out"
  cat "$tmp/err" >&2
  exit "$status"
done
