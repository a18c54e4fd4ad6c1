# Installation layout on Windows: one folder that holds the two programs,
# the Qt and C++ runtime DLLs the window loads, Qt's plugins beside them and
# a qt.conf that points Qt there, Qt's Japanese texts, a README for users,
# the copyright and the licences of the third-party parts (licenses/).  There
# is no windeployqt for this Qt: every file is named here.
# The zip and the installer are made from this layout (package.cmake).
include(${PROJECT_SOURCE_DIR}/res/windows/resources.cmake)
if(MARLU_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
endif()
marlu_windows_resources(marlu32-cli "Marlu32 terminal calculator")

set(MARLU_WINDOWS_DATA_DIR ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS marlu32-cli RUNTIME DESTINATION .)

# The texts of the folder are Windows text: CRLF line ends, UTF-8.
# marlu_windows_text(SOURCE DEST): SOURCE with CRLF line ends as DEST.
function(marlu_windows_text source dest)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "${source} is missing: the Windows packages need it (scripts/install-deps --windows)")
  endif()
  file(READ "${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${dest}" "${text}")
endfunction()

# The licences of what the folder holds besides the programs' own code, from
# the Debian packages it was built from: Qt from qt6-base's source (as
# scripts/build-qt-windows builds it), the C++ runtime (libstdc++, libgcc:
# the window's DLLs, and linked into the terminal calculator), and
# mingw-w64's runtime and winpthreads in both.  Each copyright file names the
# licences of its parts; the GPL and LGPL texts it refers to are Debian's
# common licences.
set(licenseFiles
  GCC-runtime.txt /usr/share/doc/gcc-mingw-w64-base/copyright
  mingw-w64.txt /usr/share/doc/mingw-w64-common/copyright
  GPL-3.txt /usr/share/common-licenses/GPL-3)
string(CONCAT thirdParty
  "\n\nOther software in this folder\n"
  "=============================\n\n"
  "The programs are built with, and the folder holds, software of others under\n"
  "licences of their own.  Their full texts are in the folder \"licenses\".\n\n")
if(MARLU_BUILD_GUI)
  execute_process(COMMAND dpkg-query -W -f=\${Version} qt6-base-dev
    OUTPUT_VARIABLE qtDebianVersion RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR qtDebianVersion STREQUAL "")
    set(qtDebianVersion ${Qt6_VERSION})
  endif()
  list(PREPEND licenseFiles
    Qt.txt /usr/share/doc/libqt6core6/copyright
    LGPL-3.txt /usr/share/common-licenses/LGPL-3)
  string(APPEND thirdParty
    "Qt ${Qt6_VERSION} (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, plugins\\, translations\\)\n"
    "  Copyright (C) The Qt Company Ltd. and other contributors.\n"
    "  Used under the GNU Lesser General Public License version 3\n"
    "  (licenses\\LGPL-3.txt, which adds to licenses\\GPL-3.txt).  Qt holds\n"
    "  copies of zlib, PCRE2, HarfBuzz, FreeType, libpng, libjpeg,\n"
    "  double-conversion and md4c, each under a licence of its own; the\n"
    "  copyright and licence of every part of Qt: licenses\\Qt.txt.  These\n"
    "  DLLs are built from Debian's source package qt6-base ${qtDebianVersion}\n"
    "  (https://sources.debian.org/src/qt6-base/); the window works with a Qt\n"
    "  of the same version built by you and put in their place.\n\n")
endif()
set(gccDlls "")
set(pthreadDll "")
if(MARLU_BUILD_GUI)
  set(gccDlls " (libstdc++-6.dll, libgcc_s_seh-1.dll)")
  set(pthreadDll " (libwinpthread-1.dll)")
endif()
string(APPEND thirdParty
  "GCC's runtime libraries, libstdc++ and libgcc${gccDlls}\n"
  "  Copyright (C) Free Software Foundation, Inc.\n"
  "  Under the GNU General Public License version 3 (licenses\\GPL-3.txt) with\n"
  "  the GCC Runtime Library Exception version 3.1, which lets programs that\n"
  "  GCC compiled carry them under licences of their own: licenses\\GCC-runtime.txt.\n\n"
  "The mingw-w64 runtime and winpthreads${pthreadDll}\n"
  "  Copyright (C) the mingw-w64 project and others.\n"
  "  Under the MIT (expat), Zope Public License 2.1 and other permissive\n"
  "  licences, as licenses\\mingw-w64.txt lists for each part.\n")
file(READ ${PROJECT_SOURCE_DIR}/packaging/copyright copyright)
file(WRITE ${MARLU_WINDOWS_DATA_DIR}/copyright.lf "${copyright}${thirdParty}")
marlu_windows_text(${MARLU_WINDOWS_DATA_DIR}/copyright.lf ${MARLU_WINDOWS_DATA_DIR}/copyright.txt)
# The installer's licence page: all of it, after a UTF-8 byte-order mark,
# without which the page would read the text in the ANSI code page.
set(licensePage ${MARLU_WINDOWS_DATA_DIR}/license-page.txt)
file(READ ${MARLU_WINDOWS_DATA_DIR}/copyright.txt pageText)
set(MARLU_WINDOWS_LICENSES "")
while(licenseFiles)
  list(POP_FRONT licenseFiles name source)
  marlu_windows_text(${source} ${MARLU_WINDOWS_DATA_DIR}/licenses/${name})
  list(APPEND MARLU_WINDOWS_LICENSES ${MARLU_WINDOWS_DATA_DIR}/licenses/${name})
  file(READ ${MARLU_WINDOWS_DATA_DIR}/licenses/${name} text)
  string(APPEND pageText "\r\n\r\n==== licenses\\${name} ====\r\n\r\n${text}")
endwhile()
string(ASCII 239 187 191 bom)
file(WRITE ${licensePage} "${bom}${pageText}")

# What a user reads first, with the version and the programs this build has.
set(MARLU_VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
  ${MARLU_WINDOWS_DATA_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${MARLU_WINDOWS_DATA_DIR}/copyright.txt ${MARLU_WINDOWS_DATA_DIR}/README.txt
  DESTINATION .)
install(FILES ${MARLU_WINDOWS_LICENSES} DESTINATION licenses)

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
