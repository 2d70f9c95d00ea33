# Run at install time: installs into the install prefix's top folder every
# DLL that the given programs and plugins import, and those that these
# import in turn, found in the given folders.  A name found in none of them
# is Windows' own (KERNEL32.dll, USER32.dll, api-ms-win-...), and left out.
# Windows matches DLL names without regard to case, so names are compared
# in lower case; each DLL is installed under the name it has on disk.
#
#   STEREOAIM_OBJDUMP     binutils' objdump for the target, which reads the imports
#   STEREOAIM_STRIP       and its strip: an install that strips its programs
#                         (cmake --install --strip, CPack) strips these too, as
#                         Debian ships the compiler's runtime with its symbols
#   STEREOAIM_DLL_DIRS    the folders of the DLLs to ship
#   STEREOAIM_DLL_USERS   the programs and plugins, as the build has them
#
# (CMake's own runtime dependency sets compare the names in lower case
# with the files on disk, and so find no Qt6Core.dll on a Linux machine.)

# An install script runs under no project's policies; include() gives
# this file a policy scope of its own.
cmake_policy(VERSION 3.25)

set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(known "")
foreach(dir ${STEREOAIM_DLL_DIRS})
  file(GLOB dlls ${dir}/*.dll)
  foreach(dll ${dlls})
    get_filename_component(name ${dll} NAME)
    string(TOLOWER ${name} key)
    # The first folder that has a name wins, as in a search path.
    if(NOT key IN_LIST known)
      list(APPEND known ${key})
      set(path_of_${key} ${dll})
    endif()
  endforeach()
endforeach()

set(queue ${STEREOAIM_DLL_USERS})
set(shipped "")
while(queue)
  list(POP_FRONT queue file)
  execute_process(COMMAND ${STEREOAIM_OBJDUMP} -p ${file}
    OUTPUT_VARIABLE headers RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${STEREOAIM_OBJDUMP} cannot read the imports of ${file}: ${errors}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
  foreach(import ${imports})
    string(REGEX REPLACE "^DLL Name: *" "" name "${import}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" key)
    if(key IN_LIST known AND NOT key IN_LIST shipped)
      list(APPEND shipped ${key})
      file(INSTALL ${path_of_${key}} DESTINATION ${destination})
      if(CMAKE_INSTALL_DO_STRIP)
        get_filename_component(name ${path_of_${key}} NAME)
        execute_process(COMMAND ${STEREOAIM_STRIP} --strip-unneeded ${destination}/${name}
          COMMAND_ERROR_IS_FATAL ANY)
      endif()
      list(APPEND queue ${path_of_${key}})
    endif()
  endforeach()
endwhile()
