// SPDX-License-Identifier: MIT
// The engine functions this library calls, each defined here as a forwarder to the engine
// library's own (see internal/engine_library.h). The forwarders are hidden like the rest of
// the library, so they never stand in for the engine's functions anywhere else.

// The engine's headers then declare its functions without marking them exported.
#define JS_NO_EXPORT
#include "quillantra/script/internal/engine_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "quillantra/script/internal/engine_options.h"

#ifndef QUILLANTRA_ENGINE_LIBRARY
#error "QUILLANTRA_ENGINE_LIBRARY names the engine's shared library (its SONAME)"
#endif

// Every engine function the library (and its tests and benchmarks) calls: its result, name,
// parameters and the arguments they are passed on as. A call of any other is a link error;
// add it here.
#define QUILLANTRA_ENGINE_FUNCTIONS(X)                                                            \
  X(bool, JSCheckScriptSyntax,                                                                    \
    (JSContextRef c, JSStringRef s, JSStringRef url, int line, JSValueRef* e),                     \
    (c, s, url, line, e))                                                                         \
  X(JSValueRef, JSEvaluateScript,                                                                 \
    (JSContextRef c, JSStringRef s, JSObjectRef self, JSStringRef url, int line, JSValueRef* e),   \
    (c, s, self, url, line, e))                                                                   \
  X(void, JSGarbageCollect, (JSContextRef c), (c))                                                \
  X(JSClassRef, JSClassCreate, (const JSClassDefinition* d), (d))                                 \
  X(JSClassRef, JSClassRetain, (JSClassRef k), (k))                                               \
  X(void, JSClassRelease, (JSClassRef k), (k))                                                    \
  X(JSContextGroupRef, JSContextGroupCreate, (), ())                                              \
  X(JSContextGroupRef, JSContextGroupRetain, (JSContextGroupRef g), (g))                          \
  X(void, JSContextGroupRelease, (JSContextGroupRef g), (g))                                      \
  X(JSGlobalContextRef, JSGlobalContextCreate, (JSClassRef k), (k))                               \
  X(JSGlobalContextRef, JSGlobalContextCreateInGroup, (JSContextGroupRef g, JSClassRef k), (g, k)) \
  X(JSGlobalContextRef, JSGlobalContextRetain, (JSGlobalContextRef c), (c))                       \
  X(void, JSGlobalContextRelease, (JSGlobalContextRef c), (c))                                    \
  X(JSObjectRef, JSContextGetGlobalObject, (JSContextRef c), (c))                                 \
  X(JSContextGroupRef, JSContextGetGroup, (JSContextRef c), (c))                                  \
  X(JSValueRef, JSObjectCallAsFunction,                                                           \
    (JSContextRef c, JSObjectRef f, JSObjectRef self, size_t n, const JSValueRef a[],             \
     JSValueRef* e),                                                                              \
    (c, f, self, n, a, e))                                                                        \
  X(void*, JSObjectGetPrivate, (JSObjectRef o), (o))                                              \
  X(bool, JSObjectSetPrivate, (JSObjectRef o, void* d), (o, d))                                   \
  X(JSValueRef, JSObjectGetProperty, (JSContextRef c, JSObjectRef o, JSStringRef p, JSValueRef* e), \
    (c, o, p, e))                                                                                 \
  X(void, JSObjectSetProperty,                                                                    \
    (JSContextRef c, JSObjectRef o, JSStringRef p, JSValueRef v, JSPropertyAttributes a,           \
     JSValueRef* e),                                                                              \
    (c, o, p, v, a, e))                                                                           \
  X(void, JSObjectSetPropertyAtIndex,                                                             \
    (JSContextRef c, JSObjectRef o, unsigned i, JSValueRef v, JSValueRef* e), (c, o, i, v, e))     \
  X(JSValueRef, JSObjectGetPrototype, (JSContextRef c, JSObjectRef o), (c, o))                    \
  X(void, JSObjectSetPrototype, (JSContextRef c, JSObjectRef o, JSValueRef v), (c, o, v))         \
  X(bool, JSObjectIsFunction, (JSContextRef c, JSObjectRef o), (c, o))                            \
  X(JSObjectRef, JSObjectMake, (JSContextRef c, JSClassRef k, void* d), (c, k, d))                \
  X(JSObjectRef, JSObjectMakeArray,                                                               \
    (JSContextRef c, size_t n, const JSValueRef a[], JSValueRef* e), (c, n, a, e))                \
  X(JSObjectRef, JSObjectMakeError,                                                               \
    (JSContextRef c, size_t n, const JSValueRef a[], JSValueRef* e), (c, n, a, e))                \
  X(JSObjectRef, JSObjectMakeFunctionWithCallback,                                                \
    (JSContextRef c, JSStringRef name, JSObjectCallAsFunctionCallback f), (c, name, f))           \
  X(JSObjectRef, JSObjectMakeTypedArray,                                                          \
    (JSContextRef c, JSTypedArrayType t, size_t n, JSValueRef* e), (c, t, n, e))                  \
  X(void*, JSObjectGetTypedArrayBytesPtr, (JSContextRef c, JSObjectRef o, JSValueRef* e),         \
    (c, o, e))                                                                                    \
  X(JSStringRef, JSStringCreateWithCharacters, (const JSChar* s, size_t n), (s, n))               \
  X(JSStringRef, JSStringCreateWithUTF8CString, (const char* s), (s))                             \
  X(bool, JSStringIsEqualToUTF8CString, (JSStringRef a, const char* b), (a, b))                    \
  X(JSStringRef, JSStringRetain, (JSStringRef s), (s))                                            \
  X(void, JSStringRelease, (JSStringRef s), (s))                                                  \
  X(size_t, JSStringGetLength, (JSStringRef s), (s))                                              \
  X(const JSChar*, JSStringGetCharactersPtr, (JSStringRef s), (s))                                \
  X(JSStringRef, JSValueCreateJSONString, (JSContextRef c, JSValueRef v, unsigned i, JSValueRef* e), \
    (c, v, i, e))                                                                                 \
  X(bool, JSValueIsArray, (JSContextRef c, JSValueRef v), (c, v))                                 \
  X(bool, JSValueIsNumber, (JSContextRef c, JSValueRef v), (c, v))                                \
  X(bool, JSValueIsObject, (JSContextRef c, JSValueRef v), (c, v))                                \
  X(bool, JSValueIsObjectOfClass, (JSContextRef c, JSValueRef v, JSClassRef k), (c, v, k))        \
  X(bool, JSValueIsStrictEqual, (JSContextRef c, JSValueRef a, JSValueRef b), (c, a, b))          \
  X(bool, JSValueIsString, (JSContextRef c, JSValueRef v), (c, v))                                \
  X(bool, JSValueIsSymbol, (JSContextRef c, JSValueRef v), (c, v))                                \
  X(JSValueRef, JSValueMakeBoolean, (JSContextRef c, bool b), (c, b))                             \
  X(JSValueRef, JSValueMakeNull, (JSContextRef c), (c))                                           \
  X(JSValueRef, JSValueMakeNumber, (JSContextRef c, double d), (c, d))                            \
  X(JSValueRef, JSValueMakeString, (JSContextRef c, JSStringRef s), (c, s))                       \
  X(JSValueRef, JSValueMakeUndefined, (JSContextRef c), (c))                                      \
  X(void, JSValueProtect, (JSContextRef c, JSValueRef v), (c, v))                                 \
  X(void, JSValueUnprotect, (JSContextRef c, JSValueRef v), (c, v))                               \
  X(double, JSValueToNumber, (JSContextRef c, JSValueRef v, JSValueRef* e), (c, v, e))            \
  X(JSObjectRef, JSValueToObject, (JSContextRef c, JSValueRef v, JSValueRef* e), (c, v, e))       \
  X(JSStringRef, JSValueToStringCopy, (JSContextRef c, JSValueRef v, JSValueRef* e), (c, v, e))   \
  X(void, JSContextGroupSetExecutionTimeLimit,                                                    \
    (JSContextGroupRef g, double limit, bool (*f)(JSContextRef, void*), void* d), (g, limit, f, d)) \
  X(void, JSContextGroupClearExecutionTimeLimit, (JSContextGroupRef g), (g))                      \
  X(void, JSSynchronousGarbageCollectForDebugging, (JSContextRef c), (c))                         \
  X(void, JSSynchronousEdenCollectForDebugging, (JSContextRef c), (c))                            \
  X(void, JSGlobalContextSetUnhandledRejectionCallback,                                           \
    (JSGlobalContextRef c, JSObjectRef f, JSValueRef* e), (c, f, e))

