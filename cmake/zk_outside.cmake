# Outside libraries, linked shared or statically by the program that links
# them. The client program parses server input and downloaded files with
# several of them (OpenSSL, FreeType, libpng, zlib, liblzma, LZO, Lua), so by
# default it links them shared and gets the system's security updates
# without being rebuilt. With ZK_STATIC_OUTSIDE=ON it links them from their
# static archives instead, which saves the loading and relocation of the
# shared libraries at each start (a few milliseconds); such a build must be
# rebuilt whenever one of them is updated. A target opts in with
# zk_link_outside_statically, which sets its ZK_STATIC_OUTSIDE property; the
# choice is made for the program being linked, whichever of our libraries
# asked for the outside one. Tests and tools always link them shared.
#
#   zk_outside_library(<name> SHARED <link items...> STATIC <archives...>)
#
# SHARED items are what target_link_libraries takes (imported targets, files,
# -l flags); STATIC names archives as lib<name>.a, found in the system's
# library folders, followed by what they need in turn, in link order (system
# libraries as -l flags).
option(ZK_STATIC_OUTSIDE "Link the client program's outside libraries from their static archives" OFF)

function(zk_outside_library name)
  cmake_parse_arguments(A "" "" "SHARED;STATIC" ${ARGN})
  set(static_on "$<BOOL:$<TARGET_PROPERTY:ZK_STATIC_OUTSIDE>>")
  add_library(${name} INTERFACE)
  foreach(item IN LISTS A_SHARED)
    target_link_libraries(${name} INTERFACE "$<$<NOT:${static_on}>:${item}>")
  endforeach()
  foreach(item IN LISTS A_STATIC)
    if(item MATCHES "^-" OR TARGET ${item})
      set(path ${item})
    else()
      string(MAKE_C_IDENTIFIER "ZK_STATIC_${item}" var)
      find_library(${var} NAMES lib${item}.a REQUIRED)
      set(path ${${var}})
    endif()
    target_link_libraries(${name} INTERFACE "$<${static_on}:${path}>")
  endforeach()
endfunction()

# With ZK_STATIC_OUTSIDE=ON, makes a program link its outside libraries
# statically, the C++ runtime included; otherwise it does nothing. Sanitizer
# builds keep them shared: the sanitizer runtimes replace functions of the
# shared C++ runtime.
function(zk_link_outside_statically target)
  if(NOT ZK_STATIC_OUTSIDE OR ZK_SANITIZE OR ZK_TSAN)
    return()
  endif()
  set_target_properties(${target} PROPERTIES ZK_STATIC_OUTSIDE ON)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()

find_package(OpenSSL REQUIRED)
find_package(Freetype REQUIRED)
find_package(ZLIB REQUIRED)
find_package(LibLZMA REQUIRED)
find_library(LZO2_LIB lzo2 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA51CXX REQUIRED IMPORTED_TARGET lua5.1-c++)

zk_outside_library(outside_crypto SHARED OpenSSL::Crypto STATIC crypto -ldl Threads::Threads)
zk_outside_library(outside_zlib SHARED ZLIB::ZLIB STATIC z)
zk_outside_library(outside_lzma SHARED LibLZMA::LibLZMA STATIC lzma Threads::Threads)
zk_outside_library(outside_lzo2 SHARED ${LZO2_LIB} STATIC lzo2)
zk_outside_library(outside_freetype SHARED Freetype::Freetype STATIC freetype png16 brotlidec brotlicommon z -lm)
# Lua 5.1, its C++ build (tolua++ has only an archive and stays in
# cmake/zk_tolua.cmake).
zk_outside_library(outside_lua SHARED PkgConfig::LUA51CXX STATIC lua5.1-c++ -lm -ldl)
