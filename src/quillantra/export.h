// SPDX-License-Identifier: MIT
#pragma once

// Marks the classes and functions that form the library's interface. The library is built
// with every other symbol hidden, so what carries this mark is exactly what a host can link
// against; in a static build it changes nothing.
#define QUILLANTRA_EXPORT __attribute__((visibility("default")))
