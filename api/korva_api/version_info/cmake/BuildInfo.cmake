# Writes BuildInfo.cpp from the template at build time, so every build
# carries the revision it was made from.
#   -DSOURCE_DIR= -DTEMPLATE= -DOUTPUT= -DKORVA_SOFTWARE_VERSION=
find_package(Git QUIET)
set(KORVA_REVISION "0")
set(KORVA_REVISION_DATE "")
set(KORVA_CHANGESET "")
set(KORVA_CLEAN_FLAG "")
set(KORVA_STATE_MARK "c")
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE rev RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc EQUAL 0 AND rev)
    set(KORVA_REVISION "${rev}")
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE hash RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc EQUAL 0)
    set(KORVA_CHANGESET "${hash}")
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cd --date=format-local:%Y-%m-%d\ %H:%M:%S
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE date RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc EQUAL 0)
    set(KORVA_REVISION_DATE "${date}")
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE changes RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc EQUAL 0 AND NOT changes STREQUAL "")
    set(KORVA_CLEAN_FLAG "modified")
    set(KORVA_STATE_MARK "m")
  endif()
endif()
set(KORVA_FULL_VERSION "${KORVA_SOFTWARE_VERSION}.${KORVA_REVISION}")
string(TIMESTAMP KORVA_BUILD_DATE "%Y-%m-%d %H:%M")
cmake_host_system_information(RESULT KORVA_BUILD_COMPUTER QUERY HOSTNAME)
set(KORVA_BUILD_USER "$ENV{USER}")
if(KORVA_BUILD_USER STREQUAL "")
  set(KORVA_BUILD_USER "$ENV{LOGNAME}")
endif()
if(KORVA_BUILD_USER STREQUAL "")
  execute_process(COMMAND id -un OUTPUT_VARIABLE KORVA_BUILD_USER OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
foreach(var KORVA_BUILD_COMPUTER KORVA_BUILD_USER)
  string(REGEX REPLACE "[\"\\\\\r\n]" "" ${var} "${${var}}")
endforeach()
configure_file(${TEMPLATE} ${OUTPUT}.tmp @ONLY)
# Rewrite only on change, so an unchanged revision rebuilds nothing.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.tmp ${OUTPUT})
