# Desktop integration and the Debian package (ctest label `package`): the
# desktop entry, the AppStream metainfo and the manual pages checked by their
# own validators and against each other, then the .deb that CPack makes from
# the installed layout, unpacked and run.  The fixture test package_deb_build
# makes the .deb into package-test/ of the build folder, so these tests need
# nothing beyond the build itself.  The package holds the window, so they
# need it too.
if(NOT MARLU_BUILD_GUI OR WIN32) # the Windows packages: gui_windows_tests.cmake
  return()
endif()

find_program(DESKTOP_FILE_VALIDATE_EXECUTABLE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI_EXECUTABLE appstreamcli REQUIRED)
find_program(MAN_EXECUTABLE man REQUIRED)
find_program(DPKG_EXECUTABLE dpkg REQUIRED)
find_program(DPKG_DEB_EXECUTABLE dpkg-deb REQUIRED)

# The files as the source tree holds them and the build makes them
# (cmake/install.cmake writes into packaging/ of the build folder).
marlu_add_test_program(marlu_package_data_tests LABEL package SOURCES package_data_test.cpp
  LIBS marlu_test_support marlu_platform
  DEFINES
    MARLU_DESKTOP_FILE_VALIDATE="${DESKTOP_FILE_VALIDATE_EXECUTABLE}"
    MARLU_APPSTREAMCLI="${APPSTREAMCLI_EXECUTABLE}"
    MARLU_MAN="${MAN_EXECUTABLE}"
    MARLU_CMAKE="${CMAKE_COMMAND}"
    MARLU_CLI="$<TARGET_FILE:marlu32-cli>"
    MARLU_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MARLU_DATA_DIR="${PROJECT_BINARY_DIR}/packaging"
    MARLU_PROJECT_VERSION="${PROJECT_VERSION}"
  DEPENDS marlu32-cli marlu_desktop_data)

# The package itself.
set(debDir ${PROJECT_BINARY_DIR}/package-test)
add_test(NAME package_deb_build
  COMMAND ${CMAKE_COMMAND} -DCPACK_CONFIG=${PROJECT_BINARY_DIR}/CPackConfig.cmake
    -DOUTPUT_DIR=${debDir} -P ${CMAKE_CURRENT_SOURCE_DIR}/package_deb.cmake)
set_tests_properties(package_deb_build PROPERTIES LABELS package FIXTURES_SETUP marlu_deb
  TIMEOUT 600)

marlu_add_test_program(marlu_package_deb_tests LABEL package SOURCES package_deb_test.cpp
  LIBS marlu_test_support
  DEFINES
    MARLU_APPSTREAMCLI="${APPSTREAMCLI_EXECUTABLE}"
    MARLU_DPKG="${DPKG_EXECUTABLE}"
    MARLU_DPKG_DEB="${DPKG_DEB_EXECUTABLE}"
    MARLU_DEB_DIR="${debDir}"
    MARLU_PROJECT_VERSION="${PROJECT_VERSION}"
  PROPERTIES FIXTURES_REQUIRED marlu_deb)
