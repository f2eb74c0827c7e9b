# Installs the build tree into a fresh prefix, then configures, builds and runs
# a caller's project against the installed package. GMP is offered to the
# caller from a prefix of its own (copies of gmp.h and the library), which the
# package config must find and hand on through ZELExp::GMP.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGMP_INCLUDE_DIR=... -DGMP_LIBRARY=...
#         [-DTOOLCHAIN_FILE=... -DWIN_PREFIX=... -DEMULATOR=...] -P RunConsumer.cmake
# The bracketed ones are for a cross build: the caller's project uses the same
# toolchain file and runs through the emulator.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(gmp_prefix "${WORK_DIR}/gmp")
file(COPY "${GMP_INCLUDE_DIR}/gmp.h" DESTINATION "${gmp_prefix}/include")
file(COPY "${GMP_LIBRARY}" DESTINATION "${gmp_prefix}/lib" FOLLOW_SYMLINK_CHAIN)

set(package_dir "${WORK_DIR}/prefix/lib/cmake/ZELExpQuadraticNumber")
set(options -DZELExpQuadraticNumber_DIR=${package_dir} -DGMP_ROOT=${gmp_prefix}
            -DEXPECTED_GMP_INCLUDE_DIR=${gmp_prefix}/include)
if(TOOLCHAIN_FILE)
  # The toolchain's find root would re-root a prefix path; the GMP copy is
  # searched first, then the cross-built dependencies.
  file(WRITE "${WORK_DIR}/cross.cmake" "set(ZELEXP_WIN_PREFIX \"${gmp_prefix};${WIN_PREFIX}\" CACHE PATH \"\")\n")
  list(APPEND options -C "${WORK_DIR}/cross.cmake" -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/package/consumer" -B "${WORK_DIR}/build"
                        ${options}
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the consumer failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/build" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the consumer failed: ${rc}")
endif()

set(consumer "${WORK_DIR}/build/consumer")
if(TOOLCHAIN_FILE)
  # A Windows program finds its DLLs beside it (or on WINEPATH).
  file(GLOB dlls "${WORK_DIR}/prefix/bin/*.dll")
  file(COPY ${dlls} DESTINATION "${WORK_DIR}/build")
  set(consumer ${EMULATOR} "${WORK_DIR}/build/consumer.exe")
endif()
# Its output goes through a file: a background process the emulator starts
# would hold a pipe open, and execute_process would wait for it.
execute_process(COMMAND ${consumer} RESULT_VARIABLE rc OUTPUT_FILE "${WORK_DIR}/consumer.out")
file(READ "${WORK_DIR}/consumer.out" output)
message(STATUS "consumer: ${output}")
if(rc)
  message(FATAL_ERROR "the consumer gave wrong answers: ${rc}")
endif()
