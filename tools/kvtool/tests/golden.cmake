# Runs kvtool and compares what it printed with a checked-in expectation,
# byte for byte; a mismatch prints a unified diff and fails.
#   cmake -DKVTOOL=... -DARGS="a|b|c" -DEXPECTED=... -DACTUAL=... -P golden.cmake
# ARGS are separated by "|" because ctest would split a ";" list apart.
# With KV_UPDATE_GOLDEN=1 in the environment the output becomes the new
# expectation instead: review it with git diff before committing it.

foreach(var KVTOOL ARGS EXPECTED ACTUAL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "golden.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" " " shown "${ARGS}")
get_filename_component(actual_dir "${ACTUAL}" DIRECTORY)
file(MAKE_DIRECTORY "${actual_dir}")

execute_process(COMMAND "${KVTOOL}" ${args}
  OUTPUT_FILE "${ACTUAL}" ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "kvtool ${shown} ended with ${rc}:\n${err}")
endif()

if("$ENV{KV_UPDATE_GOLDEN}" STREQUAL "1")
  configure_file("${ACTUAL}" "${EXPECTED}" COPYONLY)
  message(STATUS "Wrote ${EXPECTED}")
  return()
endif()

if(NOT EXISTS "${EXPECTED}")
  message(FATAL_ERROR "No expectation ${EXPECTED}: run with KV_UPDATE_GOLDEN=1 to write it from ${ACTUAL}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${EXPECTED}" "${ACTUAL}" RESULT_VARIABLE differ)
if(NOT differ STREQUAL "0")
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND "${DIFF}" -u "${EXPECTED}" "${ACTUAL}")
  endif()
  message(FATAL_ERROR "kvtool ${shown} printed ${ACTUAL}, which differs from ${EXPECTED}.\n"
    "If the change is intended, run the test again with KV_UPDATE_GOLDEN=1 and review the expectation with git diff.")
endif()
