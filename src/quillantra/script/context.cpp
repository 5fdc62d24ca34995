// SPDX-License-Identifier: MIT
#include "quillantra/script/context.h"

#include <charconv>
#include <string>

#include "quillantra/script/internal/console_routing.h"
#include "quillantra/script/internal/diagnostics_recorder.h"
#include "quillantra/script/internal/engine_group.h"
#include "quillantra/script/internal/engine_library.h"
#include "quillantra/script/internal/error_place.h"
#include "quillantra/script/internal/execution_time_limit.h"
#include "quillantra/script/internal/garbage_collection.h"
#include "quillantra/script/internal/guarded_run.h"
#include "quillantra/script/internal/input_script_object.h"
#include "quillantra/script/internal/js_global_context.h"
#include "quillantra/script/internal/js_group_lock.h"
#include "quillantra/script/internal/js_keyed_set.h"
#include "quillantra/script/internal/js_protected_value.h"
#include "quillantra/script/internal/js_string.h"
#include "quillantra/script/internal/note_source.h"
#include "quillantra/script/internal/output_bounding.h"
#include "quillantra/script/internal/output_js_exports.h"
#include "quillantra/script/internal/promise_rejection_tracker.h"
#include "quillantra/script/internal/property_names.h"
#include "quillantra/script/internal/script_run_state.h"
#include "quillantra/text/internal/utf16.h"

namespace quillantra {
namespace {

std::string secondsText(double seconds) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return std::string(buffer, result.ptr);
}

JavaScriptError timeLimitError(double seconds) {
  return {"the plugin exceeded its time limit of " + secondsText(seconds) + " seconds"};
}

JavaScriptError cancelledError() { return {"the run was cancelled"}; }

// A run that the watchdog bounds by `timeLimitSeconds` from now and ends on a cancel.
ScriptRunState watchedRun(JSContextRef context, std::optional<double> timeLimitSeconds,
                          const std::atomic<bool>& cancelRequest) {
  ScriptRunState state;
  state.timeLimitSeconds = timeLimitSeconds;
  state.group = JSContextGetGroup(context);
  state.startCpuSeconds = threadCpuSeconds();
  state.cancelRequest = &cancelRequest;
  return state;
}

// Sets a global and checks that the script now sees that value: an earlier run may have
// made the global unassignable, and running against a stale object would silently lose
// what the script writes.
bool installGlobal(JSContextRef context, JSStringRef name, JSValueRef value) {
  setGlobal(context, name, value);
  JSValueRef installed =
      JSObjectGetProperty(context, JSContextGetGlobalObject(context), name, nullptr);
  return installed && JSValueIsStrictEqual(context, installed, value);
}

// A run stopped at the time limit inside a promise job leaves the engine's termination
// pending, and the next call into the engine would fail with it (the first property set of
// the next run's input). One harmless call on a scratch object takes it. The object has no
// prototype, so no code a script planted can run here.
void absorbPendingTermination(JSContextRef context) {
  JSObjectRef scratch = JSObjectMake(context, nullptr, nullptr);
  if (!scratch) return;
  JSObjectSetPrototype(context, scratch, JSValueMakeNull(context));
  JSValueRef ignored = nullptr;
  JSObjectSetPropertyAtIndex(context, scratch, 0, JSValueMakeUndefined(context), &ignored);
}

}  // namespace

struct Context::Engine {
  Engine(JSGroupLock lock, JSGlobalContext jsContext)
      : groupLock(std::move(lock)), context(std::move(jsContext)) {}
  JSGroupLock groupLock;
  JSGlobalContext context;
  // The same `utils` object for every run; released before the context.
  JSProtectedValue utilsObject;
  // Made with the context when its input has notes; released before the context.
  std::optional<NoteListBuilder> noteLists;
  std::shared_ptr<const OutputAccessors> outputAccessors;
};

