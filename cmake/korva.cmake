# Helpers shared by every module's CMakeLists.txt.

# In a working tree where a module is still being written, a target whose
# sources are not all there yet can be skipped instead of failing the whole
# configure (-DKORVA_SKIP_INCOMPLETE=ON). CI leaves it off.
option(KORVA_SKIP_INCOMPLETE "Skip targets whose sources are missing" OFF)
function(korva_sources_complete out name)
  set(${out} TRUE PARENT_SCOPE)
  if(NOT KORVA_SKIP_INCOMPLETE)
    return()
  endif()
  foreach(source IN LISTS ARGN)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    if(NOT EXISTS ${source})
      message(WARNING "${name}: skipped, ${source} is missing")
      set(${out} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# korva_library(NAME SOURCES ... [PUBLIC_INCLUDE dir] [DEPS ...])
# A static library of the project: PIC, hidden symbols, linked into the
# device library or a program.
function(korva_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_INCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  korva_sources_complete(complete ${name} ${ARG_SOURCES})
  if(NOT complete)
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY KORVA_LIBRARY_TARGETS ${name})
  if(ARG_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDE})
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# korva_add_gtest(PROGRAM LABEL label [SHARDS n] [ENVIRONMENT var=value...])
# Registers a GoogleTest program with CTest as one test per shard: the whole
# program runs in one process (or n processes, each taking every n-th test
# through GoogleTest's own sharding). A process per test would start the
# sanitized runtime thousands of times, the larger part of a small machine's
# test time; a long program is split so that it does not hold up the end of
# a parallel run. Each test still brings its own fixture (fresh platform
# roots, its own board set-up), and a failure names the test in the output.
function(korva_add_gtest program)
  cmake_parse_arguments(ARG "" "LABEL;SHARDS" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(ARG_SHARDS EQUAL 1)
    add_test(NAME ${program} COMMAND ${program})
    set_tests_properties(${program} PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "${ARG_ENVIRONMENT}")
    korva_test_cost(${program})
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${program}/${shard})
    add_test(NAME ${test} COMMAND ${program})
    set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT
      "${ARG_ENVIRONMENT};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
    korva_test_cost(${test})
  endforeach()
endfunction()

# The long tests' run times (tests/test_costs.txt): CTest starts the tests
# of the highest COST first, so that a parallel run of a fresh build tree,
# which has no times of an earlier run, does not end on a long test that
# started last and runs alone. An earlier run's own times take precedence.
file(STRINGS ${PROJECT_SOURCE_DIR}/tests/test_costs.txt korva_test_cost_lines REGEX "^[^# ]+ [0-9]+$")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/test_costs.txt)
foreach(line IN LISTS korva_test_cost_lines)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 test)
  list(GET fields 1 seconds)
  set_property(GLOBAL PROPERTY KORVA_TEST_COST_${test} ${seconds})
endforeach()
# korva_test_cost(TEST): gives a test of the table its COST.
function(korva_test_cost test)
  get_property(seconds GLOBAL PROPERTY KORVA_TEST_COST_${test})
  if(seconds)
    set_tests_properties(${test} PROPERTIES COST ${seconds})
  endif()
endfunction()

