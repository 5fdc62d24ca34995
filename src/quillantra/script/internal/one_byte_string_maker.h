// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "quillantra/script/internal/js_string.h"

namespace quillantra {

// Makes one-byte engine strings of ASCII texts, in the order the texts come, on a few helper
// threads while the caller goes on. The engine's only way to a one-byte string checks and
// converts the text itself, several times slower than copying UTF-16: for a large input it is
// most of the work, and it needs no context and no engine lock, so it can run beside the
// caller. The caller hands each string to the engine itself.
//
// A text no helper has begun when the caller asks for it is made by the caller, so the caller
// never waits while work is left. The helpers end when the maker does.
class OneByteStringMaker {
 public:
  // One text on its way: queued, being made, or made.
  struct Job;
  using Ticket = std::shared_ptr<Job>;

  // The helpers that may run beside the caller: one less than the processors this process may
  // run on, at most `most`; none on a single processor.
  [[nodiscard]] static std::size_t helpersFor(std::size_t most);

  // Starts up to `helpers` threads (fewer when the system gives no more; the caller then makes
  // what they would have).
  explicit OneByteStringMaker(std::size_t helpers);
  OneByteStringMaker(const OneByteStringMaker&) = delete;
  OneByteStringMaker& operator=(const OneByteStringMaker&) = delete;
  // Waits for the helpers to end; texts still queued are dropped.
  ~OneByteStringMaker();

  // Queues `text`: ASCII without a U+0000, ending in a NUL.
  [[nodiscard]] Ticket add(std::unique_ptr<char[]> text);

  // The engine string of the ticket's text (null when the engine made none), made here if no
  // helper has begun it. Gives the text's storage back through `storage`, for reuse.
  [[nodiscard]] JSString take(const Ticket& ticket, std::unique_ptr<char[]>& storage);

 private:
  // Makes the job's string with the lock let go meanwhile, and marks it made.
  void make(Job& job, std::unique_lock<std::mutex>& lock);
  void help();

  std::mutex mutex_;
  std::condition_variable queued_;  // a text was queued, or the maker ends
  std::condition_variable made_;    // a helper made a string
  std::deque<Ticket> queue_;
  bool ending_ = false;
  std::vector<std::jthread> helpers_;
};

}  // namespace quillantra
