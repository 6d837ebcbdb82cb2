# Run by CPack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS):
# each package is unpacked and built again with dpkg-deb, with what CPack's
# DEB generator does otherwise than Debian's own tools put right:
# - Installed-Size: CPack counts each symbolic link as the file it points
#   to, so the library's two links triple its size. It is counted here as
#   dpkg-gencontrol counts it: every file and link by its size in KiB,
#   rounded up, every folder as 1 KiB.
# - md5sums: CPack lists the files of a -dbgsym package by their paths in
#   the build tree; every package's list is written anew.
# - A package whose library folder the ldconfig trigger covers (its control
#   file "triggers") gets no maintainer scripts: CPack writes a postinst and
#   a postrm that only call ldconfig, and these are dropped. Scripts that do
#   anything more are refused, not dropped.
# - Stripped programs and libraries lose the compilers' notes (.comment), as
#   dh_strip strips them.
# - A -dbgsym package gets what debhelper gives it: its documentation folder
#   is a link to that of the package it belongs to, and its debug files are
#   not executable.
# The compression of the package is kept.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25) # among others: GLOB_RECURSE lists links, follows none

find_program(korva_dpkg_deb dpkg-deb REQUIRED)
find_program(korva_ar ar REQUIRED)
find_program(korva_objcopy objcopy REQUIRED)

set(korva_ldconfig_postinst "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"configure\" ]; then\n\tldconfig\nfi\n")
set(korva_ldconfig_postrm "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"remove\" ]; then\n\tldconfig\nfi\n")

function(korva_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "Debian packages: '${command}' failed: ${output}")
  endif()
endfunction()

# Installed-Size of the unpacked tree (its control folder left out).
function(korva_installed_size tree out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  set(size 1) # the tree's root folder
  foreach(entry IN LISTS entries)
    file(RELATIVE_PATH relative "${tree}" "${entry}")
    if(relative MATCHES "^DEBIAN(/|$)")
      continue()
    endif()
    if(IS_SYMLINK "${entry}")
      file(READ_SYMLINK "${entry}" target)
      string(LENGTH "${target}" bytes)
    elseif(IS_DIRECTORY "${entry}")
      math(EXPR size "${size} + 1")
      continue()
    else()
      file(SIZE "${entry}" bytes)
    endif()
    math(EXPR size "${size} + (${bytes} + 1023) / 1024")
  endforeach()
  set(${out} ${size} PARENT_SCOPE)
endfunction()

# The regular files of the unpacked tree, relative to it, its control
# folder left out.
function(korva_regular_files tree out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/*")
  set(files "")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^DEBIAN/" AND NOT IS_SYMLINK "${tree}/${entry}")
      list(APPEND files "${entry}")
    endif()
  endforeach()
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

function(korva_write_md5sums tree)
  korva_regular_files("${tree}" files)
  set(sums "")
  foreach(entry IN LISTS files)
    file(MD5 "${tree}/${entry}" sum)
    string(APPEND sums "${sum}  ${entry}\n")
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")
endfunction()

function(korva_strip_notes tree)
  korva_regular_files("${tree}" files)
  foreach(entry IN LISTS files)
    file(READ "${tree}/${entry}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      korva_run(${korva_objcopy} --remove-section=.comment "${tree}/${entry}")
    endif()
  endforeach()
endfunction()

function(korva_complete_dbgsym tree control)
  if(NOT control MATCHES "(^|\n)Package: ([^\n]+)-dbgsym\n")
    message(FATAL_ERROR "Debian packages: a debug symbols package not named <package>-dbgsym")
  endif()
  set(owner "${CMAKE_MATCH_2}")
  file(MAKE_DIRECTORY "${tree}/usr/share/doc")
  file(CREATE_LINK "${owner}" "${tree}/usr/share/doc/${owner}-dbgsym" SYMBOLIC)
  korva_regular_files("${tree}" files)
  foreach(entry IN LISTS files)
    file(CHMOD "${tree}/${entry}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.d?deb$")
    continue()
  endif()
  execute_process(COMMAND ${korva_ar} t "${package}" OUTPUT_VARIABLE members RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT members MATCHES "(^|\n)data\\.tar(\\.[a-z]+)?\n")
    message(FATAL_ERROR "Debian packages: ${package} holds no data archive")
  endif()
  set(compression_of_ "none")
  set(compression_of_.gz "gzip")
  set(compression_of_.xz "xz")
  set(compression_of_.zst "zstd")
  set(compression "${compression_of_${CMAKE_MATCH_2}}")
  if(NOT compression)
    message(FATAL_ERROR "Debian packages: ${package}: dpkg-deb cannot write data${CMAKE_MATCH_2}")
  endif()

  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  korva_run(${korva_dpkg_deb} --raw-extract "${package}" "${tree}")

  if(EXISTS "${tree}/DEBIAN/triggers")
    file(STRINGS "${tree}/DEBIAN/triggers" triggers)
    if("activate-noawait ldconfig" IN_LIST triggers)
      foreach(script IN ITEMS postinst postrm)
        if(EXISTS "${tree}/DEBIAN/${script}")
          file(READ "${tree}/DEBIAN/${script}" text)
          if(NOT text STREQUAL korva_ldconfig_${script})
            message(FATAL_ERROR "Debian packages: the ${script} of ${package} does more than call ldconfig")
          endif()
          file(REMOVE "${tree}/DEBIAN/${script}")
        endif()
      endforeach()
    endif()
  endif()

  file(READ "${tree}/DEBIAN/control" control)
  if(control MATCHES "(^|\n)Auto-Built-Package: debug-symbols\n")
    korva_complete_dbgsym("${tree}" "${control}")
  else()
    korva_strip_notes("${tree}")
  endif()

  korva_installed_size("${tree}" size)
  string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1Installed-Size: ${size}\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  korva_write_md5sums("${tree}")

  file(REMOVE "${package}")
  # gzip at zlib's default level, as CPack writes it: -9, dpkg-deb's
  # default, takes three times as long for no smaller package.
  set(level "")
  if(compression STREQUAL "gzip")
    set(level -z6)
  endif()
  korva_run(${korva_dpkg_deb} --root-owner-group -Z${compression} ${level} --build "${tree}" "${package}")
  file(REMOVE_RECURSE "${tree}")
endforeach()
cmake_policy(POP)
