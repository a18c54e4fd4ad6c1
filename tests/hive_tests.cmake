# The registry hive and the application profile, one executable of their own.
# The profile's tests of the file backend are POSIX through and through
# (modes, umask, flock, symbolic links): the Windows build has the hive's.
set(hive_test_sources hive_test.cpp)
if(NOT WIN32)
  list(APPEND hive_test_sources profile_test.cpp)
endif()
marlu_add_test_program(marlu_hive_tests LABEL unit
  SOURCES ${hive_test_sources}
  LIBS marlu_test_support)
