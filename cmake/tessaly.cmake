# Helpers shared by the project's CMakeLists.
include(GoogleTest)

# tessaly_add_test(<name> SOURCES <files...> [LIBS <targets...>] [DEPENDS <targets...>])
# One GoogleTest executable. Tests are registered only when an emulator can run them.
function(tessaly_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} gmock gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    if(ARG_DEPENDS)
        add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        gtest_discover_tests(${name}
            WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT 120)
    endif()
endfunction()

# tessaly_art(<target> <output folder> <name>:<width>x<height> ...)
# Draws placeholder PNG art of the given sizes into the build tree for a resource script.
function(tessaly_art target outdir)
    set(_outputs)
    foreach(_spec ${ARGN})
        string(REGEX MATCH "^([^:]+):([0-9]+)x([0-9]+)$" _m "${_spec}")
        if(NOT _m)
            message(FATAL_ERROR "art spec '${_spec}' is not name:WxH")
        endif()
        set(_png ${outdir}/${CMAKE_MATCH_1}.png)
        add_custom_command(OUTPUT ${_png}
            COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/drawart ${_png}
                    ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_1}
            DEPENDS ${PROJECT_SOURCE_DIR}/scripts/drawart
            VERBATIM)
        list(APPEND _outputs ${_png})
    endforeach()
    add_custom_target(${target} DEPENDS ${_outputs})
endfunction()

# Type libraries. widl's type-library writer needs the platform's standard OLE type library to
# refer to IDispatch and IUnknown (importlib("stdole2.tlb")) instead of copying them in; Wine
# installs one. Our IDL files import platform/idl/oaidl.idl for the base types.
find_path(TESSALY_STDOLE2_DIR stdole2.tlb
    PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
          /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TESSALY_STDOLE2_DIR)
    message(FATAL_ERROR "stdole2.tlb not found: install wine64")
endif()

# tessaly_typelib(<target> <idl file>)
# Compiles the IDL file with widl into <name>.tlb (for a resource script's TYPELIB entry) and
# <name>.h (its interfaces and ids for C++), both in the current binary folder. <target> is an
# interface library that gives that folder to its users; a target that compiles the .tlb into a
# resource script also needs add_dependencies(<user> <target>_files), and the script the source
# property OBJECT_DEPENDS on the .tlb (tessaly_typelib sets TESSALY_TYPELIB_<target> to its path).
function(tessaly_typelib target idl)
    get_filename_component(_name ${idl} NAME_WE)
    get_filename_component(_idl ${idl} ABSOLUTE)
    set(_tlb ${CMAKE_CURRENT_BINARY_DIR}/${_name}.tlb)
    set(_h ${CMAKE_CURRENT_BINARY_DIR}/${_name}.h)
    set(_widl ${TOOLCHAIN_PREFIX}-widl -I ${PROJECT_SOURCE_DIR}/platform/idl -L ${TESSALY_STDOLE2_DIR})
    add_custom_command(OUTPUT ${_tlb} ${_h}
        COMMAND ${_widl} -t -o ${_tlb} ${_idl}
        COMMAND ${_widl} -h -o ${_h} ${_idl}
        DEPENDS ${_idl} ${PROJECT_SOURCE_DIR}/platform/idl/oaidl.idl
        VERBATIM)
    add_custom_target(${target}_files DEPENDS ${_tlb} ${_h})
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_BINARY_DIR})
    add_dependencies(${target} ${target}_files)
    set(TESSALY_TYPELIB_${target} ${_tlb} CACHE INTERNAL "")
endfunction()
