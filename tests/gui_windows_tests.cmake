# The Windows programs under Wine and the Windows packages (ctest label
# windows): their resources and imports, the installed window on an X
# desktop (Xvfb and openbox) driven by xdotool and read back through the
# registry, and the zip and the installer in fresh Wine prefixes.  Each test
# that needs Wine makes its own prefix under windows-test/ of the build
# folder.
find_program(MARLU_XDOTOOL xdotool REQUIRED)
find_program(MARLU_OBJDUMP ${MARLU_MINGW_TRIPLET}-objdump REQUIRED)
set(winTestDir ${PROJECT_BINARY_DIR}/windows-test)

add_test(NAME windows.gui_imports
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/gui_imports_test.sh ${MARLU_OBJDUMP}
    $<TARGET_FILE:marlu32> $<TARGET_FILE:marlu32-cli>)
set_tests_properties(windows.gui_imports PROPERTIES LABELS windows)

# Run under Wine as a Windows program (the cross-compiling emulator).
add_executable(marlu_gui_resources_check windows/gui_resources_check.cpp)
target_link_libraries(marlu_gui_resources_check PRIVATE version marlu_warnings)
target_compile_definitions(marlu_gui_resources_check PRIVATE UNICODE _UNICODE)
target_link_options(marlu_gui_resources_check PRIVATE -municode -static)
add_test(NAME windows.gui_resources
  COMMAND marlu_gui_resources_check ${PROJECT_VERSION} $<TARGET_FILE:marlu32> $<TARGET_FILE:marlu32-cli>)
set_tests_properties(windows.gui_resources PROPERTIES LABELS windows ${MARLU_TEST_FIXTURES})
# The window and the terminal calculator in one folder, as installed.
add_test(NAME windows.gui_install
  COMMAND sh -c "rm -rf \"$1\" && \"$2\" --install \"$3\" --prefix \"$1\" >/dev/null"
    sh ${winTestDir}/tree ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
set_tests_properties(windows.gui_install PROPERTIES LABELS windows FIXTURES_SETUP marlu_windows_tree)

# Ends the session for the window as Windows does, under Wine.
add_executable(marlu_gui_endsession windows/gui_endsession.cpp)
target_link_libraries(marlu_gui_endsession PRIVATE marlu_warnings)
target_compile_definitions(marlu_gui_endsession PRIVATE UNICODE _UNICODE)
target_link_options(marlu_gui_endsession PRIVATE -municode -static)
# The family of the English dialogs' font, under Wine (beside the window's
# DLLs in a copy of the installed folder).
add_executable(marlu_gui_fonts_check windows/gui_fonts_check.cpp)
target_link_libraries(marlu_gui_fonts_check PRIVATE marlu_platform_gui marlu_warnings)
add_test(NAME windows.gui_window
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/gui_window_test.sh ${winTestDir}/tree ${winTestDir}/window
    $<TARGET_FILE:marlu_gui_endsession> $<TARGET_FILE:marlu_gui_fonts_check>)
set_tests_properties(windows.gui_window PROPERTIES LABELS windows FIXTURES_REQUIRED marlu_windows_tree
  SKIP_RETURN_CODE 77 TIMEOUT 600)

# --help and --version at a terminal, at a console and into a file.
add_test(NAME windows.gui_console
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/gui_console_test.sh ${winTestDir}/tree ${winTestDir}/console
    ${PROJECT_VERSION})
set_tests_properties(windows.gui_console PROPERTIES LABELS windows FIXTURES_REQUIRED marlu_windows_tree
  TIMEOUT 300)

# The window following the terminal calculator's saves into the registry.
add_test(NAME windows.gui_live
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/gui_live_test.sh ${winTestDir}/tree ${winTestDir}/live)
set_tests_properties(windows.gui_live PROPERTIES LABELS windows FIXTURES_REQUIRED marlu_windows_tree
  SKIP_RETURN_CODE 77 TIMEOUT 600)

add_test(NAME windows.package
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/package_test.sh ${PROJECT_BINARY_DIR}/CPackConfig.cmake
    ${winTestDir}/package ${PROJECT_VERSION})
set_tests_properties(windows.package PROPERTIES LABELS windows TIMEOUT 900)
