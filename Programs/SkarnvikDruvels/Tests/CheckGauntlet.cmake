# "host --gauntlet": a settings-driven run of three states ends the process with status 0 after
# its end line; an unknown controller is refused with status 2.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${PROGRAM}" host --gauntlet KestruneGauntletController_SpawnCharacter --frames 900 --verbose
                        --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Errors)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "the test run exited with ${Result}:\n${Output}\n${Errors}")
endif()
if(NOT Errors MATCHES "EndTest: [^ ]+ ExitCode: 0 Reason: TestFinished: Max time reached")
  message(FATAL_ERROR "no end line of a successful run:\n${Errors}")
endif()
string(REGEX MATCHALL "EndTest: " Ends "${Errors}")
list(LENGTH Ends EndCount)
if(NOT EndCount EQUAL 1)
  message(FATAL_ERROR "the run reported ${EndCount} ends:\n${Errors}")
endif()
# Three states of one world: the world opens once, and each state ends at its time limit.
string(REGEX MATCHALL "LoadMap: /Game/Maps/DefaultWorld" Loads "${Errors}")
list(LENGTH Loads LoadCount)
if(NOT LoadCount EQUAL 1)
  message(FATAL_ERROR "the test world opened ${LoadCount} times:\n${Errors}")
endif()
if(NOT Output MATCHES "Test run KestruneGauntletController_SpawnCharacter ended after [0-9]+ frames with exit code 0\\.")
  message(FATAL_ERROR "standard output lacks the run's end:\n${Output}")
endif()
execute_process(COMMAND "${PROGRAM}" host --gauntlet NoSuchController --frames 10 --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Errors)
if(NOT Result EQUAL 2 OR NOT Errors MATCHES "there is no test controller 'NoSuchController'; the controllers are: .*KestruneGauntletController_SpawnCharacter")
  message(FATAL_ERROR "an unknown controller gave ${Result}:\n${Output}\n${Errors}")
endif()
