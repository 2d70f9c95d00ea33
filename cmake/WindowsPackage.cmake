# What a Windows build installs beside the program, and the installer and
# portable ZIP that CPack builds from it (`cpack -G "NSIS;ZIP"` in the build
# folder, or tools/windows-package.sh).
#
# Everything lands in the program's one folder, as Windows programs keep
# theirs: stereoaim.exe with the DLLs it loads beside it, Qt's plugins in
# platforms\, styles\ and imageformats\, Qt's Russian texts in
# translations\, the sample pair in samples\, the licences in LICENSE.txt
# and licences\.  Qt looks for its plugins in the program's folder too, and
# with Qt6Core.dll beside the program it takes that folder as its own
# prefix and finds its texts in translations\ there, with no qt.conf.  The
# files come from the prefixes in CMAKE_PREFIX_PATH (Qt and the picture
# libraries, as tools/windows-deps.sh builds them) and from the compiler
# (its C++ runtime and winpthreads).

# With the targets of Qt's plugins, which Debian's Qt since 6.6, and so
# the one tools/windows-deps.sh builds from its source, leaves out of its
# CMake packages unless asked for.
set(QT_SKIP_AUTO_PLUGIN_INCLUSION OFF)
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)

install(TARGETS stereoaim RUNTIME DESTINATION .)

# Qt's plugins that the program loads: the windows platform, the style
# that draws the controls as Windows does (windowsvista; Qt 6.8 carries it
# in one plugin with its Windows 11 style, qmodernwindowsstyle.dll), and
# the readers of the picture formats that Qt reads through plugins (GIF,
# ICO, JPEG), as Debian's Qt carries them on Linux.
if(TARGET Qt6::QModernWindowsStylePlugin)
  set(windows_style Qt6::QModernWindowsStylePlugin)
else()
  set(windows_style Qt6::QWindowsVistaStylePlugin)
endif()
set(qt_plugins
  Qt6::QWindowsIntegrationPlugin ${windows_style}
  Qt6::QGifPlugin Qt6::QICOPlugin Qt6::QJpegPlugin)
set(dll_users $<TARGET_FILE:stereoaim>)
foreach(plugin ${qt_plugins})
  if(NOT TARGET ${plugin})
    message(FATAL_ERROR "The Qt in CMAKE_PREFIX_PATH has no ${plugin}, which the Windows package ships")
  endif()
  get_target_property(plugin_type ${plugin} QT_PLUGIN_TYPE)
  install(IMPORTED_RUNTIME_ARTIFACTS ${plugin} LIBRARY DESTINATION ${plugin_type})
  list(APPEND dll_users $<TARGET_FILE:${plugin}>)
endforeach()

# The DLLs that the program and the plugins load, from the folders where
# its tests find them, beside the program.
include(${CMAKE_CURRENT_LIST_DIR}/windows/DllFolders.cmake)
stereoaim_dll_folders(dll_dirs)
install(CODE "
  set(STEREOAIM_OBJDUMP [[${CMAKE_OBJDUMP}]])
  set(STEREOAIM_STRIP [[${CMAKE_STRIP}]])
  set(STEREOAIM_DLL_DIRS [[${dll_dirs}]])
  set(STEREOAIM_DLL_USERS [[${dll_users}]])
  include([[${CMAKE_CURRENT_LIST_DIR}/windows/InstallDlls.cmake]])")

# Qt's own texts in Russian, where Qt looks for them in its folder.
find_file(STEREOAIM_QT_TEXTS qtbase_ru.qm PATH_SUFFIXES translations REQUIRED
  DOC "Qt's own texts in Russian, which the Windows package ships")
install(FILES ${STEREOAIM_QT_TEXTS} DESTINATION translations)

# The licences of everything shipped, in Windows' line ends so that any
# editor shows them: ours as LICENSE.txt, which the installer shows; in
# licences\, README.txt (cmake/windows/licences.txt.in), which says what
# ships under which terms and where its source is, with Debian's copyright
# file of each source package and the full texts of the licences those
# name.  The prefix holds them (licences/ of tools/windows-deps.sh): one
# "<source>=<version>" a line in licences/sources, each followed by the
# sources it was built with, and <source>.copyright for each.
find_path(STEREOAIM_LICENCES_DIR sources PATH_SUFFIXES licences REQUIRED
  DOC "The licences of the Windows dependencies, as tools/windows-deps.sh writes them")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${STEREOAIM_LICENCES_DIR}/sources)
set(licences_out ${PROJECT_BINARY_DIR}/licences)
file(REMOVE_RECURSE ${licences_out})

# crlf_copy(<from> <to>): the text file <from> as <to>, lines ended by CR LF.
function(crlf_copy from to)
  file(READ ${from} text)
  file(CONFIGURE OUTPUT ${to} CONTENT "@text@" @ONLY NEWLINE_STYLE CRLF)
endfunction()

