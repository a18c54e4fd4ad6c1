# The calculator window, driven offscreen through its real widgets.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

add_executable(marlu_gui_tests gui_res_main.cpp gui_main_test.cpp gui_dialogs_test.cpp)
target_link_libraries(marlu_gui_tests PRIVATE marlu_ui marlu_test_support Qt6::Test GTest::gtest
  marlu_warnings)
gtest_discover_tests(marlu_gui_tests DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS gui ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# The window program itself, started and signalled as a user's session would.
add_executable(marlu_gui_app_tests gui_app_test.cpp)
target_link_libraries(marlu_gui_app_tests PRIVATE GTest::gtest_main marlu_warnings)
target_compile_definitions(marlu_gui_app_tests PRIVATE MARLU_GUI="$<TARGET_FILE:marlu32>")
add_dependencies(marlu_gui_app_tests marlu32)
gtest_discover_tests(marlu_gui_app_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS gui)
