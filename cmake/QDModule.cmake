# Shared helpers for the engine areas and the game's modules.
#
# qd_add_module(<Name> [INCLUDE_ROOT <dir>] [SOURCES <files...>] DEPS <targets...>)
#   Builds a shared library from the .cpp files of the current folder (recursively, outside
#   Tests/; or from SOURCES and their headers), with the folder's parent as include root, so
#   that headers read as "Core/Name.h".
# qd_add_module_tests(<Name> DEPS <targets...>)
#   Builds <Name>Tests from Tests/**/*.cpp and registers every case with CTest. It links the test
#   fixtures its dependencies can carry: QDTestingCore (temporary folders) always, QDTesting
#   (engine and world) when they reach QDWorld, QDNetTesting (server and clients, which brings
#   QDFramework's game mode and player controllers) when they reach QDNet.

# qd_add_plugin_module(<Name> LAYER <n> DEPS <targets...>)
#   A game module under Plugins/<Plugin>/Source/<Name> or Source/<Name> (see below). A plug-in
#   module's LAYER (1 and up) is above every engine area; it may include only plug-in modules
#   of lower layers. The game module is LAYER GAME, above every plug-in; its own folders are
#   ordered by qd_game_folder_layers().
#
# Every module and its tests must declare, through DEPS, each module whose headers it includes
# (directly or through a declared module); scripts/check-module-deps checks this against the
# module graph that qd_write_module_graph() writes at the end of configuration.

option(QD_USE_PCH "Precompile the common Core headers once and reuse them in every target" ON)

set(QD_CORE_PCH "${PROJECT_SOURCE_DIR}/Engine/Core/CoreMinimal.h")
option(QD_WERROR "Treat compiler warnings as errors" OFF)
set(QD_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers -Winvalid-pch)
if(QD_WERROR)
  list(APPEND QD_WARNINGS -Werror)
endif()
# GCC enables sized deallocation in C++14 and later; clang must be asked.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsized-deallocation)
endif()
# What QDCore links; the precompiled header is built against the same.
set(QD_CORE_DEPS fmt::fmt nlohmann_json::nlohmann_json tsl::ordered_map Threads::Threads)

# One precompiled header serves every target, so every target must compile with the same flags:
# executables compile position-independent like the shared libraries (they still link as PIE).
set(CMAKE_CXX_COMPILE_OPTIONS_PIE "${CMAKE_CXX_COMPILE_OPTIONS_PIC}")

if(QD_USE_PCH)
  set(_pch_source "${PROJECT_BINARY_DIR}/QDPrecompiled.cpp")
  if(NOT EXISTS "${_pch_source}")
    file(WRITE "${_pch_source}" "// Builds the precompiled header that every target reuses.\n")
  endif()
  add_library(QDPrecompiled OBJECT "${_pch_source}")
  target_include_directories(QDPrecompiled PRIVATE "${PROJECT_SOURCE_DIR}/Engine")
  target_compile_options(QDPrecompiled PRIVATE ${QD_WARNINGS})
  target_link_libraries(QDPrecompiled PRIVATE ${QD_CORE_DEPS})
  target_precompile_headers(QDPrecompiled PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${QD_CORE_PCH}>")
  # With ccache in preprocessor mode the header must be named in the preprocessed output.
  if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(QDPrecompiled PRIVATE -fpch-preprocess)
  endif()
endif()

# Warnings and the shared precompiled header, for every target of ours.
function(qd_target_defaults TARGET)
  target_compile_options(${TARGET} PRIVATE ${QD_WARNINGS})
  if(QD_USE_PCH)
    target_precompile_headers(${TARGET} REUSE_FROM QDPrecompiled)
    if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${TARGET} PRIVATE -fpch-preprocess)
    endif()
  endif()
endfunction()

# True in OUT when one of TARGETS is WANTED or links it, directly or through other targets.
function(qd_reaches OUT WANTED)
  set(_seen "")
  set(_todo ${ARGN})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t STREQUAL WANTED)
      set(${OUT} TRUE PARENT_SCOPE)
      return()
    endif()
    if(_t IN_LIST _seen OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_imported ${_t} IMPORTED)
    if(_imported)
      continue()
    endif()
    get_target_property(_links ${_t} LINK_LIBRARIES)
    if(_links)
      list(APPEND _todo ${_links})
    endif()
  endwhile()
  set(${OUT} FALSE PARENT_SCOPE)
endfunction()

