# Removes every file named in MANIFEST, the list `cmake --install` writes,
# then the list itself. Folders are left, emptied or not: an install into
# /usr/local shares them with other programs. The list leaves out DESTDIR:
# a staged install (`DESTDIR=stage cmake --install`) is removed with the
# same DESTDIR, not the files of the real prefix.
#   cmake -DMANIFEST=build/install_manifest.txt -P cmake/uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} not found: nothing was installed from this build folder, "
                      "or it was uninstalled already")
endif()
file(STRINGS "${MANIFEST}" installed)
set(failed "")
foreach(listed IN LISTS installed)
  set(file "$ENV{DESTDIR}${listed}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      list(APPEND failed "${file}")
    endif()
  else()
    message(STATUS "Not there: ${file}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "Could not remove: ${failed}")
endif()
file(REMOVE "${MANIFEST}")
