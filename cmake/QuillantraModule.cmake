# SPDX-License-Identifier: MIT
# Modules and the libraries that are shipped.
#
# A module is one folder of src/: an internal static library quillantra_<name> (alias
# quillantra::<name>) that the tests and the other modules of the build link by that name.
# Modules are never installed. What a host links is a component: one library per public
# component (libquillantra.so.0, libquillantra-host.so.0, libquillantra-qt.so.0), built from
# the object files of the modules that name it, and named quillantra::quillantra,
# quillantra::host and quillantra::qt inside the build as once installed. A module named like
# its component's library (host, qt) gets no alias: it is linked as quillantra_<name>.
#
# Adding a module is one call in its folder's CMakeLists.txt:
#
#   quillantra_module(NAME store COMPONENT quillantra
#     PUBLIC_HEADERS plugin_store.h plugin_state.h
#     DEPS quillantra::plugin PRIVATE_DEPS quillantra::text TEST_DEPS quillantra::testsupport)
#
#   NAME            the module's name; its sources are every .cpp beside the call that is not a
#                   test (*_test.cpp) or test support (*_testing.cpp)
#   COMPONENT       the shipped library the module is part of (quillantra, quillantra-qt);
#                   without it the module stays inside the build (the host module, the tools)
#   PUBLIC_HEADERS  the headers of the module that are the component's API: installed below
#                   include/ with their path relative to src/ (how they are included:
#                   "quillantra/store/plugin_store.h"), or below INCLUDE_PATH when the module
#                   names one (the host kit: "quillantra/host"). Making a header public is adding its
#                   name here; it must then include only standard, public or toolkit headers,
#                   and mark what a host calls with QUILLANTRA_EXPORT ("quillantra/export.h").
#                   Every other header stays inside the build.
#   DEPS, PRIVATE_DEPS  libraries the module uses in its interface or only in its sources;
#                   those outside the project are linked by the component too
#   TEST_DEPS       what the module's test program (<name>_tests, from every *_test.cpp) needs
#                   besides the module
#
# Symbols are hidden by default in every module, so that a component exports only what is
# marked. The components are made once every module is known, by quillantra_component() in
# src/CMakeLists.txt. A new public header or exported symbol also shows in two checks: the API
# reference fails on an undocumented public member (scripts/docs), and the reviewed list of
# exported symbols has to be rewritten (scripts/update-abi).
function(quillantra_module)
  cmake_parse_arguments(MOD "" "NAME;COMPONENT;INCLUDE_PATH" "DEPS;PRIVATE_DEPS;TEST_DEPS;PUBLIC_HEADERS" ${ARGN})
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
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/internal/*.h")
  set(public_headers "")
  foreach(h IN LISTS MOD_PUBLIC_HEADERS)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${h}")
      message(FATAL_ERROR "quillantra_module(${MOD_NAME}): public header ${h} does not exist")
    endif()
    list(APPEND public_headers "${CMAKE_CURRENT_SOURCE_DIR}/${h}")
  endforeach()

  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    set_target_properties(${target} PROPERTIES
      POSITION_INDEPENDENT_CODE ON
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${MOD_DEPS} PRIVATE ${MOD_PRIVATE_DEPS} quillantra_warnings)
  else()
    # A module of headers only.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${MOD_DEPS} ${MOD_PRIVATE_DEPS})
  endif()
  string(REGEX REPLACE "^quillantra-?" "" shipped_name "${MOD_COMPONENT}")
  if(NOT MOD_NAME STREQUAL shipped_name)
    add_library(quillantra::${MOD_NAME} ALIAS ${target})
  endif()

  if(MOD_COMPONENT)
    set_property(GLOBAL APPEND PROPERTY QUILLANTRA_${MOD_COMPONENT}_MODULES ${MOD_NAME})
    if(sources)
      set_property(GLOBAL APPEND PROPERTY QUILLANTRA_${MOD_COMPONENT}_OBJECTS
        "$<TARGET_OBJECTS:${target}>")
    endif()
    foreach(dep IN LISTS MOD_DEPS MOD_PRIVATE_DEPS)
      if(NOT dep MATCHES "^quillantra")
        set_property(GLOBAL APPEND PROPERTY QUILLANTRA_${MOD_COMPONENT}_EXTERNAL_DEPS ${dep})
      endif()
    endforeach()
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
    if(MOD_INCLUDE_PATH)
      set(rel "${MOD_INCLUDE_PATH}")
    endif()
    foreach(h IN LISTS public_headers)
      get_filename_component(name "${h}" NAME)
      set_property(GLOBAL APPEND PROPERTY QUILLANTRA_${MOD_COMPONENT}_HEADERS "${rel}/${name}")
      set_property(GLOBAL APPEND PROPERTY QUILLANTRA_${MOD_COMPONENT}_HEADER_FILES "${h}")
    endforeach()
    install(FILES ${public_headers}
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${rel} COMPONENT dev)
  elseif(public_headers)
    message(FATAL_ERROR "quillantra_module(${MOD_NAME}): public headers need a COMPONENT")
  endif()

  if(QUILLANTRA_BUILD_TESTS AND tests)
    add_executable(${MOD_NAME}_tests ${tests} ${test_support})
    target_link_libraries(${MOD_NAME}_tests PRIVATE ${target} ${MOD_TEST_DEPS} GTest::gmock_main quillantra_warnings)
    quillantra_discover_tests(${MOD_NAME}_tests
      ENVIRONMENT "QUILLANTRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${QUILLANTRA_TEST_ENVIRONMENT})
  endif()
endfunction()

# quillantra_discover_tests(<test program> [ENVIRONMENT <NAME=value>...])
#
# The tests of a GoogleTest program, found when ctest runs, each with every ENVIRONMENT entry.
# gtest_discover_tests hands its PROPERTIES on as one flat list, so of "ENVIRONMENT A=1;B=2"
# only A=1 arrives and B=2 is taken for a property's name. The entries are set instead by a
# script that ctest reads after the program's tests are listed. (Tests whose names hold square
# brackets are left out of that list, and so get no entries.)
function(quillantra_discover_tests program)
  cmake_parse_arguments(DISCOVER "" "" "ENVIRONMENT" ${ARGN})
  gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST TEST_LIST ${program}_TESTS)
  if(DISCOVER_ENVIRONMENT)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${program}_environment.cmake")
    file(WRITE "${script}" "if(${program}_TESTS)\n"
      "  set_tests_properties(\${${program}_TESTS}\n"
      "    PROPERTIES ENVIRONMENT [==[${DISCOVER_ENVIRONMENT}]==])\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

# quillantra_component(NAME <component> EXPORT_NAME <name> EXPORT_SET <file name>
#                      [DEPS <components>...] [PUBLIC_DEPS <libraries>...] [DESCRIPTION <text>]
#                      [PC_REQUIRES <pkg-config names>...] [PC_REQUIRES_PRIVATE <names>...]
#                      [PC_VARIABLES <name=value>...] [PRIVATE_MODULES <modules>...])
#
# The shipped library of a component: lib<component>.so.<major> (or lib<component>.a with
# -DBUILD_SHARED_LIBS=OFF) from the objects of every module registered for it, installed as
# quillantra::<EXPORT_NAME> in the CMake package (<EXPORT_SET>.cmake, which QuillantraConfig.cmake
# loads) and as <component>.pc for pkg-config. DEPS are
# other components it builds on, PUBLIC_DEPS libraries its public headers include (Qt); the
# PC_ lists are the pkg-config names of the same, PC_REQUIRES_PRIVATE what a static build links,
# PC_VARIABLES further variables of the .pc file. PRIVATE_MODULES are internal modules of a
# component it builds on that this one also uses: their code it needs is linked in, hidden,
# rather than exported from the other library.
function(quillantra_component)
  cmake_parse_arguments(COMP "" "NAME;EXPORT_NAME;EXPORT_SET;DESCRIPTION"
    "DEPS;PUBLIC_DEPS;PC_REQUIRES;PC_REQUIRES_PRIVATE;PC_VARIABLES;PRIVATE_MODULES" ${ARGN})
  string(REPLACE "-" "_" target "${COMP_NAME}_library")
  get_property(objects GLOBAL PROPERTY QUILLANTRA_${COMP_NAME}_OBJECTS)
  get_property(external GLOBAL PROPERTY QUILLANTRA_${COMP_NAME}_EXTERNAL_DEPS)
  get_property(headers GLOBAL PROPERTY QUILLANTRA_${COMP_NAME}_HEADERS)
  get_property(modules GLOBAL PROPERTY QUILLANTRA_${COMP_NAME}_MODULES)
  list(REMOVE_DUPLICATES external)
  # Shared unless the build asks for static libraries with -DBUILD_SHARED_LIBS=OFF.
  if(NOT DEFINED BUILD_SHARED_LIBS OR BUILD_SHARED_LIBS)
    set(kind SHARED)
  else()
    set(kind STATIC)
  endif()
  add_library(${target} ${kind} ${objects})
  # The same name inside the build as once installed: the shipped library, never the modules.
  add_library(quillantra::${COMP_EXPORT_NAME} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${COMP_NAME}
    EXPORT_NAME ${COMP_EXPORT_NAME}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINKER_LANGUAGE CXX
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
    ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
    QUILLANTRA_PUBLIC_HEADERS "${headers}")
  target_include_directories(${target} INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  set(dep_targets "")
  foreach(dep IN LISTS COMP_DEPS)
    string(REPLACE "-" "_" dep_target "${dep}_library")
    list(APPEND dep_targets ${dep_target})
  endforeach()
  # The libraries it builds on come first, so that only what they do not export is taken from
  # the private modules' archives.
  set(private_modules "")
  foreach(m IN LISTS COMP_PRIVATE_MODULES)
    list(APPEND private_modules "$<BUILD_INTERFACE:quillantra_${m}>")
  endforeach()
  target_link_libraries(${target} PUBLIC ${dep_targets} ${COMP_PUBLIC_DEPS}
    PRIVATE ${external} ${private_modules})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    # cmake/exports.map keeps the standard library's instantiations out of the interface.
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map)
    # Only what it uses is loaded with it; under the sanitizers all it names is, as the engine
    # must be (src/quillantra/script/CMakeLists.txt).
    if(NOT QUILLANTRA_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
      target_link_options(${target} PRIVATE -Wl,--as-needed)
    endif()
    # Every symbol the library needs is resolved when it is linked, not in the host; only an
    # instrumented library leaves the sanitizer runtimes open, which come with the program.
    if(NOT QUILLANTRA_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports.map)
    # What comes from the private modules' archives stays inside this library, even names the
    # library it builds on exports: those are that library's to export.
    if(COMP_PRIVATE_MODULES)
      target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
    endif()
  endif()

  set(export_set ${COMP_EXPORT_SET})
  install(TARGETS ${target} EXPORT ${export_set}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  install(EXPORT ${export_set} NAMESPACE quillantra::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillantra COMPONENT dev)

  # pkg-config: a static library also names what it links. The paths are those of the configured
  # prefix (a copy installed elsewhere is read with --define-variable=prefix=...); the language
  # standard is the host's to choose.
  set(PC_NAME ${COMP_NAME})
  set(PC_DESCRIPTION "${COMP_DESCRIPTION}")
  set(PC_REQUIRES "${COMP_DEPS};${COMP_PC_REQUIRES}")
  list(REMOVE_ITEM PC_REQUIRES "")
  list(JOIN PC_REQUIRES " " PC_REQUIRES)
  list(JOIN COMP_PC_VARIABLES "\n" PC_VARIABLES)
  set(PC_REQUIRES_PRIVATE "")
  if(NOT type STREQUAL "SHARED_LIBRARY")
    list(JOIN COMP_PC_REQUIRES_PRIVATE " " PC_REQUIRES_PRIVATE)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/component.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/${COMP_NAME}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${COMP_NAME}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
  set_property(GLOBAL APPEND PROPERTY QUILLANTRA_COMPONENTS ${COMP_NAME})
endfunction()

# quillantra_engine_soname(<variable>)
#
# The SONAME of the engine library that pkg-config found (libjavascriptcoregtk-4.1.so.0), the
# name the library opens it by at run time: the name a program linked against it would record.
# The library's file is QUILLANTRA_ENGINE_FILE.
function(quillantra_engine_soname variable)
  find_library(QUILLANTRA_ENGINE_FILE NAMES ${JavaScriptCore_LIBRARIES}
    HINTS ${JavaScriptCore_LIBRARY_DIRS})
  set(engine_file "${QUILLANTRA_ENGINE_FILE}")
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${engine_file} OUTPUT_VARIABLE dynamic
    RESULT_VARIABLE failed)
  if(failed OR NOT dynamic MATCHES "SONAME +([^\n ]+)")
    message(FATAL_ERROR "no SONAME found in the engine library ${engine_file}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Linked with $<LINK_LIBRARY:NoAsNeeded,...>, a library is recorded as needed even when nothing
# of it is called directly.
set(CMAKE_LINK_LIBRARY_USING_NoAsNeeded "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>"
  "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_NoAsNeeded_SUPPORTED TRUE)