# korva_test(NAME [TSAN] [OWN_MAIN] [SHARDS n] SOURCES ... [DEPS ...])
# A GoogleTest program registered with CTest. Every test program starts with
# its own fresh platform root, so nothing it writes lands in the user's
# folders. TSAN marks concurrency tests: they carry the label "tsan" and are
# the only tests built in the ThreadSanitizer configuration. OWN_MAIN: the
# sources define main (a program that runs itself again as a second
# process, whose part is no test of its own).
function(korva_test name)
  if(NOT KORVA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "TSAN;OWN_MAIN" "SHARDS" "SOURCES;DEPS" ${ARGN})
  if(KORVA_SANITIZE STREQUAL "thread" AND NOT ARG_TSAN)
    return()
  endif()
  korva_sources_complete(complete ${name} ${ARG_SOURCES})
  if(NOT complete)
    return()
  endif()
  set(labels unit)
  if(ARG_TSAN)
    set(labels tsan)
  endif()
  set(main GTest::gtest_main)
  if(ARG_OWN_MAIN)
    set(main)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  korva_test_link(${name} ${ARG_DEPS} "$<LINK_LIBRARY:WHOLE_ARCHIVE,korva_testsupport>" GTest::gtest GTest::gmock ${main})
  korva_test_code_options(${name})
  korva_use_test_pch(${name})
  korva_add_gtest(${name} LABEL ${labels} SHARDS "${ARG_SHARDS}" ENVIRONMENT "KORVA_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
  # The ThreadSanitizer configuration builds only what its tests need.
  if(ARG_TSAN)
    set_property(GLOBAL APPEND PROPERTY KORVA_TSAN_TESTS ${name})
  endif()
endfunction()

# korva_runtime_deps(OUT DEPS...): what a test or replay program links. With
# the shared test runtime, the runtime comes first, so every symbol of the
# modules resolves there and nothing is taken out of their archives; the
# modules stay on the list for their include folders and definitions, and a
# module asked for whole is asked for plainly (the runtime holds all of it,
# and a second copy would register its file-static objects twice). A program
# that links a module of the explorer or of the calibration server takes
# one of their shared test runtimes too, the smallest that holds the modules
# it names (korva_app_test_runtime_targets()).
function(korva_runtime_deps out)
  set(deps ${ARGN})
  if(KORVA_SHARED_TEST_RUNTIME)
    korva_runtime_modules(modules)
    set(runtimes korva_test_runtime)
    set(top 0)
    set(plain)
    foreach(dep IN LISTS deps)
      if(dep MATCHES "^\\$<LINK_LIBRARY:WHOLE_ARCHIVE,([A-Za-z0-9_]+)>$"
         AND (CMAKE_MATCH_1 IN_LIST modules OR CMAKE_MATCH_1 IN_LIST KORVA_APP_MODULES))
        set(dep ${CMAKE_MATCH_1})
      endif()
      if(dep IN_LIST KORVA_APP_MODULES AND KORVA_APP_LAYER_${dep} VERSION_GREATER top)
        set(top ${KORVA_APP_LAYER_${dep}})
      endif()
      list(APPEND plain ${dep})
    endforeach()
    foreach(tier IN LISTS KORVA_APP_TEST_RUNTIMES)
      string(REPLACE ":" ";" tier "${tier}")
      list(GET tier 0 runtime)
      list(GET tier 1 first)
      list(GET tier 2 last)
      if(top VERSION_GREATER_EQUAL first AND top VERSION_LESS_EQUAL last)
        list(REMOVE_AT tier 0 1 2)
        set(below ${tier})
        set(runtimes ${runtime} ${below} korva_test_runtime)
        break()
      endif()
    endforeach()
    set(deps ${runtimes} ${plain})
  endif()
  set(${out} ${deps} PARENT_SCOPE)
endfunction()

# korva_test_link(TARGET DEPS...): links a test program's DEPS as
# korva_runtime_deps() lays them out.
function(korva_test_link name)
  korva_runtime_deps(deps ${ARGN})
  target_link_libraries(${name} PRIVATE ${deps})
endfunction()

# korva_runtime_modules(OUT): the modules the shared test runtime holds, of
# those defined so far: every module below the test and tool libraries
# (layers.txt: layer 6 stays static in each program), but for the board
# families. A family registers its strategies by name from file-static
# objects; it stays an archive that a program takes whole where it wants
# the family (the tests of the assembled library through korva_driver, a
# family's own tests), so a unit test sees only the registrations it links.
file(STRINGS ${PROJECT_SOURCE_DIR}/layers.txt korva_layer_lines REGEX "^[A-Za-z0-9_]+ [0-9.]+$")
set(KORVA_BESIDE_THE_LIBRARY)
# The explorer's libraries (layer 7) and the calibration server's (layer 8),
# with their layers.
set(KORVA_APP_MODULES)
foreach(line IN LISTS korva_layer_lines)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 1 layer)
  list(GET fields 0 target)
  if(layer VERSION_GREATER_EQUAL 6)
    list(APPEND KORVA_BESIDE_THE_LIBRARY ${target})
  endif()
  if(layer VERSION_GREATER_EQUAL 7 AND NOT target MATCHES "_test_runtime$")
    list(APPEND KORVA_APP_MODULES ${target})
    set(KORVA_APP_LAYER_${target} ${layer})
  endif()
