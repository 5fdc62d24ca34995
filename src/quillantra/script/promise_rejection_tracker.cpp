// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/promise_rejection_tracker.h"

#include "quillantra/script/internal/engine_library.h"
#include "quillantra/script/internal/error_place.h"
#include "quillantra/script/internal/js_native_object.h"
#include "quillantra/script/internal/js_string.h"
#include "quillantra/script/internal/script_run_state.h"

namespace quillantra {
namespace {

// Called with (promise, reason) after the job queue ran dry.
JSValueRef onUnhandledRejection(JSContextRef context, JSObjectRef, JSObjectRef,
                                size_t argumentCount, const JSValueRef arguments[],
                                JSValueRef* exception) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    ScriptRunState* run = ScriptRunState::current();
    // Only the first rejection is recorded, and without a current run there is nowhere to put one.
    if (run && !run->unhandledRejection) {
      JSValueRef reason = argumentCount > 1 ? arguments[1] : JSValueMakeUndefined(context);
      // An exception from the conversion ends up in this local instead of the callback's own
      // exception, and the fallback text below still records the rejection.
      JSValueRef ignored = nullptr;
      const std::optional<std::string> text = scriptStringOf(context, reason, &ignored);
      JavaScriptError error{text ? *text : "a value that cannot be converted to a string"};
      addErrorPlace(context, reason, error);
      run->unhandledRejection = std::move(error);
    }
    return JSValueMakeUndefined(context);
  });
}

}  // namespace

PromiseRejectionTracker::PromiseRejectionTracker(JSContextGroupRef group)
    : hookContext_(JSGlobalContext::create(group)) {
  // If the context or the function cannot be made, hook_ stays empty and track() installs nothing.
  if (!hookContext_) return;
  JSObjectRef hook =
      JSObjectMakeFunctionWithCallback(hookContext_.get(), nullptr, onUnhandledRejection);
  if (hook) hook_ = JSProtectedValue(hookContext_.get(), hook);
}

void PromiseRejectionTracker::track(JSGlobalContextRef context) const {
  if (!hook_) return;
  JSValueRef exception = nullptr;
  // The hook was created in hookContext_, and JavaScriptCore lets contexts exchange values only
  // within one group, so context must belong to the group given to the constructor.
  JSGlobalContextSetUnhandledRejectionCallback(
      context, JSValueToObject(context, hook_.get(), nullptr), &exception);
}

}  // namespace quillantra
