# Makes the Debian package afresh into OUTPUT_DIR with the build's CPack
# configuration CPACK_CONFIG, and fails unless exactly one .deb came out.
#   cmake -DCPACK_CONFIG=.../CPackConfig.cmake -DOUTPUT_DIR=... -P package_deb.cmake
cmake_minimum_required(VERSION 3.25)

get_filename_component(cmakeBin "${CMAKE_COMMAND}" DIRECTORY)
find_program(CPACK_EXECUTABLE cpack HINTS "${cmakeBin}" REQUIRED)

file(REMOVE_RECURSE "${OUTPUT_DIR}")
execute_process(
  COMMAND "${CPACK_EXECUTABLE}" -G DEB --config "${CPACK_CONFIG}" -B "${OUTPUT_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}")
endif()
file(GLOB debs "${OUTPUT_DIR}/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} .deb files in ${OUTPUT_DIR}: ${debs}")
endif()
