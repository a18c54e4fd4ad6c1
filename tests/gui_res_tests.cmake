# The window's groundwork: resources as data, the dialog builder, fonts,
# pictures and the language of Qt's texts.  Runs offscreen.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

add_executable(marlu_gui_res_tests
  gui_res_main.cpp
  gui_res_data_test.cpp
  gui_res_builder_test.cpp
  gui_res_platform_test.cpp
)
target_link_libraries(marlu_gui_res_tests PRIVATE marlu_platform_gui Qt6::Test GTest::gtest
  marlu_warnings)
gtest_discover_tests(marlu_gui_res_tests DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS gui ENVIRONMENT QT_QPA_PLATFORM=offscreen)
