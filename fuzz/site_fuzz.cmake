# The libFuzzer target of prsloom-site's scans of pages and style sheets,
# included from the top-level CMakeLists.txt once prsloom_site exists.
set(PRSLOOM_SITE_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                            -fno-omit-frame-pointer)
target_compile_options(prsloom_site PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                       -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(prsloom-site PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
add_executable(site_scan_fuzz fuzz/site_scan_fuzz.cpp)
target_compile_options(site_scan_fuzz PRIVATE ${PRSLOOM_SITE_FUZZ_FLAGS})
target_link_options(site_scan_fuzz PRIVATE ${PRSLOOM_SITE_FUZZ_FLAGS})
target_link_libraries(site_scan_fuzz PRIVATE prsloom_site)
set_target_properties(site_scan_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
# The rewriting of template tags by prsloom-site import.
add_executable(tag_rewrite_fuzz fuzz/tag_rewrite_fuzz.cpp)
target_compile_options(tag_rewrite_fuzz PRIVATE ${PRSLOOM_SITE_FUZZ_FLAGS})
target_link_options(tag_rewrite_fuzz PRIVATE ${PRSLOOM_SITE_FUZZ_FLAGS})
target_link_libraries(tag_rewrite_fuzz PRIVATE prsloom_site)
set_target_properties(tag_rewrite_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
# The image library under build --images, when this build has it.
if(VIPS_FOUND)
  # The resizing unit's own source, compiled here with the fuzzer's instrumentation.
  add_executable(image_resize_fuzz fuzz/image_resize_fuzz.cpp src/site_watch/image_resize.cpp)
  target_include_directories(image_resize_fuzz PRIVATE src)
  target_compile_options(image_resize_fuzz PRIVATE ${PRSLOOM_SITE_FUZZ_FLAGS})
  target_link_options(image_resize_fuzz PRIVATE ${PRSLOOM_SITE_FUZZ_FLAGS})
  target_link_libraries(image_resize_fuzz PRIVATE PkgConfig::VIPS)
  set_target_properties(image_resize_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
