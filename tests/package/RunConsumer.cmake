# The installed package as callers see it, one step per CTest test:
#   cmake -DSTEP=... -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=...
#         -DGMP_INCLUDE_DIR=... -DGMP_LIBRARY=...
#         [-DTOOLCHAIN_FILE=... -DWIN_PREFIX=... -DEMULATOR=...] -P RunConsumer.cmake
# STEP install     installs the build tree into WORK_DIR/prefix, and GMP's header
#                  and library into a prefix of their own (the others' fixture)
# STEP find        a CMake project that asks for C++14 finds the package, which
#                  must find that GMP and hand it on through ZELExp::GMP; built, run;
#                  built without NDEBUG, its cascade caller has the cheap checks
#                  on and the expensive ones off
# STEP examples    examples/ built against the package as a caller's project, each run
# STEP pkgconfig   callers of the module and of the cascade compiled and linked with
#                  pkg-config's flags alone, and run
# STEP fastmath    a caller built with -O2 -ffast-math, and one with
#                  -O2 -ffp-contract=fast -march=native, gets the cascade's answers
#                  right on ties, near ties and subnormal data
# STEP headers     every installed header compiles on its own, warnings as errors
# STEP version     the installed zelexp --version and pkg-config agree with ZELExpVersion.h
# STEP subproject  the source tree added with add_subdirectory builds its libraries only,
#                  and the parent's install installs nothing of it unless the parent
#                  sets ZELEXP_INSTALL
# The bracketed options are for a cross build: the callers' projects use the
# same toolchain file, and programs run through the emulator. A step that
# cannot run here (no pkg-config, no tool) stops with a line
# that starts with "skipped: ", which CTest reads as a skipped test.
set(prefix "${WORK_DIR}/prefix")
set(gmp_prefix "${WORK_DIR}/gmp")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(skip why)
  message("skipped: ${why}")
  message(FATAL_ERROR "not run")
endfunction()

# Runs a program the build made, through the emulator in a cross build, with
# the DLLs of dll_dir (the package's, unless set) beside it there. Its output goes through a file: a
# background process the emulator starts would hold a pipe open, and
# execute_process would wait for it. Sets run_output, without "\r".
function(run_program program)
  set(command "${program}")
  if(TOOLCHAIN_FILE)
    get_filename_component(dir "${program}" DIRECTORY)
    if(NOT dll_dir)
      set(dll_dir "${prefix}/bin")
    endif()
    file(GLOB dlls "${dll_dir}/*.dll")
    file(COPY ${dlls} DESTINATION "${dir}")
    set(command ${EMULATOR} "${program}.exe")
  endif()
  execute_process(COMMAND ${command} ${ARGN} RESULT_VARIABLE rc OUTPUT_FILE "${program}.out")
  file(READ "${program}.out" out)
  string(REPLACE "\r" "" out "${out}")
  message("${program}: ${out}")
  if(rc)
    message(FATAL_ERROR "${program} failed (${rc})")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The options that point a caller's CMake project at the package, at the GMP
