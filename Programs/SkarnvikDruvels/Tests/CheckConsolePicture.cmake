# Pictures the host with the developer console open (a console line run in it) and without it,
# and checks that the panel shows its input line, output and state chips over the game.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${PROGRAM}" host --world DefaultWorld --frames 5 --screenshot "${OUT}/Plain.png"
                        --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Errors)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host --screenshot failed: ${Result}\n${Output}\n${Errors}")
endif()
execute_process(COMMAND "${PROGRAM}" host --world DefaultWorld --frames 5 --open-console
                        --exec "ks.Tasks.WaitForLocations.TimeoutSeconds 90" --screenshot "${OUT}/Console.png"
                        --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Errors)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host --open-console --screenshot failed: ${Result}\n${Output}\n${Errors}")
endif()
if(Errors MATCHES "The developer console could not open")
  message(FATAL_ERROR "the console did not open:\n${Errors}")
endif()
execute_process(COMMAND "${CHECKER}" "${OUT}/Console.png" "${OUT}/Plain.png" RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "the picture of the open console is wrong")
endif()
