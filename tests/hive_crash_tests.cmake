# Crash safety, fault injection and concurrent saves of the hive file, with
# the saving process the tests kill (a test tool, not installed).
add_executable(marlu_hive_saver hive_saver.cpp)
target_link_libraries(marlu_hive_saver PRIVATE marlu_test_support marlu_store marlu_warnings)
if(MARLU_TEST_LINK_OPTIONS)
  target_link_options(marlu_hive_saver PRIVATE ${MARLU_TEST_LINK_OPTIONS})
endif()

# The terminal calculator's part of them needs its program.
set(hive_crash_defines MARLU_HIVE_SAVER="$<TARGET_FILE:marlu_hive_saver>")
set(hive_crash_depends marlu_hive_saver)
if(TARGET marlu32-cli)
  list(APPEND hive_crash_defines MARLU_CLI="$<TARGET_FILE:marlu32-cli>")
  list(APPEND hive_crash_depends marlu32-cli)
endif()
marlu_add_test_program(marlu_hive_crash_tests LABEL unit
  SOURCES hive_crash_test.cpp hive_fault_test.cpp hive_path_test.cpp
  LIBS marlu_test_support
  DEFINES ${hive_crash_defines}
  DEPENDS ${hive_crash_depends})

# The window's save when the flush fails.
if(MARLU_BUILD_GUI)
  marlu_add_test_program(marlu_gui_save_tests LABEL gui ENV QT_QPA_PLATFORM=offscreen OWN_MAIN
    SOURCES gui_res_main.cpp gui_save_test.cpp
    LIBS marlu_ui marlu_test_support Qt6::Test)
endif()
