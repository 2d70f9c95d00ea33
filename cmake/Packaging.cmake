# What `cmake --install` puts beside the program, and the Debian package
# that CPack builds from it (`cpack -G DEB` in the build folder).

if(STEREOAIM_BUILD_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/stereoaim.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The icon theme looks an icon up by its size folder and the entry's name.
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icon.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
    RENAME stereoaim.png)
endif()

set(CPACK_PACKAGE_NAME stereoaim)
set(CPACK_PACKAGE_VENDOR "stereoaim developers")
set(CPACK_PACKAGE_CONTACT "stereoaim developers <stereoaim@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "study how the points of a stereo pair correspond")
set(CPACK_PACKAGE_DESCRIPTION
  "Loads a left and a right frame (24-bit BMP) side by side, shows the pixel "
  "under the mouse, aims a pixel on each side and shows a 7 x 7 table of "
  "colour differences around the right aim. Comes with a sample stereo pair "
  "of known disparity. The interface is in Russian.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY stereoaim)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The packages of the libraries the program links, as dpkg-shlibdeps finds
# them for a build on Debian 12 (asking it each time takes half a minute),
# and the platform plugin that draws on X11, which is loaded at run time
# and so found by no such scan.
if(STEREOAIM_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Core)
  set(qt_at_least "(>= ${Qt6_VERSION_MAJOR}.${Qt6_VERSION_MINOR})")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)"
    "libqt6core6 ${qt_at_least}, libqt6gui6 ${qt_at_least}"
    "libqt6widgets6 ${qt_at_least}, qt6-qpa-plugins ${qt_at_least}"
    "libturbojpeg0 (>= 1:2.0.2)")
  list(JOIN CPACK_DEBIAN_PACKAGE_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()

include(CPack)
