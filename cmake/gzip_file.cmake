# cmake -DINPUT=... -DOUTPUT=... [-DVERSION=...] -P gzip_file.cmake
# Compresses INPUT into OUTPUT with gzip -9n, the same bytes on every build;
# with VERSION set, "@PROJECT_VERSION@" in the text becomes that version first.
get_filename_component(name "${INPUT}" NAME)
set(source "${INPUT}")
if(DEFINED VERSION)
  file(READ "${INPUT}" text)
  string(REPLACE "@PROJECT_VERSION@" "${VERSION}" text "${text}")
  set(source "${OUTPUT}.in")
  file(WRITE "${source}" "${text}")
endif()
execute_process(COMMAND gzip -9 -n -c "${source}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${name}")
endif()
