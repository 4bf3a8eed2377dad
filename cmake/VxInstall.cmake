# The install tree: the commands, their manual pages (the version filled in and
# compressed at build time), the documentation, and the CMake package that gives
# vx::vx, vx::sdfdump, vx::vx-header and vx_add_definition_file to projects that call
# find_package(vx).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VX_INSTALL_CMAKEDIR "lib/cmake/vx" CACHE STRING "Where the CMake package of vx is installed, below the prefix")

# Fills the version into each page of man/ and compresses the result in the
# build tree; the list of the compressed pages goes to result.
function(vx_compress_manual_pages result)
  set(pages "")
  foreach(page IN LISTS ARGN)
    set(copy "${PROJECT_BINARY_DIR}/man/${page}")
    configure_file("${PROJECT_SOURCE_DIR}/man/${page}" "${copy}" @ONLY)
    add_custom_command(OUTPUT "${copy}.gz"
      COMMAND gzip -9nkf "${copy}"
      DEPENDS "${copy}"
      COMMENT "Compressing the manual page ${page}"
      VERBATIM)
    list(APPEND pages "${copy}.gz")
  endforeach()
  set(${result} "${pages}" PARENT_SCOPE)
endfunction()

# Writes the copyright file of the documentation in Debian's machine-readable
# format, its license paragraph the text of LICENSE below the notice, each line
# indented by one space and an empty line written as " .".
function(vx_write_copyright_file output)
  file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license)
  string(FIND "${license}" "Permission is hereby granted" start)
  string(SUBSTRING "${license}" ${start} -1 license)
  string(STRIP "${license}" license)
  string(REPLACE "\n" "\n " license " ${license}")
  string(REGEX REPLACE "\n (\n|$)" "\n .\\1" license "${license}")
  string(REGEX REPLACE "\n (\n|$)" "\n .\\1" license "${license}")
  set(VX_LICENSE_PARAGRAPH "${license}")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/copyright.in" "${output}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
endfunction()

vx_compress_manual_pages(vx_compressed_pages vx.1 sdfdump.1 vx-listing.1 vx-header.1)
add_custom_target(manual_pages ALL DEPENDS ${vx_compressed_pages})

install(TARGETS vx sdfdump vx-header vx-listing EXPORT vxTargets RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The modes of sdfdump that read C, which sdfdump runs from PREFIX/libexec/vx.
install(TARGETS sdfdump-clang RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/vx")
install(FILES ${vx_compressed_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
vx_write_copyright_file("${PROJECT_BINARY_DIR}/copyright")
install(FILES README.md LICENSE "${PROJECT_BINARY_DIR}/copyright" tools/c/prelude.h
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

install(EXPORT vxTargets NAMESPACE vx:: DESTINATION "${VX_INSTALL_CMAKEDIR}")
configure_package_config_file(cmake/vxConfig.cmake.in "${PROJECT_BINARY_DIR}/vxConfig.cmake"
  INSTALL_DESTINATION "${VX_INSTALL_CMAKEDIR}")
# The package holds only commands, so a project of any language and word size can use it.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/vxConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES "${PROJECT_BINARY_DIR}/vxConfig.cmake" "${PROJECT_BINARY_DIR}/vxConfigVersion.cmake"
              cmake/vxDefinitionFile.cmake
        DESTINATION "${VX_INSTALL_CMAKEDIR}")
