# The libFuzzer targets of the document readers, one per reader, included
# from the top-level CMakeLists.txt once prsloom_formats exists.
set(PRSLOOM_FORMATS_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                               -fno-omit-frame-pointer)
target_compile_options(prsloom_formats PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                       -fno-sanitize-recover=all -fno-omit-frame-pointer)
foreach(reader IN ITEMS yaml toml json)
  add_executable(${reader}_reader_fuzz fuzz/${reader}_reader_fuzz.cpp)
  target_compile_options(${reader}_reader_fuzz PRIVATE ${PRSLOOM_FORMATS_FUZZ_FLAGS})
  target_link_options(${reader}_reader_fuzz PRIVATE ${PRSLOOM_FORMATS_FUZZ_FLAGS})
  target_include_directories(${reader}_reader_fuzz PRIVATE fuzz)
  target_link_libraries(${reader}_reader_fuzz PRIVATE prsloom_formats)
  set_target_properties(${reader}_reader_fuzz PROPERTIES
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