function(qd_add_module NAME)
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "DEPS;PUBLIC_DEFS;SOURCES" ${ARGN})
  set(_files "")
  if(ARG_SOURCES)
    set(_srcs ${ARG_SOURCES})
    foreach(_src ${_srcs})
      string(REGEX REPLACE "\\.cpp$" ".h" _header "${_src}")
      list(APPEND _files "${_src}")
      if(EXISTS "${_header}")
        list(APPEND _files "${_header}")
      endif()
    endforeach()
  else()
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    list(FILTER _srcs EXCLUDE REGEX "/Tests/")
  endif()
  if(NOT ARG_INCLUDE_ROOT)
    get_filename_component(ARG_INCLUDE_ROOT "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  endif()
  # Shared, so that every static registration (classes, console variables, tags) of a module
  # runs when the module loads, whether or not a caller names one of its symbols.
  add_library(${NAME} SHARED ${_srcs})
  set_property(GLOBAL APPEND PROPERTY QD_ALL_MODULES ${NAME})
  set_target_properties(${NAME} PROPERTIES QD_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}"
                                           QD_DEPS "${ARG_DEPS}" QD_FILES "${_files}")
  target_include_directories(${NAME} PUBLIC "${ARG_INCLUDE_ROOT}")
  target_link_libraries(${NAME} PUBLIC ${ARG_DEPS})
  if(ARG_PUBLIC_DEFS)
    target_compile_definitions(${NAME} PUBLIC ${ARG_PUBLIC_DEFS})
  endif()
  qd_target_defaults(${NAME})
  # Installed beside the executable's lib/ folder; test fixtures stay in the build tree.
  if(NOT NAME MATCHES "^QD.*Testing")
    install(TARGETS ${NAME} LIBRARY DESTINATION lib)
  endif()
endfunction()

