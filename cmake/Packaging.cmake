# The documents of an installed copy and the Debian package built from the install rules.

set(MIRULEX_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/mirulex")
# The changelog and the manual page are installed compressed, as Debian has them. The manual
# page takes its version from project(VERSION); the changelog's newest entry is checked against
# it by version_test.
configure_file(packaging/mirulex.1.in "${PROJECT_BINARY_DIR}/packaging/mirulex.1" @ONLY)
set(compressed "")
foreach(source IN ITEMS "${PROJECT_SOURCE_DIR}/packaging/changelog"
                        "${PROJECT_BINARY_DIR}/packaging/mirulex.1")
    get_filename_component(file "${source}" NAME)
    set(gz "${PROJECT_BINARY_DIR}/packaging/${file}.gz")
    add_custom_command(OUTPUT "${gz}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/packaging"
        COMMAND gzip -9 -n -c "${source}" > "${gz}"
        DEPENDS "${source}"
        VERBATIM)
    list(APPEND compressed "${gz}")
endforeach()
add_custom_target(mirulex_compressed_docs ALL DEPENDS ${compressed})
install(FILES README.md packaging/copyright "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
        DESTINATION "${MIRULEX_DOC_DIR}")
install(FILES "${PROJECT_BINARY_DIR}/packaging/mirulex.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# Each package carries its own copyright and changelog.
install(FILES packaging/copyright "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/mirulex-browser" COMPONENT browser)

set(MIRULEX_MAINTAINER "Mirulex developers <maintainers@mirulex.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME mirulex)
set(CPACK_PACKAGE_VENDOR "The Mirulex developers")
set(CPACK_PACKAGE_CONTACT "${MIRULEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pop-up dictionary and translator for Japanese")
set(CPACK_PACKAGE_DESCRIPTION
    "Mirulex is a small window that looks up the word or sentence just selected in\n"
    "another application: started from a keyboard shortcut, it copies that\n"
    "application's selection. It translates between Japanese and English, French,\n"
    "Korean or Chinese, shows Japanese dictionary entries, kana readings, the\n"
    "language of a text and Japanese encyclopedia articles. A local service answers\n"
    "the lookups on the user's own computer.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_COMPONENT_MAIN_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_STRIP_FILES ON)

# Two packages: the program, and the web engine's browser module, which alone needs the engine
# (and the engine's graphics stack). The program recommends it: without it the encyclopedia
# article opens in the desktop's browser.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL main browser)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME mirulex)
set(CPACK_DEBIAN_BROWSER_PACKAGE_NAME mirulex-browser)
set(CPACK_DEBIAN_BROWSER_PACKAGE_DEPENDS "mirulex (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_BROWSER_PACKAGE_SECTION text)
set(CPACK_DEBIAN_BROWSER_DESCRIPTION
    "This is the web engine module of Mirulex: it shows the encyclopedia article\n"
    "and translates long texts through the translation page inside Mirulex's\n"
    "window, with Qt WebEngine. Without it the article opens in the desktop's\n"
    "browser.")
string(JOIN "" CPACK_DEBIAN_BROWSER_DESCRIPTION ${CPACK_DEBIAN_BROWSER_DESCRIPTION})
set(CPACK_COMPONENT_BROWSER_DESCRIPTION "${CPACK_DEBIAN_BROWSER_DESCRIPTION}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Data and plug-ins read at run time, which no library dependency brings in: the reading
# dictionary, the offline dictionaries of the local service, the fonts the panes ask for
# (Japanese, and Arial's metric-compatible stand-in), Qt's own texts in Japanese and its X11
# and Wayland platform plug-ins (a Wayland session runs the program natively); the authorities that HTTPS to a translation engine is checked against.
set(MIRULEX_RUNTIME_PACKAGES
    mecab-ipadic-utf8
    edict
    dict-freedict-eng-jpn
    dict-freedict-jpn-fra
    dict-freedict-fra-jpn
    dict-freedict-eng-fra
    dict-freedict-fra-eng
    anthy-common
    fonts-noto-cjk
    fonts-liberation2
    qt6-translations-l10n
    qt6-qpa-plugins
    qt6-wayland
    ca-certificates)
string(JOIN ", " CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS ${MIRULEX_RUNTIME_PACKAGES})
# The browser module shows the encyclopedia in the window; the read-me, the home page and, without
# the module, the encyclopedia open through xdg-open; the drag handle, the selection watcher
# and the terminal check read other applications through the accessibility bus; reading aloud
# goes through Qt's speech-dispatcher plug-in to the espeak-ng voices (its Japanese one too).
set(MIRULEX_RECOMMENDED_PACKAGES
    "mirulex-browser (= ${PROJECT_VERSION})"
    xdg-utils
    at-spi2-core
    qt6-speech-speechd-plugin
    speech-dispatcher
    speech-dispatcher-espeak-ng)
string(JOIN ", " CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS ${MIRULEX_RECOMMENDED_PACKAGES})

# The offline index is built once per machine by the package (see packaging/postinst.in), and
# rebuilt when the dictionary packages change the files it is read from; the package's removal
# or upgrade stops the services running from its program (packaging/prerm.in).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(MIRULEX_PACKAGE_SERVICE
    "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/mirulex/mirulex-local-service")
set(control_extra "")
foreach(script IN ITEMS postinst prerm postrm triggers)
    configure_file("packaging/${script}.in" "${PROJECT_BINARY_DIR}/packaging/${script}" @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
    list(APPEND control_extra "${PROJECT_BINARY_DIR}/packaging/${script}")
endforeach()
file(CHMOD "${PROJECT_BINARY_DIR}/packaging/triggers"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${control_extra})
set(CPACK_GENERATOR DEB)
include(CPack)
