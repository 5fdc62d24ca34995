// SPDX-License-Identifier: MIT
#pragma once

// Marks the classes and functions that form the library's interface. The library is built
// with every other symbol hidden, so what carries this mark is exactly what a host can link
// against; in a static build it changes nothing.
#define QUILLANTRA_EXPORT __attribute__((visibility("default")))

// Keeps a member of a class that carries QUILLANTRA_EXPORT out of the interface: the private
// helpers of the polymorphic classes, which are exported whole so that hosts (and sanitizers
// checking their casts and calls) find their type information.
#define QUILLANTRA_HIDDEN __attribute__((visibility("hidden")))
