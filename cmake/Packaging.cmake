# What `cmake --install` puts beside the program, and the Debian package
# that CPack builds from it (`cpack -G DEB` in the build folder); on
# Windows, the installer and the ZIP of cmake/WindowsPackage.cmake instead.

set(STEREOAIM_MAINTAINER "stereoaim developers <stereoaim@localhost>" CACHE STRING
  "Maintainer of the Debian package, as \"name <address>\"; a packager sets a real one")

# stereoaim_gzip(<file>): <file>.gz beside it at build time, for the manual
# pages and the changelog. Debian wants the strongest compression, and no
# name or time stamp in the header (-n) so that rebuilds give the same bytes.
find_program(STEREOAIM_GZIP gzip REQUIRED)
set(stereoaim_compressed)
function(stereoaim_gzip file)
  file(RELATIVE_PATH shown ${PROJECT_BINARY_DIR} ${file})
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${STEREOAIM_GZIP} -9nkf ${file}
    DEPENDS ${file}
    COMMENT "Compressing ${shown}"
    VERBATIM)
  set(stereoaim_compressed ${stereoaim_compressed} ${file}.gz PARENT_SCOPE)
endfunction()

# The desktop's files, the manual and Debian's documents: a Unix system's.
if(STEREOAIM_BUILD_GUI AND NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/${STEREOAIM_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The AppStream metadata as the release's AppStream reads it.  Version
  # 1.0 names the developer in a <developer> element, as the source file
  # does, and reports the <developer_name> of earlier versions as
  # deprecated; those know no <developer>, and are given <developer_name>.
  set(metainfo_source ${PROJECT_SOURCE_DIR}/resources/${STEREOAIM_APP_ID}.metainfo.xml)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${metainfo_source})
  file(READ ${metainfo_source} metainfo)
  include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)
  stereoaim_release_fact(appstream_version appstream DEFAULT 1.0)
  if(appstream_version VERSION_LESS 1.0)
    set(developer_element "<developer id=\"[^\"]*\">[ \n]*<name>([^<]*)</name>[ \n]*</developer>")
    if(NOT metainfo MATCHES "${developer_element}")
      message(FATAL_ERROR "${metainfo_source} names no developer as AppStream 1.0 does")
    endif()
    string(REGEX REPLACE "${developer_element}" "<developer_name>\\1</developer_name>"
      metainfo "${metainfo}")
  endif()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/metainfo/${STEREOAIM_APP_ID}.metainfo.xml
    CONTENT "${metainfo}" @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/metainfo/${STEREOAIM_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The icon in the hicolor theme at every size, laid out in resources/ as
  # it is installed (tools/make_icons.sh draws the pixel sizes from the SVG).
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

  # The manual pages, English and Russian, with the project's version; the
  # build folder's man/ holds them as they are installed, so that
  # `man -l build/man/man1/stereoaim.1` shows the page.
  foreach(page man1/stereoaim.1 ru/man1/stereoaim.1)
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
    stereoaim_gzip(${PROJECT_BINARY_DIR}/man/${page})
    get_filename_component(section_dir ${page} DIRECTORY)
    install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz
      DESTINATION ${CMAKE_INSTALL_MANDIR}/${section_dir})
  endforeach()
endif()

if(NOT WIN32)
  # The copyright file in Debian's machine-readable format, with the licence's
  # holder and text taken from LICENSE (cmake/Licence.cmake). Everything
  # installed is the project's own work (the test images from elsewhere are
  # not installed).
  # In a DEP-5 licence paragraph each line is indented by one space and an
  # empty line is written as a lone full stop.
  set(licence "${STEREOAIM_LICENCE_GRANT}")
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence "${licence}")
  set(STEREOAIM_LICENCE_TEXT " ${licence}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in
    ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)
  # The changelog, in Debian's format as a native package has it; each release
  # adds an entry by hand.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in
    ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
  stereoaim_gzip(${PROJECT_BINARY_DIR}/doc/changelog)
  install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

add_custom_target(stereoaim_compressed_docs ALL DEPENDS ${stereoaim_compressed})

set(CPACK_PACKAGE_NAME stereoaim)
set(CPACK_PACKAGE_VENDOR "stereoaim developers")
set(CPACK_PACKAGE_CONTACT "${STEREOAIM_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/stereoaim/stereoaim)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "study how the points of a stereo pair correspond")
# Debian shows these lines as they are: at most 79 characters each, as
# CPack puts a space before each; an empty line breaks the paragraph.
set(CPACK_PACKAGE_DESCRIPTION [=[
stereoaim shows the left and the right frame of a stereo pair side by side
in two zoomable panes, with the coordinates of the pixel under the mouse.
A click aims a pixel on each side, and a 7 x 7 table shows the colour
differences between the left aim and the neighbourhood of the right aim.

Uncompressed 24-bit BMP files are read byte for byte; PNG, JPEG, GIF, PPM
and the other pictures that Qt reads are decoded. A synthetic stereo pair
with known disparities comes with the program. The interface is in Russian.]=])
set(CPACK_PACKAGE_INSTALL_DIRECTORY stereoaim)
# Neither Debian nor the Windows package installs debugging symbols with
# the program.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  if(STEREOAIM_BUILD_GUI)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)
  endif()
  include(CPack)
  return()
endif()

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package is for the target's architecture, which dpkg-architecture
# names from the target's multiarch tuple; CPack on its own would name the
# machine that builds it.
if(CMAKE_LIBRARY_ARCHITECTURE)
  find_program(STEREOAIM_DPKG_ARCHITECTURE dpkg-architecture)
endif()
if(STEREOAIM_DPKG_ARCHITECTURE)
  # It warns on stderr that the compiler in CC is not the target's.
  execute_process(
    COMMAND ${STEREOAIM_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE debian_architecture OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR debian_architecture STREQUAL "")
    message(FATAL_ERROR "dpkg-architecture names no architecture for ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${STEREOAIM_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(STEREOAIM_BUILD_GUI)
  # The libraries the program links, with their versions, come from
  # dpkg-shlibdeps when CPack builds the package (Qt's image and platform
  # plugins are in libqt6gui6, which it links; libjpeg62-turbo decodes JPEG).
  # It reads the program's own architecture from the program and finds the
  # libraries in that architecture's multiarch folders, so a cross build's
  # package depends on what Debian's packages for the target provide.
  # Added here is what the program needs at run time that no link shows:
  # the Liberation fonts that its fixed layout is measured with (fontconfig
  # would substitute a wider face and cut captions off), and Qt's own
  # translations into Russian.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-translations-l10n")
  # Qt's Wayland platform plugin, with which the program runs natively on a
  # Wayland desktop; without it Qt falls back to X11 through XWayland.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
endif()

include(CPack)
