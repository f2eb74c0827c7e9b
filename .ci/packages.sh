# The Debian packages the project's scripts need, and install_missing, which
# installs those of them that are not installed yet. Sourced (not run) by
# dev.sh, windows/run.sh and fuzz/ci.sh; defines variables and functions only.
# The lists are used by the scripts that source this file:
# shellcheck shell=bash disable=SC2034

# What the library and the zelexp tool need, and nothing more: ./dev.sh demo.
ZELEXP_DEMO_PACKAGES=(cmake g++ make libgmp-dev)
# The whole test suite (./dev.sh test, build, sanitize, tsan): GoogleTest, Google
# Benchmark, pkg-config for the package test that builds a caller from
# pkg-config's flags alone, and the Python package (python/) with its tests and
# the stub check.
ZELEXP_TEST_PACKAGES=("${ZELEXP_DEMO_PACKAGES[@]}" libgtest-dev libbenchmark-dev pkg-config
  python3 python3-dev python3-numpy pybind11-dev python3-pytest python3-setuptools python3-wheel
  python3-venv python3-mypy)
# The peers the benchmark table compares with (./dev.sh bench): CGAL (it brings
# GMP and MPFR) and Boost's headers for Boost.Interval.
ZELEXP_BENCH_PACKAGES=(libcgal-dev libboost-dev)
# The libFuzzer harnesses (fuzz/ci.sh); the clang runtime package of the
# installed clang's version is added there.
ZELEXP_FUZZ_PACKAGES=(cmake make clang libgmp-dev)
# The Windows cross-build run under Wine (windows/run.sh): the posix-threads
# MinGW-w64 compilers, Wine, what GMP's build from its Debian source package
# needs (m4, make, dpkg-source), GoogleTest's sources, and pkg-config for the
# pkg-config package test.
ZELEXP_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 m4 make dpkg-dev cmake googletest pkg-config)

# as_root COMMAND...: the command as root, through sudo unless already root.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing [--no-install-recommends] PACKAGE...: installs with apt-get
# the given packages that dpkg does not know as installed; nothing when all
# are. The package lists are updated once per shell, before the first install.
# --no-install-recommends leaves out what the packages only recommend.
ZELEXP_APT_UPDATED=0
install_missing() {
  local apt_options=()
  if [ "${1:-}" = "--no-install-recommends" ]; then
    apt_options+=(--no-install-recommends)
    shift
  fi
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -ne 0 ] || return 0
  echo "Installing: ${missing[*]}"
  if [ "$ZELEXP_APT_UPDATED" -eq 0 ]; then
    as_root apt-get update -qq
    ZELEXP_APT_UPDATED=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${apt_options[@]}" "${missing[@]}"
}
