# Helpers shared by the project's CMakeLists.
include(GoogleTest)

# tessaly_add_test(<name> SOURCES <files...> [LIBS <targets...>] [DEPENDS <targets...>])
# One GoogleTest executable. Tests are registered only when an emulator can run them.
function(tessaly_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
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
