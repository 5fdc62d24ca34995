// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/output_js_exports.h"

#include <optional>
#include <string>

#include "quillantra/script/internal/diagnostics_recorder.h"
#include "quillantra/script/internal/js_class.h"
#include "quillantra/script/internal/js_keyed_set.h"
#include "quillantra/script/internal/js_native_object.h"
#include "quillantra/script/internal/js_string.h"
#include "quillantra/script/internal/script_run_state.h"

namespace quillantra {

// The collector objects of the run in progress. Only valid while the run's
// OutputScriptObject protects them; cleared before that protection ends.
struct OutputScriptObject::Members {
  // Read by getMember before it uses the pointers below; once false they may point to collected
  // objects and must not be touched.
  bool valid = true;
  // Bare pointers, which keep nothing alive by themselves. Each stays null when its output is not
  // declared or its object could not be made.
  JSObjectRef newFile = nullptr;
  JSObjectRef changeFile = nullptr;
  JSObjectRef insert = nullptr;
};

namespace {

// What the script object of `output` is backed by.
struct OutputBinding {
  // Shared, so a script object that outlives the run still has a live collector behind it.
  std::shared_ptr<OutputCollector> collector;
  // The same Members that OutputScriptObject holds, so clearing its flag there is seen here.
  std::shared_ptr<OutputScriptObject::Members> members;
  // Weak: the context owns them, and a finalizer must not release protected values.
  std::weak_ptr<const OutputAccessors> accessors;
};

constexpr JSPropertyAttributes kReadOnly =
    kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete;

// Declared ahead because the callbacks below check their objects against these classes, while the
// class definitions in turn name the callbacks.
JSClassRef noteContentClass();
JSClassRef insertTextClass();

// Warns the current run's host, when it asked for diagnostics, about a write that will have
// no effect. Only the warning is added: the write itself goes on as the engine does it.
void warnOfLostWrite(std::string message) {
  // There may be no current run, and a run has no recorder unless its host wanted one; in both
  // cases the message is dropped.
  ScriptRunState* run = ScriptRunState::current();
  if (run && run->diagnostics) run->diagnostics->warn(std::move(message));
}

// Watches writes to a collector: any property but `kept` is taken by the object and never
// read, so the script's output is lost.
bool watchCollectorWrite(JSStringRef propertyName, std::string_view kept, std::string_view member) {
  std::string name = utf8String(propertyName);
  if (name == kept) return false;
  // The script picks the property name, so its length is limited before it goes into the message.
  name = cutToBytes(std::move(name), RunDiagnostics::kWarningNameBytes);
  // For output.insert.txt = "a" this gives "output.insert.txt = … has no effect; only
  // output.insert.text is read".
  warnOfLostWrite("output." + std::string(member) + "." + name + " = … has no effect; only output." +
                  std::string(member) + "." + std::string(kept) + " is read");
  return false;  // the engine stores it as usual
}

// --- NoteContentCollector: filename (read only), content (accessor) ---

JSValueRef getFilename(JSContextRef context, JSObjectRef object, JSStringRef,
                       JSValueRef* exception) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    auto collector = nativeObject<NoteContentCollector>(context, object, noteContentClass());
    if (!collector) return JSValueMakeUndefined(context);
    const std::optional<std::string> filename = collector->filename();
    // Only the change-file collector has a name, so output.newFile.filename is undefined.
    if (!filename) return JSValueMakeUndefined(context);
    return makeScriptString(context, *filename);
  });
}

// The accessors' receiver is whatever object the read or write went through.
JSValueRef getContent(JSContextRef context, JSObjectRef, JSObjectRef receiver, size_t,
                      const JSValueRef[], JSValueRef* exception) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    auto collector = nativeObject<NoteContentCollector>(context, receiver, noteContentClass());
    // Reading through a foreign receiver gives undefined, while writing through one throws in
    // setContent: a failed read loses no output.
    if (!collector) return JSValueMakeUndefined(context);
    return makeScriptString(context, collector->content());
  });
}

