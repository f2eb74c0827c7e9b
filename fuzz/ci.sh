#!/usr/bin/env bash
# CI's fuzzing step: installs clang and libFuzzer when missing, configures and
# builds the harnesses with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each harness for a short fixed time
# (ZELEXP_FUZZ_SECONDS, default 60) from the committed seed corpus. Fails when
# a harness finds a crash, a sanitizer report, a leak, a hang (an input running
# for more than 10 s) or a failed check.
#
# On a 2-core machine the harnesses run two at a time: about 2 minutes of
# fuzzing plus the build.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${ZELEXP_FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${ZELEXP_FUZZ_SECONDS:-60}
JOBS=${ZELEXP_JOBS:-$(nproc 2>/dev/null || echo 2)}
PACKAGES=(cmake make clang libclang-rt-14-dev libgmp-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B "$BUILD_DIR" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELEXP_FUZZ=ON -DZELEXP_SANITIZE=address,undefined \
  -DZELEXP_BUILD_TESTS=OFF -DZELEXP_BUILD_BENCH=OFF -DZELEXP_BUILD_TOOLS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target zelexp_fuzzers -j "$JOBS"
ZELEXP_FUZZ_JOBS=$JOBS fuzz/run.sh "$BUILD_DIR" "$SECONDS_EACH"