std::expected<std::shared_ptr<Context>, JavaScriptCoreError> Context::make(
    EnvironmentInput input, EnvironmentOutput output, std::shared_ptr<Utils> utils,
    const EngineGroup& group, std::optional<double> timeLimitSeconds,
    std::shared_ptr<DiagnosticsSink> diagnosticsSink, OutputBounds bounds,
    std::shared_ptr<const NoteSource> noteSource) {
  if (!group.usable()) {
    return std::unexpected(
        JavaScriptCoreError::cannotCreateContext(openEngineLibrary().value_or("")));
  }
  const JSGroupLock::Hold hold = group.lock().hold();  // also over a failed context's release
  JSGlobalContext jsContext = JSGlobalContext::create(group.group());
  if (!jsContext) return std::unexpected(JavaScriptCoreError::cannotCreateContext());
  group.rejections().track(jsContext.get());
  if (diagnosticsSink && !routeConsole(jsContext.get())) {
    return std::unexpected(JavaScriptCoreError::cannotCreateContext());
  }
  auto engine = std::make_unique<Engine>(group.lock(), std::move(jsContext));
  // Now, while no script has run in the context.
  engine->outputAccessors =
      OutputAccessors::make(engine->context.get(), output.configuration, group.definer());
  if (input.notes() || noteSource) {
    engine->noteLists = NoteListBuilder::make(engine->context.get());
    if (!engine->noteLists) return std::unexpected(JavaScriptCoreError::cannotCreateContext());
  }
  auto context = std::shared_ptr<Context>(new Context(std::move(input), std::move(output), std::move(utils),
                                              std::move(engine), timeLimitSeconds,
                                              std::move(diagnosticsSink)));
  context->bounds_ = bounds;
  if (noteSource) context->inputBytes_ += noteSource->bytes();
  context->noteSource_ = std::move(noteSource);
  return context;
}

Context::Context(EnvironmentInput input, EnvironmentOutput output, std::shared_ptr<Utils> utils,
                 std::unique_ptr<Engine> engine, std::optional<double> timeLimitSeconds,
                 std::shared_ptr<DiagnosticsSink> diagnosticsSink)
    : input_(std::move(input)),
      output_(std::move(output)),
      utils_(std::move(utils)),
      timeLimitSeconds_(timeLimitSeconds),
      diagnosticsSink_(std::move(diagnosticsSink)),
      engine_(std::move(engine)) {
  if (const auto& notes = input_.notes()) {
    for (const auto* list : {&notes->selected(), &notes->all()}) {
      if (!*list) continue;
      for (const Note& note : **list) {
        inputBytes_ += note.path.size() + note.filename.size() + note.content.size();
      }
    }
  }
  JSObjectRef utilsObject = Utils::jsObject(engine_->context.get(), utils_);
  if (utilsObject) engine_->utilsObject = JSProtectedValue(engine_->context.get(), utilsObject);
}

Context::~Context() {
  const JSGroupLock groupLock = engine_->groupLock;
  const JSGroupLock::Hold hold = groupLock.hold();
  engine_.reset();
}

void Context::releaseInput(JSGlobalContextRef context) {
  if (inputBytes_ < kCollectedInputBytes) return;
  // Dropping the global may run a setter that a script left on it: bounded as the run was.
  ScriptRunState state = watchedRun(context, timeLimitSeconds_, cancelRequested_);
  ScriptRunState::Scope scope(state);
  armExecutionTimeLimit(JSContextGetGroup(context));
  // The run's input objects would stay reachable through the global until the next run.
  // Dropped, they are garbage at once; left to the collector's own pace, a megabyte or more of
  // note strings per run outgrows what it has freed, and every run then pays for fresh pages
  // from the system (a fault per page, several times the cost of collecting now). Young
  // garbage is collected at once, in a fraction of a run's time. A large input is partly old
  // by now (its size set off collections during the run): all of it is collected, so that runs
  // over large note sets never pile up several copies.
  setGlobal(context, propertyNames().input.get(), std::nullopt);
  if (inputBytes_ >= kLargeInputBytes) {
    collectGarbage(context);
  } else {
    collectYoungGarbage(context);
  }
}

