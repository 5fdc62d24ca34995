# SPDX-License-Identifier: MIT
# Manual pages of the programs, section 1.
#
#   quillantra_manual_page(PROGRAM target PAGE file.1.in COMPONENT component)
#
# The page is written by hand; configuring it fills in the version and the installed paths it
# names. It is compressed as Debian wants manual pages (gzip -9, no name or time stamp, so the
# packages build reproducibly) and installed into ${CMAKE_INSTALL_MANDIR}/man1 in the
# program's install component. With the tests, two checks per page: every option the program's
# --help lists is documented (and nothing else), and groff formats the page without warnings.
find_program(GZIP_PROGRAM gzip REQUIRED)

function(quillantra_manual_page)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PROGRAM;PAGE;COMPONENT" "")
  if(NOT arg_PROGRAM OR NOT arg_PAGE OR NOT arg_COMPONENT)
    message(FATAL_ERROR "quillantra_manual_page needs PROGRAM, PAGE and COMPONENT")
  endif()
  get_filename_component(name "${arg_PAGE}" NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  get_filename_component(page_in "${arg_PAGE}" ABSOLUTE)

  # The paths a page names, as this build installs them.
  set(QUILLANTRA_MAN_RUNNER "${CMAKE_INSTALL_FULL_LIBDIR}/quillantra/quillantra-runner")
  set(QUILLANTRA_MAN_EXAMPLES "${CMAKE_INSTALL_FULL_DATADIR}/quillantra/examples")
  set(QUILLANTRA_MAN_TRANSLATIONS "${CMAKE_INSTALL_FULL_DATADIR}/quillantra/translations")
  set(page "${PROJECT_BINARY_DIR}/man/man1/${name}")
  configure_file("${page_in}" "${page}" @ONLY)

  add_custom_command(OUTPUT "${page}.gz"
    COMMAND ${GZIP_PROGRAM} -9nc "${page}" > "${page}.gz"
    DEPENDS "${page}" VERBATIM)
  string(MAKE_C_IDENTIFIER "${name}" target)
  add_custom_target(quillantra_manual_page_${target} ALL DEPENDS "${page}.gz")
  install(FILES "${page}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT ${arg_COMPONENT})

  if(QUILLANTRA_BUILD_TESTS)
    set(check "${PROJECT_SOURCE_DIR}/tests/package/check_manual_page.sh")
    string(REGEX REPLACE "\\.[0-9]$" "" title "${name}")
    add_test(NAME ManualPage.${title}.DocumentsEveryOption
      COMMAND ${check} options $<TARGET_FILE:${arg_PROGRAM}> "${page}")
    add_test(NAME ManualPage.${title}.FormatsWithoutWarnings COMMAND ${check} format "${page}")
    set_tests_properties(ManualPage.${title}.FormatsWithoutWarnings PROPERTIES
      SKIP_RETURN_CODE 77)
    # The programs print their help without a display, and, in sanitizer builds, with the
    # suppressions of the test programs.
    set(support "${PROJECT_SOURCE_DIR}/tests/support")
    set_tests_properties(ManualPage.${title}.DocumentsEveryOption PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;UBSAN_OPTIONS=print_stacktrace=1:suppressions=${support}/ubsan_suppressions.txt;LSAN_OPTIONS=suppressions=${support}/lsan_suppressions.txt;TSAN_OPTIONS=suppressions=${support}/tsan_suppressions.txt")
  endif()
endfunction()
