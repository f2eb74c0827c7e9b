#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzz build for a given time each, in
# parallel, and fails when any of them finds a fault.
#
#   fuzz/run.sh BUILD_DIR SECONDS [HARNESS...]
#
# BUILD_DIR is a build configured as fuzz/CMakeLists.txt shows, with the
# harnesses built (target zelexp_fuzzers). Each harness starts from a copy of
# its committed seed corpus (fuzz/corpus/<harness>/) in a temporary work
# directory, so the committed corpus is never modified; new inputs and any
# crash, leak, timeout or out-of-memory reproducer stay in that directory,
# whose path is printed (ZELEXP_FUZZ_WORK_DIR chooses it). The harnesses run
# in parallel, ZELEXP_FUZZ_JOBS at a time (default: the number of CPUs).
# Prints the executions per harness; exits non-zero when a harness failed.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [HARNESS...]" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")" && pwd)

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(fuzz_rational fuzz_quadratic_scalar fuzz_quadratic_pair fuzz_to_double fuzz_first_stage fuzz_fixed_width
             fuzz_cross)
fi
for h in "${harnesses[@]}"; do
  if [ ! -x "$build_dir/bin/$h" ]; then
    echo "missing $build_dir/bin/$h: build the target zelexp_fuzzers first" >&2
    exit 2
  fi
done

work=${ZELEXP_FUZZ_WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/zelexp-fuzz.XXXXXX")}
mkdir -p "$work"
jobs=${ZELEXP_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
echo "fuzzing ${#harnesses[@]} harnesses for ${seconds}s each, $jobs at a time; work directory $work"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local h=$1
  local dir="$work/$h"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  # The first-stage harness decodes its input as the pair harness does and
  # starts from the pair harness's seeds.
  local seeds=$h
  [ "$h" = fuzz_first_stage ] && seeds=fuzz_quadratic_pair
  if [ -d "$source_dir/corpus/$seeds" ]; then
    cp -R "$source_dir/corpus/$seeds/." "$dir/corpus/"
  fi
  # -timeout: an input that runs for 10 s counts as a hang. -error_exitcode
  # marks a fault; the exit code is kept for the summary.
  set +e
  "$build_dir/bin/$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1
  echo $? >"$dir/status"
  set -e
}

running=0
for h in "${harnesses[@]}"; do
  run_one "$h" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-24s %14s %10s %8s  %s\n' harness executions exec/s corpus result
for h in "${harnesses[@]}"; do
  dir="$work/$h"
  status=$(cat "$dir/status" 2>/dev/null || echo 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -n 1)
  units=$(find "$dir/corpus" -type f | wc -l)
  artifacts=$(find "$dir/artifacts" -type f | wc -l)
  result=ok
  if [ "$status" -ne 0 ] || [ "$artifacts" -ne 0 ]; then
    result="FAILED (exit $status; see $dir/log and $dir/artifacts)"
    failed=1
  fi
  printf '%-24s %14s %10s %8s  %s\n' "$h" "${execs:-?}" "${rate:-?}" "$units" "$result"
done
if [ "$failed" -ne 0 ]; then
  for h in "${harnesses[@]}"; do
    dir="$work/$h"
    if [ "$(cat "$dir/status" 2>/dev/null || echo 1)" -ne 0 ]; then
      echo "---- $h: last lines of $dir/log"
      tail -n 40 "$dir/log"
    fi
  done
  exit 1
fi
