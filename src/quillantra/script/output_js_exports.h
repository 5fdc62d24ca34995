#pragma once

// The script-visible surface of a run's output: natively backed objects whose members are
// exactly `output.newFile`, `output.changeFile`, `output.insert` (read only),
// `filename` (read only) and `content`, and `text`.

#include <JavaScriptCore/JavaScript.h>

#include <memory>

#include "quillantra/script/js_protected_value.h"
#include "quillantra/script/output_collector.h"

namespace quillantra {

// What `text` and `content` are made of in one context: accessor functions whose receiver
// the library checks (a write through a proxy, or Reflect.set with another receiver,
// reaches them with an object that is not a collector, and fails with a TypeError instead of
// vanishing), and the context's own Object.defineProperty to install them, taken while the
// context is new, before any script could replace it. Owned by the context.
class OutputAccessors {
 public:
  // The accessors of the outputs `declaration` names; null when the engine cannot make them.
  [[nodiscard]] static std::shared_ptr<const OutputAccessors> make(
      JSContextRef context, const Manifest::Output& declaration);

  // Defines `name` on `object` as an enumerable, non-configurable accessor.
  [[nodiscard]] bool defineText(JSContextRef context, JSObjectRef object) const;
  [[nodiscard]] bool defineContent(JSContextRef context, JSObjectRef object) const;

 private:
  OutputAccessors() = default;
  [[nodiscard]] bool define(JSContextRef context, JSObjectRef object, const char* name,
                            const JSProtectedValue& getter, const JSProtectedValue& setter) const;

  JSProtectedValue defineProperty_;
  JSProtectedValue getText_, setText_, getContent_, setContent_;
};

// The script object of one run's OutputCollector. While this handle lives, the collector
// objects are made once and `output.insert === output.insert`; afterwards an `output` that
// a script kept still works, handing out a new script object over the same collector on
// each read.
class OutputScriptObject {
 public:
  struct Members;

  OutputScriptObject(JSContextRef context, std::shared_ptr<OutputCollector> collector,
                     std::weak_ptr<const OutputAccessors> accessors);
  OutputScriptObject(const OutputScriptObject&) = delete;
  OutputScriptObject& operator=(const OutputScriptObject&) = delete;
  ~OutputScriptObject();

  // Null when the engine made no object.
  [[nodiscard]] JSObjectRef object() const { return object_; }

 private:
  std::shared_ptr<Members> members_;
  JSObjectRef object_ = nullptr;
  JSProtectedValue protectedObject_;
  JSProtectedValue newFile_;
  JSProtectedValue changeFile_;
  JSProtectedValue insert_;
};

}  // namespace quillantra
