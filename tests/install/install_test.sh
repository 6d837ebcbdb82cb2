#!/usr/bin/env bash
# install_test.sh BUILD SOURCE EXPECTED_FILES "EXAMPLE_FLAGS"
# Installs BUILD into a scratch prefix and checks what users get (see
# CMakeLists.txt). Exits non-zero at the first failed check.
set -euo pipefail
build=$1
source=$2
expected=$3
flags=$4

fail() {
  echo "install test: $*" >&2
  exit 1
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korva-install-XXXXXX")
trap '[[ -n ${KORVA_KEEP_SCRATCH:-} ]] || rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# The file list, missing and unexpected files alike.
(cd "$prefix" && find . \( -type f -o -type l \) | sed -e 's|^\./||' -e 's|KorvaTargets-[a-z]*\.cmake$|KorvaTargets-<config>.cmake|' |
  LC_ALL=C sort) >"$scratch/files.txt"
if ! diff -u <(grep -v '^#' "$expected" | LC_ALL=C sort) "$scratch/files.txt"; then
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
cmake -S "$source/examples/host-cmake" -B "$scratch/host-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$scratch/host-cmake" >/dev/null
channels=$("$scratch/host-cmake/korva_host_cmake")
[[ $channels == 8 ]] || fail "the CMake example printed '$channels', not 8"

cp -r "$source/examples" "$scratch/examples"
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" make -s -C "$scratch/examples/host-pkgconfig" CFLAGS="$flags" \
  LDFLAGS="$flags" >/dev/null
channels=$("$scratch/examples/host-pkgconfig/korva_host_pkgconfig")
[[ $channels == 8 ]] || fail "the pkg-config example printed '$channels', not 8"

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
echo "install test: passed"
