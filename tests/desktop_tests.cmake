# The real marlu32 on an X desktop (Xvfb and openbox, started by the suite):
# input through XTest, the window read back through the accessibility bus.
# One test per group; a group skips (77) where no display server can start,
# and fails instead when CI is set.  The groups run one after another: each
# is timed by its own window manager, not by nine others beside it.
if(WIN32) # the Windows window on a desktop: gui_windows_tests.cmake
  return()
endif()
set(MARLU_DESKTOP_GROUPS Bases Closing ClosingModal Dialogs Keyboard LiveMerge ModalMinimize Paste Picker Placement Shortcuts VariableList Windows)
foreach(group IN LISTS MARLU_DESKTOP_GROUPS)
  add_test(NAME desktop.${group}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/desktop/run-desktop $<TARGET_FILE:marlu32> ${group})
  set_tests_properties(desktop.${group} PROPERTIES LABELS desktop SKIP_RETURN_CODE 77 TIMEOUT 280
    RESOURCE_LOCK marlu_desktop
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;MARLU_CLI=$<TARGET_FILE:marlu32-cli>")
endforeach()
