#!/usr/bin/env bash
# install_test.sh tree|packages BUILD SOURCE EXPECTED_FILES "EXAMPLE_FLAGS"
# tree: installs BUILD into a scratch prefix and checks what users get (see
# CMakeLists.txt). packages: makes the Debian packages of BUILD, checks
# their file lists and builds the CMake example against them unpacked.
# Exits non-zero at the first failed check.
set -euo pipefail
mode=$1
build=$2
source=$3
expected=$4
flags=$5

fail() {
  echo "install test: $*" >&2
  exit 1
}

# The expected files of a package (runtime, development) or of all.
expectedFiles() {
  awk -v want="$1" '/^#/ { next } /^\[/ { section = substr($0, 2, length($0) - 2); next }
                     want == "all" || section == want' "$expected" | LC_ALL=C sort
}

# The files below a folder, the build type's file name made "<config>".
filesBelow() {
  (cd "$1" && find . \( -type f -o -type l \) | sed -e 's|^\./||' -e 's|KorvaTargets-[a-z]*\.cmake$|KorvaTargets-<config>.cmake|' |
    LC_ALL=C sort)
}

# Runs an example program (its path, its name in messages): it must print the
# eight AI channels of board 0 and remove the platform root it made.
runExample() {
  local temp channels left
  temp=$(mktemp -d "$scratch/tmp-XXXXXX")
  channels=$(TMPDIR=$temp "$1")
  [[ $channels == 8 ]] || fail "$2 printed '$channels', not 8"
  left=$(ls -A "$temp")
  [[ -z $left ]] || fail "$2 left '$left' in its TMPDIR"
}

# Configures, builds and runs the CMake example against a prefix.
runCMakeExample() {
  cmake -S "$source/examples/host-cmake" -B "$2" -DCMAKE_PREFIX_PATH="$1" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$2" >/dev/null
  runExample "$2/korva_host_cmake" "the CMake example against $1"
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korva-install-XXXXXX")
trap '[[ -n ${KORVA_KEEP_SCRATCH:-} ]] || rm -rf "$scratch"' EXIT
if [[ $mode == packages ]]; then
  # The packages as scripts/package makes them, uncompressed for speed.
  (cd "$build" && cpack -G DEB -B "$scratch/deb" -D CPACK_DEBIAN_COMPRESSION_TYPE=none >/dev/null)
  installPrefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
  for component in runtime development; do
    shopt -s nullglob
    debs=("$scratch/deb"/libvmpxi-api*.deb)
    package=""
    for deb in "${debs[@]}"; do
      name=$(dpkg-deb -f "$deb" Package)
      if [[ $component == runtime && $name != *-dev ]] || [[ $component == development && $name == *-dev ]]; then
        package=$deb
      fi
    done
    [[ -n $package ]] || fail "no $component package"
    dpkg-deb -x "$package" "$scratch/root"
    dpkg-deb -c "$package" | awk '{ print $6 }' | grep -v '/$' | sed -e "s|^\.$installPrefix/||" \
      -e 's|KorvaTargets-[a-z]*\.cmake$|KorvaTargets-<config>.cmake|' | LC_ALL=C sort >"$scratch/$component.txt"
    diff -u <(expectedFiles "$component") "$scratch/$component.txt" ||
      fail "the $component package's files differ from $expected (- expected, + packaged)"
  done
  grep -q "libvmpxi-api1 (= " <(dpkg-deb -f "$scratch/deb"/libvmpxi-api-dev*.deb Depends) ||
    fail "the development package does not depend on its run-time package"
  runCMakeExample "$scratch/root$installPrefix" "$scratch/host-cmake"
  echo "install test: packages passed"
  exit 0
fi

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# The file list, missing and unexpected files alike.
filesBelow "$prefix" >"$scratch/files.txt"
if ! diff -u <(expectedFiles all) "$scratch/files.txt"; then
  fail "the installed files differ from $expected (- expected, + installed)"
fi

readelf -d "$prefix/lib/libvmpxi_api.so.1.0.0" | grep -q 'SONAME.*\[libvmpxi_api\.so\.1\]' ||
  fail "the library's SONAME is not libvmpxi_api.so.1"

# No installed text file names the build machine's folders.
for text in "$prefix"/lib/cmake/Korva/*.cmake "$prefix"/lib/pkgconfig/vmpxi_api.pc; do
  for folder in "$build" "$source" "$prefix"; do
    if grep -qF "$folder" "$text"; then fail "${text#"$prefix"/} holds the path $folder"; fi
  done
done

# Each example against the prefix alone: eight AI channels on board 0.
runCMakeExample "$prefix" "$scratch/host-cmake"

cp -r "$source/examples" "$scratch/examples"
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" make -s -C "$scratch/examples/host-pkgconfig" CFLAGS="$flags" \
  LDFLAGS="$flags" >/dev/null
runExample "$scratch/examples/host-pkgconfig/korva_host_pkgconfig" "the pkg-config example"

# The package refuses a major version it is not.
mkdir -p "$scratch/wants-2"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(wants2 LANGUAGES C)\nfind_package(Korva 2 REQUIRED)\n' \
  >"$scratch/wants-2/CMakeLists.txt"
if cmake -S "$scratch/wants-2" -B "$scratch/wants-2/build" -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/wants-2.log" 2>&1; then
  fail "find_package(Korva 2) succeeded"
fi
grep -q 'version: 1.0.0' "$scratch/wants-2.log" || fail "find_package(Korva 2) did not name the version it found"

# The demo from a moved copy of the prefix, with the original gone: it
# loads the moved library, which finds the moved listings.
mv "$prefix" "$scratch/moved"
LD_DEBUG=libs "$scratch/moved/bin/korva-demo" >"$scratch/demo.log" 2>"$scratch/demo.err" ||
  fail "korva-demo from the moved prefix failed: $(grep -v '^ *[0-9]*:' "$scratch/demo.err" | head -5)"
loaded=$(grep -o 'calling init: .*libvmpxi_api[^ ]*' "$scratch/demo.err" | sed 's/^calling init: //')
[[ -n $loaded ]] || fail "korva-demo loaded no device library"
while read -r library; do
  [[ $library == "$scratch/moved/"* ]] || fail "korva-demo loaded $library, not the moved library"
done <<<"$loaded"
echo "install test: tree passed"
