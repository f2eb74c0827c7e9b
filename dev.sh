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
# What the library and the zelexp tool need, and nothing more: the demo.
DEMO_PACKAGES=(cmake g++ make libgmp-dev)
PACKAGES=("${DEMO_PACKAGES[@]}" libgtest-dev libbenchmark-dev)
# The Python package (python/) and its tests.
PACKAGES+=(python3 python3-dev python3-numpy pybind11-dev python3-pytest python3-setuptools python3-wheel python3-venv python3-mypy)

# install_missing [PACKAGE...]: the given packages, by default PACKAGES, that
# dpkg does not know as installed.
install_missing() {
  local wanted=("$@")
  [ ${#wanted[@]} -ne 0 ] || wanted=("${PACKAGES[@]}")
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# The package test builds a caller from pkg-config's flags alone.
PACKAGES+=(pkg-config)

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

case "${1:-}" in
  demo)
    # The tool alone, in its own build directory, so that a first try neither
    # waits for the test suite nor disturbs the main build.
    install_missing "${DEMO_PACKAGES[@]}"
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
    install_missing
    configure_and_build "$BUILD_DIR"
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
    ;;
  build)
    install_missing
    configure_and_build "$BUILD_DIR"
    ;;
  sanitize)
    install_missing
    configure_and_build "$BUILD_DIR-asan" -DCMAKE_BUILD_TYPE=Debug \
      -DZELEXP_SANITIZE=address,undefined -DZELEXP_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$BUILD_DIR-asan" --output-on-failure -j "$JOBS"
    ;;
  tsan)
    # Every predicate from many threads at once, under ThreadSanitizer.
    install_missing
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
    # The peers the table compares with: CGAL (it brings GMP and MPFR) and
    # Boost's headers for Boost.Interval (bench/CMakeLists.txt).
    PACKAGES+=(libcgal-dev libboost-dev)
    install_missing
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
