// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "input_snapshot.h"
#include "run_console.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/script/effects.h"

namespace quillantra::notes {

class RunCancellation;

// How a run ended: its effects, or why there are none.
struct RunOutcome {
  enum class Kind { succeeded, failed, cancelled };
  Kind kind = Kind::failed;
  Effects effects;
  QString error;  // the script's error, for `failed`
  // What the script printed on its console and the warnings about writes without effect.
  RunDiagnostics diagnostics;
};

// Runs one plugin at a time, each on a thread of its own with an environment of its own, so
// that the window stays responsive; the outcome is handed back on the user-interface thread.
// Isolated, each run's script runs in a sandboxed runner process bounded in CPU time, wall
// time and memory; otherwise in this process, bounded in CPU time. Cancel ends the wait at
// once and drops whatever the run still produces; it also stops the script (isolated, by
// ending the run's runner process). Every thread is joined before the runner goes.
class PluginRunner : public QObject {
  Q_OBJECT

 public:
  // `timeLimitSeconds`: the CPU time (and, isolated, the wall time) a run may take; none for
  // no limit.
  PluginRunner(std::optional<double> timeLimitSeconds, bool isolated, QObject* parent = nullptr);
  ~PluginRunner() override;

  // False, starting nothing, while a run is going.
  bool start(const Plugin& plugin, InputSnapshot snapshot,
             std::function<void(const RunOutcome&)> done);
  void cancel();

  [[nodiscard]] bool busy() const { return current_.has_value(); }
  [[nodiscard]] bool isolated() const { return isolated_; }
  // True when no thread of a run, cancelled ones included, is still going.
  [[nodiscard]] bool allThreadsEnded() const;
  // The title of the plugin being run; empty when idle.
  [[nodiscard]] QString busyTitle() const;
  // The console of the run that ended last; none before the first.
  [[nodiscard]] const std::optional<RunConsole>& lastRun() const { return lastRun_; }

 signals:
  void busyChanged(bool busy, const QString& title);
  // A run ended (or was cancelled): lastRun() is its console now.
  void lastRunChanged();

 private:
  struct Current {
    unsigned generation;
    QString title;
    std::function<void(const RunOutcome&)> done;
    std::shared_ptr<RunCancellation> cancellation;
  };
  void finish(unsigned generation, RunOutcome outcome);
  void reapFinishedThreads();

  std::optional<double> timeLimitSeconds_;
  bool isolated_;
  unsigned generation_ = 0;
  std::optional<Current> current_;
  std::optional<RunConsole> lastRun_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  std::vector<Worker> workers_;
};

}  // namespace quillantra::notes
