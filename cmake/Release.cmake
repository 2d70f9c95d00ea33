# stereoaim_release_fact(<variable> <fact> [DEFAULT <value>]): a fact of the
# Debian release this machine runs, from the releases table
# (tools/releases.txt, read by tools/release.sh).  Where the table has no
# such release or fact: <value>, or a fatal error without one.
include_guard(GLOBAL)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/tools/releases.txt)
function(stereoaim_release_fact variable fact)
  cmake_parse_arguments(ARG "" "DEFAULT" "" ${ARGN})
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/release.sh ${fact}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE problem ERROR_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    if(NOT DEFINED ARG_DEFAULT)
      message(FATAL_ERROR "${problem}")
    endif()
    message(STATUS "${problem}: ${fact} taken as ${ARG_DEFAULT}")
    set(value ${ARG_DEFAULT})
  endif()
  set(${variable} ${value} PARENT_SCOPE)
endfunction()
