# The companions beside prsloom, Linux only: prsloom-watch and prsloom-serve,
# and what they share (src/site_watch: a log's inputs, the file watcher, the
# child runs). prsloom-serve needs Boost.Beast; without it, it is left out.
# The companion base: its one result type, files read, listed and written
# whole (beneath a held folder by descriptors), names, and text for messages.
add_library(prsloom_base STATIC src/base/status.cpp src/base/confined_tree.cpp
            src/base/file_read.cpp src/base/folder_list.cpp src/base/file_write.cpp
            src/base/path_names.cpp src/base/number_text.cpp src/base/ascii_text.cpp
            src/base/shown_text.cpp src/base/html_escape.cpp src/base/var_value.cpp)
target_include_directories(prsloom_base PUBLIC src)
target_link_libraries(prsloom_base PUBLIC prsloom_core)

add_library(prsloom_site_watch STATIC
  src/site_watch/log_inputs.cpp
  src/site_watch/child_process.cpp
  src/site_watch/file_watch.cpp
  src/site_watch/site_build.cpp
  src/site_watch/script_parts.cpp
  src/site_watch/stop_signals.cpp
  src/site_watch/site_files.cpp
  src/site_watch/output_folder.cpp
  src/site_watch/companion_options.cpp
  src/site_watch/rebuild_loop.cpp
  src/site_watch/data_step.cpp
)
target_include_directories(prsloom_site_watch PUBLIC src)
target_link_libraries(prsloom_site_watch PUBLIC prsloom_base)
configure_file(src/site_watch/companion_version.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/site_watch/companion_version.h @ONLY)
target_include_directories(prsloom_site_watch PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)

# The image step of every build of a site (--images) resizes with libvips;
# without it that option is refused and its tests say skipped.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(VIPS QUIET IMPORTED_TARGET vips>=8.10)
endif()
target_sources(prsloom_site_watch PRIVATE src/site_watch/image_step.cpp)
if(VIPS_FOUND)
  target_sources(prsloom_site_watch PRIVATE src/site_watch/image_resize.cpp)
  target_link_libraries(prsloom_site_watch PRIVATE PkgConfig::VIPS)
else()
  target_sources(prsloom_site_watch PRIVATE src/site_watch/image_resize_none.cpp)
  message(STATUS "--images (prsloom-site build, serve and watch, prsloom-serve, prsloom-watch) "
                 "is left out: libvips was not found (Debian: apt-get install libvips-dev)")
endif()

add_executable(prsloom-watch src/watch/main.cpp)
target_link_libraries(prsloom-watch PRIVATE prsloom_site_watch)

# What prsloom-serve answers, and how it holds its connections, without the
# HTTP library: tested without it.
add_library(prsloom_serve_site STATIC
  src/serve/site_handler.cpp
  src/serve/http_dates.cpp
  src/serve/byte_ranges.cpp
  src/serve/confinement.cpp
  src/serve/served_host.cpp
  src/serve/reload_script.cpp
  src/serve/live_state.cpp
  src/serve/serve_options.cpp
  src/serve/body_plan.cpp
  src/serve/http_head.cpp
  src/serve/client_socket.cpp
  src/serve/connection_threads.cpp
)
target_include_directories(prsloom_serve_site PUBLIC src)
target_link_libraries(prsloom_serve_site PUBLIC prsloom_site_watch)

find_package(Threads REQUIRED)
target_link_libraries(prsloom_serve_site PUBLIC Threads::Threads)
# Boost.Beast is headers only: its HTTP parser and writer, with Boost.Asio's
# buffers, and nothing of Boost to link.
find_path(PRSLOOM_BEAST_INCLUDE boost/beast/http.hpp)
if(PRSLOOM_BEAST_INCLUDE)
  add_library(prsloom_http STATIC src/serve/http_server.cpp)
  target_include_directories(prsloom_http PUBLIC src)
  target_include_directories(prsloom_http SYSTEM PRIVATE ${PRSLOOM_BEAST_INCLUDE})
  target_link_libraries(prsloom_http PUBLIC prsloom_serve_site Threads::Threads)
  add_executable(prsloom-serve src/serve/main.cpp)
  target_link_libraries(prsloom-serve PRIVATE prsloom_serve_site prsloom_http prsloom_site_watch)
