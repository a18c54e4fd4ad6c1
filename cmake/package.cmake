# The packages CPack makes from the installation layout: on Linux the
# Debian package (install.cmake; `make package` at the top, or `cpack -G DEB`
# in the build folder), on Windows a zip and an installer
# (install-windows.cmake; `make package-windows`).
set(CPACK_PACKAGE_NAME marlu32)
set(CPACK_PACKAGE_VENDOR Sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "expression calculator with variables")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Marlu32 evaluates a typed line: C-like operators, decimal, hexadecimal\n"
  "and binary literals, thirty mathematical functions, variables and\n"
  "assignments.  Variables can also be defined by expressions, which are\n"
  "recomputed after every calculation.\n"
  "\n"
  "This package holds the Qt window, marlu32 (English and Japanese), and\n"
  "the terminal calculator, marlu32-cli, which scripts can drive.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The zip unpacks to one folder, marlu32-VERSION-win64, that runs where it
  # lies.  The installer puts the same folder under the user's own programs
  # or, chosen by an administrator, under Program Files for every user of the
  # machine, with a Start-menu entry and an uninstaller, listed under Apps;
  # the variables are each user's own, in the registry.  Its script is our
  # own, packaging/windows/NSIS.template.in, which says what it does.
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME marlu32-${PROJECT_VERSION}-win64)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Marlu32)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Marlu32)
  # Our copyright and every third-party licence (install-windows.cmake).
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/packaging/license-page.txt)
  list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows) # the script
  set(CPACK_NSIS_PACKAGE_NAME Marlu32)
  set(CPACK_NSIS_DISPLAY_NAME Marlu32)
  set(CPACK_NSIS_INSTALLED_ICON_NAME marlu32.exe)
  if(MARLU_WINDOWS_ICON)
    set(CPACK_NSIS_MUI_ICON ${MARLU_WINDOWS_ICON})
    set(CPACK_NSIS_MUI_UNIICON ${MARLU_WINDOWS_ICON})
  else()
    set(CPACK_NSIS_MUI_ICON "\${NSISDIR}/Contrib/Graphics/Icons/modern-install.ico")
    set(CPACK_NSIS_MUI_UNIICON "\${NSISDIR}/Contrib/Graphics/Icons/modern-uninstall.ico")
  endif()
  include(CPack)
  return()
endif()

# Depends comes from dpkg-shlibdeps on the installed programs; Recommends
# names what the window uses without linking to it: the fonts its dialogs
# map to and Qt's own Japanese texts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # marlu32_VERSION-RELEASE_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
if(NOT DEFINED CPACK_DEBIAN_PACKAGE_MAINTAINER) # a packager may give another with -D
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "Marlu32 maintainers <maintainers@users.noreply.c-seed-cba62c51.example>")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, fonts-liberation2, qt6-translations-l10n")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# `make package_source` packs the sources, without builds or the history.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME marlu32-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")

include(CPack)
