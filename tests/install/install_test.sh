#!/usr/bin/env bash
# install_test.sh tree|debs|packages|lintian BUILD SOURCE EXPECTED_FILES "EXAMPLE_FLAGS"
# tree: installs BUILD into a scratch prefix and checks what users get (see
# CMakeLists.txt). debs: makes the Debian packages as a user does, with
# scripts/package in a scratch copy of the checkout SOURCE, and puts them in
# $KORVA_DEB_FOLDER (default BUILD/debs). packages: checks what they hold
# and declare, and builds and runs both examples and the demo against them
# unpacked. lintian: runs lintian on them and prints what it says; it fails
# on any error and on a warning that cmake/debian/packaging-notes.md gives no
# reason for.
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

# The expected files of a package (runtime, development, demo: its section
# and its ":package" section) or of the install tree (all: every section but
# the ":package" ones).
expectedFiles() {
  awk -v want="$1" '/^#/ { next } /^\[/ { section = substr($0, 2, length($0) - 2); next }
                     (want == "all" && section !~ /:package$/) || section == want || section == want ":package"' \
    "$expected" | LC_ALL=C sort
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

# Builds and runs the pkg-config example against a prefix, in a copy of the
# examples in a folder.
runPkgConfigExample() {
  local pcdir
  pcdir=$(dirname "$(find "$1" -name vmpxi_api.pc | head -1)")
  cp -r "$source/examples" "$2"
  PKG_CONFIG_PATH="$pcdir" make -s -C "$2/host-pkgconfig" CFLAGS="$flags" LDFLAGS="$flags" >/dev/null
  runExample "$2/host-pkgconfig/korva_host_pkgconfig" "the pkg-config example against $1"
}

# Runs a demo program with its fresh platform root in the scratch folder:
# it must succeed and load only device libraries below a folder.
runDemo() {
  TMPDIR=$scratch LD_DEBUG=libs "$1" >"$scratch/demo.log" 2>"$scratch/demo.err" ||
    fail "$1 failed: $(grep -v '^ *[0-9]*:' "$scratch/demo.err" | head -5)"
  local loaded library
  loaded=$(grep -o 'calling init: .*libvmpxi_api[^ ]*' "$scratch/demo.err" | sed 's/^calling init: //')
  [[ -n $loaded ]] || fail "$1 loaded no device library"
  while read -r library; do
    [[ $library == "$2/"* ]] || fail "$1 loaded $library, not the library below $2"
  done <<<"$loaded"
}

# Waits up to a minute until a file holds a line.
awaitLine() {
  local deadline=$((SECONDS + 60))
  until grep -qF -- "$2" "$1" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# Starts the calibration server and the explorer of a tree as a user does,
# without LD_LIBRARY_PATH, each in a platform root of its own (the
# explorer's window on an X server of the test's own), and sees each bind
# the library file named: the server by its path, the explorer by the
# command typed, velmaris_explorer, with the tree's bin folder on the path.
runPrograms() {
  local cal=$1 bin=$2 library=$3 explorer=velmaris_explorer root pid display xvfb
  local bound="Device library '$library' bound at interface level 6."
  root=$(mktemp -d "$scratch/programs-XXXXXX")
  env -u LD_LIBRARY_PATH KORVA_PLAT_ROOT="$root" XDG_CONFIG_HOME="$root/config" QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS=detect_leaks=0 "$cal" -c >"$root/cal.log" 2>&1 &
  pid=$!
  awaitLine "$root/cal.log" "$bound" || { kill -KILL "$pid"; fail "$cal did not bind $library: $(head -5 "$root/cal.log")"; }
  kill -INT "$pid"
  wait "$pid" || true

  Xvfb -displayfd 3 -nolisten tcp 3>"$root/display" >/dev/null 2>&1 &
  xvfb=$!
  awaitLine "$root/display" "" && display=$(cat "$root/display")
  [[ -n ${display:-} ]] || { kill "$xvfb"; fail "Xvfb gave no display"; }
  env -u LD_LIBRARY_PATH KORVA_PLAT_ROOT="$root" KORVA_PLAT_ELEVATED=1 XDG_CONFIG_HOME="$root/config" \
    XDG_RUNTIME_DIR="$root" DISPLAY=":$display" QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 PATH="$bin:$PATH" \
    "$explorer" --no-elevation >"$root/explorer.out" 2>&1 &
  pid=$!
  local log=$root/PublicDocuments/Velmaris/vema2explorer/log/vema2explorer.log
  if ! awaitLine "$log" "$bound"; then
    kill -KILL "$pid" "$xvfb"
    fail "$explorer did not bind $library: $(grep KORVANET "$log" 2>/dev/null | head -3)"
  fi
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korva-install-XXXXXX")
trap '[[ -n ${KORVA_KEEP_SCRATCH:-} ]] || rm -rf "$scratch"' EXIT

# The packages as scripts/package makes them from a clean copy of the
# checkout (its tracked files and the untracked ones git does not ignore,
# as they stand), in $KORVA_DEB_FOLDER; the packages and lintian tests read
# them there, and the folder of the copy, which no package may name, from
# its file "built-in".
debs=${KORVA_DEB_FOLDER:-$build/debs}
if [[ $mode == debs ]]; then
  rm -rf "$debs"
  mkdir -p "$debs" "$scratch/checkout"
  git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || fail "$source is not a git checkout"
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file || -L $file ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$scratch/checkout")
  "$scratch/checkout/scripts/package" -j "${KORVA_PACKAGE_JOBS:-4}" >"$scratch/package.log" 2>&1 ||
    fail "scripts/package failed in a copy of the checkout: $(tail -20 "$scratch/package.log")"
  cp "$scratch/checkout/build/package/"*.deb "$scratch/checkout/build/package/"*.ddeb "$debs"
  echo "$scratch/checkout" >"$debs/built-in"
  echo "install test: scripts/package made in a copy of the checkout: $(cd "$debs" && ls ./*.deb ./*.ddeb | tr '\n' ' ')"
  exit 0
fi
builtIn=$(cat "$debs/built-in" 2>/dev/null || true)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
installPrefix=$(sed -n 's/^set(CPACK_PACKAGING_INSTALL_PREFIX "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
architecture=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

# Every error fails, and so does a warning whose tag the packaging notes
# give no reason for.
if [[ $mode == lintian ]]; then
  status=0
  lintian --fail-on error --display-info --tag-display-limit 0 "$debs"/*.deb "$debs"/*.ddeb \
    >"$scratch/lintian.txt" 2>&1 || status=$?
  grep -v '^running with root privileges' "$scratch/lintian.txt" || true
  if grep -q '^E: ' "$scratch/lintian.txt"; then fail "lintian reports errors in the packages"; fi
  notes=$source/cmake/debian/packaging-notes.md
  while read -r tag; do
    grep -qF -- "\`$tag\`" "$notes" || fail "lintian warns $tag, which $notes gives no reason for"
  done < <(sed -n 's/^W: [^:]*: \([^ ]*\).*/\1/p' "$scratch/lintian.txt" | sort -u)
  ((status == 0)) || fail "lintian exited with status $status"
  echo "install test: lintian passed"
  exit 0
fi

if [[ $mode == packages ]]; then
  runtime=libvmpxi-api1
  # Component and package, each package with its control files.
  packages=("runtime $runtime control md5sums shlibs symbols triggers" "development libvmpxi-api-dev control md5sums"
    "demo korva-demo control md5sums" "explorer velmaris-explorer control md5sums"
    "calibration korva-cal control md5sums" "updater vm-bridge-updater control md5sums")
  dbgsyms=("$runtime" korva-demo velmaris-explorer korva-cal vm-bridge-updater)
  made=$(cd "$debs" && ls ./*.deb ./*.ddeb | sed 's|^\./||' | LC_ALL=C sort)
  wanted=$(for entry in "${packages[@]}"; do read -r _ name _ <<<"$entry" && echo "${name}_${version}_$architecture.deb"; done
    for name in "${dbgsyms[@]}"; do echo "$name-dbgsym_${version}_$architecture.ddeb"; done)
  diff -u <(LC_ALL=C sort <<<"$wanted") <(echo "$made") || fail "cpack made other packages than these (- expected, + made)"

  mkdir -p "$scratch/root" "$scratch/data" "$scratch/control"
  for entry in "${packages[@]}"; do
    read -r component name controls <<<"$entry"
    deb=$debs/${name}_${version}_$architecture.deb
    # The run-time package unpacked with its control files is the package
    # build tree in which dpkg-shlibdeps finds the library's symbols below.
    if [[ $name == "$runtime" ]]; then dpkg-deb -R "$deb" "$scratch/root"; else dpkg-deb -x "$deb" "$scratch/root"; fi
    dpkg-deb -x "$deb" "$scratch/data/$name"
    dpkg-deb -e "$deb" "$scratch/control/$name"

    # The packages' library folder is Debian's multiarch one, the tree's "lib".
    dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sed -e "s|^\.$installPrefix/||" -e "s|^lib/$multiarch/|lib/|" \
      -e 's|KorvaTargets-[a-z]*\.cmake$|KorvaTargets-<config>.cmake|' | LC_ALL=C sort >"$scratch/$component.txt"
    diff -u <(expectedFiles "$component") "$scratch/$component.txt" ||
      fail "the $component package's files differ from $expected (- expected, + packaged)"
    # No maintainer scripts: ldconfig runs from its trigger.
    diff -u <(tr ' ' '\n' <<<"$controls" | LC_ALL=C sort) <(ls "$scratch/control/$name" | LC_ALL=C sort) ||
      fail "$name has other control files than these (- expected, + packaged)"

    # Installed-Size as dpkg counts it: every file and link in KiB rounded
    # up, every folder 1 KiB.
    size=$(find "$scratch/data/$name" -printf '%y %s\n' |
      awk '$1 == "f" || $1 == "l" { total += int(($2 + 1023) / 1024); next } { total += 1 } END { print total }')
    declared=$(dpkg-deb -f "$deb" Installed-Size)
    [[ $declared == "$size" ]] || fail "$name declares Installed-Size $declared, its files take $size KiB"
    if [[ $name != "$runtime" ]]; then
      grep -qF "$runtime (= $version)" <(dpkg-deb -f "$deb" Depends) ||
        fail "$name does not depend on $runtime (= $version)"
    fi
  done
  [[ $(cat "$scratch/control/$runtime/triggers") == "activate-noawait ldconfig" ]] ||
    fail "$runtime does not trigger ldconfig"
  [[ $(cat "$scratch/control/$runtime/shlibs") == "libvmpxi_api 1 $runtime (>= $version)" ]] ||
    fail "$runtime's shlibs file is '$(cat "$scratch/control/$runtime/shlibs")'"
  libdir=$(dirname "$(find "$scratch/root$installPrefix" -name 'libvmpxi_api.so.1.*' -type f)")
  # The symbols file names exactly what the library exports (beside the
  # version node, which the linker gives no symbol of its own).
  library=$(find "$scratch/root$installPrefix" -name 'libvmpxi_api.so.1.*' -type f)
  diff -u <(awk '/^ / { print $1 }' "$scratch/root/DEBIAN/symbols" | grep -v '^\(.*\)@\1$' | LC_ALL=C sort) \
    <(nm -D --defined-only --with-symbol-versions "$library" | awk '{ sub("@@", "@", $3); print $3 }' | LC_ALL=C sort) ||
    fail "the symbols file of $runtime differs from the library's exports (- file, + library)"
  mkdir -p "$scratch/debian/debian"
  : >"$scratch/debian/debian/control"

  # Each stripped library and program, its debug symbols in the -dbgsym
  # package found by its build ID.
  for name in "${dbgsyms[@]}"; do
    ddeb=$debs/$name-dbgsym_${version}_$architecture.ddeb
    dpkg-deb -x "$ddeb" "$scratch/dbgsym"
    grep -qF "$name (= $version)" <(dpkg-deb -f "$ddeb" Depends) || fail "$name-dbgsym does not depend on $name"
    while read -r elf; do
      sections=$(readelf -S --wide "$elf")
      if grep -q '\.debug_info' <<<"$sections"; then fail "${elf#"$scratch"/} is not stripped"; fi
      grep -q '\.gnu_debuglink' <<<"$sections" || fail "${elf#"$scratch"/} names no debug file"
      id=$(readelf -n "$elf" | sed -n 's/^ *Build ID: //p')
      debug=$scratch/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
      [[ -f $debug ]] || fail "$name-dbgsym holds no debug symbols for ${elf#"$scratch"/} (build ID $id)"
      # Read whole before grep looks: grep -q leaves at its first match, and
      # under pipefail a writer cut off by that would fail the check.
      sections=$(readelf -S --wide "$debug" 2>/dev/null || true)
      grep -q '\.debug_info' <<<"$sections" || fail "${debug#"$scratch"/} holds no debug information"
    done < <(find "$scratch/data/$name" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF"' sh {} \; -print)
  done

  # No package names the folders of the machine that built it.
  [[ -n $builtIn ]] || fail "$debs names no folder the packages were built in"
  found=$(grep -rlF -e "$source" -e "$build" -e "$builtIn" "$scratch/root" "$scratch/dbgsym" || true)
  [[ -z $found ]] || fail "these packaged files name $source, $build or $builtIn: ${found//"$scratch"\//}"

  # What users do with the packages: both examples built against them, a
  # host built against them depends on the run-time package, the demo, and
  # the calibration server and the explorer, which find the packaged library.
  runCMakeExample "$scratch/root$installPrefix" "$scratch/host-cmake"
  runPkgConfigExample "$scratch/root$installPrefix" "$scratch/examples"
  depends=$(cd "$scratch/debian" && dpkg-shlibdeps -O "$scratch/host-cmake/korva_host_cmake" 2>"$scratch/shlibdeps.err") ||
    fail "dpkg-shlibdeps failed on the CMake example: $(cat "$scratch/shlibdeps.err")"
  grep -qF "$runtime (>= $version)" <<<"$depends" || fail "a host built against the packages depends on '$depends'"
  runDemo "$scratch/root$installPrefix/bin/korva-demo" "$scratch/root"
  [[ $(readlink "$scratch/root$installPrefix/bin/velmaris_explorer") == \
    "../lib/$multiarch/velmaris-explorer/velmaris_explorer" ]] ||
    fail "the explorer's command is no relative link to its program"
  runPrograms "$scratch/root$installPrefix/bin/korva_cal" "$scratch/root$installPrefix/bin" \
    "$scratch/root$installPrefix/lib/$multiarch/libvmpxi_api.so"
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

dynamic=$(readelf -d "$prefix/lib/libvmpxi_api.so.1.0.0")
grep -q 'SONAME.*\[libvmpxi_api\.so\.1\]' <<<"$dynamic" ||
  fail "the library's SONAME is not libvmpxi_api.so.1"

# No installed text file names the build machine's folders.
for text in "$prefix"/lib/cmake/Korva/*.cmake "$prefix"/lib/pkgconfig/vmpxi_api.pc; do
  for folder in "$build" "$source" "$prefix"; do
    if grep -qF "$folder" "$text"; then fail "${text#"$prefix"/} holds the path $folder"; fi
  done
done

# Each example against the prefix alone: eight AI channels on board 0.
runCMakeExample "$prefix" "$scratch/host-cmake"

runPkgConfigExample "$prefix" "$scratch/examples"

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
runDemo "$scratch/moved/bin/korva-demo" "$scratch/moved"
# The programs of the moved tree find its library from their own folders.
runPrograms "$scratch/moved/bin/korva_cal" "$scratch/moved/bin" "$scratch/moved/lib/libvmpxi_api.so"
echo "install test: tree passed"
