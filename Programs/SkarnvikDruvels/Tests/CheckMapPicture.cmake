# Writes the map picture of the default world and checks its legend and scale.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${PROGRAM}" host --frames 1 --map-picture "${OUT}/Map.png" --map-picture-size 256
                        --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Errors)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host --map-picture failed: ${Result}\n${Output}\n${Errors}")
endif()
if(NOT Output MATCHES "Map picture: wrote [^\n]*Map\\.png \\(256 x 256\\), its legend and a [0-9.]+ m scale")
  message(FATAL_ERROR "the map picture's line is missing:\n${Output}")
endif()
execute_process(COMMAND "${CHECKER}" "${OUT}/Map.png" 256 RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "the map picture is wrong")
endif()