endforeach()
function(korva_runtime_modules out)
  get_property(libraries GLOBAL PROPERTY KORVA_LIBRARY_TARGETS)
  get_property(families GLOBAL PROPERTY KORVA_BOARD_FAMILIES)
  set(modules)
  foreach(library IN LISTS libraries)
    if(NOT library IN_LIST KORVA_BESIDE_THE_LIBRARY AND NOT library IN_LIST families)
      list(APPEND modules ${library})
    endif()
  endforeach()
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

# korva_test_runtime_target(): the shared library "korva_test_runtime" of
# korva_runtime_modules(), each archive taken whole. Called once, after all
# modules.
function(korva_test_runtime_target)
  if(NOT KORVA_SHARED_TEST_RUNTIME)
    return()
  endif()
  korva_runtime_modules(modules)
  set(archives)
  set(linked)
  foreach(module IN LISTS modules)
    list(APPEND archives $<TARGET_FILE:${module}>)
    # The driver is linked by path alone: by target it would bring the
    # families along whole.
    if(NOT module STREQUAL "korva_driver")
      list(APPEND linked ${module})
    endif()
  endforeach()
  add_library(korva_test_runtime SHARED ${PROJECT_SOURCE_DIR}/cmake/test_runtime.cpp)
  # The archives whole, by path: linked by target as well (for what they
  # link outside the project), they would otherwise be asked for whole and
  # plainly in one link, which CMake refuses.
  list(JOIN archives "," archive_list)
  target_link_options(korva_test_runtime PRIVATE "LINKER:--whole-archive" "LINKER:${archive_list}"
                      "LINKER:--no-whole-archive" "LINKER:--no-undefined")
  target_link_libraries(korva_test_runtime PRIVATE ${linked})
  add_dependencies(korva_test_runtime korva_driver)
  # The driver's archive is no link item of the target, so a change of it
  # alone (the wiring) would leave the runtime as it was.
  set_property(TARGET korva_test_runtime APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:korva_driver>)
endfunction()

# The shared test runtimes of the explorer and the calibration server,
# "name:first:last[:below...]": each holds the modules of the layers from
# first to last and links the runtimes below it. The dialogs' and the
# shell's Qt resources give some paths (themed icons) that their own lower
# modules give too, and the server's window some that the shell gives; in a
# static link only the modules a program takes register theirs, so a program
# links the smallest runtime that holds what it names and sees the same
# pictures.
set(KORVA_APP_TEST_RUNTIMES korva_explorer_model_test_runtime:7:7.3 korva_explorer_dialogs_test_runtime:7:7.4
                            korva_explorer_test_runtime:7:7.5
                            korva_cal_test_runtime:8:8.9:korva_explorer_model_test_runtime)