function(qd_add_module_tests NAME)
  if(NOT QD_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  # Tests may mirror the module's folders below Tests/; shared fixtures sit at its root.
  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp")
  list(FILTER _tests EXCLUDE REGEX "/Tests/Fuzz/")  # fuzz targets build on their own
  if(NOT _tests)
    return()
  endif()
  add_executable(${NAME}Tests ${_tests})
  set_property(GLOBAL APPEND PROPERTY QD_ALL_TESTS ${NAME}Tests)
  set_target_properties(${NAME}Tests PROPERTIES QD_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/Tests"
                                                QD_DEPS "${ARG_DEPS}" QD_FILES "")
  target_link_libraries(${NAME}Tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${NAME}Tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/Tests")
  # Game modules are defined in folder order, not dependency order: choose the fixtures once
  # every module exists.
  # (Deferred arguments are read when the call runs, so the name is written into the call.)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL qd_link_test_fixtures [[${NAME}Tests]])")
  qd_target_defaults(${NAME}Tests)
  gtest_discover_tests(${NAME}Tests
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    PROPERTIES ENVIRONMENT "QD_PROJECT_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# A libFuzzer target (QD_BUILD_FUZZERS builds only): one source, the module under test and the
# shared test fixtures (which take GoogleTest's symbols from the program). scripts/fuzz runs
# every fuzzer named in <build>/fuzzers/.
function(qd_add_fuzzer NAME SOURCE)
  if(NOT QD_BUILD_FUZZERS OR NOT QD_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${NAME} ${SOURCE})
  target_link_libraries(${NAME} PRIVATE ${ARG_DEPS} GTest::gtest)
  target_link_options(${NAME} PRIVATE -fsanitize=fuzzer)
  qd_target_defaults(${NAME})
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzzers/${NAME}" CONTENT "$<TARGET_FILE:${NAME}>\n")
  if(NOT TARGET qd_fuzzers)
    add_custom_target(qd_fuzzers)
  endif()
  add_dependencies(qd_fuzzers ${NAME})
endfunction()

function(qd_link_test_fixtures TESTS)
  get_target_property(_deps ${TESTS} QD_DEPS)
  set(_fixtures QDTestingCore)
  qd_reaches(_world QDWorld ${_deps})
  if(_world)
    list(APPEND _fixtures QDTesting)
  endif()
  qd_reaches(_net QDNet ${_deps})
  if(_net)
    list(APPEND _fixtures QDNetTesting)
  endif()
  target_link_libraries(${TESTS} PRIVATE ${_fixtures})
  set_property(TARGET ${TESTS} APPEND PROPERTY QD_DEPS ${_fixtures})
endfunction()

# qd_add_plugin_module(<Name> DEPS <targets...>)
#   A game module under Plugins/<Plugin>/Source/<Name> or Source/<Name>: headers are included by
#   their file name, from Public/ when the module has one and from the module folder otherwise
#   (INCLUDE_ROOT names another root, so that headers are included as "<Root-relative path>").
function(qd_add_plugin_module NAME)
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT;LAYER" "DEPS" ${ARGN})
  if(NOT ARG_LAYER)
    message(FATAL_ERROR "qd_add_plugin_module(${NAME}): give the module a LAYER")
  endif()
  set(_dir "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT ARG_INCLUDE_ROOT)
    set(ARG_INCLUDE_ROOT "${_dir}")
  endif()
  qd_add_module(${NAME} INCLUDE_ROOT "${ARG_INCLUDE_ROOT}" DEPS ${ARG_DEPS})
  set_target_properties(${NAME} PROPERTIES QD_LAYER "${ARG_LAYER}")
  if(EXISTS "${_dir}/Public")
    target_include_directories(${NAME} PUBLIC "${_dir}/Public")
  endif()
  if(EXISTS "${_dir}/Private")
    target_include_directories(${NAME} PRIVATE "${_dir}/Private")
  endif()
  qd_add_module_tests(${NAME} DEPS ${NAME})
  if(TARGET ${NAME}Tests AND EXISTS "${_dir}/Private")
    target_include_directories(${NAME}Tests PRIVATE "${_dir}/Private")
  endif()
endfunction()

# qd_game_folder_layers(<Module> [MUTUAL_PAIRS <n>] "<folder> <folder>..." "<folder>..." ...)
#   The game module's source folders, lowest layer first. A folder may include folders of its
#   own layer and of the layers before it, never those after it; every folder has a layer. A
#   nested folder ("Data/Characters/Identity") may take a layer of its own. MUTUAL_PAIRS: the
#   most pairs of folders of one layer that include each other; lower it as pairs go.
function(qd_game_folder_layers MODULE)
  cmake_parse_arguments(ARG "" "MUTUAL_PAIRS" "" ${ARGN})
  if(DEFINED ARG_MUTUAL_PAIRS)
    set_target_properties(${MODULE} PROPERTIES QD_FOLDER_MUTUAL_PAIRS "${ARG_MUTUAL_PAIRS}")
  endif()
  set(_layers "")
  foreach(_layer ${ARG_UNPARSED_ARGUMENTS})
    string(REGEX REPLACE "[ \t\n]+" ";" _folders "${_layer}")
    list(FILTER _folders EXCLUDE REGEX "^$")
    set(_items "")
    foreach(_f ${_folders})
      list(APPEND _items "\"${_f}\"")
    endforeach()
    list(JOIN _items ", " _items)
    list(APPEND _layers "[${_items}]")
  endforeach()
  list(JOIN _layers ", " _layers)
  set_target_properties(${MODULE} PROPERTIES QD_FOLDER_LAYERS "[${_layers}]")
endfunction()

# Writes <build>/QDModuleGraph.json: every module and test program in the order CMake defined
# them (for the engine areas, their dependency order), with its folder, include folders and
# the modules it declares. Read by scripts/check-module-deps. Runs after the test fixtures are
# chosen.
function(qd_write_module_graph)
  cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL qd_write_module_graph_now)
endfunction()

function(qd_write_module_graph_now)
  get_property(_modules GLOBAL PROPERTY QD_ALL_MODULES)
  get_property(_tests GLOBAL PROPERTY QD_ALL_TESTS)
  set(_entries "")
  foreach(_t ${_modules} ${_tests})
    get_target_property(_dir ${_t} QD_SOURCE_DIR)
    get_target_property(_deps ${_t} QD_DEPS)
    get_target_property(_type ${_t} TYPE)
    get_target_property(_public ${_t} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(_private ${_t} INCLUDE_DIRECTORIES)
    set(_e "{\"name\": \"${_t}\", \"dir\": \"${_dir}\", \"tests\": ")
    if(_type STREQUAL "EXECUTABLE")
      string(APPEND _e "true")
    else()
      string(APPEND _e "false")
    endif()
    get_target_property(_layer ${_t} QD_LAYER)
    if(_layer)
      string(APPEND _e ", \"layer\": \"${_layer}\"")
    endif()
    get_target_property(_folder_layers ${_t} QD_FOLDER_LAYERS)
    if(_folder_layers)
      string(APPEND _e ", \"folder_layers\": ${_folder_layers}")
    endif()
    get_target_property(_mutual_pairs ${_t} QD_FOLDER_MUTUAL_PAIRS)
    if(NOT _mutual_pairs STREQUAL "_mutual_pairs-NOTFOUND")
      string(APPEND _e ", \"folder_mutual_pairs\": ${_mutual_pairs}")
    endif()
    get_target_property(_files ${_t} QD_FILES)
    foreach(_field deps public private files)
      set(_items "")
      if(_${_field})
        foreach(_i ${_${_field}})
          if(_i MATCHES "^\\$<")
            continue()
          endif()
          list(APPEND _items "\"${_i}\"")
        endforeach()
      endif()
      list(JOIN _items ", " _items)
      string(APPEND _e ", \"${_field}\": [${_items}]")
    endforeach()
    string(APPEND _e "}")
    list(APPEND _entries "${_e}")
  endforeach()
  list(JOIN _entries ",\n  " _body)
  file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/QDModuleGraph.json" @ONLY
       CONTENT "{\"engine\": \"${PROJECT_SOURCE_DIR}/Engine\", \"modules\": [\n  ${_body}\n]}\n")
endfunction()
