# Runs the host with --screenshot (alone, then with a debug window open) and checks the pictures.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${PROGRAM}" host --frames 5 --screenshot "${OUT}/Screen.png" --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host --screenshot failed: ${Result}")
endif()
execute_process(COMMAND "${CHECKER}" "${OUT}/Screen.png" RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "the screenshot is wrong")
endif()
execute_process(COMMAND "${PROGRAM}" host --frames 5 --screenshot "${OUT}/ScreenWithWindows.png"
                        --debug-windows "${OUT}/Pictures" --open-debug-window Callback --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host --screenshot --debug-windows failed: ${Result}")
endif()
execute_process(COMMAND "${CHECKER}" "${OUT}/ScreenWithWindows.png" "${OUT}/Screen.png" RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "the screenshot with debug windows is wrong")
endif()
