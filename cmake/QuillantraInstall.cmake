# Exports the CMake package (find_package(Quillantra)) and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS quillantra_warnings EXPORT QuillantraTargets)
install(EXPORT QuillantraTargets NAMESPACE quillantra::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillantra)
configure_package_config_file(cmake/QuillantraConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/QuillantraConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillantra)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/QuillantraConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/QuillantraConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/QuillantraConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillantra)

# pkg-config: one package, quillantra, that links every module in dependency order.
get_property(modules GLOBAL PROPERTY QUILLANTRA_MODULES)
set(QUILLANTRA_PC_LIBS "")
list(REVERSE modules)
foreach(m IN LISTS modules)
  get_target_property(out ${m} OUTPUT_NAME)
  string(APPEND QUILLANTRA_PC_LIBS " -l${out}")
endforeach()
configure_file(cmake/quillantra.pc.in ${CMAKE_CURRENT_BINARY_DIR}/quillantra.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quillantra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Qt widgets: a component of the same CMake package (find_package(Quillantra COMPONENTS
# Qt)) and a pkg-config package of their own, quillantra-qt, on top of quillantra.
if(TARGET quillantra_qt)
  install(EXPORT QuillantraQtTargets NAMESPACE quillantra::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillantra)
  configure_file(cmake/quillantra-qt.pc.in ${CMAKE_CURRENT_BINARY_DIR}/quillantra-qt.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quillantra-qt.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