# copy, and in a cross build at the toolchain.
set(package_options -DZELExpQuadraticNumber_DIR=${prefix}/lib/cmake/ZELExpQuadraticNumber -DGMP_ROOT=${gmp_prefix})
if(TOOLCHAIN_FILE)
  # The toolchain's find root would re-root a prefix path; the GMP copy is
  # searched first, then the cross-built dependencies.
  list(APPEND package_options -C "${WORK_DIR}/cross.cmake" -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()

# A project configured against the installed package as a C++14 caller would
# (with the caller's ${extra_options} too), built, and each named program run.
function(build_against_package source build)
  file(REMOVE_RECURSE "${build}")
  run(${CMAKE_COMMAND} -S "${source}" -B "${build}" ${package_options} ${extra_options}
      -DCMAKE_CXX_STANDARD=14 -DCMAKE_CXX_EXTENSIONS=OFF)
  run(${CMAKE_COMMAND} --build "${build}")
  foreach(program ${ARGN})
    run_program("${build}/${program}")
  endforeach()
endfunction()

# Sets PKG_CONFIG_EXECUTABLE to the pkg-config that sees the installed .pc
# file, or to empty with the reason in pkg_config_missing.
# In a cross build it is this machine's pkg-config limited to the target's
# .pc files (PKG_CONFIG_LIBDIR: the package's and those of the cross-built
# dependencies, GMP's among them), as a cross pkg-config wrapper does it.
function(find_pkg_config)
  set(PKG_CONFIG_EXECUTABLE "" PARENT_SCOPE)
  find_program(program NAMES pkg-config pkgconf)
  if(NOT program)
    set(pkg_config_missing "pkg-config is not installed" PARENT_SCOPE)
    return()
  endif()
  file(GLOB pc_dirs "${prefix}/lib*/pkgconfig" "${prefix}/lib/*/pkgconfig")
  if(TOOLCHAIN_FILE)
    foreach(dependency_prefix ${WIN_PREFIX})
      file(GLOB dependency_pc_dirs "${dependency_prefix}/lib/pkgconfig")
      list(APPEND pc_dirs ${dependency_pc_dirs})
    endforeach()
    string(REPLACE ";" ":" pc_libdir "${pc_dirs}")
    set(ENV{PKG_CONFIG_LIBDIR} "${pc_libdir}")
    unset(ENV{PKG_CONFIG_PATH})
  else()
    string(REPLACE ";" ":" pc_path "${pc_dirs}")
    set(ENV{PKG_CONFIG_PATH} "${pc_path}")
  endif()
  set(PKG_CONFIG_EXECUTABLE "${program}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${WORK_DIR}")
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
  file(COPY "${GMP_INCLUDE_DIR}/gmp.h" DESTINATION "${gmp_prefix}/include")
  file(COPY "${GMP_LIBRARY}" DESTINATION "${gmp_prefix}/lib" FOLLOW_SYMLINK_CHAIN)
  if(TOOLCHAIN_FILE)
    file(WRITE "${WORK_DIR}/cross.cmake" "set(ZELEXP_WIN_PREFIX \"${gmp_prefix};${WIN_PREFIX}\" CACHE PATH \"\")\n")
  endif()
  # The include root holds the project's folder only.
  file(GLOB include_root RELATIVE "${prefix}/include" "${prefix}/include/*")
  if(NOT include_root STREQUAL "ZELExp")
    message(FATAL_ERROR "<prefix>/include holds '${include_root}', expected the folder ZELExp only")
  endif()
  file(GLOB licence "${prefix}/share/doc/*/LICENSE")
  if(NOT licence)
    message(FATAL_ERROR "the licence is not installed under share/doc")
  endif()
elseif(STEP STREQUAL "find")
  set(extra_options -DEXPECTED_GMP_INCLUDE_DIR=${gmp_prefix}/include)
  build_against_package("${SOURCE_DIR}/tests/package/consumer" "${WORK_DIR}/consumer" consumer cheap_checks_only)
elseif(STEP STREQUAL "fastmath")
  set(flag_sets "-O2 -ffast-math" "-O2 -ffp-contract=fast -march=native")
  set(i 0)
  foreach(flags IN LISTS flag_sets)
    set(extra_options "-DCMAKE_CXX_FLAGS=${flags}")
    # The program exits non-zero on a wrong answer, which fails the step.
    build_against_package("${SOURCE_DIR}/tests/package/fast_math" "${WORK_DIR}/fast_math_${i}" fast_math_caller)
    math(EXPR i "${i} + 1")
  endforeach()
elseif(STEP STREQUAL "examples")
  build_against_package("${SOURCE_DIR}/examples" "${WORK_DIR}/examples" kinds_by_hand cascade_sort nearest_double
                        circle_arrangement)
elseif(STEP STREQUAL "pkgconfig")
  find_pkg_config()
  if(NOT PKG_CONFIG_EXECUTABLE)
    skip("${pkg_config_missing}")
  endif()
  run(${PKG_CONFIG_EXECUTABLE} --cflags --libs ZELExpQuadraticNumber)
  string(STRIP "${run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(${PKG_CONFIG_EXECUTABLE} --variable=libdir ZELExpQuadraticNumber)
  string(STRIP "${run_output}" libdir)
  file(MAKE_DIRECTORY "${WORK_DIR}/pkgconfig")
  # Linux finds the libraries through a run path; Windows beside the program.
  set(rpath "-Wl,-rpath,${libdir}")
  set(suffix "")
  if(TOOLCHAIN_FILE)
    set(rpath "")
    set(suffix ".exe")
  endif()
  # The module alone, and the cascade; and the cascade's caller that checks
  # which of the library's checks its build runs.
  foreach(source tests/package/consumer/main.cpp examples/nearest_double.cpp
                 tests/package/consumer/cheap_checks_only.cpp)
    get_filename_component(name "${source}" NAME_WE)
    run(${CXX} -std=c++17 "${SOURCE_DIR}/${source}" ${flags} ${rpath} -o "${WORK_DIR}/pkgconfig/${name}${suffix}")
    run_program("${WORK_DIR}/pkgconfig/${name}")
  endforeach()
elseif(STEP STREQUAL "headers")
  file(GLOB_RECURSE headers RELATIVE "${prefix}/include/ZELExp" "${prefix}/include/ZELExp/*.h")
  foreach(header ${headers})
    file(WRITE "${WORK_DIR}/headers/check.cpp" "#include <${header}>\n")
    run(${CXX} -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only "-I${prefix}/include/ZELExp"
        -isystem "${GMP_INCLUDE_DIR}" "${WORK_DIR}/headers/check.cpp")
  endforeach()
  list(LENGTH headers count)
  message("${count} headers compile on their own")
elseif(STEP STREQUAL "version")
  file(STRINGS "${prefix}/include/ZELExp/ZELExpVersion.h" line REGEX "#define ZELEXP_VERSION_STRING ")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" version "${line}")
  if(NOT EXISTS "${prefix}/bin/zelexp" AND NOT EXISTS "${prefix}/bin/zelexp.exe")
    skip("the zelexp tool is not part of this build")
  endif()
  run_program("${prefix}/bin/zelexp" --version)
  if(NOT run_output STREQUAL "zelexp ${version}\n")
    message(FATAL_ERROR "zelexp --version printed '${run_output}', ZELEXP_VERSION_STRING is '${version}'")
  endif()
  find_pkg_config()
  if(PKG_CONFIG_EXECUTABLE)
    run(${PKG_CONFIG_EXECUTABLE} --modversion ZELExpQuadraticNumber)
    string(STRIP "${run_output}" pc_version)
    if(NOT pc_version STREQUAL version)
      message(FATAL_ERROR "pkg-config says version '${pc_version}', ZELEXP_VERSION_STRING is '${version}'")
    endif()
  else()
    message("pkg-config's version not checked: ${pkg_config_missing}")
  endif()
elseif(STEP STREQUAL "subproject")
  file(REMOVE_RECURSE "${WORK_DIR}")
  set(options -DZELEXP_SOURCE_DIR=${SOURCE_DIR})
  if(TOOLCHAIN_FILE)
    file(WRITE "${WORK_DIR}-cross.cmake" "set(ZELEXP_WIN_PREFIX \"${WIN_PREFIX}\" CACHE PATH \"\")\n")
    list(APPEND options -C "${WORK_DIR}-cross.cmake" -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
  endif()
  run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/package/subproject" -B "${WORK_DIR}" ${options})
  run(${CMAKE_COMMAND} --build "${WORK_DIR}" -j 4)
  set(dll_dir "${WORK_DIR}/bin")  # where the project puts its DLLs
  run_program("${WORK_DIR}/parent")

  # The parent's install: its program, and nothing of the project.
  set(parent_prefix "${WORK_DIR}-prefix")
  file(REMOVE_RECURSE "${parent_prefix}")
  run(${CMAKE_COMMAND} --install "${WORK_DIR}" --prefix "${parent_prefix}")
  file(GLOB_RECURSE installed RELATIVE "${parent_prefix}" "${parent_prefix}/*")
  if(NOT installed MATCHES "^bin/parent(\\.exe)?$")
    string(REPLACE ";" "\n  " installed "${installed}")
    message(FATAL_ERROR "the parent's install, without ZELEXP_INSTALL, installed more than its program:\n  ${installed}")
  endif()

  # With ZELEXP_INSTALL on, the same parent installs the project's libraries,
  # headers and package files too.
  run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/package/subproject" -B "${WORK_DIR}" -DZELEXP_INSTALL=ON)
  run(${CMAKE_COMMAND} --build "${WORK_DIR}" -j 4)
  file(REMOVE_RECURSE "${parent_prefix}")
  run(${CMAKE_COMMAND} --install "${WORK_DIR}" --prefix "${parent_prefix}")
  set(library lib*/libZELExpCascade.so*)
  if(TOOLCHAIN_FILE)
    set(library bin/ZELExpCascade.dll)
  endif()
  foreach(pattern bin/parent* include/ZELExp/ZELExpQuadraticNumber.h include/ZELExp/ZELExpCascade.h
                  include/ZELExp/ZELExpVersion.h lib*/cmake/ZELExpQuadraticNumber/ZELExpQuadraticNumberConfig.cmake
                  lib*/pkgconfig/ZELExpQuadraticNumber.pc ${library})
    file(GLOB found "${parent_prefix}/${pattern}")
    if(NOT found)
      file(GLOB_RECURSE installed RELATIVE "${parent_prefix}" "${parent_prefix}/*")
      string(REPLACE ";" "\n  " installed "${installed}")
      message(FATAL_ERROR "with ZELEXP_INSTALL=ON the parent's install has no ${pattern}:\n  ${installed}")
    endif()
  endforeach()
  message("the parent's install holds the project only with ZELEXP_INSTALL=ON")
else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
