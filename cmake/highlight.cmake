# Code highlighting for prsloom-md, included by cmake/markdown.cmake once
# prsloom_md exists: GNU source-highlight (Debian: libsource-highlight-dev)
# when found, else a stand-in that leaves every code block plain. Sets
# PRSLOOM_HIGHLIGHT_BUILT. -DPRSLOOM_HIGHLIGHT=OFF builds the stand-in.
option(PRSLOOM_HIGHLIGHT "Highlight code in prsloom-md when source-highlight is found" ON)
set(PRSLOOM_HIGHLIGHT_BUILT OFF)
if(PRSLOOM_HIGHLIGHT AND PkgConfig_FOUND)
  pkg_check_modules(SOURCE_HIGHLIGHT QUIET IMPORTED_TARGET source-highlight)
endif()
if(PRSLOOM_HIGHLIGHT AND SOURCE_HIGHLIGHT_FOUND)
  set(PRSLOOM_HIGHLIGHT_BUILT ON)
  target_sources(prsloom_md PRIVATE src/md/highlight.cpp)
  # The definitions shipped for what the library lacks, found beside the program.
  file(GLOB PRSLOOM_SHIPPED_LANGUAGES ${CMAKE_CURRENT_SOURCE_DIR}/src/md/highlight_languages/*.lang)
  file(COPY ${PRSLOOM_SHIPPED_LANGUAGES} DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/highlight_languages)
  target_link_libraries(prsloom_md PRIVATE PkgConfig::SOURCE_HIGHLIGHT)
else()
  target_sources(prsloom_md PRIVATE src/md/highlight_none.cpp)
  if(NOT PRSLOOM_HIGHLIGHT)
    message(STATUS "prsloom-md without code highlighting: PRSLOOM_HIGHLIGHT is OFF")
  else()
    message(STATUS "prsloom-md without code highlighting: libsource-highlight-dev is missing")
  endif()
endif()
