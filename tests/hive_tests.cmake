# The registry hive and the application profile, one executable of their own.
add_executable(marlu_hive_tests
  hive_test.cpp
  profile_test.cpp
)
target_link_libraries(marlu_hive_tests PRIVATE marlu_test_support GTest::gtest_main marlu_warnings)
gtest_discover_tests(marlu_hive_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)
