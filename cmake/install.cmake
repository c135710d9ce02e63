# What `cmake --install` puts where: the program and its PrsLoom name, the man
# page, the documents and the example site, and the companions for shells and
# editors. Included by the top-level CMakeLists.txt after the targets.
include(GNUInstallDirs)

set(PRSLOOM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/prsloom)
# Folders get the same bits whatever the umask of the machine that installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS prsloom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The second name is a symbolic link on POSIX systems and a copy on Windows;
# file(INSTALL) keeps a link a link.
install(PROGRAMS $<TARGET_FILE_DIR:prsloom>/PrsLoom${CMAKE_EXECUTABLE_SUFFIX}
        DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES CHANGELOG.md packaging/copyright DESTINATION ${PRSLOOM_DOC_DIR})
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/docs/manual.md)
  install(FILES docs/manual.md DESTINATION ${PRSLOOM_DOC_DIR})
endif()
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/docs/windows.md AND WIN32)
  install(FILES docs/windows.md DESTINATION ${PRSLOOM_DOC_DIR})
endif()
install(DIRECTORY examples/site DESTINATION ${PRSLOOM_DOC_DIR}/examples)
install(FILES editors/vscode/problem-matchers.json DESTINATION ${PRSLOOM_DOC_DIR}/editors/vscode)
if(WIN32)
  install(FILES editors/vim/prsloom.vim DESTINATION ${PRSLOOM_DOC_DIR}/editors/vim)
endif()

if(NOT WIN32)
  # Debian's documentation policy: a compressed changelog beside the copyright.
  set(PRSLOOM_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${PRSLOOM_CHANGELOG_GZ}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md
            -DOUTPUT=${PRSLOOM_CHANGELOG_GZ} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS CHANGELOG.md cmake/gzip_file.cmake
    COMMENT "Compressing the changelog")
  set(PRSLOOM_INSTALL_EXTRAS ${PRSLOOM_CHANGELOG_GZ})
  install(FILES ${PRSLOOM_CHANGELOG_GZ} DESTINATION ${PRSLOOM_DOC_DIR})

  # The man page is compressed with -n (no name, no time stamp), so two builds
  # give the same bytes; "@PROJECT_VERSION@" in it becomes the version.
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/docs/prsloom.1)
    set(PRSLOOM_MAN_GZ ${CMAKE_CURRENT_BINARY_DIR}/prsloom.1.gz)
    add_custom_command(OUTPUT ${PRSLOOM_MAN_GZ}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/docs/prsloom.1
              -DOUTPUT=${PRSLOOM_MAN_GZ} -DVERSION=${PROJECT_VERSION}
              -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gzip_file.cmake
      DEPENDS docs/prsloom.1 cmake/gzip_file.cmake
      COMMENT "Compressing the man page")
    list(APPEND PRSLOOM_INSTALL_EXTRAS ${PRSLOOM_MAN_GZ})
    install(FILES ${PRSLOOM_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # PrsLoom has the same page.
    file(CREATE_LINK prsloom.1.gz ${CMAKE_CURRENT_BINARY_DIR}/PrsLoom.1.gz SYMBOLIC)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/PrsLoom.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  add_custom_target(install_extras ALL DEPENDS ${PRSLOOM_INSTALL_EXTRAS})

  install(PROGRAMS scripts/prsloom-watch DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES completions/prsloom.bash RENAME prsloom
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES completions/_prsloom DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  # Vim finds compiler plugins in the system-wide vimfiles folder.
  install(FILES editors/vim/prsloom.vim DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/compiler)
endif()
