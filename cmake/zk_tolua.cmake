# Lua 5.1 (its C++ build, so a Lua error raised through C++ frames unwinds
# them and runs destructors) and the tolua++ binding generator and runtime.
find_program(TOLUAPP_EXECUTABLE tolua++5.1 REQUIRED)
find_library(TOLUAPP_LIB NAMES tolua++5.1 PATHS /usr/lib REQUIRED)
find_path(TOLUAPP_INCLUDE_DIR tolua++.h REQUIRED)

add_library(zk_lua INTERFACE)
target_link_libraries(zk_lua INTERFACE ${TOLUAPP_LIB} outside_lua)
target_include_directories(zk_lua INTERFACE ${TOLUAPP_INCLUDE_DIR})

set(ZK_TOLUA_GUARD ${PROJECT_SOURCE_DIR}/script/tolua_guard.h CACHE INTERNAL "")

# zk_tolua_package(OUT_VAR PKG <file.pkg> NAME <package> [DEPENDS files...])
# Generates the binding source of one package at build time and returns its
# path in OUT_VAR; add it to a target of the calling folder. The generator
# runs in the folder of the .pkg, so $pfile and $lfile names are relative to
# it and embedded Lua files keep their bare name in the chunk name
# ("tolua embedded: <name>"). Every .pkg and .lua beside it counts as an
# input. The generated source gets tolua_guard.h forced in.
function(zk_tolua_package out_var)
  cmake_parse_arguments(A "" "PKG;NAME" "DEPENDS" ${ARGN})
  get_filename_component(pkg ${A_PKG} ABSOLUTE)
  get_filename_component(dir ${pkg} DIRECTORY)
  file(GLOB siblings CONFIGURE_DEPENDS ${dir}/*.pkg ${dir}/*.lua)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/tolua_${A_NAME}.cpp)
  set(hdr ${CMAKE_CURRENT_BINARY_DIR}/tolua_${A_NAME}.h)
  add_custom_command(
    OUTPUT ${out} ${hdr}
    COMMAND ${CMAKE_COMMAND} -E remove -f ${out} ${hdr}
    COMMAND ${TOLUAPP_EXECUTABLE} -n ${A_NAME} -o ${out} -H ${hdr} ${pkg}
    WORKING_DIRECTORY ${dir}
    DEPENDS ${pkg} ${siblings} ${A_DEPENDS} ${ZK_TOLUA_GUARD}
    COMMENT "tolua++ ${A_NAME}"
    VERBATIM)
  set_source_files_properties(${out} PROPERTIES
    GENERATED TRUE
    COMPILE_OPTIONS "-include;${ZK_TOLUA_GUARD}")
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()
