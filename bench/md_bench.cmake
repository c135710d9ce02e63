# prsloom-md's side-by-side comparison (md_compare.py), included from the
# top-level CMakeLists.txt after cmake/markdown.cmake. The bench-compare
# preset builds it with "compare"; it writes md-compare.txt into the build
# folder. Without prsloom-md, Python 3 or cmark-gfm it only says what is missing.
find_package(Python3 COMPONENTS Interpreter)
find_program(PRSLOOM_CMARK_GFM cmark-gfm)
if(NOT PRSLOOM_MD_BUILT OR NOT Python3_Interpreter_FOUND OR NOT PRSLOOM_CMARK_GFM)
  add_custom_target(compare-md COMMAND ${CMAKE_COMMAND} -E echo
    "compare-md left out: it needs prsloom-md, Python 3 and cmark-gfm (Debian: apt-get install cmark-gfm)")
  return()
endif()
set(PRSLOOM_MD_COMPARE_ARGS "" CACHE STRING "Further arguments for bench/md_compare.py, such as --posts 1000")
separate_arguments(md_compare_args UNIX_COMMAND "${PRSLOOM_MD_COMPARE_ARGS}")
add_custom_target(compare-md
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/bench/md_compare.py
          --md $<TARGET_FILE:prsloom-md> --prsloom $<TARGET_FILE:prsloom>
          --report ${CMAKE_BINARY_DIR}/md-compare.txt ${md_compare_args}
  DEPENDS prsloom prsloom-md
  USES_TERMINAL
  VERBATIM)
