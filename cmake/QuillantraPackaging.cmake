# SPDX-License-Identifier: MIT
# The Debian packages are built from debian/ by dpkg-buildpackage (scripts/package); the build
# only installs what they ship. The API reference, when it has been built (the docs target),
# goes where the -doc package takes it from.
install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libquillantra-doc/html COMPONENT doc OPTIONAL)
