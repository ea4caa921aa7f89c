# The display-free guard fails the configure for a display reached through any path, and lets a
# clean tree through.
# cmake -DCMAKE_DIR=<repository>/cmake -DWORK=<folder> -P display_free_guard.cmake
cmake_minimum_required(VERSION 3.25)
set(cases
    "clean|0|"
    "own_library_defined_later|1|probe_logic -> probe_ui (not a display-free library)"
    "through_a_display_free_library|1|probe_logic -> probe_words -> Probe::Network -> Probe::Widgets"
    "any_case|1|probe_logic -> PkgConfig::x11")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 fails)
    list(GET fields 2 says)
    file(REMOVE_RECURSE "${WORK}/${name}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/display_free_probe"
                -B "${WORK}/${name}" -DCASE=${name} -DMIRULEX_CMAKE_DIR=${CMAKE_DIR}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(REGEX REPLACE "[ \n]+" " " output "${output}")
    if(fails AND result EQUAL 0)
        message(FATAL_ERROR "${name}: configured without complaint")
    elseif(NOT fails AND NOT result EQUAL 0)
        message(FATAL_ERROR "${name}: failed\n${output}")
    endif()
    if(says)
        string(FIND "${output}" "${says}" found)
        if(found LESS 0)
            message(FATAL_ERROR "${name}: does not say '${says}'\n${output}")
        endif()
    endif()
endforeach()
