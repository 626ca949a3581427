# Installs the build into a prefix outside the source tree and hosts a world from there, from a
# folder outside the source tree: the save lands in the user's data folder. Without Content/ in
# the prefix, host fails and says why.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(Temp "$ENV{TMPDIR}")
else()
  set(Temp "/tmp")
endif()
string(RANDOM LENGTH 10 Suffix)
set(OUT "${Temp}/qd_installed_run_${Suffix}")
set(Prefix "${OUT}/prefix")
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/elsewhere" "${OUT}/home" "${OUT}/data")

function(fail Text)
  file(REMOVE_RECURSE "${OUT}")
  message(FATAL_ERROR "${Text}")
endfunction()

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${Prefix}"
                RESULT_VARIABLE Result OUTPUT_QUIET ERROR_VARIABLE Error)
if(NOT Result EQUAL 0)
  fail("cmake --install failed: ${Result}\n${Error}")
endif()

# A world without a map: the default map's start-up cannot finish, so it cannot be saved, until
# its task collection loads the game.
set(World EmptyWorld)
# Runs the installed host with HOME (and XDG_DATA_HOME, when given) pointed into OUT.
function(run_host Slot Xdg)
  set(Env --unset=QD_PROJECT_DIR --unset=QD_SAVED_DIR "HOME=${OUT}/home")
  if(Xdg)
    list(APPEND Env "XDG_DATA_HOME=${Xdg}")
  else()
    list(APPEND Env --unset=XDG_DATA_HOME)
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${Env} "${Prefix}/bin/SkarnvikDruvels" host --world ${World} --frames 60 --save ${Slot}
                  WORKING_DIRECTORY "${OUT}/elsewhere"
                  RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Error)
  set(Result "${Result}" PARENT_SCOPE)
  set(Output "${Output}${Error}" PARENT_SCOPE)
endfunction()

function(expect_save Path)
  if(NOT EXISTS "${Path}")
    fail("no save at ${Path}:\n${Output}")
  endif()
  file(SIZE "${Path}" Size)
  if(Size EQUAL 0)
    fail("empty save at ${Path}")
  endif()
endfunction()

run_host(A "${OUT}/data")
if(NOT Result EQUAL 0)
  fail("installed host --save A failed: ${Result}\n${Output}")
endif()
expect_save("${OUT}/data/SkarnvikDruvels/SaveGames/A/A.json")

run_host(B "")
if(NOT Result EQUAL 0)
  fail("installed host --save B failed: ${Result}\n${Output}")
endif()
expect_save("${OUT}/home/.local/share/SkarnvikDruvels/SaveGames/B/B.json")
if(EXISTS "${Prefix}/Saved" OR EXISTS "${OUT}/elsewhere/Saved")
  fail("the installed game wrote a Saved folder beside itself or in the working folder")
endif()

file(REMOVE_RECURSE "${Prefix}/Content")
run_host(C "${OUT}/data")
if(Result EQUAL 0)
  fail("host without Content/ exited 0:\n${Output}")
endif()
if(NOT Output MATCHES "Could not find the game's content")
  fail("host without Content/ gave no clear error:\n${Output}")
endif()
if(EXISTS "${OUT}/data/SkarnvikDruvels/SaveGames/C")
  fail("host without Content/ wrote a save")
endif()
file(REMOVE_RECURSE "${OUT}")
