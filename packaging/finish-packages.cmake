# Run by cpack after it built the packages; rebuilds each package with two corrections.
# - CPack calls ldconfig from the maintainer scripts of any package holding a shared object
#   below /usr/lib; the board libraries lie in the programs' private folder, outside the
#   linker's search path, and our packages have no maintainer scripts of their own.
# - CPack's Installed-Size counts a symbolic link as a copy of its target; dpkg counts each
#   file in KiB rounded up, and a link or folder as 1 KiB.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB scripts "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  if(scripts)
    file(REMOVE ${scripts})
  endif()

  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  set(kib 0)
  foreach(entry IN LISTS entries)
    string(FIND "${entry}/" "${tree}/DEBIAN/" control_part)
    if(control_part EQUAL 0)
      continue()
    endif()
    if(IS_SYMLINK "${entry}" OR IS_DIRECTORY "${entry}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${entry}" bytes)
      math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "Installed-Size: [0-9]+" "Installed-Size: ${kib}" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")

  execute_process(COMMAND dpkg-deb --root-owner-group -b "${tree}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
