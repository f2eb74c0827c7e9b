# The cascade's first stage holds no fused multiply-add: its error bounds
# count every product and every sum as rounded on its own, and the AVX2 copy
# is compiled where FMA instructions exist (-mfma), so only the build's
# -ffp-contract=off keeps them out. A contraction let in by a flag or an
# attribute would make the bounds too small without any test of the answers
# noticing at once; this check reads the objects' code instead.
#   cmake -DOBJDUMP=<objdump> -DOBJECTS=<the cascade library's objects> -P first_stage_fused_check.cmake
set(checked 0)
foreach(object ${OBJECTS})
  if(NOT object MATCHES "FirstStage")
    continue()
  endif()
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${object}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE code ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "${OBJDUMP} failed on ${object}: ${err}")
  endif()
  string(REGEX MATCHALL "[ \t]v?f(n)?m(add|sub)[a-z0-9]*[ \t]" fused "${code}")
  if(fused)
    list(LENGTH fused count)
    message(FATAL_ERROR "${object} holds ${count} fused multiply-add instruction(s)")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no first-stage object among: ${OBJECTS}")
endif()
message("${checked} first-stage object(s), no fused multiply-add")