// The option setters: called while the engine is being opened, so they only need it loaded.
#define QUILLANTRA_ENGINE_OPTION_FUNCTIONS(X)                                                     \
  X(int, jsc_options_set_boolean, (const char* o, int v), (o, v))                                 \
  X(int, jsc_options_get_boolean, (const char* o, int* v), (o, v))                                \
  X(int, jsc_options_set_uint, (const char* o, unsigned v), (o, v))

namespace quillantra {
namespace {

struct EngineFunctions {
#define QUILLANTRA_POINTER(result, name, parameters, arguments) result(*name) parameters = nullptr;
  QUILLANTRA_ENGINE_FUNCTIONS(QUILLANTRA_POINTER)
  QUILLANTRA_ENGINE_OPTION_FUNCTIONS(QUILLANTRA_POINTER)
#undef QUILLANTRA_POINTER
};

// Opens `library` and fills `functions` from it. The library stays open: the engine's threads
// and the types it registers with its toolkit outlive any use of it here.
std::optional<std::string> resolve(const char* library, EngineFunctions& functions) {
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    return std::string("the JavaScript engine library ") + library +
           " cannot be opened: " + (why ? why : "unknown reason");
  }
#define QUILLANTRA_LOOK_UP(result, name, parameters, arguments)                        \
  functions.name = reinterpret_cast<decltype(functions.name)>(::dlsym(handle, #name)); \
  if (functions.name == nullptr) {                                                     \
    return std::string("the JavaScript engine library ") + library + " has no " #name; \
  }
  QUILLANTRA_ENGINE_FUNCTIONS(QUILLANTRA_LOOK_UP)
  QUILLANTRA_ENGINE_OPTION_FUNCTIONS(QUILLANTRA_LOOK_UP)
#undef QUILLANTRA_LOOK_UP
  return std::nullopt;
}

struct LoadedEngine {
  EngineFunctions functions;
  std::optional<std::string> failure;
};

// The library opened and its functions looked up, without the options applied yet.
const LoadedEngine& loadedEngine() {
  static const LoadedEngine engine = [] {
    LoadedEngine loaded;
    loaded.failure = resolve(QUILLANTRA_ENGINE_LIBRARY, loaded.functions);
    return loaded;
  }();
  return engine;
}

[[noreturn]] void noEngine(const std::string& failure) {
  // Not reached through the library's own paths, which make a context group or global context
  // first and stop there when the engine is missing.
  std::fprintf(stderr, "quillantra: %s\n", failure.c_str());
  std::abort();
}

// For the option setters.
const EngineFunctions& loadedFunctions() {
  const LoadedEngine& engine = loadedEngine();
  if (engine.failure) noEngine(*engine.failure);
  return engine.functions;
}

// For everything else: the engine as it may make a virtual machine, its options applied.
const EngineFunctions& readyFunctions() {
  if (const auto& failure = openEngineLibrary()) noEngine(*failure);
  return loadedEngine().functions;
}

// A host that links the engine itself has it loaded already: it is opened at once, while no
// virtual machine can exist yet, since the options can only be set before the first one.
__attribute__((constructor)) void openEngineAtLoadWhenPresent() {
  if (void* present = ::dlopen(QUILLANTRA_ENGINE_LIBRARY, RTLD_NOW | RTLD_NOLOAD)) {
    ::dlclose(present);  // only the reference just taken
    (void)openEngineLibrary();
  }
}

}  // namespace

const std::optional<std::string>& openEngineLibrary() {
  static const std::optional<std::string> failure = []() -> std::optional<std::string> {
    if (const auto& loadFailure = loadedEngine().failure) return loadFailure;
    applyEngineOptions();
    return std::nullopt;
  }();
  return failure;
}

std::optional<std::string> checkEngineLibrary(const char* library) {
  EngineFunctions functions;
  return resolve(library, functions);
}

}  // namespace quillantra

// The engine's one exported value the library reads: a class definition of all zeros.
extern "C" const JSClassDefinition kJSClassDefinitionEmpty = {};

#define QUILLANTRA_FORWARD(result, name, parameters, arguments) \
  extern "C" result name parameters { return quillantra::readyFunctions().name arguments; }
QUILLANTRA_ENGINE_FUNCTIONS(QUILLANTRA_FORWARD)
#undef QUILLANTRA_FORWARD
#define QUILLANTRA_FORWARD(result, name, parameters, arguments) \
  extern "C" result name parameters { return quillantra::loadedFunctions().name arguments; }
QUILLANTRA_ENGINE_OPTION_FUNCTIONS(QUILLANTRA_FORWARD)
#undef QUILLANTRA_FORWARD
