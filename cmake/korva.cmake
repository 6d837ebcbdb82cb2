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

# korva_test(NAME [TSAN] [OWN_MAIN] SOURCES ... [DEPS ...])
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
  cmake_parse_arguments(ARG "TSAN;OWN_MAIN" "" "SOURCES;DEPS" ${ARGN})
  if(KORVA_SANITIZE STREQUAL "thread" AND NOT ARG_TSAN)
    return()
  endif()
  korva_sources_complete(complete ${name} ${ARG_SOURCES})
  if(NOT complete)
    return()
  endif()
  # One label only: gtest_discover_tests splits a list value apart.
  set(labels unit)
  if(ARG_TSAN)
    set(labels tsan)
  endif()
  set(main GTest::gtest_main)
  if(ARG_OWN_MAIN)
    set(main)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} "$<LINK_LIBRARY:WHOLE_ARCHIVE,korva_testsupport>" GTest::gtest GTest::gmock ${main})
  korva_use_test_pch(${name})
  # Discovery runs when ctest runs, not at every build.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" ENVIRONMENT "KORVA_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
  # The ThreadSanitizer configuration builds only what its tests need.
  if(ARG_TSAN)
    set_property(GLOBAL APPEND PROPERTY KORVA_TSAN_TESTS ${name})
  endif()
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

# One precompiled header for every test program: GoogleTest and the standard
# headers the tests share, built once (a header per target costs more than it
# saves). The owner is a program itself, so its flags (-fPIE) match the tests'.
function(korva_test_pch_target)
  if(NOT KORVA_BUILD_TESTS OR NOT KORVA_TEST_PCH)
    return()
  endif()
  add_executable(korva_test_pch ${PROJECT_SOURCE_DIR}/cmake/test_pch_main.cpp)
  target_link_libraries(korva_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(korva_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <filesystem> <functional> <map> <memory> <string> <vector>)
endfunction()

# Test programs reuse that header; their C sources compile alone, without it.
function(korva_use_test_pch name)
  if(NOT TARGET korva_test_pch)
    return()
  endif()
  target_precompile_headers(${name} REUSE_FROM korva_test_pch)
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
