# The same table of terminal calculator runs through this build's program and
# through a Windows build's marlu32-cli.exe under Wine, compared byte for
# byte, and the Windows program at a console (label windows).  Registered in
# a Linux build given the Windows build folder:
# cmake -DMARLU_WINDOWS_BUILD=<folder of make windows>.
set(MARLU_WINDOWS_BUILD "" CACHE PATH
  "Windows build folder whose marlu32-cli.exe the table test compares with this build's")
if(WIN32 OR NOT MARLU_WINDOWS_BUILD)
  return()
endif()
# wine64 itself: the wine script's hint about a missing wine32 would be
# output of the program's.
find_program(MARLU_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(MARLU_WINE NAMES wine64 wine REQUIRED)
find_program(MARLU_WINEBOOT NAMES wineboot REQUIRED)
find_program(MARLU_WINESERVER NAMES wineserver PATHS /usr/lib/wine REQUIRED)
get_filename_component(windows_build ${MARLU_WINDOWS_BUILD} ABSOLUTE)
# The same program at a console of Wine's (a pseudo-terminal) too.  The tests
# share one Wine prefix, made by the first.
marlu_add_test_program(marlu_cli_table_tests LABEL windows
  SOURCES windows/cli_table_test.cpp windows/cli_console_test.cpp
  LIBS marlu_test_support
  DEFINES MARLU_CLI="$<TARGET_FILE:marlu32-cli>"
    MARLU_CLI_WINDOWS="${windows_build}/cli/marlu32-cli.exe"
    MARLU_WINE="${MARLU_WINE}" MARLU_WINEBOOT="${MARLU_WINEBOOT}"
    MARLU_WINESERVER="${MARLU_WINESERVER}"
    MARLU_WINE_PREFIX="${CMAKE_CURRENT_BINARY_DIR}/wine-cli-table"
  DEPENDS marlu32-cli
  PROPERTIES RESOURCE_LOCK marlu_wine_cli_table)
