#!/usr/bin/env bash
# Cross-builds the libraries, the zelexp tool and the tests for 64-bit Windows
# with MinGW-w64 and runs the whole suite under Wine with CTest, headless.
#   bash windows/run.sh BUILD_DIR JOBS
# BUILD_DIR/deps caches GMP (a DLL built from Debian's source package) and
# GoogleTest for MinGW, so a second run only rebuilds the project.
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE_DIR=$PWD
WORK=$(mkdir -p "$1" && cd "$1" && pwd)
JOBS=$2
DEPS=$WORK/deps
TRIPLE=x86_64-w64-mingw32
TOOLCHAIN=$SOURCE_DIR/cmake/mingw-w64-x86_64.cmake
# The package lists and install_missing, shared with dev.sh.
source "$SOURCE_DIR/.ci/packages.sh"

# Debian's gmp source package, fetched through an apt configuration of our own
# (the system's entries as deb-src, lists in a scratch folder): the system's
# sources and lists are left as they are.
fetch_gmp_source() {
  local dir=$1 apt=$1/apt
  mkdir -p "$apt/sources" "$apt/lists/partial"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt/sources/$(basename "$f")"
  done
  if [ -s /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$apt/sources/list.list"
  fi
  local opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/sources"
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
  # As root, apt downloads as its _apt user, which cannot write here.
  [ "$(id -u)" -ne 0 ] || opts+=(-o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" update -qq
  (cd "$dir" && apt-get "${opts[@]}" source --download-only -qq gmp)
  rm -rf "$dir/gmp-src"
  # apt has checked the files against the signed index; dpkg-source would only
  # warn that it has no keyring to check the .dsc signature again.
  dpkg-source -x "$dir"/gmp_*.dsc "$dir/gmp-src" >"$dir/dpkg-source.log" 2>&1 ||
    { cat "$dir/dpkg-source.log" >&2; exit 1; }
}

# edit_gmp_source FILE SED-SCRIPT: edits a file of the unpacked GMP source
# with sed, and stops the run when the script changed nothing: a newer source
# package that no longer has what the script matches would otherwise fail
# later, or build differently, with no word of why.
edit_gmp_source() {
  local file=$1 before
  before=$(cksum <"$file")
  sed -i "$2" "$file"
  if [ "$(cksum <"$file")" = "$before" ]; then
    echo "windows/run.sh: the edit '$2' no longer matches anything in $file" >&2
    exit 1
  fi
}

# GMP as a DLL (libgmp-10.dll): with a static GMP every test executable would
# carry its own copy, and the allocation hooks of the fault-injection tests
# would not reach the one inside the exact library.
build_gmp() {
  [ -f "$DEPS/bin/libgmp-10.dll" ] && [ -f "$DEPS/lib/libgmp.dll.a" ] && return 0
  echo "Building GMP for $TRIPLE into $DEPS"
  local dir=$WORK/gmp
  rm -rf "$dir" && mkdir -p "$dir"
  fetch_gmp_source "$dir"
  # Debian's tarball has no doc/ folder, and its patch drops doc/ from
  # Makefile.am and configure.ac only: drop it from the generated files too.
  edit_gmp_source "$dir/gmp-src/configure" 's| doc/Makefile tune/Makefile| tune/Makefile|'
  edit_gmp_source "$dir/gmp-src/configure" '/"doc\/Makefile") CONFIG_FILES/d'
  edit_gmp_source "$dir/gmp-src/Makefile.in" 's|^\(SUBDIRS = .*\) doc$|\1|'
  mkdir -p "$dir/build"
  (cd "$dir/build" &&
   CC=$TRIPLE-gcc-posix "$dir/gmp-src/configure" --host=$TRIPLE --prefix="$DEPS" \
     --enable-shared --disable-static >"$dir/configure.log" 2>&1 &&
   make -j "$JOBS" >"$dir/make.log" 2>&1 &&
   make install >"$dir/install.log" 2>&1) ||
    { echo "GMP build failed; see $dir/*.log" >&2; exit 1; }
  rm -rf "$dir"
}

build_googletest() {
  [ -f "$DEPS/lib/libgtest.a" ] && [ -f "$DEPS/lib/libgtest_main.a" ] && return 0
  echo "Building GoogleTest for $TRIPLE into $DEPS"
  rm -rf "$WORK/googletest"
  cmake -S /usr/src/googletest -B "$WORK/googletest" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$DEPS" >/dev/null
  cmake --build "$WORK/googletest" -j "$JOBS" >/dev/null
  cmake --install "$WORK/googletest" >/dev/null
  rm -rf "$WORK/googletest"
}

# Wine without a display: its own prefix under the build folder, no debug
# output, the MinGW runtime DLLs and GMP on its search path. The server and
# Wine's background services are started first with their output closed, so
# that none of them holds the pipes of the build or of CTest open.
start_wine() {
  export WINEPREFIX=$WORK/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  local gcc_dir pthread_dir
  gcc_dir=$(dirname "$(readlink -f "$("$TRIPLE-g++-posix" -print-file-name=libstdc++-6.dll)")")
  pthread_dir=$(dirname "$(readlink -f "$("$TRIPLE-g++-posix" -print-file-name=libwinpthread-1.dll)")")
  export WINEPATH="$gcc_dir;$pthread_dir;$DEPS/bin"
  mkdir -p "$WINEPREFIX"
  # A server left running in this prefix (an interrupted run) is stopped first.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  trap 'wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1 || true' EXIT
  wineboot -i </dev/null >/dev/null 2>&1
}

# The module DLL's export table, read from the host: exactly as many names as
# src/ZELExpQuadraticNumber.exports says, the marker among them undecorated.
# (The export test checks each name in process.)
check_exports() {
  local dll=$WORK/project/bin/ZELExpQuadraticNumber.dll names count
  count=$(sed -n '/^[0-9][0-9]*$/p' "$SOURCE_DIR/src/ZELExpQuadraticNumber.exports")
  if ! [[ $count =~ ^[0-9]+$ ]]; then
    echo "windows/run.sh: src/ZELExpQuadraticNumber.exports must hold one line with a number" >&2
    exit 1
  fi
  names=$("$TRIPLE-objdump" -p "$dll" |
          sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p')
  if [ "$(printf '%s\n' "$names" | grep -c .)" -ne "$count" ] ||
     ! printf '%s\n' "$names" | grep -qx VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber; then
    printf 'unexpected export table of %s (expected %s names):\n%s\n' "$dll" "$count" "$names" >&2
    exit 1
  fi
  echo "$(basename "$dll") exports $count names, the marker undecorated"
}

install_missing --no-install-recommends "${ZELEXP_WINDOWS_PACKAGES[@]}"
mkdir -p "$DEPS"
build_gmp
build_googletest
start_wine
# Every Windows program runs through windows/wine-run.sh, which runs one again
# when Wine failed to start it, and only then.
cmake -S "$SOURCE_DIR" -B "$WORK/project" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$SOURCE_DIR/windows/wine-run.sh" \
  -DZELEXP_WIN_PREFIX="$DEPS" -DZELEXP_BUILD_BENCH=OFF -DZELEXP_FUZZ=OFF >/dev/null
cmake --build "$WORK/project" -j "$JOBS"
check_exports
# A test that ran and failed fails the run the first time; one that Wine
# failed to start is run again by windows/wine-run.sh.
ctest --test-dir "$WORK/project" --output-on-failure -j "$JOBS"
