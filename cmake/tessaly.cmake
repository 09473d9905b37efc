# Helpers shared by the project's CMakeLists.
include(GoogleTest)

# tessaly_add_test(<name> SOURCES <files...> [LIBS <targets...>] [DEPENDS <targets...>]
#                  [RESOURCE_LOCK <name>])
# One GoogleTest executable. Tests are registered only when an emulator can run them; tests that
# share a resource lock (machine-wide registry keys of the test prefix, say) never run at once.
function(tessaly_add_test name)
    cmake_parse_arguments(ARG "RUN_SERIAL" "RESOURCE_LOCK" "SOURCES;LIBS;DEPENDS" ${ARGN})
    set(_properties TIMEOUT 120)
    if(ARG_RESOURCE_LOCK)
        list(APPEND _properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    if(ARG_RUN_SERIAL)
        list(APPEND _properties RUN_SERIAL TRUE)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} gmock gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set_target_properties(${name} PROPERTIES TESSALY_TEST TRUE)
    if(ARG_DEPENDS)
        add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        gtest_discover_tests(${name}
            WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES ${_properties})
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

# tessaly_typelib(<out variable> <idl file>)
# Compiles a type library with the toolchain's widl (for the build's bitness) into the current
# binary folder and sets the variable to the .tlb's path; the same command writes <name>.h there,
# the library's interfaces and ids for C++. The IDL imports "unknwn.idl" (or "oaidl.idl", which adds
# IDispatch for dual and dispatch interfaces) of the platform layer and takes the system's types
# from importlib("stdole2.tlb"), which widl reads from Wine's copy at build time. A resource script
# takes the library as `1 TYPELIB "<name>.tlb"`; list the .tlb among the target's sources so it is
# built first (a target in another folder that includes the header depends on a custom target
# over the .tlb instead).
find_program(TESSALY_WIDL ${TOOLCHAIN_PREFIX}-widl REQUIRED)
find_path(TESSALY_STDOLE_DIR stdole2.tlb
    PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
          /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
function(tessaly_typelib out_var idl)
    get_filename_component(_idl ${idl} ABSOLUTE)
    get_filename_component(_name ${idl} NAME_WE)
    set(_tlb ${CMAKE_CURRENT_BINARY_DIR}/${_name}.tlb)
    set(_h ${CMAKE_CURRENT_BINARY_DIR}/${_name}.h)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(_bits -m64)
    else()
        set(_bits -m32)
    endif()
    set(_base ${PROJECT_SOURCE_DIR}/platform/atlwtl/idl)
    add_custom_command(OUTPUT ${_tlb} ${_h}
        COMMAND ${TESSALY_WIDL} ${_bits} -t -I ${_base} -L ${TESSALY_STDOLE_DIR} -o ${_tlb} ${_idl}
        COMMAND ${TESSALY_WIDL} ${_bits} -h -I ${_base} -o ${_h} ${_idl}
        DEPENDS ${_idl} ${_base}/unknwn.idl ${_base}/oaidl.idl
        VERBATIM)
    set(${out_var} ${_tlb} PARENT_SCOPE)
endfunction()

# tessaly_ship_debug_apart(<target>): the deliverable leaves its debug information (the line tables
# of -g1, most of its size) in <file>.debug beside it, linked by name, so debuggers still find it.
# Wine's loader reads every section of an image into memory, the debug ones too: left inside,
# they were two thirds of the tray program's resident image.
function(tessaly_ship_debug_apart target)
    if(NOT CMAKE_OBJCOPY)
        return()
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()
