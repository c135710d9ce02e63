# Copies the example site into the build folder and builds it there with
# "prsloom /c1", so the source tree stays clean; then says where the pages are.
file(REMOVE_RECURSE "${DEST}")
file(COPY "${SOURCE}/" DESTINATION "${DEST}")
execute_process(COMMAND "${PRSLOOM}" /c1 WORKING_DIRECTORY "${DEST}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "prsloom failed with status ${status}")
endif()
message(STATUS "The example site was built: open ${DEST}/out/index.html")
