// SPDX-License-Identifier: MIT
#include "quillantra/host/record_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "quillantra/host/enabled_files.h"

namespace quillantra {

namespace {

std::optional<std::vector<InstalledPlugin>> recordsNow(const std::string& recordFile) {
  if (recordFile.empty()) return std::nullopt;
  auto read = readRecordFile(recordFile);
  if (!read) return std::nullopt;
  return std::move(*read);
}

// After a record went: the side file's entries follow the records. The side file only adds
// detail to them, so when it cannot be kept in step nothing is undone.
void keepSideFileInStep(const std::string& recordFile, std::chrono::milliseconds wait) {
  if (recordFile.empty()) return;
  const auto lock = RecordFileLock::acquire(recordFile, wait);
  if (!lock) return;
  if (const auto records = readRecordFile(recordFile)) {
    (void)updateEnabledFiles(recordFile, *records, {});
  }
}

}  // namespace

std::string RecordWriteError::describe() const {
  return std::visit([](const auto& error) { return error.describe(); }, kind);
}

struct RecordWriter::Queue {
  mutable std::mutex mutex;
  std::condition_variable wake;
  mutable std::condition_variable idle;
  std::deque<std::function<void()>> jobs;
  std::size_t running = 0;
  bool stopping = false;
  std::chrono::milliseconds lockWait;
  std::thread thread;  // last: it starts once the rest is made

  explicit Queue(std::chrono::milliseconds wait) : lockWait(wait), thread([this] { loop(); }) {}
  // Runs the jobs given, then ends the thread.
  void finish() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
  ~Queue() { finish(); }

  void push(std::function<void()> job) {
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }

  [[nodiscard]] std::chrono::milliseconds wait() const {
    std::lock_guard lock(mutex);
    return lockWait;
  }

  void loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || !jobs.empty(); });
      // Jobs given before the end are still run: they are changes the user made.
      if (jobs.empty()) return;
      auto job = std::move(jobs.front());
      jobs.pop_front();
      ++running;
      lock.unlock();
      // A job's own failures are values; anything thrown (memory) must not end the thread
      // with the queue still waiting on it.
      try {
        job();
      } catch (...) {
      }
      lock.lock();
      --running;
      if (jobs.empty() && running == 0) idle.notify_all();
    }
  }
};

RecordWriter::RecordWriter(std::string recordFile, std::chrono::milliseconds lockWait)
    : recordFile_(std::move(recordFile)), queue_(std::make_unique<Queue>(lockWait)) {}

// The jobs use this writer, so they are over before any of it goes.
RecordWriter::~RecordWriter() { queue_->finish(); }

void RecordWriter::setLockWait(std::chrono::milliseconds wait) {
  std::lock_guard lock(queue_->mutex);
  queue_->lockWait = wait;
}

std::size_t RecordWriter::pending() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->jobs.size() + queue_->running;
}

void RecordWriter::waitUntilIdle() const {
  std::unique_lock lock(queue_->mutex);
  queue_->idle.wait(lock, [this] { return queue_->jobs.empty() && queue_->running == 0; });
}

void RecordWriter::change(std::vector<PluginState> changed, PluginFolders folders,
                          Completion done) {
  queue_->push(
      [this, changed = std::move(changed), folders = std::move(folders), done = std::move(done)] {
        Outcome outcome;
        if (!recordFile_.empty()) {
          // One hold of the lock for the records and the side file, so that no other writer sees
          // the one without the other.
          auto lock = RecordFileLock::acquire(recordFile_, queue_->wait());
          if (!lock) {
            outcome.error = RecordWriteError{std::move(lock.error())};
            outcome.records = recordsNow(recordFile_);
          } else if (auto onDisk = readRecordFile(recordFile_); !onDisk) {
            outcome.error = RecordWriteError{std::move(onDisk.error())};
          } else {
            auto records = updatedRecords(*onDisk, changed);
            if (records != *onDisk) {
              if (auto written = writeRecordFile(recordFile_, records); !written) {
                outcome.error = RecordWriteError{std::move(written.error())};
                records = std::move(*onDisk);
              }
            }
            if (!outcome.error) (void)keepEnabledFilesInStep(recordFile_, records, folders);
            outcome.records = std::move(records);
          }
        }
        if (done) done(std::move(outcome));
      });
}

void RecordWriter::uninstall(std::string folder, PluginIdentifier identifier, Completion done) {
  queue_->push([this, folder = std::move(folder), identifier = std::move(identifier),
                done = std::move(done)] {
    Outcome outcome;
    auto moved = uninstallPluginFolder(folder, identifier, recordFile_, queue_->wait());
    if (moved) {
      outcome.trashedInto = std::move(*moved);
    } else {
      outcome.error = RecordWriteError{std::move(moved.error())};
    }
    keepSideFileInStep(recordFile_, queue_->wait());
    outcome.records = recordsNow(recordFile_);
    if (done) done(std::move(outcome));
  });
}

void RecordWriter::install(std::string source, InstallOptions options,
                           std::optional<Replacing> replacing, Completion done) {
  queue_->push([this, source = std::move(source), options = std::move(options),
                replacing = std::move(replacing), done = std::move(done)] {
    Outcome outcome;
    if (replacing) {
      auto moved = uninstallPluginFolder(replacing->folder, replacing->identifier, recordFile_,
                                         queue_->wait());
      if (!moved) {
        outcome.error = RecordWriteError{std::move(moved.error())};
        outcome.records = recordsNow(recordFile_);
        if (done) done(std::move(outcome));
        return;
      }
      outcome.trashedInto = std::move(*moved);
      keepSideFileInStep(recordFile_, queue_->wait());
    }
    auto installed = installPlugin(source, options);
    if (installed) {
      outcome.installed = std::move(*installed);
    } else {
      outcome.error = RecordWriteError{std::move(installed.error())};
    }
    outcome.records = recordsNow(recordFile_);
    if (done) done(std::move(outcome));
  });
}

}  // namespace quillantra
