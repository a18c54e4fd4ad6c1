# Crash safety, fault injection and concurrent saves of the hive file, with
# the saving process the tests kill (a test tool, not installed).
add_executable(marlu_hive_saver hive_saver.cpp)
target_link_libraries(marlu_hive_saver PRIVATE marlu_store marlu_warnings)

marlu_add_test_program(marlu_hive_crash_tests LABEL unit
  SOURCES hive_crash_test.cpp hive_fault_test.cpp
  LIBS marlu_test_support
  DEFINES MARLU_HIVE_SAVER="$<TARGET_FILE:marlu_hive_saver>" MARLU_CLI="$<TARGET_FILE:marlu32-cli>"
  DEPENDS marlu_hive_saver marlu32-cli)

# The window's save when the flush fails.
if(MARLU_BUILD_GUI)
  marlu_add_test_program(marlu_gui_save_tests LABEL gui ENV QT_QPA_PLATFORM=offscreen OWN_MAIN
    SOURCES gui_res_main.cpp gui_save_test.cpp
    LIBS marlu_ui marlu_test_support Qt6::Test)
endif()