JSValueRef setContent(JSContextRef context, JSObjectRef, JSObjectRef receiver, size_t argumentCount,
                      const JSValueRef arguments[], JSValueRef* exception) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    auto collector = nativeObject<NoteContentCollector>(context, receiver, noteContentClass());
    if (!collector) {
      // Reached through a proxy, an object inheriting from the collector or Reflect.set with
      // another receiver: the write would be lost, so the script learns of it.
      throwScriptTypeError(context, exception,
                           "Cannot set \"content\": the receiver is not output.newFile or "
                           "output.changeFile");
      return nullptr;
    }
    // The engine's to-string conversion; when it throws (a Symbol), the exception is the
    // script's and nothing is stored.
    JSValueRef value = argumentCount > 0 ? arguments[0] : JSValueMakeUndefined(context);
    std::optional<std::string> content = scriptStringOf(context, value, exception);
    // Left empty when the conversion threw; the exception is already set by then, and the content
    // from an earlier write stays.
    if (content) collector->setContent(std::move(*content));
    return JSValueMakeUndefined(context);
  });
}

// Sees each property write on the object before the engine carries it out. It returns false on
// every path, meaning "not handled here", so the write to content goes on to the accessor and
// other names are stored on the object.
bool setNoteContentProperty(JSContextRef context, JSObjectRef object, JSStringRef propertyName,
                            JSValueRef, JSValueRef* exception) {
  return guardedCallback<bool>(context, exception, false, [&] {
    auto collector = nativeObject<NoteContentCollector>(context, object, noteContentClass());
    // filename is a read-only static value of the class, so the engine refuses that write itself
    // and the "is read" warning would not fit it.
    if (!collector || JSStringIsEqualToUTF8CString(propertyName, "filename")) return false;
    // Both kinds of file collector share this class, and the presence of a filename tells which
    // member of output the script wrote to.
    return watchCollectorWrite(propertyName, "content",
                               collector->filename() ? "changeFile" : "newFile");
  });
}

JSClassRef noteContentClass() {
  // Only filename is a static value. content is put on each object by
  // OutputAccessors::defineContent, so an object of this class is incomplete until that call has
  // succeeded. The entry with a null name ends the list.
  static const JSStaticValue values[] = {
      {"filename", getFilename, nullptr, kReadOnly},
      {nullptr, nullptr, nullptr, 0},
  };
  // Built once, at the first call, and then shared by all contexts; nativeObject needs this same
  // class to recognise the objects.
  static const JSClass cls([] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "NoteContentCollector";
    definition.staticValues = values;
    definition.setProperty = setNoteContentProperty;
    // The type named here has to agree with the one given to makeNativeObject and nativeObject for
    // this class, which is the base NoteContentCollector even for new-file and change-file
    // collectors.
    definition.finalize = finalizeNativeObject<NoteContentCollector>;
    return definition;
  }());
  return cls.get();
}

// --- InsertTextCollector: text (accessor) ---

JSValueRef getText(JSContextRef context, JSObjectRef, JSObjectRef receiver, size_t,
                   const JSValueRef[], JSValueRef* exception) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    auto collector = nativeObject<InsertTextCollector>(context, receiver, insertTextClass());
    if (!collector) return JSValueMakeUndefined(context);
    return makeScriptString(context, collector->text());
  });
}

JSValueRef setText(JSContextRef context, JSObjectRef, JSObjectRef receiver, size_t argumentCount,
                   const JSValueRef arguments[], JSValueRef* exception) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    auto collector = nativeObject<InsertTextCollector>(context, receiver, insertTextClass());
    // As in setContent, a write through a foreign receiver throws instead of vanishing.
    if (!collector) {
      throwScriptTypeError(context, exception,
                           "Cannot set \"text\": the receiver is not output.insert");
      return nullptr;
    }
    // A script can fetch the setter from the property descriptor and call it without an argument;
    // undefined is then converted, and the text becomes "undefined".
    JSValueRef value = argumentCount > 0 ? arguments[0] : JSValueMakeUndefined(context);
    std::optional<std::string> text = scriptStringOf(context, value, exception);
    // A conversion that threw stores nothing, so text set earlier remains the output.
    if (text) collector->setText(std::move(*text));
    return JSValueMakeUndefined(context);
  });
}

