# Hosts a world and saves it, hosts it again from that save and saves it anew, then checks that
# both documents hold the same object records; then the same for a save of a named world with
# two players ("<world>/<slot>"), whose saves live in the world's folder; then the voxel world,
# whose start-up runs on the server and both clients and restores the save in Load Game, and
# whose identities (the players' and the named Gurrows') come back once each.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
file(REMOVE_RECURSE "${OUT}")
# An empty slot name is refused, not taken for "no save".
foreach(Option --save --load)
  execute_process(COMMAND "${PROGRAM}" host --frames 1 ${Option} "" --saved-dir "${OUT}/Saved" RESULT_VARIABLE Result
                  OUTPUT_QUIET ERROR_QUIET)
  if(Result EQUAL 0)
    message(FATAL_ERROR "host ${Option} \"\" succeeded")
  endif()
endforeach()
# A world without a map (and so without start-up tasks) is restored before its first frame.
execute_process(COMMAND "${PROGRAM}" host --world DefaultWorld --frames 60 --save T --saved-dir "${OUT}/Saved" RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host --save T failed: ${Result}")
endif()
execute_process(COMMAND "${PROGRAM}" host --world DefaultWorld --load T --frames 60 --save T2 --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host --load T --save T2 failed: ${Result}")
endif()

# The object records of a document: its members named by a 32-digit GUID.
function(read_records Path OutNames OutPrefix)
  file(READ "${Path}" Text)
  string(JSON Count LENGTH "${Text}")
  math(EXPR Last "${Count} - 1")
  set(Names "")
  foreach(I RANGE ${Last})
    string(JSON Name MEMBER "${Text}" ${I})
    if(Name MATCHES "^[0-9A-F]+$")
      string(LENGTH "${Name}" Length)
      if(Length EQUAL 32)
        list(APPEND Names "${Name}")
        string(JSON Record GET "${Text}" "${Name}")
        # An identity's last location (its fifth saved member) follows its Druvel, which keeps
        # moving between the two runs; the rest of the identity must come back as it was.
        string(JSON Class ERROR_VARIABLE NoClass GET "${Record}" Path)
        if(Class STREQUAL "/Script/KestruneGame.QD_GurrowIdentityRuntimeData")
          string(JSON Record REMOVE "${Record}" Data 4)
        endif()
        # The clock goes on from the saved time: its time of day is checked apart (it must have
        # moved forward), the rest of its record must come back as it was.
        if(Class STREQUAL "/Script/QDTimeOfDay.QD_TimeOfDaySubsystemActor")
          string(JSON ClockTime GET "${Record}" Data 0 Data 1)
          set(${OutPrefix}_ClockTime "${ClockTime}" PARENT_SCOPE)
          string(JSON Record SET "${Record}" Data 0 Data 1 0)
        endif()
        # The population's records follow their creatures, which wander between the two saves:
        # how many there are must come back, not where each creature stood.
        if(Class STREQUAL "/Script/QDDynamicSpawning.QD_ProximitySpawnManager")
          string(JSON Entries ERROR_VARIABLE NoEntries LENGTH "${Record}" Data 0)
          set(Record "{\"Entries\": \"${Entries}\"}")
        endif()
        # The structure id counter goes on from the saved high watermark: a template instance
        # that play never changed is built again from its template, with fresh ids above it. The
        # watermark is checked apart (it must not go back); the rest must come back as it was.
        if(Class STREQUAL "/Script/KestruneGame.QD_StructureInstanceSubsystem")
          string(JSON Watermark GET "${Record}" Data 1 Data 0)
          set(${OutPrefix}_Watermark "${Watermark}" PARENT_SCOPE)
          string(JSON Record SET "${Record}" Data 1 Data 0 0)
        endif()
        set(${OutPrefix}_${Name} "${Record}" PARENT_SCOPE)
      endif()
    endif()
  endforeach()
  set(${OutNames} "${Names}" PARENT_SCOPE)
endfunction()

function(expect_same_records FirstPath SecondPath)
  read_records("${FirstPath}" First A)
  read_records("${SecondPath}" Second B)
  list(LENGTH First FirstCount)
  if(FirstCount EQUAL 0)
    message(FATAL_ERROR "${FirstPath} holds no object records")
  endif()
  if(NOT "${First}" STREQUAL "${Second}")
    message(FATAL_ERROR "the saves hold different objects:\n${First}\n${Second}")
  endif()
  foreach(Name ${First})
    string(JSON Equal EQUAL "${A_${Name}}" "${B_${Name}}")
    if(NOT Equal)
      message(FATAL_ERROR "record ${Name} differs:\n${A_${Name}}\n${B_${Name}}")
    endif()
  endforeach()
  if(DEFINED A_Watermark AND B_Watermark LESS A_Watermark)
    message(FATAL_ERROR "the structure id counter went back: ${A_Watermark} then ${B_Watermark}")
  endif()
  if(DEFINED A_ClockTime AND NOT B_ClockTime GREATER A_ClockTime)
    message(FATAL_ERROR "the second clock did not go on from the saved time: ${A_ClockTime} then ${B_ClockTime}")
  endif()
endfunction()

expect_same_records("${OUT}/Saved/SaveGames/T/T.json" "${OUT}/Saved/SaveGames/T2/T2.json")

foreach(Option --save --load)
  execute_process(COMMAND "${PROGRAM}" host --frames 1 ${Option} "../W/S" --saved-dir "${OUT}/Saved" RESULT_VARIABLE Result
                  OUTPUT_QUIET ERROR_QUIET)
  if(Result EQUAL 0)
    message(FATAL_ERROR "host ${Option} ../W/S succeeded")
  endif()
endforeach()
execute_process(COMMAND "${PROGRAM}" host --frames 120 --clients 2 --save W/S --saved-dir "${OUT}/Saved" RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host --clients 2 --save W/S failed: ${Result}")
endif()
if(NOT EXISTS "${OUT}/Saved/SaveGames/W/World_Metadata.json")
  message(FATAL_ERROR "the world W was not catalogued")
endif()
execute_process(COMMAND "${PROGRAM}" host --load W/S --frames 60 --clients 2 --save W/S2 --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host --load W/S --save W/S2 failed: ${Result}")
endif()
expect_same_records("${OUT}/Saved/SaveGames/W/S/S.json" "${OUT}/Saved/SaveGames/W/S2/S2.json")
# What each player carries comes back as it was saved: the Druvel's inventories (pack, hand,
# equipment) and their item instances, with at least one item among them; a load grants nothing
# a second time.
function(expect_same_items FirstPath SecondPath)
  file(READ "${FirstPath}" First)
  file(READ "${SecondPath}" Second)
  string(JSON Count LENGTH "${First}")
  math(EXPR Last "${Count} - 1")
  set(Items 0)
  foreach(I RANGE ${Last})
    string(JSON Name MEMBER "${First}" ${I})
    string(JSON Record GET "${First}" "${Name}")
    string(JSON Class ERROR_VARIABLE NoClass GET "${Record}" Path)
    if(Class MATCHES "QD_(InventoryComponent|DragDropInstigator|EquipmentComponent|InventoryItemInstance)$")
      if(Class MATCHES "InventoryItemInstance$")
        math(EXPR Items "${Items} + 1")
      endif()
      string(JSON Again ERROR_VARIABLE Missing GET "${Second}" "${Name}")
      if(Missing)
        message(FATAL_ERROR "${SecondPath} lost ${Class} ${Name}")
      endif()
      string(JSON Equal EQUAL "${Record}" "${Again}")
      if(NOT Equal)
        message(FATAL_ERROR "${Class} ${Name} differs after the load:\n${Record}\n${Again}")
      endif()
    endif()
  endforeach()
  if(Items EQUAL 0)
    message(FATAL_ERROR "${FirstPath} holds no items")
  endif()
endfunction()
file(GLOB Players RELATIVE "${OUT}/Saved/SaveGames/W/S/ServerPlayerData" "${OUT}/Saved/SaveGames/W/S/ServerPlayerData/*.json")
if(NOT Players)
  message(FATAL_ERROR "W/S saved no player data")
endif()
foreach(Player ${Players})
  expect_same_items("${OUT}/Saved/SaveGames/W/S/ServerPlayerData/${Player}" "${OUT}/Saved/SaveGames/W/S2/ServerPlayerData/${Player}")
endforeach()

# The start-up lines of the voxel world: each once per machine (the server and two clients),
# the first of each in this order.
set(StartupLines
    "World startup: gameplay and world saves suspended."
    "World generation stage: Begin"
    "World startup: persistent state restored."
    "World generation stage: BeforeFoliage"
    "World startup: generated geometry ready."
    "World startup: gameplay ready."
    "World generation stage: End")
function(expect_startup Output)
  set(Last -1)
  foreach(Line ${StartupLines})
    string(FIND "${Output}" "${Line}" First)
    if(First LESS_EQUAL Last)
      message(FATAL_ERROR "'${Line}' is missing or out of order:\n${Output}")
    endif()
    set(Last ${First})
    string(REGEX MATCHALL "${Line}" Matches "${Output}")
    list(LENGTH Matches Count)
    if(NOT Count EQUAL 3)
      message(FATAL_ERROR "'${Line}' appears ${Count} times, not once on each of 3 machines")
    endif()
  endforeach()
endfunction()

# A listening host keeps its frames to the wall clock, which gives the voxel worlds' workers the
# same time on a busy machine as on an idle one. The camp's identities come once its beds lie on
# the ground that start-up made and a player is near: six seconds of play leave room for that
# under the sanitizers, so both saves hold them.
set(Paced --listen 0 --tick-rate 600 --frames 3600 --verbose)
execute_process(COMMAND "${PROGRAM}" host --world VoxelWorld ${Paced} --clients 2 --save V/S --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Output)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host --world VoxelWorld --save V/S failed: ${Result}\n${Output}")
endif()
expect_startup("${Output}")
execute_process(COMMAND "${PROGRAM}" host --world VoxelWorld --load V/S ${Paced} --clients 2 --save V/S2
                        --saved-dir "${OUT}/Saved" RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Output)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "host --world VoxelWorld --load V/S failed: ${Result}\n${Output}")
endif()
expect_startup("${Output}")
if(NOT Output MATCHES "Loaded S with")
  message(FATAL_ERROR "Load Game did not restore V/S:\n${Output}")
endif()
expect_same_records("${OUT}/Saved/SaveGames/V/S/S.json" "${OUT}/Saved/SaveGames/V/S2/S2.json")

# The identities of a document ("<type>:<name>" of each), each at most once.
function(read_identities Path OutKeys)
  file(READ "${Path}" Text)
  string(JSON Count LENGTH "${Text}")
  math(EXPR Last "${Count} - 1")
  set(Keys "")
  foreach(I RANGE ${Last})
    string(JSON Name MEMBER "${Text}" ${I})
    string(JSON Class ERROR_VARIABLE NoClass GET "${Text}" "${Name}" Path)
    if(Class STREQUAL "/Script/KestruneGame.QD_GurrowIdentityRuntimeData")
      string(JSON Type GET "${Text}" "${Name}" Data 0 Data 0)
      string(JSON Key GET "${Text}" "${Name}" Data 0 Data 1)
      if("${Type}:${Key}" IN_LIST Keys)
        message(FATAL_ERROR "${Path} holds the identity ${Type}:${Key} twice")
      endif()
      list(APPEND Keys "${Type}:${Key}")
    endif()
  endforeach()
  list(SORT Keys)
  set(${OutKeys} "${Keys}" PARENT_SCOPE)
endfunction()
# A player of the voxel world who stays long enough for the campsites (they look every 5 s)
# wakes the camp of the named Gurrows: the save holds their identities and the player's, and
# the world hosted again from it saves the same ones, once each.
foreach(Run "--save;N/S" "--load;N/S;--save;N/S2")
  execute_process(COMMAND "${PROGRAM}" host --world VoxelWorld --frames 900 --clients 1 ${Run} --saved-dir "${OUT}/Saved"
                  RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Output)
  if(NOT Result EQUAL 0)
    message(FATAL_ERROR "host --world VoxelWorld ${Run} failed: ${Result}\n${Output}")
  endif()
endforeach()
read_identities("${OUT}/Saved/SaveGames/N/S/S.json" SavedIdentities)
read_identities("${OUT}/Saved/SaveGames/N/S2/S2.json" ReloadedIdentities)
foreach(Named Brakka Tovi Ulla)
  if(NOT "AuthoredGurrow:${Named}" IN_LIST SavedIdentities)
    message(FATAL_ERROR "N/S holds no identity of ${Named}: ${SavedIdentities}")
  endif()
endforeach()
if(NOT "${SavedIdentities}" STREQUAL "${ReloadedIdentities}")
  message(FATAL_ERROR "the identities changed with the load:\n${SavedIdentities}\n${ReloadedIdentities}")
endif()

# A save that is not there is refused before any world starts.
execute_process(COMMAND "${PROGRAM}" host --world VoxelWorld --load V/Gone --frames 60 --saved-dir "${OUT}/Saved"
                RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Output)
if(NOT Result EQUAL 2 OR NOT Output MATCHES "there is no save 'V/Gone'")
  message(FATAL_ERROR "host --load V/Gone was not refused: ${Result}\n${Output}")
endif()

