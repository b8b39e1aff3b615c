# Installing the desktop program (`cmake --install`, and the Debian package
# that debian/ builds with it): the program and its launcher, the desktop
# entry, the icon theme's icons, the AppStream metadata, the manual page,
# the README and the example lists. Nothing goes into /etc: starting at
# login is the user's own copy of the desktop entry (see the README).
include(GNUInstallDirs)

set(TOKOTOKO_SCREENSHOTS_URL "https://tokotoko-bell.github.io/docs" CACHE STRING
    "Where the screenshots of docs/ are published, for the AppStream metadata")

# The icon theme's PNGs, made at build time from the icon's picture.
set(theme_icons ${CMAKE_BINARY_DIR}/hicolor)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/hicolor.made
  COMMAND make_icons ${CMAKE_SOURCE_DIR} ${theme_icons}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/hicolor.made
  DEPENDS make_icons ${CMAKE_SOURCE_DIR}/data/icons/tokotoko-bell.txt
  COMMENT "Writing the icon theme's PNGs from data/icons/tokotoko-bell.txt"
  VERBATIM)
# Manual pages are installed compressed, without a time stamp.
set(manual ${CMAKE_BINARY_DIR}/tokotoko-bell.1.gz)
add_custom_command(
  OUTPUT ${manual}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/tokotoko-bell.1 > ${manual}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/tokotoko-bell.1
  VERBATIM)
add_custom_target(install_files ALL DEPENDS ${CMAKE_BINARY_DIR}/hicolor.made ${manual})
configure_file(data/io.github.tokotoko_bell.metainfo.xml.in io.github.tokotoko_bell.metainfo.xml @ONLY)

# The launcher finds the program and the example lists from where it is
# installed, so that an installation moved as a whole still works.
set(examples ${CMAKE_INSTALL_DATADIR}/tokotoko-bell/examples)
file(RELATIVE_PATH TOKOTOKO_EXAMPLES_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${examples})
configure_file(data/tokotoko-bell-launch.in tokotoko-bell-launch @ONLY)
file(CREATE_LINK tokotoko-bell.1.gz ${CMAKE_BINARY_DIR}/tokotoko-bell-launch.1.gz SYMBOLIC)

install(TARGETS tokotoko-bell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/tokotoko-bell-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/tokotoko-bell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${theme_icons}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES data/icons/tokotoko-bell.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/io.github.tokotoko_bell.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${manual} ${CMAKE_BINARY_DIR}/tokotoko-bell-launch.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tokotoko-bell)
install(FILES examples/time.dat examples/trans.dat DESTINATION ${examples})
