# zelexp_add_library(): every library of the project is made with it, so that
# each is built, versioned, exported and installed alike.
#
#   zelexp_add_library(<name> [INTERFACE]
#                      [SOURCES <file>...]
#                      [HEADER_DIRS <dir>...]
#                      [INCLUDE_DIRS <dir>...]
#                      [HEADERS <file>...])
#
# Makes the target ZELExp<name>, its alias ZELExp::<name> and, installed, the
# package's ZELExp::<name>. A shared library (the default) from SOURCES is
# compiled with -ffp-contract=off (GCC, Clang), exports only what its export
# macro marks (hidden visibility, inline functions too), and carries the
# project's VERSION and its major version as SOVERSION. INTERFACE makes a
# header-only library instead.
#   HEADER_DIRS   public include folders whose *.h are installed
#   INCLUDE_DIRS  public include folders whose files are not all installed
#   HEADERS       header files installed one by one
# In the build tree the target's users see the HEADER_DIRS and INCLUDE_DIRS; in
# the installed package every header is in ${ZELEXP_INSTALL_INCLUDEDIR}.
# With ZELEXP_INSTALL on, the library joins the package's export set
# (ZELExpQuadraticNumberTargets) and its headers are installed.

# -ffp-contract=off: every double operation of the filtered kind, of the
# interval layer's error-free transformations and of the cascade's first stage
# is rounded on its own, as their error bounds and the documented figures
# assume, also when the target has fused multiply-add (-march=native) and
# whatever CMAKE_CXX_FLAGS say (target options come after them).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(ZELEXP_FP_OPTIONS -ffp-contract=off)
else()
  set(ZELEXP_FP_OPTIONS "")
endif()

function(zelexp_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERFACE" "" "SOURCES;HEADER_DIRS;INCLUDE_DIRS;HEADERS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zelexp_add_library(${name}): unknown arguments '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  set(target ZELExp${name})

  if(arg_INTERFACE)
    if(arg_SOURCES)
      message(FATAL_ERROR "zelexp_add_library(${name} INTERFACE): an interface library has no SOURCES")
    endif()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  else()
    add_library(${target} SHARED ${arg_SOURCES})
    set(scope PUBLIC)
    set_target_properties(${target} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR})
    target_compile_options(${target} PRIVATE ${ZELEXP_FP_OPTIONS})
  endif()
  add_library(ZELExp::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})

  foreach(dir IN LISTS arg_HEADER_DIRS arg_INCLUDE_DIRS)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${dir}>)
  endforeach()
  target_include_directories(${target} ${scope} $<INSTALL_INTERFACE:${ZELEXP_INSTALL_INCLUDEDIR}>)

  if(NOT ZELEXP_INSTALL)
    return()
  endif()
  install(TARGETS ${target}
    EXPORT ZELExpQuadraticNumberTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(dir IN LISTS arg_HEADER_DIRS)
    # The trailing slash installs the folder's contents, not the folder.
    install(DIRECTORY ${dir}/ DESTINATION ${ZELEXP_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
  endforeach()
  if(arg_HEADERS)
    install(FILES ${arg_HEADERS} DESTINATION ${ZELEXP_INSTALL_INCLUDEDIR})
  endif()
endfunction()
