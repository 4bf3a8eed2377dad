# The Debian package of the install tree: `cpack -G DEB` in the build directory.
# Its library dependencies are computed by dpkg-shlibdeps from the installed
# commands; its copyright file is the one of the install tree's documentation.
set(VX_PACKAGE_MAINTAINER "vx developers <vx-dev@example.org>" CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME vx)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler of C structure declarations into structure definition files")
set(CPACK_PACKAGE_DESCRIPTION
    "vx reads the structure, union and typedef declarations of a C header or\n"
    "preprocessed listing of a 32-bit platform and writes their packed layouts\n"
    "(sizes, member offsets, pointer marks, the type table) into a binary\n"
    "structure definition file. vx-listing turns a real header into the text\n"
    "vx reads, from clang's syntax tree of it; vx-header goes from\n"
    "a header to a checked definition file in one command, with vx's messages\n"
    "as diagnostics of the header's lines. sdfdump prints a\n"
    "definition file as text or JSON, compares the layouts of two files, checks\n"
    "them against the C compiler's, draws them on an HTML page and decodes raw\n"
    "data by them. The CMake package gives the function vx_add_definition_file\n"
    "to builds.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs and files the commands need, beside the libraries dpkg-shlibdeps
# finds: vx-listing and the check parse headers with libclang, which needs
# clang's own headers (stddef.h, ...), and with the clang command libclang finds
# the headers of other targets as clang does (the mingw-w64 ones).
set(VX_PACKAGE_DEPENDS libclang-common-14-dev clang)
list(JOIN VX_PACKAGE_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
