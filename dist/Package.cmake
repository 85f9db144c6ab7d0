# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build directory gives
# quorvel_<version>-<revision>_<arch>.deb.
set(CPACK_GENERATOR DEB)
# A program built with the test hook is never packaged.
if(QUORVEL_TEST_HOOK)
  file(WRITE ${CMAKE_BINARY_DIR}/RefuseTestHook.cmake
       "message(FATAL_ERROR \"This tree builds the program with its test hook; package from a tree "
       "configured with -DQUORVEL_TEST_HOOK=OFF\")\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/RefuseTestHook.cmake)
endif()
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision of the packaging, which starts again at 1 with each new version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_VENDOR Brannic)
set(CPACK_PACKAGE_CONTACT "Brannic <maintainers@quorvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal reminders for birthdays, anniversaries, tasks and bills")
# Lines of the long description stay within 80 columns, as Debian asks.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Quorvel keeps up to 1000 personal reminders in one data file and shows,\n"
       "on the days they need attention, which ones are due. Reminders repeat by\n"
       "many rules (daily, weekly, monthly, yearly, every n days, weeks, months or\n"
       "years, chosen weekdays or days of the month) and can be printed. The check\n"
       "can also run at login.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debugging information; the package, as Debian's own, does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from dpkg-shlibdeps: with Qt's GUI library its X11 plugin. Named here are Qt's
# SVG plugins, which draw the program's icon (loaded by Qt, not linked), and the fonts that stand
# in for the faces the windows and printouts name. The chancery face of the one title has a fallback, and native Wayland is
# welcome but not needed: both are only recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-dejavu-core, fonts-liberation2, fonts-comic-neue")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-urw-base35, qt6-wayland")
include(CPack)

# Where Debian looks for them: the licence terms and the package's changes.
set(QUORVEL_DEB_VERSION ${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(QUORVEL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in changelog.Debian @ONLY)
add_custom_command(OUTPUT changelog.Debian.gz
                   COMMAND gzip -9 -n -c changelog.Debian > changelog.Debian.gz
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
                   VERBATIM)
add_custom_target(quorvel_changelog ALL DEPENDS changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${QUORVEL_DOC_DIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME})

# Stripping as Debian's own packages do also drops the compilers' version notes.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file ${CMAKE_INSTALL_BINDIR}/quorvel ${QUORVEL_PRIVATE_LIBDIR}/libquorvel-gui.so
                 ${QUORVEL_PRIVATE_LIBDIR}/libquorvel-print.so ${QUORVEL_PRIVATE_LIBDIR}/libquorvel-calendar.so
                 ${CMAKE_INSTALL_LIBEXECDIR}/quorvel/quorvel-sync)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\")
    endforeach()
  endif()")
