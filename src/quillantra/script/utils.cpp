// SPDX-License-Identifier: MIT
#include "quillantra/script/utils.h"

#include "quillantra/script/internal/js_class.h"
#include "quillantra/script/internal/js_keyed_set.h"
#include "quillantra/script/internal/js_native_object.h"
#include "quillantra/script/internal/js_string.h"

namespace quillantra {
namespace {

// Gives scripts a utils object whose extractNoteID method asks the host's extractor. jsObject
// wraps a shared Utils in an object of the class made by utilsClass, and the callback uses the
// same class to get the Utils back from the receiver. The argument then becomes a string, goes to
// the host, and returns as a string or undefined.
JSClassRef utilsClass();

JSValueRef callExtractNoteID(JSContextRef context, JSObjectRef, JSObjectRef thisObject,
                             size_t argumentCount, const JSValueRef arguments[],
                             JSValueRef* exception) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    // A script can detach the method and call it on another object, so the receiver is checked
    // first.
    auto utils = nativeObject<Utils>(context, thisObject, utilsClass());
    if (!utils) {
      throwScriptError(context, exception, "extractNoteID must be called on utils");
      return nullptr;
    }
    // A missing argument converts like undefined does.
    JSValueRef argument = argumentCount > 0 ? arguments[0] : JSValueMakeUndefined(context);
    const std::optional<std::string> text = scriptStringOf(context, argument, exception);
    if (!text) return nullptr;
    std::optional<std::string> id;
    // Host exceptions become script errors here, with what() as the detail when there is one.
    try {
      id = utils->extractNoteID(*text);
    } catch (const std::exception& error) {
      throwScriptError(context, exception,
                       std::string("the host's note identifier extractor failed: ") + error.what());
      return nullptr;
    } catch (...) {
      throwScriptError(context, exception, "the host's note identifier extractor failed");
      return nullptr;
    }
    // Only a missing answer becomes undefined; an empty identifier is still returned as a string.
    if (!id) return JSValueMakeUndefined(context);
    return makeScriptString(context, *id);
  });
}

JSClassRef utilsClass() {
  // The attributes stop scripts from replacing or deleting the method, and the null entry ends the
  // table.
  static const JSStaticFunction functions[] = {
      {"extractNoteID", callExtractNoteID,
       kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete},
      {nullptr, nullptr, 0},
  };
  // Built once, on first use, so creation and the receiver check share one class.
  static const JSClass cls([] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "Utils";
    definition.staticFunctions = functions;
    definition.finalize = finalizeNativeObject<Utils>;
    return definition;
  }());
  return cls.get();
}

}  // namespace

JSObjectRef Utils::jsObject(JSContextRef context, std::shared_ptr<Utils> utils) {
  return makeNativeObject<Utils>(context, utilsClass(), std::move(utils));
}

}  // namespace quillantra
