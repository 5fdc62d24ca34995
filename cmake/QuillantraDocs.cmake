# SPDX-License-Identifier: MIT
# The API reference (scripts/docs, or the docs target into <build>/docs/html): Doxygen over
# exactly the headers that are installed, with the README's "Using the library" section as the
# main page.
get_property(components GLOBAL PROPERTY QUILLANTRA_COMPONENTS)
set(headers "")
foreach(component IN LISTS components)
  get_property(component_headers GLOBAL PROPERTY QUILLANTRA_${component}_HEADER_FILES)
  list(APPEND headers ${component_headers})
endforeach()
list(JOIN headers " " QUILLANTRA_DOCS_HEADERS)

# Main page: the README from "## Using the library" to the next section of that level.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "\n## Using the library\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no section \"Using the library\" for the API reference")
endif()
string(SUBSTRING "${readme}" ${start} -1 section)
string(SUBSTRING "${section}" 1 -1 section)
string(FIND "${section}" "\n## " end)
if(NOT end EQUAL -1)
  string(SUBSTRING "${section}" 0 ${end} section)
endif()
string(REGEX REPLACE "^## Using the library\n" "" section "${section}")
set(QUILLANTRA_DOCS_MAINPAGE ${PROJECT_BINARY_DIR}/docs/mainpage.md)
file(CONFIGURE OUTPUT ${QUILLANTRA_DOCS_MAINPAGE}
  CONTENT "Using the library {#mainpage}\n===\n\n@section@\n" @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/docs/Doxyfile @ONLY)

find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  add_custom_target(docs
    COMMAND ${PROJECT_SOURCE_DIR}/docs/check_docs.sh ${PROJECT_BINARY_DIR}/docs/Doxyfile
            ${PROJECT_BINARY_DIR}/docs
    COMMENT "API reference in ${PROJECT_BINARY_DIR}/docs/html" VERBATIM)
  if(QUILLANTRA_BUILD_TESTS)
    add_test(NAME ApiReference.BuildsWithoutWarnings
      COMMAND ${PROJECT_SOURCE_DIR}/docs/check_docs.sh ${PROJECT_BINARY_DIR}/docs/Doxyfile
              ${PROJECT_BINARY_DIR}/docs-check)
  endif()
endif()
