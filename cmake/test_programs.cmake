# How the test programs are compiled, included once every test target exists.
# GoogleTest's header is parsed once per test program (a precompiled header)
# instead of once per file, and the tests' own code is not optimised: the code
# under test is built as it ships, in its libraries, but optimising the test
# bodies doubles their compile time and buys no test any speed worth it. They
# keep full debug information where the build gives the programs line tables.
# The core's unit_tests are left as the build makes them: CI runs them under
# valgrind too, where unoptimised test bodies take seven times as long (the
# templates of several megabytes scanned byte by byte) and valgrind reports
# reads of the unoptimised code that the optimised code does not make.
# The first one found makes the precompiled header: one compiled without
# definitions of its own, since a header made with a definition serves no
# program that lacks it (the end-to-end programs name their fixtures so).
set(PRSLOOM_TEST_PROGRAMS companion_unit_tests site_unit_tests md_unit_tests formats_unit_tests
    e2e_tests md_e2e_tests)
set(pch_owner "")
foreach(program IN LISTS PRSLOOM_TEST_PROGRAMS)
  if(TARGET ${program})
    # One precompiled header, made for the first test program, serves them all.
    if(pch_owner STREQUAL "")
      target_precompile_headers(${program} PRIVATE <gtest/gtest.h> <string> <vector>)
      set(pch_owner ${program})
    else()
      target_precompile_headers(${program} REUSE_FROM ${pch_owner})
    endif()
    # (_FORTIFY_SOURCE wants optimised code, and says so in a warning.)
    if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
      target_compile_options(${program} PRIVATE -O0 -g)
    endif()
  endif()
endforeach()

# What the tsan preset's tests run (its filter: prsloom-md's tests, and those
# of prsloom-serve and of the companions' threads): every program of the
# build but the test programs whose tests it never runs, so that the slow
# build of the thread sanitizer builds no test that it does not run, and a
# new helper program of a test it runs is built without being named here.
set(PRSLOOM_TSAN_UNRUN unit_tests e2e_tests prsloom_faulty site_unit_tests formats_unit_tests)
function(prsloom_programs_below folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  set(found "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(below IN LISTS folders)
    prsloom_programs_below(${below} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
prsloom_programs_below(${PROJECT_SOURCE_DIR} programs)
list(REMOVE_ITEM programs ${PRSLOOM_TSAN_UNRUN})
add_custom_target(threaded_tests)
add_dependencies(threaded_tests ${programs})
