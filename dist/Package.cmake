# The Debian package: `cpack -G DEB` in the build directory gives quorvel_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Brannic)
set(CPACK_PACKAGE_CONTACT "Brannic <maintainers@quorvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal reminders for birthdays, anniversaries, tasks and bills")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Quorvel keeps up to 1000 personal reminders in one data file and shows, on the days\n"
       "they need attention, which ones are due. Reminders repeat by many rules (daily,\n"
       "weekly, monthly, yearly, every n days, weeks, months or years, chosen weekdays or\n"
       "days of the month) and can be printed. The check can also run at login.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debugging information; the package, as Debian's own, does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries (and with Qt's GUI library its X11 plugin) come from dpkg-shlibdeps; what the
# program loads at run time is named here: the SVG plugins and the fonts that stand in for
# the faces the windows and printouts name. Native Wayland is welcome, not needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, fonts-dejavu-core, fonts-liberation2, fonts-urw-base35, fonts-comic-neue")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
include(CPack)
