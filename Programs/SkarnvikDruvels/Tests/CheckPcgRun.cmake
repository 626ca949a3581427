# "pcg run" of the terrain sampling graph prints the same outputs with one worker thread and
# with the default pool, other ones for another seed, the world's start-up graphs run alike on
# one thread and on the pool, and a graph that does not load exits 1 with its error.
function(run_pcg OutVar)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} --saved-dir "${OUT}/Saved" RESULT_VARIABLE Result OUTPUT_VARIABLE Output
                  ERROR_VARIABLE Errors)
  set(${OutVar}_RESULT "${Result}" PARENT_SCOPE)
  string(REGEX MATCHALL "Output '[^\n]*" Lines "${Output}")
  set(${OutVar} "${Lines}" PARENT_SCOPE)
  set(${OutVar}_ERRORS "${Errors}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${OUT}")
run_pcg(One --threads 1 pcg run G_SampleTerrain)
run_pcg(All pcg run G_SampleTerrain)
run_pcg(Other pcg run G_SampleTerrain --seed 7)
if(NOT One_RESULT EQUAL 0 OR NOT One)
  message(FATAL_ERROR "pcg run failed: ${One_RESULT} ${One_ERRORS}")
endif()
if(NOT One STREQUAL All)
  message(FATAL_ERROR "the outputs depend on the thread count:\n${One}\n${All}")
endif()
if(One STREQUAL Other)
  message(FATAL_ERROR "another seed gives the same outputs: ${One}")
endif()
# The start-up graphs of the default world run and give the same outputs on one thread as on
# the pool.
foreach(Graph G_MicroBiomeStamps G_Rivers G_Streams G_ResourcesAndTrees G_SpawnAreas)
  run_pcg(GraphOne --threads 1 pcg run ${Graph})
  run_pcg(GraphAll pcg run ${Graph})
  if(NOT GraphOne_RESULT EQUAL 0 OR NOT GraphOne OR GraphOne MATCHES ", 0, CRC 00000000")
    message(FATAL_ERROR "pcg run ${Graph} failed or gave an empty output: ${GraphOne_RESULT} ${GraphOne} ${GraphOne_ERRORS}")
  endif()
  if(NOT GraphOne STREQUAL GraphAll)
    message(FATAL_ERROR "${Graph}'s outputs depend on the thread count:\n${GraphOne}\n${GraphAll}")
  endif()
endforeach()

file(WRITE "${OUT}/Cycle.json" [=[{"Nodes": [{"Id": "A", "Class": "PCGDensityFilterSettings"}, {"Id": "B", "Class": "PCGDensityFilterSettings"}],
  "Edges": ["A.Out -> B.In", "B.Out -> A.In"]}]=])
run_pcg(Bad pcg run "${OUT}/Cycle.json")
if(NOT Bad_RESULT EQUAL 1 OR NOT Bad_ERRORS MATCHES "Graph 'Cycle': node 'B', pin 'In': the graph has a cycle")
  message(FATAL_ERROR "a cyclic graph gave ${Bad_RESULT}: ${Bad_ERRORS}")
endif()
message(STATUS "pcg run: ${One}")
