// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/one_byte_string_maker.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

#include "quillantra/text/internal/utf16.h"

namespace quillantra {

struct OneByteStringMaker::Job {
  enum class State { queued, making, made };
  std::unique_ptr<char[]> text;         // a one-byte job's text
  std::vector<std::string_view> texts;  // a joined job's texts
  std::unique_ptr<char[]> storage;      // where they stand, when the job keeps them
  std::vector<double> offsets;          // where each of them starts, then the end
  JSString string;
  State state = State::queued;
};

namespace {

// The engine keeps ASCII handed over as UTF-8 at one byte per character (it reads the text up
// to its NUL, which such text never holds before its end).
JSString oneByteString(const char* text) {
  return JSString::adopt(JSStringCreateWithUTF8CString(text));
}

// The texts converted to UTF-16 back to back, in a buffer of the thread kept for the next job
// (the engine copies the characters).
JSString joinedString(const std::vector<std::string_view>& texts, std::vector<double>& offsets) {
  thread_local std::unique_ptr<char16_t[]> buffer;
  thread_local std::size_t capacity = 0;
  std::size_t most = 0;
  for (const auto& text : texts) most += text.size();  // never more units than bytes
  if (most > capacity || capacity > 4 * most + (std::size_t{1} << 16)) {
    buffer = std::make_unique_for_overwrite<char16_t[]>(std::max<std::size_t>(most, 1));
    capacity = std::max<std::size_t>(most, 1);
  }
  offsets.clear();
  offsets.reserve(texts.size() + 1);
  std::size_t used = 0;
  for (const auto& text : texts) {
    offsets.push_back(static_cast<double>(used));
    used += writeUtf8AsUtf16(text, buffer.get() + used);
  }
  offsets.push_back(static_cast<double>(used));
  return JSString::adopt(
      JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(buffer.get()), used));
}

std::size_t usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
}

}  // namespace

std::size_t OneByteStringMaker::helpersFor(std::size_t most) {
  return std::min(most, usableProcessors() - 1);
}

OneByteStringMaker::OneByteStringMaker(std::size_t helpers) {
  try {
    for (std::size_t i = 0; i < helpers; ++i) helpers_.emplace_back([this] { help(); });
  } catch (const std::system_error&) {
    // No more threads to be had: those there are, and the caller, make the strings.
  }
}

OneByteStringMaker::~OneByteStringMaker() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  queued_.notify_all();
  helpers_.clear();  // joins
}

OneByteStringMaker::Ticket OneByteStringMaker::add(std::unique_ptr<char[]> text) {
  auto job = std::make_shared<Job>();
  job->text = std::move(text);
  return queue(std::move(job));
}

OneByteStringMaker::Ticket OneByteStringMaker::addJoined(std::vector<std::string_view> texts,
                                                         std::unique_ptr<char[]> storage) {
  auto job = std::make_shared<Job>();
  job->texts = std::move(texts);
  job->storage = std::move(storage);
  return queue(std::move(job));
}

OneByteStringMaker::Ticket OneByteStringMaker::queue(Ticket job) {
  if (helpers_.empty()) return job;  // made when taken
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(job);
  }
  queued_.notify_one();
  return job;
}

JSString OneByteStringMaker::take(const Ticket& job, std::unique_ptr<char[]>& storage) {
  std::unique_lock lock(mutex_);
  finish(job, lock);
  storage = std::move(job->text);
  return std::move(job->string);
}

JSString OneByteStringMaker::takeJoined(const Ticket& job, std::vector<double>& offsets) {
  std::unique_lock lock(mutex_);
  finish(job, lock);
  offsets = std::move(job->offsets);
  return std::move(job->string);
}

void OneByteStringMaker::finish(const Ticket& job, std::unique_lock<std::mutex>& lock) {
  // What nobody has begun is made here (the job itself first, else the newest text queued).
  while (job->state != Job::State::made) {
    if (job->state == Job::State::making && queue_.empty()) {
      made_.wait(lock);
      continue;
    }
    Ticket next = job;
    if (job->state == Job::State::queued) {
      std::erase(queue_, job);
    } else {
      next = queue_.back();
      queue_.pop_back();
    }
    make(*next, lock);
  }
}

void OneByteStringMaker::make(Job& job, std::unique_lock<std::mutex>& lock) {
  job.state = Job::State::making;
  lock.unlock();
  JSString string = job.text ? oneByteString(job.text.get()) : joinedString(job.texts, job.offsets);
  lock.lock();
  job.string = std::move(string);
  job.state = Job::State::made;
}

void OneByteStringMaker::help() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return ending_ || !queue_.empty(); });
    if (ending_) return;
    const Ticket job = queue_.front();
    queue_.pop_front();
    make(*job, lock);
    made_.notify_all();
  }
}

}  // namespace quillantra
