# What users install and build against, beside the library, headers,
# listings, programs and their files that their folders install: the CMake
# package (KorvaConfig.cmake, Korva::vmpxi_api), the pkg-config file and the
# README. Six components, each a Debian package: "runtime" (library,
# listings, the device host, README), "development" (headers, CMake and
# pkg-config files), "demo" (korva-demo and its manual page), "explorer"
# (the explorer with its translations and desktop entry), "calibration"
# (korva_cal, its desktop entry, icon and manual page) and "updater" (the
# bridge filter updater beside the library, where the library starts it).
include(CMakePackageConfigHelpers)

# Everything the install rules install, built by one target (the folders
# name theirs with korva_installed; a folder whose sources are not all
# there makes no target, and installs none).
get_property(korva_installed_targets GLOBAL PROPERTY KORVA_INSTALLED_TARGETS)
add_custom_target(korva_installables)
foreach(target IN LISTS korva_installed_targets)
  if(TARGET ${target})
    add_dependencies(korva_installables ${target})
  endif()
endforeach()

set(korva_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Korva)
install(EXPORT KorvaTargets NAMESPACE Korva:: DESTINATION ${korva_cmake_dir} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KorvaConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/KorvaConfig.cmake
  INSTALL_DESTINATION ${korva_cmake_dir}
  PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/KorvaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/KorvaConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/KorvaConfigVersion.cmake
  DESTINATION ${korva_cmake_dir} COMPONENT development)

# The prefix as seen from the pkg-config file's folder, so the file holds
# no absolute path and the tree can move.
file(RELATIVE_PATH KORVA_PC_PREFIX_FROM_PCFILEDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" KORVA_PC_PREFIX_FROM_PCFILEDIR "${KORVA_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vmpxi_api.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vmpxi_api.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vmpxi_api.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korva COMPONENT runtime)

# The Debian packages (scripts/package), always for the prefix /usr, each
# with its copyright and changelog (these two only in the packages, not in
# an install tree):
# - libvmpxi-api1: the library and its listings, with the shlibs and symbols
#   files that make hosts built against it depend on it, and the ldconfig
#   trigger;
# - libvmpxi-api-dev: the headers and package files, on the run-time
#   package of the same version;
# - korva-demo: the demo and its manual page, on the run-time package of
#   the same version;
# - velmaris-explorer, korva-cal and vm-bridge-updater: one package per
#   program, each on the run-time package of the same version (the programs
#   load the library by name, so dpkg-shlibdeps cannot see it);
# - the -dbgsym package of each of these but the development files: the
#   debug symbols that CPack takes out of the libraries and programs, which
#   it strips.
# The reasons for the lintian warnings left are in
# cmake/debian/packaging-notes.md.
# debian/post_build.cmake then puts right what CPack gets wrong.
set(korva_debian ${CMAKE_CURRENT_LIST_DIR}/debian)
set(korva_deb_runtime libvmpxi-api${PROJECT_VERSION_MAJOR})
set(korva_deb_development libvmpxi-api-dev)
set(korva_deb_demo korva-demo)
set(korva_deb_explorer velmaris-explorer)
set(korva_deb_calibration korva-cal)
set(korva_deb_updater vm-bridge-updater)
set(korva_deb_components runtime development demo explorer calibration updater)

# The changelog's latest entry is the version packaged.
file(STRINGS ${korva_debian}/changelog korva_changelog_top LIMIT_COUNT 1)
if(NOT korva_changelog_top MATCHES "^korva \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: its latest entry '${korva_changelog_top}' is not of version "
                      "${PROJECT_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${korva_debian}/changelog)
execute_process(COMMAND gzip -9n -c ${korva_debian}/changelog OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  RESULT_VARIABLE korva_gzip_result)
if(NOT korva_gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress cmake/debian/changelog")
endif()
foreach(component IN LISTS korva_deb_components)
  install(FILES ${korva_debian}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${korva_deb_${component}} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
set(KORVA_DEB_LIBDIR usr/${CMAKE_INSTALL_LIBDIR})
configure_file(${korva_debian}/libvmpxi-api1/lintian-overrides.in ${CMAKE_CURRENT_BINARY_DIR}/lintian/${korva_deb_runtime}
  @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian/${korva_deb_runtime}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT runtime EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korva)
set(CPACK_PACKAGE_VENDOR Velmaris)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Korva maintainers <korva@velmaris.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL ${korva_deb_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_POST_BUILD_SCRIPTS ${korva_debian}/post_build.cmake)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${korva_deb_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${korva_debian}/libvmpxi-api1/symbols
    ${korva_debian}/libvmpxi-api1/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "Korva device library for PC-based data acquisition boards
libvmpxi_api.so.1 drives Korva's plug-in measurement boards. Hosts load it
with dlopen and call its VeMa functions: they find the boards, set up
acquisitions of analog, counter, digital, CAN and UART channels and read
the scans out of each board's ring. Boards named by a configuration document
can be simulated, so hosts run without any board installed.

This package holds the library with the board and enclosure listings it
reads from its folder, the link libvmpxi_api.so, the name by which hosts
load it, and its private plug-in, the device host libkorva_devhost.so,
which the library loads to start the board driver over the machine's PCI
functions.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${korva_deb_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${korva_deb_runtime} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "Korva device library: development files
The files for building hosts of the Korva device library libvmpxi_api.so.1:
the C headers vmpxi_api.h and vmpxi_api_codes.h, which declare its VeMa
functions and result codes, the CMake package Korva (find_package(Korva),
the target Korva::vmpxi_api) and the pkg-config file vmpxi_api.pc.")

set(CPACK_DEBIAN_DEMO_PACKAGE_NAME ${korva_deb_demo})
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "${korva_deb_runtime} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEMO_DESCRIPTION
    "Korva demo host: a second of samples from two simulated boards
korva-demo loads the Korva device library as hosts do and runs one
acquisition of a second on two simulated 4130 LV boards. It prints every
channel's statistics in counts and volts beside what the simulator
generates there, and a verdict; it exits non-zero when a channel is out of
tolerance. It shows the library at work without any board installed.")

foreach(component IN ITEMS explorer calibration updater)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${korva_deb_${component}})
  set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${korva_deb_runtime} (= ${PROJECT_VERSION})")
endforeach()
set(CPACK_DEBIAN_EXPLORER_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_EXPLORER_DESCRIPTION
    "Velmaris Explorer: desktop tool for Korva acquisition systems
The explorer shows the enclosures, slots and boards of the local, simulated
(demo) and remote Korva systems in a tree and runs their maintenance:
EEPROM backup and restore, self tests, firmware update, enclosure data,
network node settings and a report package. It reaches the local boards
through the Korva device library and remote nodes over the network. Its
translations are English, German and Chinese.")
set(CPACK_DEBIAN_CALIBRATION_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_CALIBRATION_DESCRIPTION
    "Korva calibration server
korva_cal executes calibration commands, one text line at a time, from a
calibrator on a serial line or from a script file, and answers each with
one line. It forwards most commands to the Korva device library, runs
synchronised measurements on all boards and answers with evaluated
results. It runs with its window or on the command line.")
set(CPACK_DEBIAN_UPDATER_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_UPDATER_DESCRIPTION
    "Korva bridge filter updater
vm_bridge_updater adds the enclosure bridge filter driver to the upper
filters of the machine's Pericom PCIe bridges, or removes it, installs or
uninstalls the filter's package, and lists the boards and bridges. The
Korva device library starts it from its own folder when a bridge lacks the
filter.")
include(CPack)