# korva_app_test_runtime_targets(): the shared libraries of
# KORVA_APP_TEST_RUNTIMES, the modules' archives each taken whole, over
# korva_test_runtime: the programs' test programs link one instead of each
# taking its own static copy of the modules (tens of megabytes apiece under
# the sanitizers). Their file-static objects (the Qt resources'
# registrations) run when it loads. The programs velmaris_explorer and
# korva_cal keep their static links. Called once, after all modules.
function(korva_app_test_runtime_targets)
  if(NOT KORVA_SHARED_TEST_RUNTIME OR NOT KORVA_BUILD_TESTS)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY KORVA_LIBRARY_TARGETS)
  # Highest layer first, as a static link orders them: the file-static
  # objects then run in a program's order, and where two modules' Qt
  # resources give the same path the higher module's is found first, as in
  # the program.
  set(modules ${KORVA_APP_MODULES})
  list(REVERSE modules)
  foreach(tier IN LISTS KORVA_APP_TEST_RUNTIMES)
    string(REPLACE ":" ";" tier "${tier}")
    list(GET tier 0 runtime)
    list(GET tier 1 first)
    list(GET tier 2 last)
    list(REMOVE_AT tier 0 1 2)
    set(below ${tier})
    set(archives)
    set(linked)
    foreach(module IN LISTS modules)
      if(module IN_LIST libraries AND KORVA_APP_LAYER_${module} VERSION_GREATER_EQUAL first
         AND KORVA_APP_LAYER_${module} VERSION_LESS_EQUAL last)
        list(APPEND archives $<TARGET_FILE:${module}>)
        list(APPEND linked ${module})
      endif()
    endforeach()
    add_library(${runtime} SHARED ${PROJECT_SOURCE_DIR}/cmake/test_runtime.cpp)
    list(JOIN archives "," archive_list)
    target_link_options(${runtime} PRIVATE "LINKER:--whole-archive" "LINKER:${archive_list}"
                        "LINKER:--no-whole-archive" "LINKER:--no-undefined")
    # The modules below resolve in the runtimes below, which come first, so
    # that none of them is copied in a second time.
    target_link_libraries(${runtime} PRIVATE ${below} korva_test_runtime ${linked})
  endforeach()
endfunction()

# korva_library_test(NAME [TSAN] SOURCES ... [DEPS ...])
# A test of the assembled library in-process: the library's own wiring
# (korva_driver), the described listings built beside the device library
# (KORVA_LISTING_FOLDER) and the test helpers of the library's front door.
function(korva_library_test name)
  cmake_parse_arguments(ARG "TSAN" "" "SOURCES;DEPS" ${ARGN})
  set(tsan)
  if(ARG_TSAN)
    set(tsan TSAN)
  endif()
  set(api ${PROJECT_SOURCE_DIR}/api/korva_api/api)
  korva_test(${name} ${tsan} SOURCES ${ARG_SOURCES} ${api}/tests/wired_library.cpp DEPS korva_driver ${ARG_DEPS})
  if(TARGET ${name})
    target_include_directories(${name} PRIVATE ${api}/tests ${api}/src)
    add_dependencies(${name} korva_listings)
    target_compile_definitions(${name} PRIVATE KORVA_LISTING_FOLDER="$<TARGET_FILE_DIR:vmpxi_api>")
  endif()
endfunction()

