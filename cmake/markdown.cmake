# Finds cmark-gfm and its extensions (Debian: libcmark-gfm-dev and
# libcmark-gfm-extensions-dev) and builds prsloom-md with them. Sets
# PRSLOOM_MD_BUILT; when the library is missing, says so once and builds
# everything else. -DPRSLOOM_MD=OFF leaves it out as if the library were missing.
option(PRSLOOM_MD "Build prsloom-md when cmark-gfm is found" ON)
set(PRSLOOM_MD_BUILT OFF)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(CMARK_GFM QUIET IMPORTED_TARGET libcmark-gfm)
endif()
find_path(PRSLOOM_CMARK_EXT_INCLUDE cmark-gfm-core-extensions.h)
find_library(PRSLOOM_CMARK_EXT_LIBRARY cmark-gfm-extensions)
if(NOT CMARK_GFM_FOUND)
  find_path(PRSLOOM_CMARK_INCLUDE cmark-gfm.h)
  find_library(PRSLOOM_CMARK_LIBRARY cmark-gfm)
endif()

if(WIN32)
  # It stands on the companion base, which is written for POSIX systems.
  message(STATUS "prsloom-md left out: it is built for Linux and other POSIX systems only")
elseif(PRSLOOM_MD AND NOT PRSLOOM_FORMATS_BUILT)
  # Front matter is YAML, TOML or JSON: without its readers there is no post to read.
  string(REPLACE ";" ", " missing "${PRSLOOM_FORMATS_MISSING}")
  message(STATUS "prsloom-md left out: its front matter readers need ${missing}")
elseif(PRSLOOM_MD AND (CMARK_GFM_FOUND OR (PRSLOOM_CMARK_INCLUDE AND PRSLOOM_CMARK_LIBRARY))
   AND PRSLOOM_CMARK_EXT_INCLUDE AND PRSLOOM_CMARK_EXT_LIBRARY)
  set(PRSLOOM_MD_BUILT ON)
  add_library(prsloom_md STATIC
    src/md/markdown.cpp
    src/md/front_matter.cpp
    src/md/var_text.cpp
    src/md/md_stop.cpp
    src/md/md_options.cpp
    src/md/md_inputs.cpp
    src/md/post_store.cpp
    src/md/post_text.cpp
    src/md/image_sizes.cpp
    src/md/write_plan.cpp
    src/md/md_program.cpp
    src/md/highlight_style.cpp
    src/md/headings.cpp
    src/md/leftover_tags.cpp
    src/md/shipped_languages.cpp
    src/md/bundle_files.cpp
    src/md/post_date.cpp
    src/md/stale_files.cpp
    src/md/taxonomy.cpp
    src/md/parallel_posts.cpp
    src/md/render_cache.cpp
    src/md/math_spans.cpp
    src/md/katex_render.cpp
    src/md/plain_text.cpp
    src/md/addresses.cpp
    src/md/pagination.cpp
    src/md/list_parts.cpp
    src/md/post_address.cpp
    src/md/folders_beneath.cpp
    src/md/search_file.cpp
    src/md/site_outputs.cpp
    src/md/data_files.cpp
    src/md/render_workers.cpp)
  find_package(Threads REQUIRED)
  target_link_libraries(prsloom_md PUBLIC prsloom_core prsloom_formats prsloom_base Threads::Threads)
  include(cmake/highlight.cmake)
  # CSV data files are read by libcsv (Debian: libcsv-dev).
  find_path(PRSLOOM_CSV_INCLUDE csv.h)
  find_library(PRSLOOM_CSV_LIBRARY csv)
  if(PRSLOOM_CSV_INCLUDE AND PRSLOOM_CSV_LIBRARY)
    set(PRSLOOM_CSV_BUILT ON)
    target_sources(prsloom_md PRIVATE src/md/csv_reader.cpp)
    target_include_directories(prsloom_md PRIVATE ${PRSLOOM_CSV_INCLUDE})
    target_link_libraries(prsloom_md PRIVATE ${PRSLOOM_CSV_LIBRARY})
  else()
    set(PRSLOOM_CSV_BUILT OFF)
    target_sources(prsloom_md PRIVATE src/md/csv_reader_none.cpp)
    message(STATUS "prsloom-md data: CSV files left out: libcsv-dev is missing")
  endif()
  # The search index is written by nlohmann-json (found by cmake/formats.cmake).
  if(nlohmann_json_FOUND)
    target_sources(prsloom_md PRIVATE src/md/search_index.cpp)
    target_link_libraries(prsloom_md PRIVATE nlohmann_json::nlohmann_json)
  else()
    target_sources(prsloom_md PRIVATE src/md/search_index_none.cpp)
    message(STATUS "prsloom-md: --search-index left out: nlohmann-json3-dev is missing")
  endif()
  configure_file(src/md/md_version.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/md/md_version.h @ONLY)
  target_include_directories(prsloom_md PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
  # Only markdown.cpp includes the library's headers.
  target_include_directories(prsloom_md PRIVATE ${PRSLOOM_CMARK_EXT_INCLUDE})
  target_link_libraries(prsloom_md PRIVATE ${PRSLOOM_CMARK_EXT_LIBRARY})
  if(CMARK_GFM_FOUND)
    target_link_libraries(prsloom_md PRIVATE PkgConfig::CMARK_GFM)
  else()
    target_include_directories(prsloom_md PRIVATE ${PRSLOOM_CMARK_INCLUDE})
    target_link_libraries(prsloom_md PRIVATE ${PRSLOOM_CMARK_LIBRARY})
  endif()
  add_executable(prsloom-md src/md/main.cpp)
  target_link_libraries(prsloom-md PRIVATE prsloom_md)
  if(PRSLOOM_REPRODUCIBLE)
    foreach(target IN ITEMS prsloom_md prsloom-md)
      target_compile_options(${target} PRIVATE
        -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
        -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
    endforeach()
  endif()
elseif(NOT PRSLOOM_MD)
  message(STATUS "prsloom-md left out: PRSLOOM_MD is OFF")
else()
  message(STATUS "prsloom-md left out: libcmark-gfm-dev and libcmark-gfm-extensions-dev are missing")
endif()
