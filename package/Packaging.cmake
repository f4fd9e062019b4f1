# SPDX-License-Identifier: MIT
# The Debian package and the tar archive, made from the install by CPack:
#   cpack -G DEB   ->  brakemoor_1.0.0_amd64.deb (installs under /usr)
#   cpack -G TGZ   ->  brakemoor-1.0.0-Linux.tar.gz (usr/local/bin, usr/local/share, ...)
# in the build folder (./build.sh deb builds one with Debian's build flags). The binaries are
# stripped, the manual pages compressed (package/CMakeLists.txt), and dpkg-shlibdeps finds
# the libraries the package depends on.
set(CPACK_PACKAGE_NAME "brakemoor")
set(CPACK_PACKAGE_VENDOR "The Brakemoor developers")
set(CPACK_PACKAGE_CONTACT "The Brakemoor developers <brakemoor@users.noreply.github.com>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "science-teaching programs for classrooms and exhibits")
set(CPACK_PACKAGE_DESCRIPTION
    "Four interactive science-teaching programs for the lecture hall, the
classroom and unattended museum exhibits, re-created from programs for an IBM
PC under DOS. They run on an emulated PC of their own, in a window or in a
terminal:
 - zantrell: demonstrations of chaotic systems (the driven, damped pendulum
   in nine views: phase space, Poincare section, return map, ...);
 - mirbolt: time-series analysis of a sample of the logistic map;
 - fenwire: physics experiments (a reaction-time test with a falling scale);
 - a launcher with the menu of the package, started by brakemoor.
A keystroke script lets a program run unattended as an exhibit; a systemd
user unit starts one with the X session.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_FILE_NAME "brakemoor-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "education")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The start script needs a POSIX shell, sed and mktemp (dash, sed, coreutils: essential).

# Per generator (CPACK_PROJECT_CONFIG_FILE is read by cpack for each): the .deb installs under
# /usr; the archive holds usr/local/... for `tar -xzf brakemoor-VERSION-Linux.tar.gz -C /`
# (installed there by DESTDIR, so the kiosk unit names /usr/local/bin, not the folder cpack
# assembled the archive in).
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/BrakemoorCPackOptions.cmake")
file(WRITE "${CPACK_PROJECT_CONFIG_FILE}" "
if(CPACK_GENERATOR STREQUAL \"DEB\")
  set(CPACK_PACKAGING_INSTALL_PREFIX \"/usr\")
else()
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX \"/usr/local\")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
")
include(CPack)
