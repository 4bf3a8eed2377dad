# vx_add_definition_file(OUTPUT out.sdf HEADER in.h
#                        [LISTING [TARGET_TRIPLE triple] [LAYOUT abi|packed]
#                                 [INCLUDE_DIRECTORIES dir...] [DEFINES NAME[=V]...]
#                                 [PREINCLUDE file...] [CHECK]]
#                        [STRUCTS name...] [OPTIONS /16 /l] [WERROR] [QUIET]
#                        [BASELINE released.sdf] [TARGET name])
#
# Compiles HEADER into OUTPUT when either is out of date, through vx::vx-header
# (which runs vx::vx), and fails the build when the run fails. Without LISTING,
# HEADER is written for vx as it is (`vx-header --raw`): vx compiles it, its
# messages come out as FILE:LINE diagnostics of the header. STRUCTS writes only
# the named structures (by tag or typedef name), OPTIONS passes /16 and /l on.
# WERROR makes every warning an error that fails the build (--werror), QUIET
# prints errors only (-q). A HEADER that does not exist stops the configuration,
# unless it is a generated file.
#
# With LISTING, the header is a real C header: vx::vx-header makes its listing
# for TARGET_TRIPLE (vx-listing's default when none is given) with the include
# directories, the macros and the files included first (the preprocessor's
# -include), compiles it, and with CHECK checks every layout against clang's,
# failing the build on one that differs. LAYOUT abi (the default) writes the
# layout the target's compiler gives the header, its gaps as padding members
# (vx's own model is packed); LAYOUT packed writes vx's layout, the members
# back to back, and checks against that. Its dependency file names every file
# the header includes, so that editing any of them rebuilds OUTPUT. vx's
# messages come out as FILE:LINE diagnostics of the header's files. A relative
# include directory or file included first is taken from the current source
# directory. Every name of STRUCTS must be in the file.
#
# With BASELINE, `sdfdump --diff BASELINE OUTPUT` runs
# after each compilation and fails the build on any layout change, printing it.
# A relative OUTPUT is taken from the current binary directory, a relative
# HEADER or BASELINE from the current source directory. The work is done by a
# target built by default: TARGET names it (the default is vx_sdf_ followed by
# the path of OUTPUT below the top binary directory, / and . turned into _).
include_guard(GLOBAL)

# Turns the path of an output file into a target name: vx_sdf_<path with _>.
function(_vx_definition_target_name output result)
  file(RELATIVE_PATH relative "${CMAKE_BINARY_DIR}" "${output}")
  string(MAKE_C_IDENTIFIER "${relative}" name)
  set(${result} "vx_sdf_${name}" PARENT_SCOPE)
endfunction()

# Stops the configuration when an option is not one vx_add_definition_file passes on.
function(_vx_check_options)
  foreach(option IN LISTS ARGN)
    if(NOT option MATCHES "^([/-]16|/[lL])$")
      message(FATAL_ERROR "vx_add_definition_file: OPTIONS takes /16 and /l, not '${option}' "
                          "(structures go in STRUCTS, the header in HEADER)")
    endif()
  endforeach()
endfunction()

# Stops the configuration when HEADER is no file (one generated during the build may be missing yet).
function(_vx_check_header header)
  get_source_file_property(generated "${header}" GENERATED)
  if(NOT EXISTS "${header}" AND NOT generated)
    message(FATAL_ERROR "vx_add_definition_file: HEADER ${arg_HEADER} does not exist (${header})")
  endif()
  if(IS_DIRECTORY "${header}")
    message(FATAL_ERROR "vx_add_definition_file: HEADER ${arg_HEADER} is a directory (${header})")
  endif()
endfunction()

# The arguments of vx-header that both forms share: the selection, the options, WERROR and QUIET.
function(_vx_common_arguments result)
  set(arguments "")
  foreach(option IN LISTS arg_OPTIONS)
    string(REGEX REPLACE "^[/-]16$" "--16" option "${option}")
    string(REGEX REPLACE "^/[lL]$" "--l" option "${option}")
    list(APPEND arguments "${option}")
  endforeach()
  if(arg_STRUCTS)
    list(APPEND arguments --structs ${arg_STRUCTS})
  endif()
  if(arg_WERROR)
    list(APPEND arguments --werror)
  endif()
  if(arg_QUIET)
    list(APPEND arguments -q)
  endif()
  set(${result} ${arguments} PARENT_SCOPE)
endfunction()

# Stops the configuration when an argument of the listing form is given without LISTING.
function(_vx_check_listing_arguments)
  foreach(keyword TARGET_TRIPLE LAYOUT INCLUDE_DIRECTORIES DEFINES PREINCLUDE CHECK)
    if(arg_${keyword})
      message(FATAL_ERROR "vx_add_definition_file: ${keyword} belongs to the listing form: add LISTING")
    endif()
  endforeach()
endfunction()

