# The install tree: the commands, their manual pages (the version filled in and
# compressed at build time), the documentation, and the CMake package that gives
# vx::vx, vx::sdfdump and vx_add_definition_file to projects that call
# find_package(vx).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VX_INSTALL_CMAKEDIR "lib/cmake/vx" CACHE STRING "Where the CMake package of vx is installed, below the prefix")
set(VX_LISTING_DIR "${PROJECT_SOURCE_DIR}/tools/listing")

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

vx_compress_manual_pages(vx_compressed_pages vx.1 sdfdump.1 vx-listing.1)
add_custom_target(manual_pages ALL DEPENDS ${vx_compressed_pages})

install(TARGETS vx sdfdump EXPORT vxTargets RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(PROGRAMS "${VX_LISTING_DIR}/vx-listing" DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${VX_LISTING_DIR}/listing.clang-format" DESTINATION "${CMAKE_INSTALL_DATADIR}/vx")
install(FILES ${vx_compressed_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES README.md tools/c/prelude.h DESTINATION "${CMAKE_INSTALL_DOCDIR}")

install(EXPORT vxTargets NAMESPACE vx:: DESTINATION "${VX_INSTALL_CMAKEDIR}")
configure_package_config_file(cmake/vxConfig.cmake.in "${PROJECT_BINARY_DIR}/vxConfig.cmake"
  INSTALL_DESTINATION "${VX_INSTALL_CMAKEDIR}")
# The package holds only commands, so a project of any language and word size can use it.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/vxConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES "${PROJECT_BINARY_DIR}/vxConfig.cmake" "${PROJECT_BINARY_DIR}/vxConfigVersion.cmake"
              cmake/vxDefinitionFile.cmake
        DESTINATION "${VX_INSTALL_CMAKEDIR}")
