# Runs the host with console lines and checks what the console printed to standard output.
#   MODE=exec:  --exec sets a console variable and reads it back.
#   MODE=input: a line with an unclosed quote on standard input is refused and the host goes on.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
if(MODE STREQUAL "exec")
  execute_process(COMMAND "${PROGRAM}" host --frames 60 --saved-dir "${OUT}/Saved"
                          --exec "ks.Tasks.WaitForLocations.TimeoutSeconds 120" --exec "ks.Tasks.WaitForLocations.TimeoutSeconds"
                  RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Errors)
  set(Expected "ks.Tasks.WaitForLocations.TimeoutSeconds = \"120\"")
else()
  file(WRITE "${OUT}/input.txt" "\"bad\n")
  execute_process(COMMAND "${PROGRAM}" host --console --saved-dir "${OUT}/Saved"
                  INPUT_FILE "${OUT}/input.txt" RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Errors)
  set(Expected "Close the quoted command name before executing.")
endif()
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host exited with ${Result}:\n${Output}\n${Errors}")
endif()
string(FIND "${Output}" "${Expected}" Found)
if(Found EQUAL -1)
  message(FATAL_ERROR "standard output lacks '${Expected}':\n${Output}")
endif()
string(FIND "${Output}" "Hosted world" Hosted)
if(Hosted EQUAL -1)
  message(FATAL_ERROR "the host did not run to its end:\n${Output}")
endif()
