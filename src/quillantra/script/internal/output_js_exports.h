// SPDX-License-Identifier: MIT
#pragma once

// The script-visible surface of a run's output: natively backed objects whose members are
// exactly `output.newFile`, `output.changeFile`, `output.insert` (read only),
// `filename` (read only) and `content`, and `text`.

#include <JavaScriptCore/JavaScript.h>

#include <memory>

#include "quillantra/script/internal/js_global_context.h"
#include "quillantra/script/internal/js_protected_value.h"
#include "quillantra/script/internal/output_collector.h"

namespace quillantra {

// The engine's own Object.defineProperty, taken from a private context of the group in
// which no script ever runs, so that no script can have replaced it. Calling it on objects
// of the group's other contexts leaves nothing of this context where a script can reach it.
// Made once per environment, so that a context does not have to build its own Object
// constructor's members.
class PropertyDefiner {
 public:
  explicit PropertyDefiner(JSContextGroupRef group);
  PropertyDefiner(const PropertyDefiner&) = delete;
  PropertyDefiner& operator=(const PropertyDefiner&) = delete;

  // Null when the engine could not make it.
  [[nodiscard]] JSValueRef defineProperty() const { return defineProperty_.get(); }

 private:
  JSGlobalContext context_;
  JSProtectedValue defineProperty_;  // released before its context
};

// What `text` and `content` are made of in one context: accessor functions whose receiver
// the library checks (a write through a proxy, or Reflect.set with another receiver,
// reaches them with an object that is not a collector, and fails with a TypeError instead of
// vanishing), and the PropertyDefiner's Object.defineProperty to install them. Owned by the
// context.
class OutputAccessors {
 public:
  // The accessors of the outputs `declaration` names; null when the engine cannot make them.
  [[nodiscard]] static std::shared_ptr<const OutputAccessors> make(
      JSContextRef context, const Manifest::Output& declaration, const PropertyDefiner& definer);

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
