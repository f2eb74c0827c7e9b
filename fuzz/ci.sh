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
# The package lists and install_missing (.ci/packages.sh), shared with dev.sh.
source .ci/packages.sh
install_missing "${ZELEXP_FUZZ_PACKAGES[@]}"

# libFuzzer and the sanitizer runtimes belong to the installed clang's own
# version. Debian ships them as libclang-rt-<major>-dev since clang 14; older
# releases have them in libclang-common-<major>-dev, which clang depends on.
# The version comes from the clang on the PATH, not from a fixed release.
fuzzer_runtime() {
  find "$(clang -print-resource-dir 2>/dev/null)" -name 'libclang_rt.fuzzer*.a' -print -quit 2>/dev/null
}
if [ -z "$(fuzzer_runtime)" ]; then
  major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  runtime="libclang-rt-${major}-dev"
  if [ -n "$major" ] && apt-cache show "$runtime" >/dev/null 2>&1; then
    install_missing "$runtime"
  else
    echo "fuzz/ci.sh: no package $runtime in apt; looking for libFuzzer in clang's own files" >&2
  fi
fi
if [ -z "$(fuzzer_runtime)" ]; then
  echo "fuzz/ci.sh: libFuzzer (libclang_rt.fuzzer*.a) not found under $(clang -print-resource-dir 2>/dev/null)" >&2
  echo "  for $(clang --version | head -n 1); install the clang runtime package of that version" >&2
  exit 1
fi

cmake -S . -B "$BUILD_DIR" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELEXP_FUZZ=ON -DZELEXP_SANITIZE=address,undefined \
  -DZELEXP_BUILD_TESTS=OFF -DZELEXP_BUILD_BENCH=OFF -DZELEXP_BUILD_TOOLS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target zelexp_fuzzers -j "$JOBS"
ZELEXP_FUZZ_JOBS=$JOBS fuzz/run.sh "$BUILD_DIR" "$SECONDS_EACH"
