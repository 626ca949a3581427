# Runs the host with --debug-windows and checks the picture it writes.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${PROGRAM}" host --frames 5 --debug-windows "${OUT}/Pictures" --open-debug-window Callback
                        --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host failed: ${Result}")
endif()
execute_process(COMMAND "${CHECKER}" "${OUT}/Pictures/DebugWindows.png" RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "the picture is wrong")
endif()
# With no window open the picture is empty, and the run says why.
execute_process(COMMAND "${PROGRAM}" host --frames 1 --debug-windows "${OUT}/Empty" --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result OUTPUT_VARIABLE Output)
if(NOT Result EQUAL 0 OR NOT Output MATCHES "No debug window was open, so the picture shows none")
  message(FATAL_ERROR "an empty debug-window picture is not explained: ${Result}\n${Output}")
endif()
