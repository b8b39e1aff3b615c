# Installing the desktop program (`cmake --install`) and its Debian package
# (`scripts/package`, CPack): the program, its desktop entry, the icon
# theme's icons, the AppStream metadata, the manual page, the README and
# the example lists. Nothing goes into /etc: starting at login is the
# user's own copy of the desktop entry (see the README).
include(GNUInstallDirs)

set(TOKOTOKO_SCREENSHOTS_URL "https://tokotoko-bell.github.io/docs" CACHE STRING
    "Where the screenshots of docs/ are published, for the AppStream metadata")
set(TOKOTOKO_MAINTAINER "tokotoko-bell developers <tokotoko-bell@users.noreply.github.com>" CACHE STRING
    "The Debian package's maintainer")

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

set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/tokotoko-bell)
install(TARGETS tokotoko-bell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/tokotoko-bell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${theme_icons}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES data/icons/tokotoko-bell.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/io.github.tokotoko_bell.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${doc})
install(FILES examples/time.dat examples/trans.dat DESTINATION ${doc}/examples)

# The package's dependencies on libraries are found by dpkg-shlibdeps.
# Qt loads its platform plugins at run time, where no tool sees them: the
# X11 one is named here. Japanese text needs a font that has it, and the
# beeps a sound theme.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tokotoko-bell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TOKOTOKO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "departure reminder for one bus or train")
set(CPACK_PACKAGE_DESCRIPTION "\
Pick the bus or train you want to catch and how many minutes ahead you
want to know; tokotoko-bell watches the clock and, when the time comes,
fills the screen with a flashing, beeping alert that counts the minutes
down. The times and vehicles come from two list files; hidden, the program
waits in the system tray. Its texts are Japanese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcanberra is loaded at the first beep, and Qt's platform plugins (X11
# and Wayland) at start-up, where dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, libcanberra0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-ipafont-gothic, sound-theme-freedesktop")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