bool setInsertTextProperty(JSContextRef context, JSObjectRef, JSStringRef propertyName, JSValueRef,
                           JSValueRef* exception) {
  // Needs no look at the collector, since this class serves output.insert alone. A write to text
  // passes without a warning and reaches the accessor.
  return guardedCallback<bool>(context, exception, false,
                               [&] { return watchCollectorWrite(propertyName, "text", "insert"); });
}

// Has no static values: text, its one property, is added to each object by
// OutputAccessors::defineText.
JSClassRef insertTextClass() {
  static const JSClass cls([] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "InsertTextCollector";
    definition.setProperty = setInsertTextProperty;
    definition.finalize = finalizeNativeObject<InsertTextCollector>;
    return definition;
  }());
  return cls.get();
}

// --- OutputCollector: newFile, changeFile, insert (all read only) ---

JSClassRef outputClass();

// A collector's script object with its accessor; null when the engine makes none.
template <typename Collector>
JSObjectRef collectorObject(JSContextRef context, const std::shared_ptr<Collector>& collector,
                            const OutputAccessors& accessors) {
  // Chosen at compile time, because the two kinds differ in class, native type and accessor.
  if constexpr (std::is_same_v<Collector, InsertTextCollector>) {
    JSObjectRef object =
        makeNativeObject<InsertTextCollector>(context, insertTextClass(), collector);
    // An object without its accessor would take writes to text as a plain property and lose them,
    // so it is given up and left to the garbage collector.
    return object && accessors.defineText(context, object) ? object : nullptr;
  } else {
    // Converts the new-file or change-file pointer to the base type, which the callbacks of
    // noteContentClass ask for.
    JSObjectRef object =
        makeNativeObject<NoteContentCollector>(context, noteContentClass(), collector);
    return object && accessors.defineContent(context, object) ? object : nullptr;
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
    // collectorOf picks the getter on OutputCollector and memberOf the matching pointer in
    // Members; the two must name the same output, or a script would read one output and write to
    // another.
    const auto& collector = ((*binding->collector).*collectorOf)();
    if (!collector) return JSValueMakeUndefined(context);
    // Handing out the same object each time keeps output.insert === output.insert true and keeps
    // properties that the script stored on it. The flag is tested first, because the pointers mean
    // nothing once it is cleared.
    if (binding->members->valid && (*binding->members).*memberOf) {
      return (*binding->members).*memberOf;
    }
    // Reached after the run, when a script still holds output, or when the run's object could not
    // be made. Each read then makes a new object, though all of them write to the same collector.
    // With the context's accessors gone, the member reads as undefined.
    const std::shared_ptr<const OutputAccessors> accessors = binding->accessors.lock();
    JSObjectRef made = accessors ? collectorObject(context, collector, *accessors) : nullptr;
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

// `output.insert = {…}`: the member is read only, so outside strict mode the assignment is
// silently dropped.
bool setOutputProperty(JSContextRef context, JSObjectRef object, JSStringRef propertyName,
                       JSValueRef, JSValueRef* exception) {
  // Runs ahead of the read-only static values, which is why it can warn about an assignment that
  // the engine then refuses. It returns false on every path and so leaves the outcome to the
  // engine.
  return guardedCallback<bool>(context, exception, false, [&] {
    const std::string name = utf8String(propertyName);
    const std::pair<const char*, const char*> members[] = {
        {"newFile", "content"}, {"changeFile", "content"}, {"insert", "text"}};
    for (const auto& [member, kept] : members) {
      // Names other than the three members are no concern here, and the engine stores them on
      // output as usual.
      if (name != member) continue;
      auto binding = nativeObject<OutputBinding>(context, object, outputClass());
      if (!binding) return false;
      const OutputCollector& collector = *binding->collector;
      // The advice depends on the manifest. With insert declared, the warning ends "set
      // output.insert.text instead"; without it there is nothing to set, and it ends "the manifest
      // declares no such output".
      const bool declared = name == "insert"    ? collector.insertTextCollector() != nullptr
                            : name == "newFile" ? collector.newFileContentCollector() != nullptr
                                                : collector.changeFileContentCollector() != nullptr;
      warnOfLostWrite("output." + name + " = … has no effect: output." + name + " cannot be " +
                      "replaced; " +
                      (declared ? "set output." + name + "." + kept + " instead"
                                : std::string("the manifest declares no such output")));
    }
    return false;
  });
}

// Defines the class of output itself. Its members are static values with getters and no setters,
// so each read goes through getMember and can notice that the run has ended.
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
    definition.setProperty = setOutputProperty;
    // The native side here is the OutputBinding and not the collector, so that the getters also
    // reach Members and the accessors.
    definition.finalize = finalizeNativeObject<OutputBinding>;
    return definition;
  }());
  return cls.get();
}

}  // namespace

