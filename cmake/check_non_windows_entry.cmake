# The entry point on a non-Windows system: the exact message on standard error,
# nothing on standard output, and a failure exit status.
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "exited with success")
endif()
if(NOT err STREQUAL "This script only works on Windows.\n")
  message(FATAL_ERROR "unexpected standard error: '${err}'")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "unexpected standard output: '${out}'")
endif()
