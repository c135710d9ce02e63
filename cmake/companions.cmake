# The companions beside prsloom, Linux only: prsloom-watch and prsloom-serve,
# and what they share (src/site_watch: a log's inputs, the file watcher, the
# child runs). prsloom-serve needs cpp-httplib; without it, it is left out.
add_library(prsloom_site_watch STATIC
  src/site_watch/log_inputs.cpp
  src/site_watch/child_process.cpp
  src/site_watch/file_watch.cpp
  src/site_watch/site_build.cpp
  src/site_watch/stop_signals.cpp
  src/site_watch/site_files.cpp
  src/site_watch/companion_options.cpp
)
target_include_directories(prsloom_site_watch PUBLIC src)
configure_file(src/site_watch/companion_version.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/site_watch/companion_version.h @ONLY)
target_include_directories(prsloom_site_watch PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)

add_executable(prsloom-watch src/watch/main.cpp)
target_link_libraries(prsloom-watch PRIVATE prsloom_site_watch)

# What prsloom-serve answers, without the HTTP library: tested without a socket.
add_library(prsloom_serve_site STATIC
  src/serve/site_handler.cpp
  src/serve/reload_script.cpp
  src/serve/live_state.cpp
  src/serve/serve_options.cpp
)
target_include_directories(prsloom_serve_site PUBLIC src)
target_link_libraries(prsloom_serve_site PUBLIC prsloom_site_watch)

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(CPP_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
endif()
if(CPP_HTTPLIB_FOUND)
  find_package(Threads REQUIRED)
  add_library(prsloom_http STATIC src/serve/http_server.cpp)
  target_include_directories(prsloom_http PUBLIC src)
  target_link_libraries(prsloom_http PRIVATE PkgConfig::CPP_HTTPLIB PUBLIC Threads::Threads)
  add_executable(prsloom-serve src/serve/main.cpp)
  target_link_libraries(prsloom-serve PRIVATE prsloom_serve_site prsloom_http prsloom_site_watch)
else()
  message(STATUS "prsloom-serve is left out: cpp-httplib was not found "
                 "(Debian: apt-get install libcpp-httplib-dev pkg-config)")
endif()
