#pragma once

// The script-visible surface of a run's output: natively backed objects whose members are
// exactly `output.newFile`, `output.changeFile`, `output.insert` (read only),
// `filename` (read only) and `content`, and `text`.

#include <JavaScriptCore/JavaScript.h>

#include <memory>

#include "quillantra/script/js_protected_value.h"
#include "quillantra/script/output_collector.h"

namespace quillantra {

// The script object of one run's OutputCollector. While this handle lives, the collector
// objects are made once and `output.insert === output.insert`; afterwards an `output` that
// a script kept still works, handing out a new script object over the same collector on
// each read.
class OutputScriptObject {
 public:
  struct Members;

  OutputScriptObject(JSContextRef context, std::shared_ptr<OutputCollector> collector);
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