void Context::runOnlyOnce() { runsOnce_ = true; }

std::expected<Effects, JavaScriptError> Context::execute(const JavaScript& javaScript) {
  if (runningThread_.load() == std::this_thread::get_id()) {
    return std::unexpected(JavaScriptError{"the plugin's context is already running a script"});
  }
  std::optional<DiagnosticsRecorder> diagnostics;
  if (diagnosticsSink_) diagnostics.emplace();
  std::expected<Effects, JavaScriptError> result = std::unexpected(JavaScriptError{});
  {
    // The group first: a thread waiting for it holds nothing that a run in progress on
    // another thread may need.
    const JSGroupLock::Hold hold = engine_->groupLock.hold();
    std::lock_guard lock(runMutex_);
    if (runsOnce_ && hasRun_) {
      return std::unexpected(
          JavaScriptError{"the plugin's context was made for one run, and it has run"});
    }
    hasRun_ = true;
    runningThread_.store(std::this_thread::get_id());
    if (cancelRequested_.exchange(false)) {
      // A cancel that came before the run ends it as it starts.
      result = std::unexpected(cancelledError());
    } else {
      result = guardedRun([&] { return run(javaScript, diagnostics ? &*diagnostics : nullptr); });
      // Here, not inside run(), so that no stack slot of the run still points at its input.
      releaseInput(engine_->context.get());
      // The watchdog goes with the run, or goes back to the run of the same group that a host
      // callback ran this one from; a cancel that came during this run ends here with it.
      JSContextGroupRef group = JSContextGetGroup(engine_->context.get());
      const ScriptRunState* outer = ScriptRunState::current();
      if (outer && outer->group == group) {
        armExecutionTimeLimit(group);
      } else {
        clearExecutionTimeLimit(group);
      }
      cancelRequested_.store(false);
    }
    if (runsOnce_) input_.notes_.reset();  // their texts are gone
    runningThread_.store(std::thread::id{});
  }
  // Outside the locks: the host's sink may itself run a script.
  if (diagnostics) {
    try {
      diagnosticsSink_->receive(diagnostics->diagnostics());
    } catch (...) {
      // The sink is the host's; its failure is not the run's.
    }
  }
  return bounded(std::move(result), bounds_);
}

void Context::cancel() { cancelRequested_.store(true); }

std::optional<JavaScriptError> Context::stopOf(const ScriptRunState& state) const {
  if (state.cancelled) return cancelledError();
  if (state.timedOut && timeLimitSeconds_) return timeLimitError(*timeLimitSeconds_);
  return std::nullopt;
}

