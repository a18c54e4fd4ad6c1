# The registry hive and the application profile, one executable of their own.
# The file backend's own tests (modes, links, forks) are POSIX's; what every
# backend must do runs everywhere, on Windows over the registry too.
set(profile_sources profile_backend_test.cpp)
if(NOT WIN32)
  list(APPEND profile_sources profile_test.cpp)
endif()
marlu_add_test_program(marlu_hive_tests LABEL unit
  SOURCES hive_test.cpp ${profile_sources}
  LIBS marlu_test_support)
