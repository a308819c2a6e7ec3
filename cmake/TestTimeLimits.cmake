# A time limit for every CTest test, so that a hung test fails on its own instead of holding the
# whole run. The slowest test executables take about six minutes under the sanitizers on a
# loaded machine with two processors: the limit leaves them three times that. Two minutes
# before it, the test main's watchdog (tests/TestMain.cpp) prints the running test and the
# stacks of all threads, then aborts.
set(VELMORANT_TEST_TIMEOUT 1200 CACHE STRING "Time limit of each CTest test, in seconds")

# Gives each test added so far in the calling folder the limit and its watchdog.
function(velmorant_limit_test_times)
  get_property(tests DIRECTORY PROPERTY TESTS)
  math(EXPR watchdog "${VELMORANT_TEST_TIMEOUT} - 120")
  if(watchdog LESS 1)
    set(watchdog ${VELMORANT_TEST_TIMEOUT})
  endif()
  foreach(test ${tests})
    set_property(TEST ${test} PROPERTY TIMEOUT ${VELMORANT_TEST_TIMEOUT})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 "VELMORANT_TEST_WATCHDOG_SECONDS=${watchdog}")
  endforeach()
endfunction()