# The raw form: vx-header --raw, vx on the header as it is.
function(_vx_add_raw_compilation output header)
  if(NOT TARGET vx::vx-header)
    message(FATAL_ERROR "vx_add_definition_file: the target vx::vx-header is not defined")
  endif()
  _vx_common_arguments(common)
  add_custom_command(OUTPUT "${output}"
    COMMAND vx::vx-header --raw "${header}" -o "${output}" ${common}
    DEPENDS "${header}" "$<TARGET_FILE:vx::vx-header>" "$<TARGET_FILE:vx::vx>"
    COMMENT "Compiling ${arg_HEADER} into ${arg_OUTPUT} with vx"
    VERBATIM)
endfunction()

# The listing form: vx-header on the header, with a dependency file of every
# file the header includes.
function(_vx_add_listing_compilation output header)
  if(NOT TARGET vx::vx-header)
    message(FATAL_ERROR "vx_add_definition_file: LISTING needs the target vx::vx-header")
  endif()
  set(arguments "")
  foreach(directory IN LISTS arg_INCLUDE_DIRECTORIES)
    get_filename_component(directory "${directory}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND arguments -I "${directory}")
  endforeach()
  foreach(definition IN LISTS arg_DEFINES)
    list(APPEND arguments -D "${definition}")
  endforeach()
  if(arg_TARGET_TRIPLE)
    list(APPEND arguments --target "${arg_TARGET_TRIPLE}")
  endif()
  if(arg_LAYOUT)
    if(NOT arg_LAYOUT MATCHES "^(abi|packed)$")
      message(FATAL_ERROR "vx_add_definition_file: LAYOUT takes abi or packed, not '${arg_LAYOUT}'")
    endif()
    list(APPEND arguments --layout "${arg_LAYOUT}")
  endif()
  list(APPEND arguments "${header}" -o "${output}" -MD -MF "${output}.d")
  set(depends "${header}" "$<TARGET_FILE:vx::vx-header>" "$<TARGET_FILE:vx::vx>")
  # In a project that adds vx as a subdirectory, the listing step is built there too.
  if(TARGET vx-listing)
    list(APPEND depends vx-listing)
  endif()
  if(arg_CHECK)
    list(APPEND arguments --check)
    list(APPEND depends "$<TARGET_FILE:vx::sdfdump>")
  endif()
  _vx_common_arguments(common)
  list(APPEND arguments ${common})
  set(preincludes "")
  foreach(file IN LISTS arg_PREINCLUDE)
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND preincludes -include "${file}")
    list(APPEND depends "${file}")
  endforeach()
  if(preincludes)
    list(APPEND arguments -- ${preincludes})
  endif()
  add_custom_command(OUTPUT "${output}"
    COMMAND vx::vx-header ${arguments}
    DEPENDS ${depends}
    DEPFILE "${output}.d"
    COMMENT "Compiling ${arg_HEADER} into ${arg_OUTPUT} with vx-header"
    VERBATIM)
endfunction()

function(vx_add_definition_file)
  cmake_parse_arguments(PARSE_ARGV 0 arg "LISTING;CHECK;WERROR;QUIET" "OUTPUT;HEADER;BASELINE;TARGET;TARGET_TRIPLE;LAYOUT"
                        "STRUCTS;OPTIONS;INCLUDE_DIRECTORIES;DEFINES;PREINCLUDE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vx_add_definition_file: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_OUTPUT OR NOT arg_HEADER)
    message(FATAL_ERROR "vx_add_definition_file: OUTPUT and HEADER are required")
  endif()
  if(NOT TARGET vx::vx OR NOT TARGET vx::sdfdump)
    message(FATAL_ERROR "vx_add_definition_file: the targets vx::vx and vx::sdfdump are not defined")
  endif()
  _vx_check_options(${arg_OPTIONS})

  get_filename_component(output "${arg_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(header "${arg_HEADER}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  _vx_check_header("${header}")
  set(work "${output}.vx")
  file(MAKE_DIRECTORY "${work}")
  if(arg_LISTING)
    _vx_add_listing_compilation("${output}" "${header}")
  else()
    _vx_check_listing_arguments()
    _vx_add_raw_compilation("${output}" "${header}")
  endif()
  set(products "${output}")

  if(arg_BASELINE)
    get_filename_component(baseline "${arg_BASELINE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(stamp "${work}/baseline-equal")
    add_custom_command(OUTPUT "${stamp}"
      COMMAND vx::sdfdump --diff "${baseline}" "${output}"
      COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
      DEPENDS "${baseline}" "${output}" "$<TARGET_FILE:vx::sdfdump>"
      COMMENT "Comparing the layouts of ${arg_OUTPUT} with ${arg_BASELINE}"
      VERBATIM)
    list(APPEND products "${stamp}")
  endif()

  set(target "${arg_TARGET}")
  if(NOT target)
    _vx_definition_target_name("${output}" target)
  endif()
  if(TARGET "${target}")
    message(FATAL_ERROR "vx_add_definition_file: a target ${target} exists already; name another with TARGET")
  endif()
  add_custom_target("${target}" ALL DEPENDS ${products})
endfunction()
