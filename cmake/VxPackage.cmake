# The Debian package of the install tree: `cpack -G DEB` in the build directory.
# Its library dependencies are computed by dpkg-shlibdeps from the installed
# commands; its copyright file is the one of the install tree's documentation.
set(VX_PACKAGE_MAINTAINER "vx developers <vx-dev@example.org>" CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME vx)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler of C structure declarations into structure definition files")
# The long description, sentence by sentence (no semicolons: CMake would take
# them for list separators and drop them).
set(CPACK_PACKAGE_DESCRIPTION
    "vx reads the structure, union and typedef declarations of a C header or\n"
    "preprocessed listing of a 32-bit platform. It writes their packed layouts\n"
    "(sizes, member offsets, pointer marks and the type table) into a binary\n"
    "structure definition file.\n"
    "vx-listing turns a real header into the text that vx reads, from clang's\n"
    "syntax tree of it. vx-header goes from a header to a checked definition\n"
    "file in one command, with the messages of vx as diagnostics at the lines\n"
    "of the header. sdfdump prints a definition file as text or JSON. It also\n"
    "compares the layouts of two files, checks them against the C compiler's,\n"
    "draws them on an HTML page and decodes raw data by them.\n"
    "The CMake package gives builds the function vx_add_definition_file, which\n"
    "compiles a header into a definition file.")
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
