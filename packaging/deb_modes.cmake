# Run by cpack before and after it makes the Debian package, so that the
# package holds the same mode bits whatever the umask of the machine that
# builds it. CPack makes the folders of the package (usr/, usr/share/doc/...)
# and the three members of the .deb with the bits that the umask leaves.
# Before: every folder of the staged tree becomes 0755, as Debian wants.
# After: every member of the outer ar archive gets the mode 100644 that
# dpkg-deb writes. This runs on the package before cpack copies it out and
# writes its checksum, so the checksum is of the final bytes.
if(NOT DEFINED CPACK_PACKAGE_FILES)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  return()
endif()

set(mode_file "${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode")
file(WRITE "${mode_file}" "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" total)
  # "!<arch>\n", then per member a 60-byte header (name 16, time 12, owner 6,
  # group 6, mode 8, size 10, end 2) and the data, padded to an even length.
  set(at 8)
  while(at LESS total)
    math(EXPR at_mode "${at} + 40")
    math(EXPR at_size "${at} + 48")
    file(READ "${package}" size OFFSET ${at_size} LIMIT 10)
    string(STRIP "${size}" size)
    execute_process(COMMAND dd "of=${package}" bs=1 seek=${at_mode} conv=notrunc status=none
                    INPUT_FILE "${mode_file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot set the mode of a member of ${package}")
    endif()
    math(EXPR at "${at} + 60 + ${size} + (${size} % 2)")
  endwhile()
endforeach()
file(REMOVE "${mode_file}")
