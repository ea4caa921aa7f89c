# The documents that cannot take the version from the build say the one of project(VERSION):
# the changelog's newest entry and the package names in the README.
# cmake -DVERSION=x.y.z -DSOURCE=<repository> -P version_check.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${SOURCE}/packaging/changelog" entries REGEX "^mirulex \\(")
list(GET entries 0 newest)
if(NOT newest MATCHES "^mirulex \\(${VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the newest entry is '${newest}', not ${VERSION}")
endif()

file(READ "${SOURCE}/README.md" readme)
string(REGEX MATCHALL "mirulex_[0-9.]+_" packages "${readme}")
if(NOT packages)
    message(FATAL_ERROR "README.md names no package file")
endif()
foreach(package IN LISTS packages)
    if(NOT package STREQUAL "mirulex_${VERSION}_")
        message(FATAL_ERROR "README.md names ${package}, not mirulex_${VERSION}_")
    endif()
endforeach()
