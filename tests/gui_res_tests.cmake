# The window's groundwork: resources as data, the dialog builder, fonts,
# pictures and the language of Qt's texts.  Runs offscreen.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

marlu_add_test_program(marlu_gui_res_tests LABEL gui ENV QT_QPA_PLATFORM=offscreen OWN_MAIN
  SOURCES
    gui_res_main.cpp
    gui_res_data_test.cpp
    gui_res_builder_test.cpp
    gui_res_platform_test.cpp
  LIBS marlu_platform_gui Qt6::Test)
