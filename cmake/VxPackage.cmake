# The Debian package of the install tree: `cpack -G DEB` in the build directory.
# Its library dependencies are computed by dpkg-shlibdeps from the installed commands.
set(VX_PACKAGE_MAINTAINER "vx developers <vx-dev@example.org>" CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME vx)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler of C structure declarations into structure definition files")
set(CPACK_PACKAGE_DESCRIPTION
    "vx reads the structure, union and typedef declarations of a C header or\n"
    "preprocessed listing of a 32-bit platform and writes their packed layouts\n"
    "(sizes, member offsets, pointer marks, the type table) into a binary\n"
    "structure definition file. sdfdump prints such a file as text or JSON,\n"
    "compares the layouts of two files and writes C checks of them. The CMake\n"
    "package gives the function vx_add_definition_file to builds.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(VX_HAVE_LISTING)
  # vx-listing runs the C preprocessor and clang-format of the machine.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "clang, clang-format")
endif()
include(CPack)
