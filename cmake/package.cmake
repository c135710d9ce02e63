# Packages made by `cpack`: a Debian package on Linux, a ZIP archive on Windows.
# Two builds of the same sources with the same SOURCE_DATE_EPOCH give the same
# bytes when PRSLOOM_REPRODUCIBLE is on. Included after cmake/install.cmake.
option(PRSLOOM_REPRODUCIBLE "Keep build paths out of the binaries" OFF)
if(PRSLOOM_REPRODUCIBLE)
  foreach(target IN ITEMS prsloom_core prsloom prsloom_site_watch prsloom-watch prsloom_serve_site
                          prsloom_http prsloom-serve prsloom_site prsloom-site)
    if(NOT TARGET ${target})
      continue()
    endif()
    target_compile_options(${target} PRIVATE
      -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
      -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
  endforeach()
endif()

set(CPACK_PACKAGE_NAME prsloom)
set(CPACK_PACKAGE_VENDOR "Velmora Pressloom developers")
set(CPACK_PACKAGE_CONTACT ${PRSLOOM_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "static web page builder driven by build scripts and templates")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES /build/ /\\\\.git/)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME prsloom-${PROJECT_VERSION}-windows-x86_64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION web)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # prsloom-md --math katex runs Debian's KaTeX with node.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "katex")
  # The same mode bits in the package whatever the builder's umask.
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb_modes.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb_modes.cmake)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "prsloom reads build scripts (.mak files) that load variable files, make
pages from templates, include other scripts and run a script once for every
line of a list file. Templates expand variable and file references; pages can
be whitespace-compressed and have their tag names lowered. A progress log
shows the tree of the work, and the first error ends the run.

The package also holds prsloom-watch, which rebuilds when an input changes,
prsloom-serve, which previews the site in a browser on this machine and
reloads it after every rebuild, prsloom-md, which turns Markdown posts with
front matter into variable files, prsloom-site, one command that makes,
builds, checks and previews a whole site with its static files, shell
completions, and error formats for Vim and VS Code.")
endif()

include(CPack)
