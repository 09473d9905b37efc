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

# tessaly_own_targets(<out variable>): every target of the project's own that compiles code (the
# third-party libraries and GoogleTest left out), in every folder.
function(tessaly_own_targets out_var)
    set(_dirs ${PROJECT_SOURCE_DIR})
    set(_own)
    while(_dirs)
        list(POP_FRONT _dirs _dir)
        get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(_target ${_targets})
            get_target_property(_type ${_target} TYPE)
            get_target_property(_folder ${_target} FOLDER)
            get_target_property(_srcdir ${_target} SOURCE_DIR)
            if(_type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
               AND NOT _folder STREQUAL "thirdparty" AND _srcdir MATCHES "^${PROJECT_SOURCE_DIR}(/|$)")
                list(APPEND _own ${_target})
            endif()
        endforeach()
        get_property(_sub DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
        list(APPEND _dirs ${_sub})
    endwhile()
    set(${out_var} ${_own} PARENT_SCOPE)
endfunction()

# tessaly_share_pch(): called once at the end of the top-level list, when every target exists.
function(tessaly_share_pch)
    if(NOT TESSALY_PCH)
        return()
    endif()
    add_library(tessaly_pch_product STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch/pch.cpp)
    target_precompile_headers(tessaly_pch_product PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/product.h>)
    tessaly_own_targets(_targets)
    set(_have_test_pch FALSE)
    foreach(_target ${_targets})
        if(_target MATCHES "^tessaly_pch_")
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

# Unity builds: the C++ sources of each of our programs, DLLs and object libraries are compiled
# in batches, one translation unit per batch, so windows.h, the standard library and GoogleTest
# are parsed once per batch instead of once per file. A batch file includes its sources by paths relative to itself, so the
# compiler cache finds its entries from any checkout of the same layout (CMake's own unity files
# name the sources by absolute path). A source that cannot share a translation unit with its
# neighbours is left out with the source property SKIP_UNITY_BUILD_INCLUSION; so is every source
# with compile flags or definitions of its own. Sources in several targets are compiled in each.
option(TESSALY_UNITY "Compile the sources of each target in batches" ON)
set(TESSALY_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")

# Sources compiled on their own: each defines a file-local name (in an anonymous namespace or
# static) that a neighbour in its batch defines too, or uses a name that a neighbour's macros
# take over (<windowsx.h> turns SelectFont and SubclassWindow into macros). A source that fails
# to compile only in a batch goes here. The trap that compiles: two file-local functions of one
# name with different parameters become overloads, and a call may silently reach the other
# file's function (appcalls.cpp and engine.cpp of the engine stand-in each have a LogError).
# A source that defines GUIDs through <initguid.h> gets none when a neighbour included the header
# first.
set(TESSALY_UNITY_ALONE
    outside/velta/appcalls.cpp
    outside/velta/replyflow.cpp
    tests/x/zornashell/balloon/balloonmanager_test.cpp
    tests/x/zornashell/ctrl/blenddisplay_test.cpp
    tests/x/zornashell/ctrl/list/listpaint_test.cpp
    tests/x/zornashell/ctrl/list/listtitletip_test.cpp
    tests/x/zornashell/dlg/cleanup/accountrepair_test.cpp
    tests/x/zornashell/dlg/optiondlg/diskpageactions_test.cpp
    tests/x/zornashell/dlg/optiondlg/selectivedlg_test.cpp
    tests/x/zornashell/dlg/photobackup/photobackuptaskpage_test.cpp
    tests/x/zornashell/dlg/photobackup/photobackuptexts_test.cpp
    tests/x/zornashell/dlg/publinkdlg_test.cpp
    tests/x/zornashell/dlg/sync/synclistdlg_test.cpp
    tests/x/zornashell/neighbours/testballoon.cpp
    tests/x/zornashell/neighbours/testmaintenance.cpp
    tests/x/zornashell/oneshot_test.cpp
    tests/x/zornashell/zornahelper/accounthistory_test.cpp
    x/zornashell/dlg/maindlgrequests.cpp)

# tessaly_unity_build(): called once at the end of the top-level list, when every target exists,
# before tessaly_share_pch().
function(tessaly_unity_build)
    if(NOT TESSALY_UNITY)
        return()
    endif()
    tessaly_own_targets(_targets)
    foreach(_target ${_targets})
        get_target_property(_type ${_target} TYPE)
        # A static library stays one object a source: a program takes from it only the objects
        # it needs, and the tests rely on that to link doubles of their own in place of the
        # classes around the one they test (a batch would pull the real ones in beside them).
        if(_type STREQUAL "STATIC_LIBRARY")
            continue()
        endif()
        get_target_property(_srcdir ${_target} SOURCE_DIR)
        get_target_property(_bindir ${_target} BINARY_DIR)
        get_target_property(_sources ${_target} SOURCES)
        set(_kept)
        set(_batched)
        foreach(_s ${_sources})
            set(_in FALSE)
            if(_s MATCHES "\\.(cpp|cc|cxx)$" AND NOT _s MATCHES "\\$<")
                get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${_srcdir})
                file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
                if(_rel IN_LIST TESSALY_UNITY_ALONE)
                    set(_in FALSE)
                else()
                    set(_in TRUE)
                endif()
                foreach(_p SKIP_UNITY_BUILD_INCLUSION GENERATED COMPILE_DEFINITIONS COMPILE_OPTIONS
                           COMPILE_FLAGS INCLUDE_DIRECTORIES OBJECT_DEPENDS HEADER_FILE_ONLY)
                    get_property(_v SOURCE ${_abs} TARGET_DIRECTORY ${_target} PROPERTY ${_p})
                    if(_v)
                        set(_in FALSE)
                    endif()
                endforeach()
            endif()
            if(_in)
                list(APPEND _batched ${_abs})
            else()
                list(APPEND _kept ${_s})
            endif()
        endforeach()
        list(LENGTH _batched _count)
        if(_count LESS 2)
            continue()
        endif()
        # Batches of near-equal size, the sources in their listed order.
        math(EXPR _nbatches "(${_count} + ${TESSALY_UNITY_BATCH} - 1) / ${TESSALY_UNITY_BATCH}")
        set(_unitydir ${_bindir}/unity)
        set(_i 0)
        set(_batch 0)
        set(_text "")
        foreach(_abs ${_batched})
            file(RELATIVE_PATH _rel ${_unitydir} ${_abs})
            string(APPEND _text "#include \"${_rel}\"\n")
            math(EXPR _i "${_i} + 1")
            math(EXPR _end "(${_batch} + 1) * ${_count} / ${_nbatches}")
            if(_i EQUAL _end)
                set(_file ${_unitydir}/${_target}_${_batch}.cpp)
                set(_old "")
                if(EXISTS ${_file})
                    file(READ ${_file} _old)
                endif()
                set(_text "// Generated by the build: one translation unit for these sources.\n${_text}")
                if(NOT _old STREQUAL _text)
                    file(WRITE ${_file} "${_text}")
                endif()
                list(APPEND _kept ${_file})
                math(EXPR _batch "${_batch} + 1")
                set(_text "")
            endif()
        endforeach()
        # Batches of an earlier configuration that no longer exist.
        file(GLOB _stale ${_unitydir}/${_target}_*.cpp)
        foreach(_file ${_stale})
            get_filename_component(_name ${_file} NAME)
            if(_name MATCHES "^${_target}_[0-9]+\\.cpp$" AND NOT _file IN_LIST _kept)
                file(REMOVE ${_file})
            endif()
        endforeach()
        set_property(TARGET ${_target} PROPERTY SOURCES ${_kept})
    endforeach()
endfunction()
