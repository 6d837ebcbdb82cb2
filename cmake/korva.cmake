# Helpers shared by every module's CMakeLists.txt.

# korva_library(NAME SOURCES ... [PUBLIC_INCLUDE dir] [DEPS ...])
# A static library of the project: PIC, hidden symbols, linked into the
# device library or a program.
function(korva_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_INCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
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

# korva_test(NAME [TSAN] SOURCES ... [DEPS ...])
# A GoogleTest program registered with CTest. Every test program starts with
# its own fresh platform root, so nothing it writes lands in the user's
# folders. TSAN marks concurrency tests: they carry the label "tsan" and are
# the only tests built in the ThreadSanitizer configuration.
function(korva_test name)
  if(NOT KORVA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "TSAN" "" "SOURCES;DEPS" ${ARGN})
  if(KORVA_SANITIZE STREQUAL "thread" AND NOT ARG_TSAN)
    return()
  endif()
  # One label only: gtest_discover_tests splits a list value apart.
  set(labels unit)
  if(ARG_TSAN)
    set(labels tsan)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} "$<LINK_LIBRARY:WHOLE_ARCHIVE,korva_testsupport>" GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" ENVIRONMENT "KORVA_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# korva_bench(NAME SOURCES ... [DEPS ...])
function(korva_bench name)
  if(NOT KORVA_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

if(KORVA_BUILD_TESTS)
  include(GoogleTest)
endif()
