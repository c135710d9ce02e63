# The libFuzzer target of prsloom-md, included from the top-level
# CMakeLists.txt once prsloom_md exists (fuzz/CMakeLists.txt comes before it).
set(PRSLOOM_MD_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                          -fno-omit-frame-pointer)
target_compile_options(prsloom_md PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                       -fno-sanitize-recover=all -fno-omit-frame-pointer)
# The program itself, built from the same libraries, links the sanitizer runtimes.
target_link_options(prsloom-md PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
add_executable(md_roundtrip_fuzz fuzz/md_roundtrip_fuzz.cpp fuzz/fuzz_support.cpp)
target_compile_options(md_roundtrip_fuzz PRIVATE ${PRSLOOM_MD_FUZZ_FLAGS})
target_link_options(md_roundtrip_fuzz PRIVATE ${PRSLOOM_MD_FUZZ_FLAGS})
target_include_directories(md_roundtrip_fuzz PRIVATE fuzz)
target_link_libraries(md_roundtrip_fuzz PRIVATE prsloom_md)
set_target_properties(md_roundtrip_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
# The math of posts, and the CSV reader of data files.
foreach(target IN ITEMS math_spans csv_reader)
  add_executable(${target}_fuzz fuzz/${target}_fuzz.cpp)
  target_compile_options(${target}_fuzz PRIVATE ${PRSLOOM_MD_FUZZ_FLAGS})
  target_link_options(${target}_fuzz PRIVATE ${PRSLOOM_MD_FUZZ_FLAGS})
  target_include_directories(${target}_fuzz PRIVATE fuzz)
  target_link_libraries(${target}_fuzz PRIVATE prsloom_md)
  set_target_properties(${target}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
