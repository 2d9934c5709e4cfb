# The layers' libraries compile as unity builds: a few sources of one folder
# are pasted into one compiled file. Most of a source's compile is parsing
# the layers' headers, which every source of a folder includes again; a unit
# parses them once for all its sources. Pasted together, the sources see
# each other's file-local names, macros and usings, which can break the
# compile or, worse, silently change which function a call reaches (two
# helpers of one name become one overload set). tools/unity_check.py reads
# the sources and forms the units so that no two sources of a unit share
# such a name, a source whose usings would reach the next goes last, and
# one with macros or pragmas stays on its own; the test unity_units checks
# the units the build compiles. The units are formed when the project is
# configured. (ZK_UNITY, the option, is set in the top CMakeLists.txt.)
# Eight sources at most a unit: so the libraries' compile takes less than
# half the CPU time of one source a unit, in the release and in the
# sanitizer build alike; four keep a third more of it, and sixteen save
# only a few per cent more while an edit recompiles twice the sources. The
# fuzz build instruments library sources inside its own targets and keeps
# one unit per source.
set(ZK_UNITY_BATCH_SIZE 8 CACHE STRING "Sources a unity unit holds at most (cmake/zk.cmake)")

# zk_unity_sources(OUT SOURCE...): OUT is the sources in the order their
# units paste them, each given its unit (UNITY_GROUP) when unity builds are
# on; a source without a unit compiles on its own.
function(zk_unity_sources out)
  set(${out} ${ARGN} PARENT_SCOPE)
  if(NOT ZK_UNITY OR ZK_FUZZ OR NOT ARGN)
    return()
  endif()
  execute_process(
    COMMAND ${ZK_PYTHON} ${PROJECT_SOURCE_DIR}/tools/unity_check.py --root ${PROJECT_SOURCE_DIR}
            --groups ${ZK_UNITY_BATCH_SIZE} ${ARGN}
    OUTPUT_VARIABLE lines RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tools/unity_check.py could not form the unity units (status ${status})")
  endif()
  string(REPLACE "\n" ";" lines "${lines}")
  set(ordered)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ ]+) (.+)$")
      continue()
    endif()
    list(APPEND ordered ${CMAKE_MATCH_2})
    if(NOT CMAKE_MATCH_1 STREQUAL "-")
      set_source_files_properties(${CMAKE_MATCH_2} PROPERTIES UNITY_GROUP ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(LENGTH ordered got)
  list(LENGTH ARGN given)
  if(NOT got EQUAL given)
    message(FATAL_ERROR "tools/unity_check.py placed ${got} of ${given} sources")
  endif()
  set(${out} ${ordered} PARENT_SCOPE)
endfunction()

# zk_unity(TARGET): TARGET compiles its sources in the units
# zk_unity_sources gave them. In a unit every source is an included file,
# so GCC takes a source's own types for a header's and warns of each that
# holds a member of an unnamed namespace's type (a warning meant for
# headers, where such a type differs in every file that includes it).
function(zk_unity target)
  if(ZK_UNITY AND NOT ZK_FUZZ)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    # A unit lets the compiler copy a source's function into its callers in
    # the other sources of the unit, and the check of unreached functions
    # (ZK_REACH_CHECK) counts a function copied into kept code as reached
    # by the copies the debug information records; with line tables only
    # (-g1) GCC drops the record of the smallest copies (a getter reduced to
    # one load) unless it marks statement boundaries.
    if(ZK_REACH_CHECK)
      target_compile_options(${target} PRIVATE -gstatement-frontiers)
    endif()
  endif()
endfunction()

# zk_library(NAME DIR [DEPS ...]): one static library from every .cpp below DIR.
# Folders are globbed so a new source file needs no CMake edit.
function(zk_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(srcs)
    zk_unity_sources(srcs ${srcs})
    add_library(${name} STATIC ${srcs})
    zk_unity(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    zk_precompile(${name} layers)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# zk_library_folders(NAME FOLDERS... DEPS ...): one static library from every
# .cpp below several folders of the repository (a layer made of folders).
function(zk_library_folders name)
  cmake_parse_arguments(arg "" "" "FOLDERS;DEPS" ${ARGN})
  set(srcs)
  foreach(folder IN LISTS arg_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  zk_unity_sources(srcs ${srcs})
  add_library(${name} STATIC ${srcs})
  zk_unity(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_DEPS})
  zk_precompile(${name} layers)
endfunction()

# Most of a source's compile is reading the standard headers every file
# includes through the layers' headers; each target reads them once, from a
# precompiled header (ZK_PCH=OFF compiles every file on its own includes).
# (ZK_PCH, the option, and the definitions every target shares are set in
# the top CMakeLists.txt: this file is also read by scripts.)
set(ZK_PCH_STD algorithm array atomic cerrno cmath cstdint cstdio cstdlib cstring deque
    functional list map memory mutex optional set string string_view tuple unordered_map
    utility vector)

# zk_precompile(TARGET GROUP [HEADER ...]): TARGET's C++ sources include the
# standard headers above and the given ones (<name> form) precompiled. The
# targets of one GROUP compile with the same options and share the header
# their group's first target compiles.
function(zk_precompile target group)
  # The fuzz build instruments only the libraries its targets need, so its
  # libraries do not share their options.
  if(NOT ZK_PCH OR ZK_FUZZ)
    return()
  endif()
  get_property(donor GLOBAL PROPERTY ZK_PCH_DONOR_${group})
  if(donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
    return()
  endif()
  set(headers)
  foreach(h IN LISTS ZK_PCH_STD ARGN)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:<${h}>>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_property(GLOBAL PROPERTY ZK_PCH_DONOR_${group} ${target})
endfunction()

# The layers, bottom to top: one folder and one library each. A layer may use
# the ones below it, never the ones above; upward calls go through hook tables
# that app/client_wiring.cpp fills.
set(ZK_LAYERS sys base pak platform script core config logic uitext layout luaapi app)
# A layer is its own folder, except the game logic: its modules call each
# other in cycles (the player owns items, NPCs call player control, maps hold
# NPCs), so they form one library, zk_logic (logic/CMakeLists.txt), from one
# folder per module under logic/. The modules' headers are included by the
# module's name ("player/player.h"): logic/ is an include root of its own.
set(ZK_LAYER_FOLDERS_logic login player item social control map world skill movie task)
set(ZK_LAYER_ROOT_logic logic)

# The folders of a layer, as its headers are included (the first component
# of an include's path).
function(zk_layer_folders layer out)
  if(DEFINED ZK_LAYER_FOLDERS_${layer})
    set(${out} ${ZK_LAYER_FOLDERS_${layer}} PARENT_SCOPE)
  else()
    set(${out} ${layer} PARENT_SCOPE)
  endif()
endfunction()

# The same folders as paths from the repository's root.
function(zk_layer_paths layer out)
  zk_layer_folders(${layer} folders)
  if(DEFINED ZK_LAYER_ROOT_${layer})
    list(TRANSFORM folders PREPEND ${ZK_LAYER_ROOT_${layer}}/)
  endif()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()
# Outside libraries of our own naming that only the layers from a given one
# up may link: Lua belongs to the script layer and above.
set(ZK_LAYER_FLOOR_zk_lua script)

# With ZK_WERROR (off for a user's build, on in the test command's builds),
# in the optimised builds (Release, RelWithDebInfo) a warning in the
# product's code -- the layers' libraries and the client program -- fails the
# build. Those builds see what the debug build cannot: inlining shows string
# truncations, reads of uninitialised values and out-of-bounds indexes, and
# each is a possible fault of the program that ships. Tests, benchmarks and
# fuzz targets keep their warnings as warnings. Only for GCC, the compiler
# the product is checked with.
function(zk_product_warnings_fail)
  if(NOT ZK_WERROR OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  set(targets zkclient)
  foreach(layer IN LISTS ZK_LAYERS)
    get_target_property(type zk_${layer} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND targets zk_${layer})
    endif()
  endforeach()
  foreach(target IN LISTS targets)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-Werror>)
  endforeach()
endfunction()

# Fails the configuration when a layer's library links a library of its own
# layer or of a higher one (or a zk_ library that is no layer).
function(zk_check_layer_links)
  foreach(layer IN LISTS ZK_LAYERS)
    set(lib zk_${layer})
    if(NOT TARGET ${lib})
      message(FATAL_ERROR "layer ${layer} has no library ${lib}")
    endif()
    list(FIND ZK_LAYERS ${layer} mine)
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(deps ${lib} LINK_LIBRARIES)
    endif()
    if(NOT deps)
      continue()
    endif()
    foreach(dep IN LISTS deps)
      if(NOT dep MATCHES "^zk_")
        continue()
      endif()
      if(DEFINED ZK_LAYER_FLOOR_${dep})
        list(FIND ZK_LAYERS ${ZK_LAYER_FLOOR_${dep}} floor)
        if(mine LESS floor)
          message(FATAL_ERROR "${lib} links ${dep}, which only the layers from "
                              "${ZK_LAYER_FLOOR_${dep}} up may use")
        endif()
        continue()
      endif()
      string(REGEX REPLACE "^zk_" "" theirs_name ${dep})
      list(FIND ZK_LAYERS ${theirs_name} theirs)
      if(theirs EQUAL -1)
        message(FATAL_ERROR "${lib} links ${dep}, which is no layer's library")
      elseif(NOT theirs LESS mine)
        message(FATAL_ERROR "${lib} links ${dep}: a layer may link only the layers below it "
                            "(${ZK_LAYERS}, bottom to top)")
      endif()
    endforeach()
  endforeach()
endfunction()
