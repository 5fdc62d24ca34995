# SPDX-License-Identifier: MIT
# QUILLANTRA_SANITIZE: a comma-separated list handed to -fsanitize (address,undefined / thread).
set(QUILLANTRA_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
if(QUILLANTRA_SANITIZE)
  add_compile_options(-fsanitize=${QUILLANTRA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${QUILLANTRA_SANITIZE})
endif()