else()
  message(STATUS "prsloom-serve is left out: Boost.Beast, its HTTP parser and writer, was not "
                 "found (Debian: apt-get install libboost-dev)")
endif()

find_package(PkgConfig QUIET)
# prsloom-site, the one command for a whole site. Its check parses HTML with
# gumbo; without libgumbo-dev prsloom-site is left out.
if(PKG_CONFIG_FOUND)
  pkg_check_modules(GUMBO QUIET IMPORTED_TARGET gumbo)
endif()
if(GUMBO_FOUND)
  file(GLOB PRSLOOM_STARTER_FILES CONFIGURE_DEPENDS LIST_DIRECTORIES false
       ${CMAKE_CURRENT_SOURCE_DIR}/examples/site/* ${CMAKE_CURRENT_SOURCE_DIR}/examples/site/*/*
       ${CMAKE_CURRENT_SOURCE_DIR}/examples/site/.*  ${CMAKE_CURRENT_SOURCE_DIR}/examples/blog/*
       ${CMAKE_CURRENT_SOURCE_DIR}/examples/blog/*/* ${CMAKE_CURRENT_SOURCE_DIR}/examples/blog/.*)
  set(PRSLOOM_STARTERS_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/site/starter_files.cpp)
  add_custom_command(OUTPUT ${PRSLOOM_STARTERS_CPP}
    COMMAND ${CMAKE_COMMAND} -DSITE=${CMAKE_CURRENT_SOURCE_DIR}/examples/site
            -DBLOG=${CMAKE_CURRENT_SOURCE_DIR}/examples/blog -DOUTPUT=${PRSLOOM_STARTERS_CPP}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed_starters.cmake
    DEPENDS ${PRSLOOM_STARTER_FILES} cmake/embed_starters.cmake
    COMMENT "Building the starting sites into prsloom-site")
  add_library(prsloom_site STATIC
    src/site/html_scan.cpp
    src/site/html_pieces.cpp
    src/site/link_target.cpp
    src/site/template_tags.cpp
    src/site/link_cache.cpp
    src/site/css_urls.cpp
    src/site/site_check.cpp
    src/site/own_address.cpp
    src/site/site_new.cpp
    src/site/site_program.cpp
    src/site/tag_scan.cpp
    src/site/liquid_tags.cpp
    src/site/hugo_shortcodes.cpp
    ${PRSLOOM_STARTERS_CPP})
  target_include_directories(prsloom_site PUBLIC src)
  target_link_libraries(prsloom_site PUBLIC prsloom_site_watch prsloom_serve_site PRIVATE PkgConfig::GUMBO)
  # import reads the peers' configuration and front matter with the document readers.
  if(TARGET prsloom_formats)
    target_sources(prsloom_site PRIVATE src/site/site_import.cpp src/site/import_plan.cpp
                   src/site/import_starter.cpp
                   src/site/import_config.cpp src/site/import_address.cpp src/site/import_front.cpp
                   src/site/import_files.cpp)
    target_link_libraries(prsloom_site PUBLIC prsloom_formats)
  else()
    target_sources(prsloom_site PRIVATE src/site/site_import_none.cpp)
    message(STATUS "prsloom-site import is left out: it needs the document readers (see above)")
  endif()
  # check --external fetches with libcurl's multi interface; without it that
  # option is refused and its tests say skipped.
  pkg_check_modules(CURL QUIET IMPORTED_TARGET libcurl>=7.85)
  if(CURL_FOUND)
    target_sources(prsloom_site PRIVATE src/site/external_links.cpp)
    target_link_libraries(prsloom_site PRIVATE PkgConfig::CURL)
  else()
    target_sources(prsloom_site PRIVATE src/site/external_links_none.cpp)
    message(STATUS "prsloom-site check --external is left out: libcurl was not found "
                   "(Debian: apt-get install libcurl4-openssl-dev)")
  endif()
  add_executable(prsloom-site src/site/main.cpp)
  target_link_libraries(prsloom-site PRIVATE prsloom_site)
else()
  message(STATUS "prsloom-site is left out: gumbo, the HTML parser of its check, was not found "
                 "(Debian: apt-get install libgumbo-dev pkg-config)")
endif()
