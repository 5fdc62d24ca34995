# SPDX-License-Identifier: MIT
# QUILLANTRA_SANITIZE: a comma-separated list handed to -fsanitize (address,undefined / thread).
set(QUILLANTRA_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
if(QUILLANTRA_SANITIZE)
  add_compile_options(-fsanitize=${QUILLANTRA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${QUILLANTRA_SANITIZE})
  if(QUILLANTRA_SANITIZE MATCHES "address")
    # No "fake stack" frames: with them AddressSanitizer moves every local whose address is
    # taken (a captured variable, an out-parameter, an argument array) into heap memory, where
    # the script engine's conservative scan of the machine stack cannot see it, and engine
    # values held there are collected while still in use. That is no fault of the code, which
    # keeps such values on the real stack, but the crashes would hide real ones.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      add_compile_options(-fsanitize-address-use-after-return=never)
    else()
      add_compile_options(--param=asan-use-after-return=0)
    endif()
  endif()
endif()
