# cmake -DSRC=<this folder> -DBIN=<build folder> -P build_tsan.cmake
# Configures and builds the ThreadSanitizer project. A failure is reported
# but does not fail the main build: the test is then skipped.
if(NOT EXISTS ${BIN}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SRC} -B ${BIN} -G Ninja -DCMAKE_BUILD_TYPE=Debug
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(WARNING "ThreadSanitizer build: configure failed; its test will be skipped")
    return()
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN} --parallel 3 --target tsan_app_threads
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  file(REMOVE ${BIN}/tsan_app_threads)
  message(WARNING "ThreadSanitizer build failed; its test will be skipped:\n${out}")
endif()
