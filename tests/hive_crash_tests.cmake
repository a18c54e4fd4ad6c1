# Crash safety, fault injection and concurrent saves of the hive file, with
# the saving process the tests kill (a test tool, not installed).
add_executable(marlu_hive_saver hive_saver.cpp)
target_link_libraries(marlu_hive_saver PRIVATE marlu_store marlu_warnings)

add_executable(marlu_hive_crash_tests hive_crash_test.cpp hive_fault_test.cpp)
target_link_libraries(marlu_hive_crash_tests PRIVATE marlu_test_support GTest::gtest_main
  marlu_warnings)
target_compile_definitions(marlu_hive_crash_tests PRIVATE
  MARLU_HIVE_SAVER="$<TARGET_FILE:marlu_hive_saver>" MARLU_CLI="$<TARGET_FILE:marlu32-cli>")
add_dependencies(marlu_hive_crash_tests marlu_hive_saver marlu32-cli)
gtest_discover_tests(marlu_hive_crash_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)

# The window's save when the flush fails.
if(MARLU_BUILD_GUI)
  add_executable(marlu_gui_save_tests gui_res_main.cpp gui_save_test.cpp)
  target_link_libraries(marlu_gui_save_tests PRIVATE marlu_ui marlu_test_support GTest::gtest
    marlu_warnings)
  gtest_discover_tests(marlu_gui_save_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS gui ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
