# What `cmake --install` puts where: the program and its PrsLoom name, the man
# page, the documents and the example site, and the companions for shells and
# editors. Included by the top-level CMakeLists.txt after the targets.
include(GNUInstallDirs)

set(PRSLOOM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/prsloom)
set(PRSLOOM_MAINTAINER "Velmora Pressloom developers <prsloom@velmora.example>")
# Folders get the same bits whatever the umask of the machine that installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS prsloom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(WIN32)
  # The second name is a copy on Windows, made of the installed program so
  # that it is stripped alike when the package strips.
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(COPY_FILE \"\${bin}/prsloom.exe\" \"\${bin}/PrsLoom.exe\")
    message(STATUS \"Installing: \${bin}/PrsLoom.exe\")")
else()
  # A symbolic link on POSIX systems; file(INSTALL) keeps a link a link.
  install(PROGRAMS $<TARGET_FILE_DIR:prsloom>/PrsLoom DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The manual links to the pages on editors and on Windows, which lie beside it.
install(FILES CHANGELOG.md packaging/copyright docs/manual.md docs/editors.md docs/windows.md
        DESTINATION ${PRSLOOM_DOC_DIR})
install(DIRECTORY examples/site DESTINATION ${PRSLOOM_DOC_DIR}/examples
        PATTERN .gitignore EXCLUDE)
install(FILES editors/vscode/problem-matchers.json DESTINATION ${PRSLOOM_DOC_DIR}/editors/vscode)
if(WIN32)
  install(FILES editors/vim/prsloom.vim DESTINATION ${PRSLOOM_DOC_DIR}/editors/vim)
endif()

if(NOT WIN32)
  # Debian wants a compressed changelog of its own form beside the copyright:
  # one entry for this version, dated as the release in CHANGELOG.md.
  file(STRINGS CHANGELOG.md PRSLOOM_RELEASE REGEX "^## \\[${PROJECT_VERSION}\\] - ")
  string(REGEX REPLACE ".* - " "" PRSLOOM_RELEASE_DATE "${PRSLOOM_RELEASE}")
  execute_process(COMMAND date -u -R -d "${PRSLOOM_RELEASE_DATE}"
                  OUTPUT_VARIABLE PRSLOOM_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
  configure_file(packaging/changelog.Debian.in changelog @ONLY)
  set(PRSLOOM_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${PRSLOOM_CHANGELOG_GZ}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_BINARY_DIR}/changelog
            -DOUTPUT=${PRSLOOM_CHANGELOG_GZ} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog cmake/gzip_file.cmake
    COMMENT "Compressing the changelog")
  set(PRSLOOM_INSTALL_EXTRAS ${PRSLOOM_CHANGELOG_GZ})
  install(FILES ${PRSLOOM_CHANGELOG_GZ} DESTINATION ${PRSLOOM_DOC_DIR})

  # The man pages, with "@PROJECT_VERSION@" made the version, are written at
  # configure time into man/ of the build folder (man build/default/man/NAME.1
  # reads one before it is installed), and compressed with -n (no name, no time
  # stamp), so two builds give the same bytes.
  set(PRSLOOM_MAN_PAGES docs/prsloom-watch.1 docs/prsloom-serve.1)
  if(PRSLOOM_MD_BUILT)
    list(APPEND PRSLOOM_MAN_PAGES docs/prsloom-md.1)
  endif()
  if(TARGET prsloom-site)
    list(APPEND PRSLOOM_MAN_PAGES docs/prsloom-site.1)
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/docs/prsloom.1)
    list(APPEND PRSLOOM_MAN_PAGES docs/prsloom.1)
    # PrsLoom has the same page.
    file(CREATE_LINK prsloom.1.gz ${CMAKE_CURRENT_BINARY_DIR}/PrsLoom.1.gz SYMBOLIC)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/PrsLoom.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  foreach(page IN LISTS PRSLOOM_MAN_PAGES)
    get_filename_component(name ${page} NAME)
    set(versioned ${CMAKE_CURRENT_BINARY_DIR}/man/${name})
    configure_file(${page} ${versioned} @ONLY)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${versioned} -DOUTPUT=${compressed}
              -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gzip_file.cmake
      DEPENDS ${versioned} cmake/gzip_file.cmake
      COMMENT "Compressing the man page ${name}")
    list(APPEND PRSLOOM_INSTALL_EXTRAS ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(install_extras ALL DEPENDS ${PRSLOOM_INSTALL_EXTRAS})

  # The companions; prsloom-serve only where Boost.Beast was found, and
  # prsloom-site only where gumbo was.
  install(TARGETS prsloom-watch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(companion IN ITEMS prsloom-serve prsloom-site)
    if(TARGET ${companion})
      install(TARGETS ${companion} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endforeach()
  install(FILES completions/prsloom.bash RENAME prsloom
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  # bash-completion loads a completion by the command's name.
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/completions)
  foreach(name IN ITEMS PrsLoom prsloom-watch)
    file(CREATE_LINK prsloom ${CMAKE_CURRENT_BINARY_DIR}/completions/${name} SYMBOLIC)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/completions/${name}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  endforeach()
  install(FILES completions/_prsloom DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  # Vim finds compiler plugins in the system-wide vimfiles folder.
  install(FILES editors/vim/prsloom.vim DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/compiler)
endif()

# prsloom-md, when the Markdown library was found (cmake/markdown.cmake), and
# the blog example that uses it.
if(PRSLOOM_MD_BUILT)
  install(TARGETS prsloom-md RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(PRSLOOM_HIGHLIGHT_BUILT)
    install(DIRECTORY src/md/highlight_languages DESTINATION ${CMAKE_INSTALL_DATADIR}/prsloom)
  endif()
  # Without what a build in the source tree may have left there.
  install(DIRECTORY examples/blog DESTINATION ${PRSLOOM_DOC_DIR}/examples
          PATTERN .gitignore EXCLUDE PATTERN posts.lst EXCLUDE REGEX "/posts/[^/]*\\.var$" EXCLUDE
          REGEX "/out/[^/.][^/]*$" EXCLUDE)
endif()
