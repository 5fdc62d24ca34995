// SPDX-License-Identifier: MIT
#include "plugin_runner.h"

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>

#include "quillantra/host/timestamp_note_id_extractor.h"
#include "quillantra/isolation/isolated_environment.h"
#include "quillantra/script/environment.h"
#include "quillantra/script/script_environment.h"

namespace quillantra::notes {

// Lets Cancel on the user-interface thread reach the context that a worker thread made for
// its run. A cancel that comes before the context exists reaches it when it does.
class RunCancellation {
 public:
  void attach(std::shared_ptr<ScriptContext> context) {
    std::lock_guard lock(mutex_);
    if (cancelled_) context->cancel();
    context_ = std::move(context);
  }
  void cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (context_) context_->cancel();
  }

 private:
  std::mutex mutex_;
  bool cancelled_ = false;
  std::shared_ptr<ScriptContext> context_;
};

namespace {

// Keeps the diagnostics of the one run its environment serves.
class LastRunSink : public DiagnosticsSink {
 public:
  void receive(const RunDiagnostics& diagnostics) override { diagnostics_ = diagnostics; }
  RunDiagnostics take() { return std::move(diagnostics_); }

 private:
  RunDiagnostics diagnostics_;
};

// Where a run's plugin runs: this process, bounded in CPU time and, so that the failure dialog
// never holds an error of any size, as isolated runs are; or a runner process of its own,
// bounded in wall time as well. The sink asks for the script's console and the warnings.
std::expected<std::shared_ptr<ScriptEnvironment>, QString> runEnvironment(
    std::shared_ptr<InputProvider> provider, std::optional<double> timeLimit, bool isolated,
    std::shared_ptr<DiagnosticsSink> sink) {
  std::optional<std::chrono::duration<double>> limit;
  if (timeLimit) limit = std::chrono::duration<double>(*timeLimit);
  auto extractor = std::make_shared<TimestampNoteIDExtractor>();
  if (!isolated) {
    return Environment::make(std::move(provider), std::move(extractor), limit, std::move(sink),
                             OutputBounds::standard());
  }
  IsolationLimits limits;
  limits.cpuTime = limit;
  limits.wallClock = limit.value_or(std::chrono::duration<double>(0));
  // A run's environment serves that run only: no runners kept waiting.
  RunnerOptions options;
  options.warmRunners = 0;
  auto environment = IsolatedEnvironment::make(std::move(provider), std::move(extractor), limits,
                                               options, std::move(sink));
  if (!environment) return std::unexpected(QString::fromStdString(environment.error().describe()));
  return std::move(*environment);
}

// One run, wherever the environment runs it: the same input gives the same answer.
RunOutcome runIn(const ScriptEnvironment& environment, const Plugin& plugin,
                 RunCancellation& cancellation) {
  RunOutcome outcome;
  auto context = environment.scriptContext(plugin.manifest());
  if (!context) {
    outcome.error = QString::fromStdString(context.error().describe());
    return outcome;
  }
  cancellation.attach(*context);
  auto effects = (*context)->execute(plugin.javaScript());
  if (!effects) {
    // The place in main.js first, so that the failure dialog shows the line.
    const std::string place = effects.error().place();
    outcome.error = QString::fromStdString(place.empty() ? effects.error().message
                                                         : place + ": " + effects.error().message);
    return outcome;
  }
  outcome.kind = RunOutcome::Kind::succeeded;
  outcome.effects = std::move(*effects);
  return outcome;
}

RunOutcome run(const Plugin& plugin, InputSnapshot snapshot, std::optional<double> timeLimit,
               bool isolated, RunCancellation& cancellation) {
  RunOutcome outcome;
  try {
    auto sink = std::make_shared<LastRunSink>();
    auto environment = runEnvironment(
        std::make_shared<SnapshotInputProvider>(std::move(snapshot)), timeLimit, isolated, sink);
    if (!environment) {
      outcome.error = environment.error();
      return outcome;
    }
    outcome = runIn(**environment, plugin, cancellation);
    outcome.diagnostics = sink->take();
  } catch (const std::exception& e) {
    outcome.error = QString::fromStdString(e.what());
  } catch (...) {
    outcome.error = QStringLiteral("the run failed");
  }
  return outcome;
}

}  // namespace

PluginRunner::PluginRunner(std::optional<double> timeLimitSeconds, bool isolated, QObject* parent)
    : QObject(parent), timeLimitSeconds_(timeLimitSeconds), isolated_(isolated) {}

PluginRunner::~PluginRunner() {
  for (Worker& worker : workers_) worker.thread.join();
}

bool PluginRunner::allThreadsEnded() const {
  for (const Worker& worker : workers_) {
    if (!worker.finished->load()) return false;
  }
  return true;
}

QString PluginRunner::busyTitle() const { return current_ ? current_->title : QString(); }

bool PluginRunner::start(const Plugin& plugin, InputSnapshot snapshot,
                         std::function<void(const RunOutcome&)> done) {
  if (current_) return false;
  reapFinishedThreads();
  const unsigned generation = ++generation_;
  const QString title = QString::fromStdString(plugin.manifest().title());
  auto cancellation = std::make_shared<RunCancellation>();
  current_ = Current{generation, title, std::move(done), cancellation};
  auto finished = std::make_shared<std::atomic<bool>>(false);
  QPointer<PluginRunner> self(this);
  workers_.push_back(Worker{
      std::thread([self, plugin, snapshot = std::move(snapshot), limit = timeLimitSeconds_,
                   isolated = isolated_, generation, finished, cancellation,
                   receiver = this]() mutable {
        RunOutcome outcome = run(plugin, std::move(snapshot), limit, isolated, *cancellation);
        // The runner joins this thread before it goes, so `receiver` outlives the call; the
        // queued call itself is dropped if the runner is gone when it would be delivered.
        QMetaObject::invokeMethod(
            receiver,
            [self, generation, outcome = std::move(outcome)]() mutable {
              if (self) self->finish(generation, std::move(outcome));
            },
            Qt::QueuedConnection);
        finished->store(true);
      }),
      finished});
  emit busyChanged(true, title);
  return true;
}

void PluginRunner::cancel() {
  if (!current_) return;
  current_->cancellation->cancel();
  RunOutcome outcome;
  outcome.kind = RunOutcome::Kind::cancelled;
  finish(current_->generation, std::move(outcome));
}

void PluginRunner::finish(unsigned generation, RunOutcome outcome) {
  // A run that was cancelled comes back later; it has no one to tell.
  if (!current_ || current_->generation != generation) return;
  auto done = std::move(current_->done);
  lastRun_ = RunConsole{current_->title,
                        outcome.kind == RunOutcome::Kind::succeeded ? RunConsole::Ending::succeeded
                        : outcome.kind == RunOutcome::Kind::failed  ? RunConsole::Ending::failed
                                                                    : RunConsole::Ending::cancelled,
                        QTime::currentTime(), outcome.error, outcome.diagnostics};
  current_.reset();
  emit lastRunChanged();
  emit busyChanged(false, QString());
  if (done) done(outcome);
}

void PluginRunner::reapFinishedThreads() {
  std::erase_if(workers_, [](Worker& worker) {
    if (!worker.finished->load()) return false;
    worker.thread.join();
    return true;
  });
}

}  // namespace quillantra::notes
