# quillantra_module(NAME <name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...] [TEST_DEPS <targets>...]
#                   [EXPORT <export set>])
#
# Makes one module of the current folder: a library quillantra_<name> (alias quillantra::<name>)
# from every .cpp beside the call that is not a test, and, when tests are built, one test
# program <name>_tests from every *_test.cpp, registered with CTest. Headers are installed
# below include/quillantra/ with their path relative to src/, which is also how they are
# included in the source tree ("version/version.h", "quillantra/manifest/manifest.h").
# A module in an export set of its own (EXPORT, a package component) stays out of the core's
# pkg-config link line.
function(quillantra_module)
  cmake_parse_arguments(MOD "" "NAME;EXPORT" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  if(NOT MOD_EXPORT)
    set(MOD_EXPORT QuillantraTargets)
  endif()
  set(target quillantra_${MOD_NAME})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  file(GLOB test_support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_testing.cpp")
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  if(test_support)
    list(REMOVE_ITEM sources ${test_support})
  endif()
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  file(GLOB test_headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_testing.h")
  set(public_headers ${headers})
  if(test_headers)
    list(REMOVE_ITEM public_headers ${test_headers})
  endif()

  if(sources)
    add_library(${target} ${sources} ${headers})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${MOD_NAME} OUTPUT_NAME quillantra-${MOD_NAME})
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/quillantra>)
    target_link_libraries(${target} PUBLIC ${MOD_DEPS} PRIVATE ${MOD_PRIVATE_DEPS} quillantra_warnings)
    if(MOD_EXPORT STREQUAL "QuillantraTargets")
      set_property(GLOBAL APPEND PROPERTY QUILLANTRA_MODULES ${target})
    endif()
  else()
    # A module of headers only.
    add_library(${target} INTERFACE)
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${MOD_NAME})
    target_include_directories(${target} INTERFACE
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/quillantra>)
    target_link_libraries(${target} INTERFACE ${MOD_DEPS} ${MOD_PRIVATE_DEPS})
  endif()
  add_library(quillantra::${MOD_NAME} ALIAS ${target})

  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  install(FILES ${public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillantra/${rel})
  install(TARGETS ${target} EXPORT ${MOD_EXPORT}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

  if(QUILLANTRA_BUILD_TESTS AND tests)
    add_executable(${MOD_NAME}_tests ${tests} ${test_support})
    target_link_libraries(${MOD_NAME}_tests PRIVATE ${target} ${MOD_TEST_DEPS} GTest::gmock_main quillantra_warnings)
    gtest_discover_tests(${MOD_NAME}_tests DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QUILLANTRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
