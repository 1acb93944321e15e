# Installation (`cmake --install`) and the Debian package (`cpack -G DEB`).
#
# Components: `runtime` is the program and what the desktop needs to list and start it;
# `licence` puts LICENSE beside the documentation of a plain install; `debian` holds the
# copyright and changelog files in the form a Debian package carries them instead, and is
# installed only into the package.
include(GNUInstallDirs)

set(VORTEX_APP_ID org.vortexdemo.vortex)
set(VORTEX_HOMEPAGE "https://vortexdemo.org/" CACHE STRING
    "The project's home page, ending in /; the package and the AppStream data link to it")
set(VORTEX_MAINTAINER "The vortex developers <vortex@vortexdemo.org>" CACHE STRING
    "Maintainer of the Debian package")
set(VORTEX_ICON_SIZES 16 22 24 32 48 64 128 256 512)

install(TARGETS vortex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS vortex_video_module LIBRARY DESTINATION ${VORTEX_MODULE_INSTALL_DIR}
  COMPONENT runtime)
if(VORTEX_WINDOW)
  install(TARGETS vortex_window_module LIBRARY DESTINATION ${VORTEX_MODULE_INSTALL_DIR}
    COMPONENT runtime)
endif()

# Manual pages are installed compressed, as man finds them and Debian wants them.
set(VORTEX_MAN_PAGE ${CMAKE_BINARY_DIR}/vortex.6.gz)
add_custom_command(OUTPUT ${VORTEX_MAN_PAGE}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/docs/vortex.6 > ${VORTEX_MAN_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/vortex.6)
add_custom_target(vortex_man_page ALL DEPENDS ${VORTEX_MAN_PAGE})
# Built with the program, so that an install right after building the program alone (as
# play.sh does) has every file it installs.
add_dependencies(vortex vortex_man_page)
install(FILES ${VORTEX_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT runtime)

install(FILES data/${VORTEX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  COMPONENT runtime)
foreach(size ${VORTEX_ICON_SIZES})
  install(FILES data/icons/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${VORTEX_APP_ID}.png COMPONENT runtime)
endforeach()
configure_file(data/${VORTEX_APP_ID}.metainfo.xml.in ${VORTEX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${VORTEX_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT runtime)

# The X screensaver's settings list the program by this file, once it is in the hacks list.
install(FILES data/xscreensaver/vortex.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config
  COMPONENT runtime)

install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

# The package's copyright file carries the licence text in Debian's machine-readable form; a
# native package's changelog.gz is in Debian's changelog form.
file(READ LICENSE VORTEX_LICENCE_TEXT)
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" VORTEX_LICENCE_TEXT
       "${VORTEX_LICENCE_TEXT}")
string(REGEX REPLACE "\n+$" "" VORTEX_LICENCE_TEXT "${VORTEX_LICENCE_TEXT}")
string(REGEX REPLACE "\n\n" "\n.\n" VORTEX_LICENCE_TEXT "${VORTEX_LICENCE_TEXT}")
string(REGEX REPLACE "\n" "\n " VORTEX_LICENCE_TEXT " ${VORTEX_LICENCE_TEXT}")
configure_file(data/debian/copyright.in debian/copyright @ONLY)
configure_file(data/debian/changelog.in debian/changelog @ONLY)
set(VORTEX_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${VORTEX_DEBIAN_CHANGELOG}
  COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/debian/changelog > ${VORTEX_DEBIAN_CHANGELOG}
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_target(vortex_debian_changelog ALL DEPENDS ${VORTEX_DEBIAN_CHANGELOG})
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${VORTEX_DEBIAN_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortex)
set(CPACK_PACKAGE_VENDOR "The vortex developers")
set(CPACK_PACKAGE_CONTACT "${VORTEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running palette demo of the DOS era")
set(CPACK_PACKAGE_DESCRIPTION
    "vortex plays a self-running graphics demo made for a DOS PC: a grey opening
and seven animated scenes on a 320x200 screen of 256 palette colours, drawn
exactly as the original drew them and paced tick for tick by the PC timer's
18.2 Hz. It plays in a window with the display's 4:3 shape or full screen,
loops for party screens, runs as an X screensaver, and exports PNG pictures,
an animated GIF and video frames on a deterministic virtual clock.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};vortex;runtime;/" "${CMAKE_BINARY_DIR};vortex;debian;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VORTEX_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(VORTEX_TESTS)
  # Installs into a staging directory, builds the package and checks both (about 10 s).
  add_test(NAME packaging COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-packaging.sh ${CMAKE_BINARY_DIR})
endif()
