// SPDX-License-Identifier: MIT
#pragma once

// The engine's shared library is opened when the engine is first used, not when this library
// is loaded: a process that only lists, fingerprints or enables plugins never maps the engine
// and the two dozen toolkit libraries it brings, whose loading cost such a process about as
// much time as its work. Every engine function this library calls is defined once, in
// engine_library.cpp, as a forwarder to the engine's own, which is looked up when the library
// is opened. Calling an engine function the list there lacks is a link error.

#include <JavaScriptCore/JavaScript.h>

#include <expected>
#include <optional>
#include <string>

// Exported by the engine library without a public header.
extern "C" {
void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                         bool (*callback)(JSContextRef, void*), void* context);
void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
// A full collection, or one of what was made since the last collection, each followed by a
// sweep, synchronously. The public JSGarbageCollect only hints that garbage exists.
void JSSynchronousGarbageCollectForDebugging(JSContextRef context);
void JSSynchronousEdenCollectForDebugging(JSContextRef context);
void JSGlobalContextSetUnhandledRejectionCallback(JSGlobalContextRef context, JSObjectRef function,
                                                  JSValueRef* exception);
// The engine's option setters; the C API has no other way to change an option. Declared with
// plain int for the platform's boolean so that the engine's toolkit headers stay out.
int jsc_options_set_boolean(const char* option, int value);
int jsc_options_get_boolean(const char* option, int* value);
int jsc_options_set_uint(const char* option, unsigned value);
}

namespace quillantra {

// Opens the engine library, looks up every function this library calls and applies the
// engine's options (engine_options.h), once per process; later calls give the first call's
// outcome. No value when the engine is ready, else what went wrong, in one line. The wrappers
// that make context groups and global contexts ask first, so that a missing engine makes
// those fail rather than the process abort.
[[nodiscard]] const std::optional<std::string>& openEngineLibrary();

// Whether `library` (a file name the system loader searches for, or a path) can be opened and
// has every function this library calls: no value when it has, else the loader's complaint.
// Only looks; the engine this library uses is the one openEngineLibrary() opens.
[[nodiscard]] std::optional<std::string> checkEngineLibrary(const char* library);

}  // namespace quillantra
