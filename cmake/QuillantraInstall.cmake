# SPDX-License-Identifier: MIT
# The CMake package (find_package(Quillantra)); the component libraries install themselves and
# their pkg-config files (cmake/QuillantraModule.cmake).
include(CMakePackageConfigHelpers)

get_target_property(core_type quillantra_library TYPE)
if(core_type STREQUAL "SHARED_LIBRARY")
  set(QUILLANTRA_SHARED TRUE)
else()
  set(QUILLANTRA_SHARED FALSE)
endif()
configure_package_config_file(cmake/QuillantraConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/QuillantraConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillantra)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/QuillantraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/QuillantraConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/QuillantraConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillantra COMPONENT dev)
