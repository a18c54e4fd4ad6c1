# The registry round trip of marlu32-cli.exe under Wine, against regedit and
# the Linux program (label windows).  Each case makes a Wine prefix of its own.
set(MARLU_HOST_CLI "${PROJECT_SOURCE_DIR}/build/cli/marlu32-cli" CACHE FILEPATH
  "The Linux marlu32-cli that the registry round trip reads and writes hive files with")
foreach(case export import concurrent)
  add_test(NAME registry_roundtrip_${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/registry_roundtrip.sh ${case}
      $<TARGET_FILE:marlu32-cli> ${MARLU_HOST_CLI}
      ${CMAKE_CURRENT_BINARY_DIR}/registry_roundtrip/${case})
  set_tests_properties(registry_roundtrip_${case} PROPERTIES LABELS windows TIMEOUT 300
    ENVIRONMENT "WINE=${MARLU_WINE64}")
endforeach()
