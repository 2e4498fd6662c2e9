# Run by cpack after it built the packages. CPack calls ldconfig from the maintainer scripts
# of any package holding a shared object below /usr/lib; the board libraries lie in the
# programs' private folder, outside the linker's search path, and our packages have no
# maintainer scripts of their own, so each package is rebuilt without them.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB scripts "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  if(scripts)
    file(REMOVE ${scripts})
    execute_process(COMMAND dpkg-deb --root-owner-group -b "${tree}" "${deb}"
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
