# Removes what an install put down: every file (or link) the install manifest
# lists, and nothing else; the folders stay, since others may share them.
# cmake -DQVLK_MANIFEST=<build>/install_manifest.txt -P uninstall.cmake
# (the uninstall target passes the build tree's). The manifest names the
# files without DESTDIR, so an install staged with DESTDIR is removed with the
# same DESTDIR, never from the system itself. A file already gone is
# said and is no failure, so that an uninstall can be run again; one that
# cannot be removed (no permission) fails the run, naming it.
if(NOT QVLK_MANIFEST)
  message(FATAL_ERROR "uninstall: give -DQVLK_MANIFEST=<build>/install_manifest.txt")
endif()
if(NOT EXISTS "${QVLK_MANIFEST}")
  message(FATAL_ERROR "uninstall: ${QVLK_MANIFEST} is not there: nothing was installed from this build tree "
                      "(cmake --install writes it), or it was removed")
endif()
file(STRINGS "${QVLK_MANIFEST}" listed)
set(files "")
foreach(file IN LISTS listed)
  list(APPEND files "$ENV{DESTDIR}${file}")
endforeach()
set(failed "")
foreach(file IN LISTS files)
  if(NOT IS_SYMLINK "${file}" AND NOT EXISTS "${file}")
    message(STATUS "Not there: ${file}")
    continue()
  endif()
  message(STATUS "Removing: ${file}")
  file(REMOVE "${file}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    list(APPEND failed "${file}")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n  " names)
  message(FATAL_ERROR "uninstall: could not remove (as root, or with sudo, if it was installed so):\n  ${names}")
endif()
