#include "quillantra/script/output_js_exports.h"

#include <optional>
#include <string>

#include "quillantra/script/js_class.h"
#include "quillantra/script/js_keyed_set.h"
#include "quillantra/script/js_native_object.h"
#include "quillantra/script/js_string.h"

namespace quillantra {

// The collector objects of the run in progress. Only valid while the run's
// OutputScriptObject protects them; cleared before that protection ends.
struct OutputScriptObject::Members {
  bool valid = true;
  JSObjectRef newFile = nullptr;
  JSObjectRef changeFile = nullptr;
  JSObjectRef insert = nullptr;
};

namespace {

// What the script object of `output` is backed by.
struct OutputBinding {
  std::shared_ptr<OutputCollector> collector;
  std::shared_ptr<OutputScriptObject::Members> members;
};

constexpr JSPropertyAttributes kReadOnly =
    kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete;

JSClassRef noteContentClass();
JSClassRef insertTextClass();

// --- NoteContentCollector: filename (read only), content ---

JSValueRef getFilename(JSContextRef context, JSObjectRef object, JSStringRef,
                       JSValueRef* exception) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    auto collector = nativeObject<NoteContentCollector>(context, object, noteContentClass());
    if (!collector) return JSValueMakeUndefined(context);
    const std::optional<std::string> filename = collector->filename();
    if (!filename) return JSValueMakeUndefined(context);
    return makeScriptString(context, *filename);
  });
}

JSValueRef getContent(JSContextRef context, JSObjectRef object, JSStringRef,
                      JSValueRef* exception) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    auto collector = nativeObject<NoteContentCollector>(context, object, noteContentClass());
    if (!collector) return JSValueMakeUndefined(context);
    return makeScriptString(context, collector->content());
  });
}

bool setContent(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef value,
                JSValueRef* exception) {
  return guardedCallback<bool>(context, exception, true, [&] {
    auto collector = nativeObject<NoteContentCollector>(context, object, noteContentClass());
    if (!collector) {
      // Reached through a proxy or Reflect.set with another receiver: the write would be
      // lost, so the script learns of it.
      throwScriptTypeError(context, exception,
                           "Cannot set \"content\": the receiver is not output.newFile or "
                           "output.changeFile");
      return true;
    }
    // The engine's to-string conversion; when it throws (a Symbol), the exception is the
    // script's and nothing is stored.
    std::optional<std::string> content = scriptStringOf(context, value, exception);
    if (content) collector->setContent(std::move(*content));
    return true;
  });
}

JSClassRef noteContentClass() {
  static const JSStaticValue values[] = {
      {"filename", getFilename, nullptr, kReadOnly},
      {"content", getContent, setContent, kJSPropertyAttributeDontDelete},
      {nullptr, nullptr, nullptr, 0},
  };
  static const JSClass cls([] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "NoteContentCollector";
    definition.staticValues = values;
    definition.finalize = finalizeNativeObject<NoteContentCollector>;
    return definition;
  }());
  return cls.get();
}

// --- InsertTextCollector: text ---

JSValueRef getText(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef* exception) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    auto collector = nativeObject<InsertTextCollector>(context, object, insertTextClass());
    if (!collector) return JSValueMakeUndefined(context);
    return makeScriptString(context, collector->text());
  });
}

bool setText(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef value,
             JSValueRef* exception) {
  return guardedCallback<bool>(context, exception, true, [&] {
    auto collector = nativeObject<InsertTextCollector>(context, object, insertTextClass());
    if (!collector) {
      throwScriptTypeError(context, exception,
                           "Cannot set \"text\": the receiver is not output.insert");
      return true;
    }
    std::optional<std::string> text = scriptStringOf(context, value, exception);
    if (text) collector->setText(std::move(*text));
    return true;
  });
}

JSClassRef insertTextClass() {
  static const JSStaticValue values[] = {
      {"text", getText, setText, kJSPropertyAttributeDontDelete},
      {nullptr, nullptr, nullptr, 0},
  };
  static const JSClass cls([] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "InsertTextCollector";
    definition.staticValues = values;
    definition.finalize = finalizeNativeObject<InsertTextCollector>;
    return definition;
  }());
  return cls.get();
}

