# Script mode: writes what `PROGRAM completion SHELL` prints to OUTPUT.
#   cmake -DPROGRAM=... -DSHELL=bash -DOUTPUT=... -P GenerateCompletion.cmake
execute_process(
  COMMAND "${PROGRAM}" completion "${SHELL}"
  OUTPUT_FILE "${OUTPUT}.tmp"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "${PROGRAM} completion ${SHELL} failed: ${result}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
