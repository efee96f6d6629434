# Writes the manual page zentrix-cli.1 (and its gzip form for the package) from the command table
# of the program itself. Run with -P: cmake -DCLI=<zentrix-cli> -DOUTPUT=<zentrix-cli.1> -P manpage.cmake
execute_process(COMMAND ${CLI} help --man OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "zentrix-cli help --man failed (${rc})")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
execute_process(COMMAND gzip -9 -n -c ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz.part RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUTPUT}.gz.part)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
file(RENAME ${OUTPUT}.gz.part ${OUTPUT}.gz)
