# Writes the AppStream metadata to OUTPUT, with the screenshot when MIRULEX_SCREENSHOT_URL is
# set. Included by the build, and run with cmake -P by the tests of the metadata.
set(MIRULEX_METAINFO_SCREENSHOTS "")
if(MIRULEX_SCREENSHOT_URL)
    file(READ "${CMAKE_CURRENT_LIST_DIR}/org.mirulex.Mirulex.screenshots.xml.in" screenshots)
    string(CONFIGURE "${screenshots}" MIRULEX_METAINFO_SCREENSHOTS @ONLY)
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/org.mirulex.Mirulex.metainfo.xml.in" "${OUTPUT}" @ONLY)
