# The calculator window, driven offscreen through its real widgets.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

marlu_add_test_program(marlu_gui_tests LABEL gui ENV QT_QPA_PLATFORM=offscreen OWN_MAIN
  SOURCES gui_res_main.cpp gui_main_test.cpp gui_dialogs_test.cpp gui_live_test.cpp
  LIBS marlu_ui marlu_test_support Qt6::Test)

if(WIN32)
  # The test programs take Qt from its build folder, which has no
  # translations: Qt's Japanese texts come from the build machine's Qt
  # translations, the same version (qt.conf beside the programs).
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf
    "[Paths]\nPrefix = Z:${MARLU_QT_WINDOWS}\nTranslations = Z:/usr/share/qt6/translations\n")
  include(${CMAKE_CURRENT_LIST_DIR}/gui_windows_tests.cmake)
  return()
endif()

# The window program itself, started and signalled as a user's session would.
marlu_add_test_program(marlu_gui_app_tests LABEL gui SOURCES gui_app_test.cpp
  LIBS marlu_test_support
  DEFINES MARLU_GUI="$<TARGET_FILE:marlu32>" MARLU_VERSION="${PROJECT_VERSION}" DEPENDS marlu32)
