# Installation layout on Windows: one folder that holds the two programs,
# the Qt and C++ runtime DLLs the window loads, Qt's plugins beside them and
# a qt.conf that points Qt there, Qt's Japanese texts, the README and the
# licence.  There is no windeployqt for this Qt: every file is named here.
# The zip and the installer are made from this layout (package.cmake).
include(${PROJECT_SOURCE_DIR}/res/windows/resources.cmake)
if(MARLU_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
endif()
marlu_windows_resources(marlu32-cli "Marlu32 terminal calculator")

set(MARLU_WINDOWS_DATA_DIR ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS marlu32-cli RUNTIME DESTINATION .)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright
  ${MARLU_WINDOWS_DATA_DIR}/copyright.txt COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/README.md ${MARLU_WINDOWS_DATA_DIR}/README.txt COPYONLY)
install(FILES ${MARLU_WINDOWS_DATA_DIR}/copyright.txt ${MARLU_WINDOWS_DATA_DIR}/README.txt
  DESTINATION .)

if(MARLU_BUILD_GUI)
  install(TARGETS marlu32 RUNTIME DESTINATION .)

  # Qt: the three libraries, the platform plugin and the native style.
  install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
    DESTINATION .)
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION plugins/platforms)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION plugins/styles)

  # Qt is built against the shared C++ runtime of the cross compiler; the
  # window takes it too (the terminal calculator links it statically).
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The C++ runtime ${dll} is not where ${CMAKE_CXX_COMPILER} says")
    endif()
    file(REAL_PATH "${path}" path)
    install(FILES ${path} DESTINATION .)
  endforeach()

  # Qt's own Japanese texts (buttons of message boxes, edit menus): Debian's
  # translations of the same Qt version.
  find_file(MARLU_QTBASE_JA qtbase_ja.qm PATHS /usr/share/qt6/translations
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  install(FILES ${MARLU_QTBASE_JA} DESTINATION translations)

  # The DLLs come with their symbols (the runtime's alone are 25 MB); an
  # installation that strips (the packages, or cmake --install --strip)
  # strips them as it does the programs.
  set(dlls Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll
    libwinpthread-1.dll plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(dll ${dlls})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dll}\" RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR \"Could not strip \${dll}\")
        endif()
      endforeach()
    endif()")

  # Without it Qt would look for its plugins and translations one folder up.
  file(WRITE ${MARLU_WINDOWS_DATA_DIR}/qt.conf
    "[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n")
  install(FILES ${MARLU_WINDOWS_DATA_DIR}/qt.conf DESTINATION .)

  marlu_windows_icon(MARLU_WINDOWS_ICON)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
