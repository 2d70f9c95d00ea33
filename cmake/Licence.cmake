# The project's licence as LICENSE gives it, read once for what states it:
# the Debian copyright file and the Windows version resource.
#
#   STEREOAIM_COPYRIGHT      the year and holder, "2026 stereoaim developers"
#   STEREOAIM_LICENCE_NAME   the licence's title line, "MIT License"
#   STEREOAIM_LICENCE_GRANT  the licence's text from its grant on
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "^([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no title line")
endif()
set(STEREOAIM_LICENCE_NAME ${CMAKE_MATCH_1})
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) <year> <holder>\" line")
endif()
set(STEREOAIM_COPYRIGHT ${CMAKE_MATCH_1})
string(FIND "${licence}" "Permission is hereby granted" grant)
if(grant EQUAL -1 OR NOT STEREOAIM_LICENCE_NAME STREQUAL "MIT License")
  message(FATAL_ERROR "LICENSE does not hold the MIT grant")
endif()
string(SUBSTRING "${licence}" ${grant} -1 licence)
string(STRIP "${licence}" STEREOAIM_LICENCE_GRANT)
