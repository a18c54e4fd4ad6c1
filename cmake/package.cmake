# The Debian package, made by CPack from the installation layout
# (install.cmake): `make package` at the top, or `cpack -G DEB` in the build
# folder.  Depends comes from dpkg-shlibdeps on the installed programs;
# Recommends names what the window uses without linking to it: the fonts its
# dialogs map to and Qt's own Japanese texts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marlu32)
set(CPACK_PACKAGE_VENDOR Sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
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