std::expected<Effects, JavaScriptError> Context::run(const JavaScript& javaScript,
                                                    DiagnosticsRecorder* diagnostics) {
  JSGlobalContextRef context = engine_->context.get();
  ScriptRunState state = watchedRun(context, timeLimitSeconds_, cancelRequested_);
  state.diagnostics = diagnostics;
  ScriptRunState::Scope scope(state);
  // Armed before anything else: code that an earlier run left behind (a setter on
  // Object.prototype, an accessor on a global) runs while this run's objects are built.
  armExecutionTimeLimit(JSContextGetGroup(context));
  absorbPendingTermination(context);

  // 1. Fresh collectors; 2. the input's script objects; 3. the globals, in this order.
  const std::shared_ptr<OutputCollector> collector = OutputCollector::make(output_.configuration);
  const OutputScriptObject outputObject(context, collector, engine_->outputAccessors);
  if (!outputObject.object()) {
    if (auto stop = stopOf(state)) return std::unexpected(std::move(*stop));
    return std::unexpected(
        JavaScriptError{"the plugin's output object could not be built in the script engine"});
  }
  // A large input takes its ASCII notes at half the memory, for a little more time. A context
  // that runs once lets each batch of notes go as soon as the engine has it.
  ReleasedNotes released;
  if (runsOnce_ && input_.notes_) {
    auto& notes = *input_.notes_;
    released = {notes.selected_ ? &*notes.selected_ : nullptr, notes.all_ ? &*notes.all_ : nullptr};
  }
  const std::optional<JSObjectRef> inputObject =
      inputScriptObject(context, input_, engine_->noteLists ? &*engine_->noteLists : nullptr,
                        inputBytes_ >= kLargeInputBytes, released, noteSource_.get());
  // The emptied notes themselves go too, before the script runs: tens of bytes each, which
  // over a large input would still count towards the run's peak.
  for (std::vector<Note>* list : {released.selected, released.all}) {
    if (list) std::vector<Note>().swap(*list);
  }
  if (!inputObject) {
    // Running without the input, or with part of it missing, would look like a host that
    // has no notes or text: fail instead.
    if (auto stop = stopOf(state)) return std::unexpected(std::move(*stop));
    return std::unexpected(JavaScriptError{
        "the plugin's input could not be built: the script engine made no object for it or "
        "refused one of its properties"});
  }
  const PropertyNames& names = propertyNames();
  JSValueRef inputValue = *inputObject;
  JSValueRef outputValue = outputObject.object();
  JSValueRef utilsValue =
      engine_->utilsObject ? engine_->utilsObject.get() : JSValueMakeUndefined(context);
  const std::pair<const JSString*, JSValueRef> globals[] = {
      {&names.input, inputValue}, {&names.output, outputValue}, {&names.utils, utilsValue}};
  for (const auto& [name, value] : globals) {
    if (!installGlobal(context, name->get(), value)) {
      if (auto stop = stopOf(state)) return std::unexpected(std::move(*stop));
      return std::unexpected(JavaScriptError{"the global \"" + name->utf8() +
                                             "\" cannot be installed: an earlier run made it "
                                             "unassignable"});
    }
  }

  // 4. Evaluate the whole text, handed over as UTF-16 with its length so that a U+0000 or
  // ill-formed UTF-8 can never shorten or empty it.
  const std::u16string code = utf8ToUtf16(javaScript.code);
  const JSString script = JSString::adopt(
      JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(code.data()), code.size()));
  JSValueRef exception = nullptr;
  static const JSString sourceName = JSString::fromUtf8(JavaScriptError::kSourceName);
  JSValueRef result =
      JSEvaluateScript(context, script.get(), nullptr, sourceName.get(), 1, &exception);

  // 5. The exception's string form, if any. Converting it runs script code too (the engine
  // itself has already run it once, reporting the exception); after a stop at the limit it
  // is not run again.
  if (auto stop = stopOf(state)) return std::unexpected(std::move(*stop));
  std::optional<std::string> exceptionText;
  if (exception) {
    JSValueRef conversionException = nullptr;
    exceptionText = scriptStringOf(context, exception, &conversionException);
  }
  if (auto stop = stopOf(state)) return std::unexpected(std::move(*stop));
  if (exception) {
    if (!exceptionText) {
      return std::unexpected(
          JavaScriptError{"the script threw a value that cannot be converted to a string"});
    }
    JavaScriptError error{std::move(*exceptionText)};
    addErrorPlace(context, exception, error);
    if (auto stop = stopOf(state)) return std::unexpected(std::move(*stop));
    return std::unexpected(std::move(error));
  }
  if (!result) {
    return std::unexpected(JavaScriptError{
        "the script could not be evaluated: the engine returned neither a result nor an "
        "exception"});
  }
  if (state.unhandledRejection) {
    JavaScriptError error = std::move(*state.unhandledRejection);
    error.message = "unhandled promise rejection: " + error.message;
    return std::unexpected(std::move(error));
  }
  // 6. What the script wrote.
  return collector->effects();
}

}  // namespace quillantra