// Takes Object.defineProperty from a new context of the group, in which no plugin script has run.
// A plugin that replaces the function in its own context therefore does not change what
// OutputAccessors::define calls. Values may be used across contexts of one group, so the function
// works on the plugins' objects too.
PropertyDefiner::PropertyDefiner(JSContextGroupRef group)
    : context_(JSGlobalContext::create(group)) {
  if (!context_) return;
  JSContextRef context = context_.get();
  const JSString objectName = JSString::fromUtf8("Object");
  const JSString defineName = JSString::fromUtf8("defineProperty");
  JSValueRef object =
      JSObjectGetProperty(context, JSContextGetGlobalObject(context), objectName.get(), nullptr);
  // An early return leaves defineProperty_ empty, which OutputAccessors::make checks for; the
  // constructor reports failure in no other way.
  if (!object || !JSValueIsObject(context, object)) return;
  JSValueRef define = JSObjectGetProperty(context, JSValueToObject(context, object, nullptr),
                                          defineName.get(), nullptr);
  if (define && JSObjectIsFunction(context, JSValueToObject(context, define, nullptr))) {
    // The engine does not see references held in C++ heap objects, so the function has to be
    // protected while it is stored here.
    defineProperty_ = JSProtectedValue(context, define);
  }
}

std::shared_ptr<const OutputAccessors> OutputAccessors::make(JSContextRef context,
                                                             const Manifest::Output& declaration,
                                                             const PropertyDefiner& definer) {
  // Without defineProperty no accessor can be attached, so there is no point in making the
  // functions.
  if (!definer.defineProperty()) return nullptr;
  std::shared_ptr<OutputAccessors> accessors(new OutputAccessors());
  // Protected here too: the context may outlive the environment and its definer.
  accessors->defineProperty_ = JSProtectedValue(context, definer.defineProperty());
  // Makes one function per accessor and context, which all collector objects of that context
  // share. The result is protected because it is held outside the engine's view.
  const auto function = [&](const char* name, JSObjectCallAsFunctionCallback callback) {
    const JSString functionName = JSString::fromUtf8(name);
    return JSProtectedValue(
        context, JSObjectMakeFunctionWithCallback(context, functionName.get(), callback));
  };
  // Only those that the declared outputs use: a context is made per run of a plugin.
  if (declaration.text()) {
    accessors->getText_ = function("get text", getText);
    accessors->setText_ = function("set text", setText);
    // Gives up as a whole, so callers never get a set that lacks a function the declaration needs.
    if (!accessors->getText_ || !accessors->setText_) return nullptr;
  }
  // New-file and change-file outputs both use the content pair; the receiver decides which
  // collector is reached.
  if (declaration.file()) {
    accessors->getContent_ = function("get content", getContent);
    accessors->setContent_ = function("set content", setContent);
    if (!accessors->getContent_ || !accessors->setContent_) return nullptr;
  }
  return accessors;
}

bool OutputAccessors::defineText(JSContextRef context, JSObjectRef object) const {
  return define(context, object, "text", getText_, setText_);
}

bool OutputAccessors::defineContent(JSContextRef context, JSObjectRef object) const {
  return define(context, object, "content", getContent_, setContent_);
}

