# cmake -DRUN=node-wrapper -DPROGRAM=x.js -DSTATUS=n -DLAST=line -P expect_exit.cmake: the
# program ends with that status and its output ends with that line.
execute_process(COMMAND ${RUN} ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out
                TIMEOUT 60)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "${PROGRAM} ended with ${status}, not ${STATUS}:\n${out}")
endif()
if(NOT out MATCHES "(^|\n)${LAST}\n$")
  message(FATAL_ERROR "${PROGRAM}'s output does not end with \"${LAST}\":\n${out}")
endif()
