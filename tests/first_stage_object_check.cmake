# The AVX2 object of the cascade's first stage defines its entry points (the
# functions of namespace ZELExpCascade::avx2, declared in FirstStageEntry.h)
# and nothing else with external linkage. An inline function of a shared
# header compiled there (with -mavx2 -mfma) would be one copy among several,
# and the linker may take that copy for the generic code too: AVX2
# instructions on a processor without them. The sources keep every other
# name internal; this check keeps them so.
#   cmake -DNM=<nm> -DOBJECTS=<the cascade library's objects> -P first_stage_object_check.cmake
set(avx2_object "")
foreach(object ${OBJECTS})
  if(object MATCHES "FirstStageAvx2")
    set(avx2_object "${object}")
  endif()
endforeach()
if(NOT avx2_object)
  message(FATAL_ERROR "no AVX2 object among: ${OBJECTS}")
endif()
execute_process(COMMAND "${NM}" -C --defined-only "${avx2_object}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE symbols ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "${NM} failed: ${err}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(entry_points 0)
foreach(line ${lines})
  # "<address> <type> <name>": an upper-case type is a symbol other objects
  # see, except N, a debugging symbol (COFF lists its debug sections so).
  if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-Z]) (.*)$" OR CMAKE_MATCH_1 STREQUAL "N")
    continue()
  endif()
  set(name "${CMAKE_MATCH_2}")
  if(name MATCHES "^ZELExpCascade::avx2::[A-Za-z]+\\(")
    math(EXPR entry_points "${entry_points} + 1")
  else()
    message(FATAL_ERROR "the AVX2 object defines '${name}' with external linkage")
  endif()
endforeach()
if(entry_points EQUAL 0)
  message(FATAL_ERROR "no AVX2 entry point found:\n${symbols}")
endif()
message("the AVX2 object defines its ${entry_points} entry points and nothing else")
