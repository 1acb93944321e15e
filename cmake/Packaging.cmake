# Installation (`cmake --install`) and the Debian package (`cpack -G DEB`).
#
# Components: `runtime` is the program and what the desktop needs to list and start it;
# `licence` puts LICENSE beside the documentation.
include(GNUInstallDirs)

set(VORTEX_APP_ID org.vortexdemo.vortex)
set(VORTEX_HOMEPAGE "https://vortexdemo.org/" CACHE STRING
    "The project's home page, ending in /; the package and the AppStream data link to it")
set(VORTEX_ICON_SIZES 16 22 24 32 48 64 128 256 512)

install(TARGETS vortex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

# Manual pages are installed compressed, as man finds them and Debian wants them.
set(VORTEX_MAN_PAGE ${CMAKE_BINARY_DIR}/vortex.6.gz)
add_custom_command(OUTPUT ${VORTEX_MAN_PAGE}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/docs/vortex.6 > ${VORTEX_MAN_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/vortex.6)
add_custom_target(vortex_man_page ALL DEPENDS ${VORTEX_MAN_PAGE})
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

install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