# korva_bench(NAME SOURCES ... [DEPS ...])
function(korva_bench name)
  if(NOT KORVA_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  korva_sources_complete(complete ${name} ${ARG_SOURCES})
  if(NOT complete)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

if(KORVA_BUILD_TESTS)
  include(GoogleTest)
endif()

# korva_test_code_options(TARGET): how a test program's own code is built.
# Under ASan+UBSan the tests' own units leave out UBSan's null and alignment
# checks, a check on every pointer use that makes up a third of their compile
# time (ASan still stops on any null or wild access); the library's units,
# which the tests drive, keep every check.
function(korva_test_code_options name)
  if(KORVA_SANITIZE STREQUAL "address")
    target_compile_options(${name} PRIVATE -fno-sanitize=null,alignment)
  endif()
endfunction()

# korva_cache_pch_units(TARGET): ccache keeps the units of a target that
# builds or uses a precompiled header only when told that the header's
# macros and the time macros may be left out of its look-up
# (CCACHE_SLOPPINESS); without it every such unit compiles again in each
# build. The header is part of the look-up still, and a unit that reads
# __DATE__ or __TIME__ takes no precompiled header (DISABLE_PRECOMPILE_HEADERS).
# The owner of a header writes its checksum beside it (cmake/pch_checksum.sh),
# which ccache hashes instead of the header's bytes for every unit (a
# header without it is hashed whole).
function(korva_cache_pch_units name)
  if(CCACHE_PROGRAM)
    set_property(TARGET ${name} PROPERTY CXX_COMPILER_LAUNCHER
      ${PROJECT_SOURCE_DIR}/cmake/pch_checksum.sh env CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_PCH_EXTSUM=true
      ${CCACHE_PROGRAM})
  endif()
endfunction()

# One precompiled header for every test program: GoogleTest and the standard
# headers the tests share, built once (a header per target costs more than it
# saves). The owner is a program itself, so its flags (-fPIE) match the tests'.
function(korva_test_pch_target)
  if(NOT KORVA_BUILD_TESTS OR NOT KORVA_TEST_PCH)
    return()
  endif()
  add_executable(korva_test_pch ${PROJECT_SOURCE_DIR}/cmake/test_pch_main.cpp)
  target_link_libraries(korva_test_pch PRIVATE GTest::gtest GTest::gmock)
  korva_test_code_options(korva_test_pch)
  target_precompile_headers(korva_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <filesystem> <functional> <map> <memory> <string> <vector>)
  korva_cache_pch_units(korva_test_pch)
endfunction()

# korva_qt_test_pch_target(): one precompiled header for the test programs
# that drive widgets with QtTest (the explorer's), in the unity builds with
# g++ as the modules' header below: the tests' header, the Qt headers most
# of their units include and QtTest's. The Qt headers are the larger part of
# such a unit's front end (a third of its compile under ASan+UBSan). The
# owner is a program linking what those tests link, so that its flags
# (-fPIC from Qt, the test code's sanitizer options) and its Qt macros
# (QT_WIDGETS_LIB, QT_TESTLIB_LIB, ...) are theirs; a test that links
# other Qt modules compiles without it. The ThreadSanitizer build, where
# one such test is built, leaves it out.
# The test programs with widgets that do not link QtTest (the calibration
# server's, a few of the explorer's) take a second such header, of the same
# headers but QtTest's, built by a program that links the same Qt modules
# as they do: the Qt headers were a fifth of their compile.
set(KORVA_QT_TEST_PCH_MODULES "Qt5::Core;Qt5::Gui;Qt5::Test;Qt5::Widgets")
set(KORVA_QT_WIDGETS_TEST_PCH_MODULES "Qt5::Core;Qt5::Gui;Qt5::Widgets")
set(KORVA_QT_TEST_PCH_HEADERS
  <gtest/gtest.h> <algorithm> <filesystem> <functional> <map> <memory> <string> <vector>
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QCoreApplication> <QDialog> <QDialogButtonBox>
  <QFileDialog> <QGridLayout> <QGroupBox> <QHBoxLayout> <QHeaderView> <QIcon> <QKeyEvent> <QLabel>
  <QLineEdit> <QListWidget> <QMenu> <QMessageBox> <QPushButton> <QSettings> <QStatusBar> <QString>
  <QTabWidget> <QTableWidget> <QTextEdit> <QThread> <QTimer> <QTreeView> <QVBoxLayout>)
function(korva_qt_test_pch_target)
  if(NOT KORVA_BUILD_TESTS OR NOT KORVA_TEST_PCH OR NOT CMAKE_UNITY_BUILD
     OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR KORVA_SANITIZE STREQUAL "thread")
    return()
  endif()
  find_package(Qt5 QUIET COMPONENTS Widgets Test)
  if(NOT TARGET Qt5::Widgets OR NOT TARGET Qt5::Test)
    return()
  endif()
  add_executable(korva_qt_test_pch ${PROJECT_SOURCE_DIR}/cmake/test_pch_main.cpp)
  target_link_libraries(korva_qt_test_pch PRIVATE Qt5::Widgets Qt5::Test GTest::gtest GTest::gmock)
  korva_test_code_options(korva_qt_test_pch)
  target_precompile_headers(korva_qt_test_pch PRIVATE ${KORVA_QT_TEST_PCH_HEADERS} <QSignalSpy> <QTest>)
  korva_cache_pch_units(korva_qt_test_pch)
  add_executable(korva_qt_widgets_test_pch ${PROJECT_SOURCE_DIR}/cmake/test_pch_main.cpp)
  target_link_libraries(korva_qt_widgets_test_pch PRIVATE Qt5::Widgets GTest::gtest GTest::gmock)
  korva_test_code_options(korva_qt_widgets_test_pch)
  target_precompile_headers(korva_qt_widgets_test_pch PRIVATE ${KORVA_QT_TEST_PCH_HEADERS})
  korva_cache_pch_units(korva_qt_widgets_test_pch)
endfunction()

# One precompiled header for the modules' units in the unity builds (CI's
# presets and the packages): the standard headers most modules include and
# pugixml, parsed once instead of in every module's batch (from an empty
# compiler cache a fifth of the packages' compile time, a seventh of the
# modules' under ASan+UBSan). g++ only: clang refuses a header
# built with other command-line macros than the unit's. The owner is an
# object library, built position independent as the modules are. A module
# built without exceptions (the board drivers) or with C sources keeps to
# its own includes. The builds without batches (the default preset) leave
# it out, so that each file's includes stay honest there too.
option(KORVA_LIBRARY_PCH "Compile the modules' unity batches with one shared precompiled header" ON)
function(korva_library_pch_target)
  if(NOT KORVA_LIBRARY_PCH OR NOT CMAKE_UNITY_BUILD OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  add_library(korva_library_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/library_pch.cpp)
  target_precompile_headers(korva_library_pch PRIVATE
    <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <cstdint> <cstdio> <cstring> <filesystem>
    <fstream> <limits> <map> <memory> <mutex> <optional> <sstream> <stdexcept> <string> <string_view>
    <thread> <vector> <pugixml.hpp>)
  korva_cache_pch_units(korva_library_pch)
  get_property(libraries GLOBAL PROPERTY KORVA_LIBRARY_TARGETS)
  foreach(library IN LISTS libraries)
    get_target_property(options ${library} COMPILE_OPTIONS)
    get_target_property(sources ${library} SOURCES)
    get_target_property(disabled ${library} DISABLE_PRECOMPILE_HEADERS)
    list(FILTER sources INCLUDE REGEX "\\.c$")
    if("-fno-exceptions" IN_LIST options OR sources OR disabled)
      continue()
    endif()
    target_precompile_headers(${library} REUSE_FROM korva_library_pch)
    korva_cache_pch_units(${library})
  endforeach()
endfunction()

# korva_qt_modules(OUT TARGET): the Qt modules the target links, directly or
# through the libraries it links, sorted ("Qt5::Core;Qt5::Gui;..."); they
# decide the Qt macros its units are compiled with.
function(korva_qt_modules out name)
  set(pending ${name})
  set(seen)
  set(found)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt5::")
      list(APPEND found ${current})
    endif()
    if(TARGET ${current})
      get_target_property(imported ${current} IMPORTED)
      set(linked)
      if(NOT imported)
        get_target_property(linked ${current} LINK_LIBRARIES)
      endif()
      get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
      foreach(item IN LISTS linked interface)
        # A private dependency of a static library reads $<LINK_ONLY:name>.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(item AND NOT item MATCHES "NOTFOUND$" AND NOT item MATCHES "^\\$<")
          list(APPEND pending ${item})
        endif()
      endforeach()
    endif()
  endwhile()
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Test programs reuse that header; their C sources compile alone, without it.
# Qt asks for position-independent code (-fPIC) that the header, built as a
# program's (-fPIE), was not compiled with: a test that links Qt takes the
# Qt tests' header instead (korva_qt_test_pch_target()) where its Qt
# modules are that header's, and otherwise compiles without one.
function(korva_use_test_pch name)
  korva_qt_modules(qt ${name})
  if(NOT qt AND TARGET korva_test_pch)
    set(pch korva_test_pch)
  elseif(qt AND TARGET korva_qt_test_pch AND qt STREQUAL "${KORVA_QT_TEST_PCH_MODULES}")
    set(pch korva_qt_test_pch)
  elseif(qt AND TARGET korva_qt_widgets_test_pch AND qt STREQUAL "${KORVA_QT_WIDGETS_TEST_PCH_MODULES}")
    set(pch korva_qt_widgets_test_pch)
  else()
    return()
  endif()
  target_precompile_headers(${name} REUSE_FROM ${pch})
  korva_cache_pch_units(${name})
  get_target_property(sources ${name} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.c$")
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# korva_tsan_target(): the target "tsan_tests" builds every program labelled
# tsan (called once, after all modules).
function(korva_tsan_target)
  if(NOT KORVA_BUILD_TESTS)
    return()
  endif()
  get_property(tests GLOBAL PROPERTY KORVA_TSAN_TESTS)
  add_custom_target(tsan_tests)
  if(tests)
    add_dependencies(tsan_tests ${tests})
  endif()
endfunction()

# korva_write_target_map(): writes "korva_targets.tsv" in the build folder,
# one line per target of the project: name, type, source folder, its own
# include folders (PUBLIC/INTERFACE, without those it inherits) and its
# sources, lists separated by ";". scripts/check-layers reads it to tell
# which target a header belongs to. Called once, after all modules.
function(korva_write_target_map)
  set(lines "")
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(source_dir ${target} SOURCE_DIR)
      get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(sources ${target} SOURCES)
      # Generator expressions name other targets' folders or objects.
      foreach(list_name includes sources)
        if(NOT ${list_name})
          set(${list_name} "")
        endif()
        list(FILTER ${list_name} EXCLUDE REGEX "^\\$<")
      endforeach()
      string(APPEND lines "${target}\t${type}\t${source_dir}\t${includes}\t${sources}\n")
    endforeach()
  endwhile()
  file(WRITE ${CMAKE_BINARY_DIR}/korva_targets.tsv "${lines}")
endfunction()

# A program that loads the device library by its name: built, it finds the
# library of its build tree on its run path, given relative to its own
# folder (the build tree can move); installed, it has no run path and the
# loader finds the library of its install tree. Building the program builds
# the library and what the library reads and loads from its folder.
function(korva_program_finds_device_library program folder)
  get_target_property(library_folder vmpxi_api BINARY_DIR)
  file(RELATIVE_PATH relative ${folder} ${library_folder})
  set_property(TARGET ${program} APPEND PROPERTY BUILD_RPATH "$ORIGIN/${relative}")
  add_dependencies(${program} vmpxi_api korva_listings)
  if(TARGET korva_devhost)
    add_dependencies(${program} korva_devhost)
  endif()
  # Under GCC 12's AddressSanitizer the leak check at exit reads a dynamic
  # TLS block that begins 16 bytes into a page as glibc 2.19's, taking the
  # allocator's chunk header before it for its bounds, and dies scanning
  # from a small address. spdlog, loaded with the device library, has such a
  # block on every thread that logs; loaded with the program its TLS is
  # part of the static block, which the check reads right.
  if(KORVA_SANITIZE STREQUAL "address")
    target_link_libraries(${program} PRIVATE "-Wl,--push-state,--no-as-needed" spdlog::spdlog "-Wl,--pop-state")
  endif()
endfunction()

# korva_manual_page(TARGET PAGE COMPONENT): the manual page PAGE (a file of
# the calling folder named "<name>.<section>") compressed as Debian ships
# manual pages, by the target TARGET, and installed with COMPONENT.
function(korva_manual_page target page component)
  get_filename_component(name ${page} NAME)
  if(NOT name MATCHES "\\.([0-9])$")
    message(FATAL_ERROR "korva_manual_page: ${page} names no section (name.N)")
  endif()
  set(section ${CMAKE_MATCH_1})
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${page} ${CMAKE_CURRENT_BINARY_DIR}/man/${name}
    COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/man/${name}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${page}
    COMMENT "Compressing the manual page ${name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()

# korva_installed(TARGET...): the targets that make what an install rule
# beside the call installs. The target korva_installables builds them all:
# scripts/package builds it, and so does whoever installs a build tree.
function(korva_installed)
  set_property(GLOBAL APPEND PROPERTY KORVA_INSTALLED_TARGETS ${ARGN})
endfunction()
