# The registry hive and the application profile, one executable of their own.
marlu_add_test_program(marlu_hive_tests LABEL unit
  SOURCES hive_test.cpp profile_test.cpp profile_backend_test.cpp
  LIBS marlu_test_support)
