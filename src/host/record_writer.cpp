// SPDX-License-Identifier: MIT
#include "quillantra/host/record_writer.h"

#include "quillantra/host/enabled_files.h"

namespace quillantra {

std::string RecordWriteError::describe() const {
  return std::visit([](const auto& error) { return error.describe(); }, kind);
}

RecordWriter::RecordWriter(std::string recordFile, std::chrono::milliseconds lockWait)
    : recordFile_(std::move(recordFile)), lockWait_(lockWait), thread_([this] { loop(); }) {}

RecordWriter::~RecordWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RecordWriter::setLockWait(std::chrono::milliseconds wait) {
  std::lock_guard lock(mutex_);
  lockWait_ = wait;
}

std::chrono::milliseconds RecordWriter::lockWait() const {
  std::lock_guard lock(mutex_);
  return lockWait_;
}

std::size_t RecordWriter::pending() const {
  std::lock_guard lock(mutex_);
  return jobs_.size() + running_;
}

void RecordWriter::waitUntilIdle() const {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
}

void RecordWriter::enqueue(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void RecordWriter::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // Jobs given before the end are still run: they are changes the user made.
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    lock.unlock();
    // A job's own failures are values; anything thrown (memory) must not end the thread with
    // the queue still waiting on it.
    try {
      job();
    } catch (...) {
    }
    lock.lock();
    --running_;
    if (jobs_.empty() && running_ == 0) idle_.notify_all();
  }
}

std::optional<std::vector<InstalledPlugin>> RecordWriter::recordsNow() const {
  if (recordFile_.empty()) return std::nullopt;
  auto read = readRecordFile(recordFile_);
  if (!read) return std::nullopt;
  return std::move(*read);
}

void RecordWriter::keepSideFileInStep(const PluginFolders* folders) const {
  // The side file only adds detail to the records: when it cannot be kept in step, the plugin
  // can still say that it changed, so a failure here undoes nothing.
  const auto lock = RecordFileLock::acquire(recordFile_, lockWait());
  if (!lock) return;
  const auto records = readRecordFile(recordFile_);
  if (!records) return;
  if (folders != nullptr) {
    (void)keepEnabledFilesInStep(recordFile_, *records, *folders);
  } else {
    (void)updateEnabledFiles(recordFile_, *records, {});
  }
}

void RecordWriter::change(std::vector<PluginState> changed, PluginFolders folders,
                          Completion done) {
  enqueue(
      [this, changed = std::move(changed), folders = std::move(folders), done = std::move(done)] {
        Outcome outcome;
        if (!recordFile_.empty()) {
          // One hold of the lock for the records and the side file, so that no other writer sees
          // the one without the other.
          auto lock = RecordFileLock::acquire(recordFile_, lockWait());
          if (!lock) {
            outcome.error = RecordWriteError{std::move(lock.error())};
            outcome.records = recordsNow();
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
  enqueue([this, folder = std::move(folder), identifier = std::move(identifier),
           done = std::move(done)] {
    Outcome outcome;
    auto moved = uninstallPluginFolder(folder, identifier, recordFile_, lockWait());
    if (moved) {
      outcome.trashedInto = std::move(*moved);
    } else {
      outcome.error = RecordWriteError{std::move(moved.error())};
    }
    if (!recordFile_.empty()) keepSideFileInStep(nullptr);
    outcome.records = recordsNow();
    if (done) done(std::move(outcome));
  });
}

void RecordWriter::install(std::string source, InstallOptions options,
                           std::optional<Replacing> replacing, Completion done) {
  enqueue([this, source = std::move(source), options = std::move(options),
           replacing = std::move(replacing), done = std::move(done)] {
    Outcome outcome;
    if (replacing) {
      auto moved =
          uninstallPluginFolder(replacing->folder, replacing->identifier, recordFile_, lockWait());
      if (!moved) {
        outcome.error = RecordWriteError{std::move(moved.error())};
        outcome.records = recordsNow();
        if (done) done(std::move(outcome));
        return;
      }
      outcome.trashedInto = std::move(*moved);
      if (!recordFile_.empty()) keepSideFileInStep(nullptr);
    }
    auto installed = installPlugin(source, options);
    if (installed) {
      outcome.installed = std::move(*installed);
    } else {
      outcome.error = RecordWriteError{std::move(installed.error())};
    }
    outcome.records = recordsNow();
    if (done) done(std::move(outcome));
  });
}

}  // namespace quillantra
