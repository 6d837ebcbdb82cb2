# What users install and build against, beside the library, headers,
# listings and demo that their folders install: the CMake package
# (KorvaConfig.cmake, Korva::vmpxi_api), the pkg-config file and the README.
# Two components: "runtime" (library, listings, demo, README) and
# "development" (headers, CMake and pkg-config files).
include(CMakePackageConfigHelpers)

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

# The Debian packages (scripts/package): the run-time package with the
# library and its listings, the development package with the headers and
# the package files, depending on the run-time package of the same version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korva)
set(CPACK_PACKAGE_VENDOR Velmaris)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Korva device library for PC-based data acquisition boards")
set(CPACK_PACKAGE_CONTACT "Korva maintainers <korva@velmaris.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvmpxi-api${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvmpxi-api-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libvmpxi-api${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
include(CPack)
