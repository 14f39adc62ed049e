# Removes every file named in MANIFEST, the list `cmake --install` writes,
# then the list itself; then each folder named in FOLDERS, the list of the
# folders installs made, that is empty now, deepest first, and that list.
# Other folders are left, emptied or not: an install into /usr/local shares
# them with other programs. The lists leave out DESTDIR: a staged install
# (`DESTDIR=stage cmake --install`) is removed with the same DESTDIR, not
# the files of the real prefix.
#   cmake -DMANIFEST=build/install_manifest.txt -DFOLDERS=build/install_folders_made.txt -P cmake/uninstall.cmake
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
if(FOLDERS AND EXISTS "${FOLDERS}")
  file(STRINGS "${FOLDERS}" made)
  list(REMOVE_DUPLICATES made)
  # A folder sorts after the folder that holds it: reversed, the deepest come first.
  list(SORT made)
  list(REVERSE made)
  foreach(listed IN LISTS made)
    set(folder "$ENV{DESTDIR}${listed}")
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      file(GLOB inside LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
      if(inside)
        message(STATUS "Not empty, left: ${folder}")
      else()
        message(STATUS "Removing ${folder}")
        file(REMOVE_RECURSE "${folder}")
      endif()
    endif()
  endforeach()
  file(REMOVE "${FOLDERS}")
endif()
