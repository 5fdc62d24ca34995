# SPDX-License-Identifier: MIT
# Debian packages from the install rules (cpack -G DEB in the build folder):
#   libquillantra0     the shared libraries (install component runtime)
#   libquillantra-dev  headers, CMake package, pkg-config files, API reference (component dev)
#   quillantra-tools   the command-line tool, the plugin manager and the example note app with
#                      the sample plugins and notes (component tools)
# Dependencies on other packages are computed by dpkg-shlibdeps; the libraries' exported
# symbols go into libquillantra0's symbols file (abi/libquillantra0.symbols, kept in review).
set(QUILLANTRA_PACKAGE_MAINTAINER "Quillantra developers <developers@quillantra.example.org>")

# Each package carries its copyright file and changelog in /usr/share/doc/<package>.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(quillantra_package_changelog ALL DEPENDS ${changelog_gz})
foreach(component_package IN ITEMS "runtime;libquillantra0" "dev;libquillantra-dev"
                                   "tools;quillantra-tools")
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# The API reference, when it has been built (cmake --build . --target docs).
install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libquillantra-dev/html COMPONENT dev OPTIONAL)

# The control files of the runtime package: its symbols file, written from the libraries with
# the versions of the reviewed abi/libquillantra0.symbols (in the linker's form, which is what
# a binary package carries), and an ldconfig trigger.
set(control_dir ${PROJECT_BINARY_DIR}/packaging/control)
file(WRITE ${control_dir}/triggers "activate-noawait ldconfig\n")
get_property(components GLOBAL PROPERTY QUILLANTRA_COMPONENTS)
set(shared_libraries "")
foreach(component IN LISTS components)
  string(REPLACE "-" "_" target "${component}_library")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    list(APPEND shared_libraries $<TARGET_FILE:${target}>)
  endif()
endforeach()
if(shared_libraries)
  add_custom_command(OUTPUT ${control_dir}/symbols
    COMMAND ${PROJECT_SOURCE_DIR}/tests/package/abi_symbols.sh --mangled
      ${PROJECT_SOURCE_DIR}/abi/libquillantra0.symbols ${PROJECT_VERSION} ${shared_libraries}
      > ${control_dir}/symbols
    DEPENDS ${PROJECT_SOURCE_DIR}/abi/libquillantra0.symbols
      ${PROJECT_SOURCE_DIR}/tests/package/abi_symbols.sh ${shared_libraries}
    VERBATIM)
  add_custom_target(quillantra_package_symbols ALL DEPENDS ${control_dir}/symbols)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillantra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUILLANTRA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillantra.example.org/")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libquillantra0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
if(shared_libraries)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${control_dir}/symbols ${control_dir}/triggers)
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "runs JavaScript plugins of a note-taking application
Quillantra loads plugin folders (a manifest and one script), keeps the
catalogue of available and enabled plugins, runs a plugin's script against
the host's notes and text and hands back the changes it asks for.
.
This package holds the shared libraries.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libquillantra-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libquillantra0 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "runs JavaScript plugins of a note-taking application (development)
Quillantra loads plugin folders (a manifest and one script), keeps the
catalogue of available and enabled plugins, runs a plugin's script against
the host's notes and text and hands back the changes it asks for.
.
This package holds the headers, the CMake package and pkg-config files and
the API reference.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME quillantra-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "runs JavaScript plugins of a note-taking application (tools)
Quillantra loads plugin folders (a manifest and one script), keeps the
catalogue of available and enabled plugins, runs a plugin's script against
the host's notes and text and hands back the changes it asks for.
.
This package holds the quillantra command-line tool, which checks, runs and
enables plugins, the plugin manager window, and the example note-taking
application with its sample plugins and notes.")

include(CPack)
