# libzip as the target korva_libzip (Debian's libzip-dev, scripts/setup).
# Its packaged CMake files also name the command-line tools, which need not
# be installed, so the library is looked up directly. Global: the library's
# archive reader, the explorer's report package, the tests and the listing
# tool use it; included wherever one of them is configured first.
include_guard(GLOBAL)
find_path(KORVA_LIBZIP_INCLUDE_DIR zip.h REQUIRED)
find_library(KORVA_LIBZIP_LIBRARY zip REQUIRED)
add_library(korva_libzip INTERFACE IMPORTED GLOBAL)
target_include_directories(korva_libzip INTERFACE ${KORVA_LIBZIP_INCLUDE_DIR})
target_link_libraries(korva_libzip INTERFACE ${KORVA_LIBZIP_LIBRARY})
