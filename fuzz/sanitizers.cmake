# Every translation unit of the sanitizer build: ASan + UBSan, any undefined behaviour fatal, and
# libFuzzer's coverage instrumentation (the fuzz targets link libFuzzer itself; the unit tests
# run on the sanitizer runtime's empty coverage hooks).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "NOOKLING_FUZZ needs clang (configure with CC=clang CXX=clang++)")
endif()
# The check of calls through function pointers is left out: clang 14 cannot emit it for
# coroutines ("Cannot represent a difference across sections").
set(NOOKLING_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
add_compile_options(${NOOKLING_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
add_link_options(${NOOKLING_SANITIZER_FLAGS})
# Boost 1.74 looks for clang's coroutines under the older Coroutines TS only; clang 14 with
# libstdc++ has the standard ones, which the code uses.
add_compile_definitions(BOOST_ASIO_HAS_CO_AWAIT=1 BOOST_ASIO_HAS_STD_COROUTINE=1)