// --- OutputCollector: newFile, changeFile, insert (all read only) ---

JSClassRef outputClass();

template <typename Collector>
JSObjectRef collectorObject(JSContextRef context, const std::shared_ptr<Collector>& collector) {
  if constexpr (std::is_same_v<Collector, InsertTextCollector>) {
    return makeNativeObject<InsertTextCollector>(context, insertTextClass(), collector);
  } else {
    return makeNativeObject<NoteContentCollector>(context, noteContentClass(), collector);
  }
}

// Reads one member of `output`: the run's own object while the run lasts, else a new
// object over the same collector; undefined when the manifest declares no such output.
template <typename Collector>
JSValueRef getMember(JSContextRef context, JSObjectRef object, JSValueRef* exception,
                     const std::shared_ptr<Collector>& (OutputCollector::*collectorOf)() const,
                     JSObjectRef OutputScriptObject::Members::*memberOf) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    auto binding = nativeObject<OutputBinding>(context, object, outputClass());
    if (!binding) return JSValueMakeUndefined(context);
    const auto& collector = ((*binding->collector).*collectorOf)();
    if (!collector) return JSValueMakeUndefined(context);
    if (binding->members->valid && (*binding->members).*memberOf) {
      return (*binding->members).*memberOf;
    }
    JSObjectRef made = collectorObject(context, collector);
    return made ? made : JSValueMakeUndefined(context);
  });
}

JSValueRef getNewFile(JSContextRef context, JSObjectRef object, JSStringRef,
                      JSValueRef* exception) {
  return getMember(context, object, exception, &OutputCollector::newFileContentCollector,
                   &OutputScriptObject::Members::newFile);
}

JSValueRef getChangeFile(JSContextRef context, JSObjectRef object, JSStringRef,
                         JSValueRef* exception) {
  return getMember(context, object, exception, &OutputCollector::changeFileContentCollector,
                   &OutputScriptObject::Members::changeFile);
}

JSValueRef getInsert(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef* exception) {
  return getMember(context, object, exception, &OutputCollector::insertTextCollector,
                   &OutputScriptObject::Members::insert);
}

JSClassRef outputClass() {
  static const JSStaticValue values[] = {
      {"newFile", getNewFile, nullptr, kReadOnly},
      {"changeFile", getChangeFile, nullptr, kReadOnly},
      {"insert", getInsert, nullptr, kReadOnly},
      {nullptr, nullptr, nullptr, 0},
  };
  static const JSClass cls([] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "OutputCollector";
    definition.staticValues = values;
    definition.finalize = finalizeNativeObject<OutputBinding>;
    return definition;
  }());
  return cls.get();
}

}  // namespace

OutputScriptObject::OutputScriptObject(JSContextRef context,
                                       std::shared_ptr<OutputCollector> collector)
    : members_(std::make_shared<Members>()) {
  const auto keep = [&](JSObjectRef object, JSProtectedValue& handle) {
    if (object) handle = JSProtectedValue(context, object);
    return object;
  };
  if (collector->newFileContentCollector()) {
    members_->newFile =
        keep(collectorObject(context, collector->newFileContentCollector()), newFile_);
  }
  if (collector->changeFileContentCollector()) {
    members_->changeFile =
        keep(collectorObject(context, collector->changeFileContentCollector()), changeFile_);
  }
  if (collector->insertTextCollector()) {
    members_->insert = keep(collectorObject(context, collector->insertTextCollector()), insert_);
  }
  auto binding = std::make_shared<OutputBinding>(OutputBinding{std::move(collector), members_});
  object_ = keep(makeNativeObject<OutputBinding>(context, outputClass(), std::move(binding)),
                 protectedObject_);
}

OutputScriptObject::~OutputScriptObject() {
  // Stop handing out the run's collector objects before they lose their protection.
  members_->valid = false;
}

}  // namespace quillantra
