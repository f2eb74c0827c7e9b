#!/usr/bin/env bash
# The project's two entry points on a fresh Debian machine:
#   ./dev.sh demo   install what the tool needs, build the zelexp tool alone
#                   (in build-demo/), run it on its example
#   ./dev.sh test   install what is missing, build, run the whole test suite
# Other commands: ./dev.sh build | bench | sanitize | tsan | fuzz [SECONDS]
#   ./dev.sh windows  cross-build the Windows DLLs and run the suite under Wine
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${ZELEXP_BUILD_DIR:-build}
JOBS=${ZELEXP_JOBS:-$(nproc 2>/dev/null || echo 2)}
# The package lists and install_missing, shared with windows/run.sh and fuzz/ci.sh.
source .ci/packages.sh

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

case "${1:-}" in
  demo)
    # The tool alone, in its own build directory, so that a first try neither
    # waits for the test suite nor disturbs the main build.
    install_missing "${ZELEXP_DEMO_PACKAGES[@]}"
    dir="$BUILD_DIR-demo"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZELEXP_BUILD_TESTS=OFF -DZELEXP_BUILD_BENCH=OFF \
      -DZELEXP_BUILD_PYTHON=OFF -DZELEXP_BUILD_EXAMPLES=OFF -DZELEXP_BUILD_TOOLS=ON
    echo "-- Building the zelexp tool ($JOBS jobs; log in $dir/build.log)"
    if ! cmake --build "$dir" --target zelexp -j "$JOBS" >"$dir/build.log" 2>&1; then
      tail -n 40 "$dir/build.log" >&2
      echo "dev.sh: the build failed; the whole log is $dir/build.log" >&2
      exit 1
    fi
    echo
    "$dir/bin/zelexp" demo
    tool="$(cd "$dir/bin" && pwd -P)/zelexp"
    echo
    echo "The tool is $tool"
    echo "To put it on your PATH (with the libraries it loads, in ~/.local/lib):"
    echo "  cmake --install $(pwd -P)/$dir --prefix ~/.local"
    echo "  export PATH=\"\$HOME/.local/bin:\$PATH\"    # if ~/.local/bin is not on it yet"
    ;;
  test)
    install_missing "${ZELEXP_TEST_PACKAGES[@]}"
    configure_and_build "$BUILD_DIR"
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
    ;;
  build)
    install_missing "${ZELEXP_TEST_PACKAGES[@]}"
    configure_and_build "$BUILD_DIR"
    ;;
  sanitize)
    install_missing "${ZELEXP_TEST_PACKAGES[@]}"
    configure_and_build "$BUILD_DIR-asan" -DCMAKE_BUILD_TYPE=Debug \
      -DZELEXP_SANITIZE=address,undefined -DZELEXP_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$BUILD_DIR-asan" --output-on-failure -j "$JOBS"
    ;;
  tsan)
    # Every predicate from many threads at once, under ThreadSanitizer.
    install_missing "${ZELEXP_TEST_PACKAGES[@]}"
    cmake -S . -B "$BUILD_DIR-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZELEXP_SANITIZE=thread -DZELEXP_BUILD_BENCH=OFF -DZELEXP_BUILD_TOOLS=OFF >/dev/null
    cmake --build "$BUILD_DIR-tsan" --target concurrency_test -j "$JOBS"
    TSAN_OPTIONS=halt_on_error=1 "$BUILD_DIR-tsan/bin/concurrency_test"
    ;;
  fuzz)
    # The libFuzzer harnesses (clang), each for ${2:-60} seconds.
    ZELEXP_FUZZ_SECONDS=${2:-60} bash fuzz/ci.sh
    ;;
  bench)
    # With the peers the table compares with (bench/CMakeLists.txt).
    install_missing "${ZELEXP_TEST_PACKAGES[@]}" "${ZELEXP_BENCH_PACKAGES[@]}"
    configure_and_build "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
    bash bench/compare.sh "$BUILD_DIR"
    ;;
  windows)
    # MinGW-w64 cross-build, the whole suite under Wine (windows/run.sh).
    bash windows/run.sh "$BUILD_DIR-windows" "$JOBS"
    ;;
  *)
    echo "usage: ./dev.sh demo | test | build | sanitize | tsan | fuzz [SECONDS] | bench | windows" >&2
    exit 2
    ;;
esac
