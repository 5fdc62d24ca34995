# SPDX-License-Identifier: MIT
# Checks that a test found in a GoogleTest program carries every entry of its environment, not
# only the first: asks ctest for the test's properties in the build folder.
# Usage: cmake -DBUILD_DIR=<build> -DTEST_NAME=<test> -DENTRIES=<NAME=value|...> -P <this file>
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BUILD_DIR} --show-only=json-v1
          -R "^${TEST_NAME}$"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD_DIR}")
endif()
string(JSON count LENGTH "${listing}" tests)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "no test ${TEST_NAME} in ${BUILD_DIR}")
endif()
set(environment "")
string(JSON properties LENGTH "${listing}" tests 0 properties)
math(EXPR last "${properties} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${listing}" tests 0 properties ${i} name)
  if(name STREQUAL "ENVIRONMENT")
    string(JSON values LENGTH "${listing}" tests 0 properties ${i} value)
    math(EXPR last_value "${values} - 1")
    foreach(j RANGE ${last_value})
      string(JSON value GET "${listing}" tests 0 properties ${i} value ${j})
      list(APPEND environment "${value}")
    endforeach()
  endif()
endforeach()
string(REPLACE "|" ";" entries "${ENTRIES}")
foreach(entry IN LISTS entries)
  if(NOT entry IN_LIST environment)
    message(FATAL_ERROR "${TEST_NAME} lacks ${entry} in its environment: ${environment}")
  endif()
endforeach()
