# Build speed: debug information, the compiler cache and shared precompiled headers.

# Debug information: line tables only (-g1). Enough for a backtrace with files and lines when a
# test crashes under Wine, at a fraction of the compile, link and disk cost of full -g. A developer
# who needs variables in a debugger configures with -DTESSALY_FULL_DEBUG=ON.
option(TESSALY_FULL_DEBUG "Full debug information (-g) instead of line tables" OFF)
if(NOT TESSALY_FULL_DEBUG)
    foreach(_lang C CXX)
        set(CMAKE_${_lang}_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
    endforeach()
endif()

# Compiler cache, kept with the third-party sources outside the repository. Paths are hashed
# relative to the checkout, so worktrees and fresh clones at other paths share entries. Depend
# mode takes the headers from the compiler's own dependency list instead of running the
# preprocessor a second time on every miss.
find_program(TESSALY_CCACHE ccache)
set(TESSALY_CCACHE_DIR "$ENV{HOME}/.cache/tessaly/ccache" CACHE PATH "Compiler cache folder")
if(TESSALY_CCACHE)
    set(_launcher ${CMAKE_COMMAND} -E env
        CCACHE_DIR=${TESSALY_CCACHE_DIR}
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        CCACHE_NOHASHDIR=1
        CCACHE_DEPEND=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_MAXSIZE=4G
        ${TESSALY_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# Shared precompiled headers: windows.h and the standard library (and GoogleTest in test
# programs) are parsed once per build tree instead of once per source file. Two donor targets
# compile them; tessaly_share_pch() gives every other target of ours one of the two. A target
# whose flags differ from the donor's still builds: the compiler then reads the headers as text.
# They are the default only without the compiler cache: a cache hit of an object that uses a
# precompiled header must read the whole header file (100-250 MB) and costs about seven times a
# plain hit, and the header itself is rebuilt in every fresh tree, so with a warm cache the plain
# build is far faster and a cold one only a little slower.
if(TESSALY_CCACHE)
    set(_pch_default OFF)
else()
    set(_pch_default ON)
endif()
option(TESSALY_PCH "Shared precompiled headers" ${_pch_default})

# tessaly_share_pch(): called once at the end of the top-level list, when every target exists.
function(tessaly_share_pch)
    if(NOT TESSALY_PCH)
        return()
    endif()
    add_library(tessaly_pch_product STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch/pch.cpp)
    target_precompile_headers(tessaly_pch_product PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/product.h>)
    set(_dirs ${PROJECT_SOURCE_DIR})
    set(_targets)
    while(_dirs)
        list(POP_FRONT _dirs _dir)
        get_property(_t DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND _targets ${_t})
        get_property(_sub DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
        list(APPEND _dirs ${_sub})
    endwhile()

    set(_have_test_pch FALSE)
    foreach(_target ${_targets})
        if(_target MATCHES "^tessaly_pch_")
            continue()
        endif()
        get_target_property(_type ${_target} TYPE)
        if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(_folder ${_target} FOLDER)
        get_target_property(_srcdir ${_target} SOURCE_DIR)
        if(_folder STREQUAL "thirdparty" OR NOT _srcdir MATCHES "^${PROJECT_SOURCE_DIR}(/|$)")
            continue()
        endif()
        # C++ only: a C source would need a C header of its own.
        get_target_property(_sources ${_target} SOURCES)
        set(_cxx FALSE)
        set(_c FALSE)
        foreach(_s ${_sources})
            if(_s MATCHES "\\.(cpp|cc|cxx)$")
                set(_cxx TRUE)
            elseif(_s MATCHES "\\.c$")
                set(_c TRUE)
            endif()
        endforeach()
        if(NOT _cxx OR _c)
            continue()
        endif()
        get_target_property(_libs ${_target} LINK_LIBRARIES)
        get_target_property(_is_test ${_target} TESSALY_TEST)
        if(_is_test OR _libs MATCHES "(^|;)(gtest|gmock|gtest_main|gmock_main)(;|$)")
            if(NOT _have_test_pch)
                add_library(tessaly_pch_test STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch/pch.cpp)
                target_link_libraries(tessaly_pch_test PRIVATE gmock gtest)
                target_precompile_headers(tessaly_pch_test PRIVATE
                    $<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/test.h>)
                set(_have_test_pch TRUE)
            endif()
            target_precompile_headers(${_target} REUSE_FROM tessaly_pch_test)
        else()
            target_precompile_headers(${_target} REUSE_FROM tessaly_pch_product)
        endif()
    endforeach()
endfunction()
