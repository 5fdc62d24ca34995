// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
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
// Other text goes the same way as UTF-16: several UTF-8 texts converted and joined into one
// engine string, so that converting a large input's accented or non-Latin notes is not left to
// the caller's thread either.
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

  // Queues UTF-8 texts (any bytes; ill-formed ones become U+FFFD) to be converted and joined
  // into one UTF-16 string. They must stay as they are until the ticket is taken or the maker
  // ends; `storage`, when given, is where they stand, and the job keeps it until then.
  [[nodiscard]] Ticket addJoined(std::vector<std::string_view> texts,
                                 std::unique_ptr<char[]> storage = nullptr);

  // The joined string of an addJoined ticket (null when the engine made none), made here if no
  // helper has begun it; `offsets` gets where each text starts in it, then its length.
  [[nodiscard]] JSString takeJoined(const Ticket& ticket, std::vector<double>& offsets);

 private:
  Ticket queue(Ticket job);
  // Until the job is made, makes what nobody has begun here rather than waiting for it.
  void finish(const Ticket& job, std::unique_lock<std::mutex>& lock);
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
