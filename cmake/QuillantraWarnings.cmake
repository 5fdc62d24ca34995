# SPDX-License-Identifier: MIT
# Warning flags shared by every target of the project.
add_library(quillantra_warnings INTERFACE)
target_compile_options(quillantra_warnings INTERFACE
  -Wall -Wextra -Wpedantic
  $<$<BOOL:${QUILLANTRA_WERROR}>:-Werror>)
