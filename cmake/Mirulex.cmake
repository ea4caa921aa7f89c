# Build rules shared by every folder.

function(mirulex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    if(MIRULEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# A static library of logic that needs no display. Its dependencies may not reach Qt Widgets,
# Qt WebEngine or X11; the check runs at configure time so a stray dependency fails the build.
function(mirulex_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    foreach(dep IN LISTS ARG_DEPS)
        if(dep MATCHES "Widgets|WebEngine|Gui|X11" OR dep MATCHES "^mirulex_(host|window|panes_ui|commands_ui)$")
            message(FATAL_ERROR "${name} is display-free and may not link ${dep}")
        endif()
    endforeach()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    mirulex_warnings(${name})
endfunction()
