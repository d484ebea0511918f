# Debian package of what cmake/Install.cmake installs; from the release
# build folder: cpack -G DEB
set(BRISKO_PACKAGE_MAINTAINER "brisko maintainers <brisko@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisko)
set(CPACK_PACKAGE_CONTACT "${BRISKO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "find and control Daikin air conditioners on the local network")
set(CPACK_PACKAGE_DESCRIPTION
    "brisko finds Daikin air-conditioner units on the local network by UDP
broadcast, or works on the one unit it is given, and reads or switches them
through the units' own local HTTP interface. It is a single command for the
shell, cron and home-automation scripts: status prints each unit's identity,
settings, sensor readings and today's energy use; on and off switch units,
optionally with a new temperature, mode and fan rate.

The package also holds brisko-sim, a simulated unit to try brisko on.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps derives Depends from what the programs really link: glibc.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/" "/\\\\.cache/")

include(CPack)