file(STRINGS ${STEREOAIM_LICENCES_DIR}/sources source_lines)
foreach(line ${source_lines})
  string(REPLACE " " ";" packages "${line}")
  list(GET packages 0 shipped)
  string(REGEX REPLACE "=.*" "" shipped "${shipped}")
  crlf_copy(${STEREOAIM_LICENCES_DIR}/${shipped}.copyright ${licences_out}/${shipped}.txt)
  # <source>_VERSION for the overview, which names each, and
  # <source>_BUILT_FROM, the sources it was built with, as "<source>
  # <version>" (GCC's runtime: the GCC that Debian built it from).
  set(built_from "")
  foreach(package ${packages})
    if(NOT package MATCHES "^([^=]+)=(.+)$")
      message(FATAL_ERROR "${STEREOAIM_LICENCES_DIR}/sources: no \"<source>=<version>\" in \"${line}\"")
    endif()
    set(${CMAKE_MATCH_1}_VERSION ${CMAKE_MATCH_2})
    if(NOT CMAKE_MATCH_1 STREQUAL shipped)
      list(APPEND built_from "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(built_from)
    list(JOIN built_from ", " ${shipped}_BUILT_FROM)
  endif()
endforeach()
file(GLOB common_licences RELATIVE ${STEREOAIM_LICENCES_DIR}/common-licenses
  ${STEREOAIM_LICENCES_DIR}/common-licenses/*)
foreach(name ${common_licences})
  crlf_copy(${STEREOAIM_LICENCES_DIR}/common-licenses/${name}
    ${licences_out}/common-licenses/${name}.txt)
endforeach()

# The overview names every source the package ships from, at its version,
# with the sources it was built from.
set(overview ${PROJECT_SOURCE_DIR}/cmake/windows/licences.txt.in)
set(reference_pattern "@[^@ ]+_(VERSION|BUILT_FROM)@")
file(STRINGS ${overview} named REGEX "${reference_pattern}")
string(REGEX MATCHALL "${reference_pattern}" named "${named}")
foreach(reference ${named})
  string(REGEX REPLACE "^@(.+)@$" "\\1" variable ${reference})
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${STEREOAIM_LICENCES_DIR}/sources gives no ${reference}: "
      "rebuild the prefix with tools/windows-deps.sh")
  endif()
endforeach()
configure_file(${overview} ${licences_out}/README.txt @ONLY NEWLINE_STYLE CRLF)
crlf_copy(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
install(DIRECTORY ${licences_out}/ DESTINATION licences)

# The installer: a 64-bit one, since a 32-bit installer's stub does not
# start under a 64-bit Wine, which installs into the 64-bit Program Files.
# It shows our licence, installs for every user where it runs as an
# administrator, and lists the program in Windows' Apps with its icon; an
# installer of a later version first removes the one installed.
set(CPACK_GENERATOR "NSIS;ZIP")
# The NSIS lines below reach CPack as they are written, quotes and
# backslashes in them.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The installer and the uninstaller have the program's icon.
get_directory_property(windows_icon DIRECTORY ${PROJECT_SOURCE_DIR}/src/main
  DEFINITION STEREOAIM_WINDOWS_ICON)
if(NOT EXISTS "${windows_icon}")
  message(FATAL_ERROR "src/main names no Windows icon (STEREOAIM_WINDOWS_ICON)")
endif()
set(CPACK_NSIS_MUI_ICON ${windows_icon})
set(CPACK_NSIS_MUI_UNIICON ${windows_icon})
set(CPACK_NSIS_INSTALLED_ICON_NAME stereoaim.exe)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY stereoaim)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_NSIS_CONTACT "${STEREOAIM_MAINTAINER}")
# The Start-menu entry starts the program in the sample pair's folder (a
# shortcut's working folder is the installer's output folder when it is
# made), so that the program's file dialog opens beside the samples.  Its
# tooltip is the desktop entry's Russian comment.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/${STEREOAIM_APP_ID}.desktop shortcut_comment
  ENCODING UTF-8 REGEX "^Comment\\[ru\\]=" LIMIT_COUNT 1)
string(REGEX REPLACE "^Comment\\[ru\\]=" "" shortcut_comment "${shortcut_comment}")
set(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  SetOutPath "$INSTDIR\samples"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\stereoaim.lnk" "$INSTDIR\stereoaim.exe" "" "$INSTDIR\stereoaim.exe" 0 "" "" "@shortcut_comment@"
  SetOutPath "$INSTDIR"]=])
string(CONFIGURE "${CPACK_NSIS_CREATE_ICONS_EXTRA}" CPACK_NSIS_CREATE_ICONS_EXTRA @ONLY)
# The uninstaller removes the entry, and the vendor's registry key that
# held the installed folder once it is empty.
set(CPACK_NSIS_DELETE_ICONS_EXTRA [=[
  Delete "$SMPROGRAMS\$MUI_TEMP\stereoaim.lnk"
  DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@"]=])
string(CONFIGURE "${CPACK_NSIS_DELETE_ICONS_EXTRA}" CPACK_NSIS_DELETE_ICONS_EXTRA @ONLY)
