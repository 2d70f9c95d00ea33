# stereoaim_release_fact(<variable> <fact>): a fact of the Debian release
# this machine runs, from the releases table (tools/releases.txt, read by
# tools/release.sh); fatal where the table has no such release or fact.
function(stereoaim_release_fact variable fact)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/release.sh ${fact}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE problem ERROR_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${problem}")
  endif()
  set(${variable} ${value} PARENT_SCOPE)
endfunction()
