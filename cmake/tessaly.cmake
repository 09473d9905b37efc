# Helpers shared by the project's CMakeLists.
include(GoogleTest)

# The line the crash guard of every test program writes (tests/support/crashexit.cpp). A test whose
# output has it fails whatever its exit code: a worker that crashes while the process is already
# ending is cut off by the exit before the guard's own end of the process, which then ends with 0.
set(TESSALY_CRASH_LINE "unhandled exception 0x.* on thread .*: the test program ends")

# tessaly_add_test(<name> SOURCES <files...> [LIBS <targets...>] [DEPENDS <targets...>]
#                  [RESOURCE_LOCK <name>])
# One GoogleTest executable. Tests are registered only when an emulator can run them; tests that
# share a resource lock (machine-wide registry keys of the test prefix, say) never run at once.
function(tessaly_add_test name)
    cmake_parse_arguments(ARG "RUN_SERIAL" "RESOURCE_LOCK" "SOURCES;LIBS;DEPENDS" ${ARGN})
    set(_properties TIMEOUT 120 FAIL_REGULAR_EXPRESSION "${TESSALY_CRASH_LINE}")
    if(ARG_RESOURCE_LOCK)
        list(APPEND _properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    if(ARG_RUN_SERIAL)
        list(APPEND _properties RUN_SERIAL TRUE)
    endif()
    # Every test program ends with the exception code when it dies of an unhandled exception
    # (see tests/support/crashexit.cpp): Wine's automatic debugger would end it with code 0.
    if(NOT TARGET tessaly_crashexit)
        add_library(tessaly_crashexit OBJECT ${PROJECT_SOURCE_DIR}/tests/support/crashexit.cpp)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} tessaly_crashexit gmock gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set_target_properties(${name} PROPERTIES TESSALY_TEST TRUE)
    if(ARG_DEPENDS)
        add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        # Every parameterised suite names its cases: a test's name is that name, without the
        # parameter's printout (a byte dump for a structure) after it.
        gtest_discover_tests(${name}
            NO_PRETTY_VALUES
            WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES ${_properties})
    endif()
endfunction()

# The pictures are drawn by scripts/drawart with the system's Python and its packaged Pillow (a
# Python of one's own on the PATH may lack it), pictograms from the icon set the README names,
# rendered by rsvg-convert.
find_program(TESSALY_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(TESSALY_RSVG_CONVERT rsvg-convert NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# tessaly_pictures(<list file> <output folder>)
# Draws every picture of a list file (one "<file> <width> <height> <recipe> [arguments]" a line)
# into the folder when the build is configured, so that every target compiling a resource script
# finds them with no build step to wait for. One interpreter draws the whole list in parallel,
# and not at all when the list and the script are unchanged since the last run; its stamp file,
# written only when the list was drawn, joins TESSALY_PICTURE_STAMPS (see
# tessaly_resources_depend_on_pictures).
function(tessaly_pictures list outdir)
    get_filename_component(_list ${list} ABSOLUTE)
    get_filename_component(_name ${list} NAME_WE)
    set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/${_name}.stamp)
    execute_process(COMMAND ${TESSALY_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/drawart --list ${_list} ${outdir} ${_stamp}
        COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/drawart ${_list})
    set_property(GLOBAL APPEND PROPERTY TESSALY_PICTURE_STAMPS ${_stamp})
endfunction()

# tessaly_resources_depend_on_pictures(<folder>)
# windres reports no dependencies, so a redrawn picture or a changed template in a script that
# another includes would not reach the binaries: every resource script of the targets in the
# folder and below it depends on the picture stamps and on every resource script of the product.
function(tessaly_resources_depend_on_pictures dir)
    get_property(_stamps GLOBAL PROPERTY TESSALY_PICTURE_STAMPS)
    get_property(_scripts GLOBAL PROPERTY TESSALY_RESOURCE_SCRIPTS)
    if(NOT _scripts)
        file(GLOB_RECURSE _scripts CONFIGURE_DEPENDS
            ${PROJECT_SOURCE_DIR}/x/*.rc ${PROJECT_SOURCE_DIR}/include/*.rc ${PROJECT_SOURCE_DIR}/common/*.rc
            ${PROJECT_SOURCE_DIR}/veltaaddin/*.rc ${PROJECT_SOURCE_DIR}/launcher/*.rc ${PROJECT_SOURCE_DIR}/tests/*.rc)
        set_property(GLOBAL PROPERTY TESSALY_RESOURCE_SCRIPTS ${_scripts})
    endif()
    list(APPEND _stamps ${_scripts})
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
        get_target_property(_sources ${_target} SOURCES)
        get_target_property(_source_dir ${_target} SOURCE_DIR)
        foreach(_source ${_sources})
            if(_source MATCHES "\\.rc$" AND NOT _source MATCHES "\\$<")
                get_filename_component(_source ${_source} ABSOLUTE BASE_DIR ${_source_dir})
                set_property(SOURCE ${_source} DIRECTORY ${_source_dir} APPEND PROPERTY OBJECT_DEPENDS ${_stamps})
            endif()
        endforeach()
    endforeach()
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_subdir ${_subdirs})
        tessaly_resources_depend_on_pictures(${_subdir})
    endforeach()
endfunction()

# tessaly_art(<target> <output folder> <name>:<width>x<height> ...)
# Draws plain PNG tiles of the given sizes (a colour taken from the name) into the build tree for
# a test's resource script.
function(tessaly_art target outdir)
    set(_outputs)
    foreach(_spec ${ARGN})
        string(REGEX MATCH "^([^:]+):([0-9]+)x([0-9]+)$" _m "${_spec}")
        if(NOT _m)
            message(FATAL_ERROR "art spec '${_spec}' is not name:WxH")
        endif()
        set(_png ${outdir}/${CMAKE_MATCH_1}.png)
        add_custom_command(OUTPUT ${_png}
            COMMAND ${TESSALY_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/drawart ${_png}
                    ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} plain ${CMAKE_MATCH_1}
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
# It also lays its sections out in the file at page boundaries: Wine then maps them from the file
# and only the pages the program touches become resident; with the linker's default 512-byte file
# alignment it reads every section into private memory. Windows maps images either way.
function(tessaly_ship_debug_apart target)
    target_link_options(${target} PRIVATE -Wl,--file-alignment=0x1000)
    if(NOT CMAKE_OBJCOPY)
        return()
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()
