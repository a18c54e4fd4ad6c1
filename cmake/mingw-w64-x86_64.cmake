# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, which std::thread, std::mutex and std::condition_variable need).
# Used by `make windows` and by scripts/build-qt-windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MARLU_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MARLU_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MARLU_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MARLU_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${MARLU_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MARLU_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries, headers and packages come from the Windows side only; programs
# (byacc, Qt's moc and rcc) run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MARLU_MINGW_TRIPLET})
# Qt for Windows (scripts/build-qt-windows) lives outside that root.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MARLU_QT_WINDOWS)
if(MARLU_QT_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${MARLU_QT_WINDOWS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must look at the Windows libraries, or configure would pick up
# the build machine's (libedit among them).
set(PKG_CONFIG_EXECUTABLE ${MARLU_MINGW_TRIPLET}-pkg-config CACHE FILEPATH "")
set(ENV{PKG_CONFIG_LIBDIR} /usr/${MARLU_MINGW_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# ctest and gtest_discover_tests run the test programs under Wine.
find_program(MARLU_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT MARLU_WINE64)
  find_program(MARLU_WINE64 NAMES wine64 wine)
endif()
if(MARLU_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MARLU_WINE64})
endif()
