# Third-party libraries, compiled from Debian's source packages that scripts/setup unpacked into
# TESSALY_THIRDPARTY (outside the repository). Only the files we need, as small static targets.

set(TESSALY_THIRDPARTY "$ENV{HOME}/.cache/tessaly/thirdparty" CACHE PATH
    "Folder with the unpacked third-party source packages (see scripts/setup)")

foreach(_pkg jsoncpp tinyxml zlib benchmark)
    if(NOT EXISTS "${TESSALY_THIRDPARTY}/${_pkg}/.unpacked")
        message(FATAL_ERROR "${_pkg} sources missing in ${TESSALY_THIRDPARTY}: run scripts/setup")
    endif()
endforeach()

# Third-party code is not ours to clean up or step through: no warnings, no debug information.
function(tessaly_thirdparty_target target)
    target_compile_options(${target} PRIVATE -w -g0)
    set_target_properties(${target} PROPERTIES FOLDER thirdparty POSITION_INDEPENDENT_CODE ON)
endfunction()

# JsonCpp 1.9.5
set(_json ${TESSALY_THIRDPARTY}/jsoncpp)
add_library(jsoncpp STATIC
    ${_json}/src/lib_json/json_reader.cpp
    ${_json}/src/lib_json/json_value.cpp
    ${_json}/src/lib_json/json_writer.cpp)
target_include_directories(jsoncpp SYSTEM PUBLIC ${_json}/include)
tessaly_thirdparty_target(jsoncpp)

# TinyXML 2.6.2 (Debian's patches make it use the standard library)
set(_txml ${TESSALY_THIRDPARTY}/tinyxml)
add_library(tinyxml STATIC
    ${_txml}/tinyxml.cpp ${_txml}/tinystr.cpp ${_txml}/tinyxmlerror.cpp ${_txml}/tinyxmlparser.cpp)
target_include_directories(tinyxml SYSTEM PUBLIC ${_txml})
target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL)
tessaly_thirdparty_target(tinyxml)

# zlib's minizip (the ZIP writer); zlib itself is the mingw-w64 package's static library.
find_library(ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(ZLIB_INCLUDE zlib.h REQUIRED)
set(_mz ${TESSALY_THIRDPARTY}/zlib/contrib/minizip)
add_library(minizip STATIC ${_mz}/zip.c ${_mz}/ioapi.c ${_mz}/iowin32.c)
target_include_directories(minizip SYSTEM PUBLIC ${_mz} ${ZLIB_INCLUDE})
target_link_libraries(minizip PUBLIC ${ZLIB_STATIC})
tessaly_thirdparty_target(minizip)

# Google Benchmark 1.7.1 (built when the benchmarks are)
set(_bm ${TESSALY_THIRDPARTY}/benchmark)
file(GLOB _bm_sources ${_bm}/src/*.cc)
list(FILTER _bm_sources EXCLUDE REGEX "benchmark_main\\.cc$")
add_library(benchmark STATIC EXCLUDE_FROM_ALL ${_bm_sources})
target_include_directories(benchmark SYSTEM PUBLIC ${_bm}/include)
target_compile_definitions(benchmark PUBLIC BENCHMARK_STATIC_DEFINE
    PRIVATE HAVE_STD_REGEX HAVE_STEADY_CLOCK)
target_link_libraries(benchmark PUBLIC shlwapi)
# Its Windows code calls the narrow API by its generic names.
target_compile_options(benchmark PRIVATE -UUNICODE -U_UNICODE)
tessaly_thirdparty_target(benchmark)
add_library(benchmark_main STATIC EXCLUDE_FROM_ALL ${_bm}/src/benchmark_main.cc)
target_link_libraries(benchmark_main PUBLIC benchmark)
tessaly_thirdparty_target(benchmark_main)

# GoogleTest and GoogleMock from Debian's googletest package.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(_t gtest gtest_main gmock gmock_main)
    tessaly_thirdparty_target(${_t})
endforeach()
