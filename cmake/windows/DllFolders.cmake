# stereoaim_dll_folders(<variable>): the folders in which a Windows program
# of this build finds the DLLs it loads, in the order a search path takes
# them: the bin folders of the prefixes in CMAKE_PREFIX_PATH (Qt and the
# picture libraries, as tools/windows-deps.sh builds them), then those of
# the compiler's own runtime (libstdc++, libgcc, winpthreads), one runtime
# for the whole process.  The tests' runner and the package both take
# them from here.
function(stereoaim_dll_folders variable)
  set(folders "")
  foreach(prefix ${CMAKE_PREFIX_PATH})
    list(APPEND folders "${prefix}/bin")
  endforeach()
  foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
      OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${runtime_path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${runtime}")
    endif()
    get_filename_component(folder "${runtime_path}" DIRECTORY)
    get_filename_component(folder "${folder}" ABSOLUTE)
    list(APPEND folders "${folder}")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${variable} "${folders}" PARENT_SCOPE)
endfunction()
