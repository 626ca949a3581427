# Runs the host with console lines and checks what the console printed to standard output.
#   MODE=exec:  --exec sets a console variable and reads it back.
#   MODE=input: a line with an unclosed quote on standard input is refused and the host goes on.
#   MODE=history: a line typed in one run is listed by the next, which runs a stored group.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
if(MODE STREQUAL "history")
  file(WRITE "${OUT}/first.txt" "ks.Tasks.WaitForLocations.TimeoutSeconds 90\n")
  execute_process(COMMAND "${PROGRAM}" host --console --saved-dir "${OUT}/Saved"
                  INPUT_FILE "${OUT}/first.txt" RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Errors)
  if(NOT Result EQUAL 0)
    message(FATAL_ERROR "the first host exited with ${Result}:\n${Output}\n${Errors}")
  endif()
  file(APPEND "${OUT}/Saved/Config/EditorPerProjectUserSettings.ini"
       "[/Script/QDDeveloperConsole.QD_ConsoleEditorSettings]\n"
       "CommandGroups=(Name=\"Warmup\",Commands=(\"ks.Tasks.WaitForLocations.TimeoutSeconds 75\"))\n")
  file(WRITE "${OUT}/second.txt" "group.run Warmup\nks.Tasks.WaitForLocations.TimeoutSeconds\n")
  execute_process(COMMAND "${PROGRAM}" host --console --saved-dir "${OUT}/Saved"
                  INPUT_FILE "${OUT}/second.txt" RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Errors)
  foreach(Line "Recent console commands:\n  ks.Tasks.WaitForLocations.TimeoutSeconds 90\n"
               "> ks.Tasks.WaitForLocations.TimeoutSeconds 75"
               "ks.Tasks.WaitForLocations.TimeoutSeconds = \"75\"")
    string(FIND "${Output}" "${Line}" Found)
    if(Found EQUAL -1)
      message(FATAL_ERROR "the second run's output lacks '${Line}':\n${Output}\n${Errors}")
    endif()
  endforeach()
  set(Expected "Hosted world")
elseif(MODE STREQUAL "exec")
  execute_process(COMMAND "${PROGRAM}" host --frames 60 --saved-dir "${OUT}/Saved"
                          --exec "ks.Tasks.WaitForLocations.TimeoutSeconds 120" --exec "ks.Tasks.WaitForLocations.TimeoutSeconds"
                  RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Errors)
  set(Expected "ks.Tasks.WaitForLocations.TimeoutSeconds = \"120\"")
else()
  # A typo is answered once, on standard output, with the nearest names; control bytes never
  # reach the terminal raw.
  string(ASCII 27 Esc)
  # Far more lines than the console holds pending: the reader waits, and every line is run.
  string(REPEAT "ks.Tasks.WaitForLocations.TimeoutSeconds\n" 3000 Many)
  file(WRITE "${OUT}/input.txt" "\"bad\nks.Tasks.WaitForLocations.TimeoutSecondz\nnope${Esc}[2J\n${Many}")
  execute_process(COMMAND "${PROGRAM}" host --console --saved-dir "${OUT}/Saved"
                  INPUT_FILE "${OUT}/input.txt" RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Errors)
  set(Expected "Close the quoted command name before executing.")
  string(FIND "${Output}" "Command not recognized: ks.Tasks.WaitForLocations.TimeoutSecondz\nDid you mean: ks.Tasks.WaitForLocations.TimeoutSeconds?" Suggested)
  string(REGEX MATCHALL "ks.Tasks.WaitForLocations.TimeoutSeconds = " Answers "${Output}")
  list(LENGTH Answers Answered)
  if(NOT Answered EQUAL 3000)
    message(FATAL_ERROR "${Answered} of 3000 lines were answered:\n${Errors}")
  endif()
  if(Suggested EQUAL -1 OR Output MATCHES "${Esc}" OR Errors MATCHES "not recognized")
    message(FATAL_ERROR "a typo was not answered once with a suggestion:\n${Output}\n${Errors}")
  endif()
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