// Does what Object.defineProperty(object, name, {get, set, enumerable: true, configurable: false})
// does in a script. Returns false when a step fails, and collectorObject then discards the object.
bool OutputAccessors::define(JSContextRef context, JSObjectRef object, const char* name,
                             const JSProtectedValue& getter, const JSProtectedValue& setter) const {
  // Empty when the declaration had no output of this kind, since make creates only the functions
  // it needs.
  if (!getter || !setter) return false;
  // The descriptor has no prototype, so nothing a script left on Object.prototype is read.
  JSObjectRef descriptor = JSObjectMake(context, nullptr, nullptr);
  if (!descriptor) return false;
  JSObjectSetPrototype(context, descriptor, JSValueMakeNull(context));
  // These names belong to no context, so they are made at the first call and reused for every
  // later object.
  static const JSString get = JSString::fromUtf8("get");
  static const JSString set = JSString::fromUtf8("set");
  static const JSString enumerable = JSString::fromUtf8("enumerable");
  static const JSString configurable = JSString::fromUtf8("configurable");
  // configurable is false so that a script can neither delete the accessor nor redefine it as a
  // plain property; either would cut its writes off from the collector.
  const std::pair<const JSString*, JSValueRef> fields[] = {
      {&get, getter.get()},
      {&set, setter.get()},
      {&enumerable, JSValueMakeBoolean(context, true)},
      {&configurable, JSValueMakeBoolean(context, false)},
  };
  for (const auto& [field, value] : fields) {
    if (!setProperty(context, descriptor, field->get(), value)) return false;
  }
  // In the order defineProperty expects: target, name, descriptor.
  const JSValueRef arguments[] = {object, makeScriptString(context, name), descriptor};
  JSValueRef exception = nullptr;
  JSObjectCallAsFunction(context, JSValueToObject(context, defineProperty_.get(), nullptr), nullptr,
                         3, arguments, &exception);
  // defineProperty reports failure by throwing, so its return value is not needed.
  return exception == nullptr;
}

// Makes the script objects for the declared outputs first and output itself last, so that Members
// is filled before any script can read from it.
OutputScriptObject::OutputScriptObject(JSContextRef context,
                                       std::shared_ptr<OutputCollector> collector,
                                       std::weak_ptr<const OutputAccessors> accessors)
    : members_(std::make_shared<Members>()) {
  // If the accessors have already gone, the object stays empty: no members and no output object.
  // Otherwise kit keeps them alive until construction is done.
  const std::shared_ptr<const OutputAccessors> kit = accessors.lock();
  if (!kit) return;
  // Protects the object through the handle and passes the bare pointer on. The pointers in Members
  // are good only as long as these handles exist. A null object leaves its handle empty.
  const auto keep = [&](JSObjectRef object, JSProtectedValue& handle) {
    if (object) handle = JSProtectedValue(context, object);
    return object;
  };
  if (collector->newFileContentCollector()) {
    members_->newFile =
        keep(collectorObject(context, collector->newFileContentCollector(), *kit), newFile_);
  }
  if (collector->changeFileContentCollector()) {
    members_->changeFile =
        keep(collectorObject(context, collector->changeFileContentCollector(), *kit), changeFile_);
  }
  if (collector->insertTextCollector()) {
    members_->insert =
        keep(collectorObject(context, collector->insertTextCollector(), *kit), insert_);
  }
  // The collector is moved only now, after its last use above. members_ is copied instead, because
  // the destructor still needs it to clear the flag.
  auto binding = std::make_shared<OutputBinding>(
      OutputBinding{std::move(collector), members_, std::move(accessors)});
  // The binding belongs to the script object from here on, so it can outlive this
  // OutputScriptObject if a script keeps output.
  object_ = keep(makeNativeObject<OutputBinding>(context, outputClass(), std::move(binding)),
                 protectedObject_);
}

// The body runs before the handles are destroyed as members, which gives the order needed. A
// binding that is still in use keeps Members itself alive, so getMember can go on reading the
// flag.
OutputScriptObject::~OutputScriptObject() {
  // Stop handing out the run's collector objects before they lose their protection.
  members_->valid = false;
}

}  // namespace quillantra
