// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/one_byte_string_maker.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace quillantra {

struct OneByteStringMaker::Job {
  enum class State { queued, making, made };
  std::unique_ptr<char[]> text;
  JSString string;
  State state = State::queued;
};

namespace {

// The engine keeps ASCII handed over as UTF-8 at one byte per character (it reads the text up
// to its NUL, which such text never holds before its end).
JSString oneByteString(const char* text) {
  return JSString::adopt(JSStringCreateWithUTF8CString(text));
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
  // Until the job is made: what nobody has begun is made here (the job itself first, else the
  // newest text queued), rather than waited for.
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
  storage = std::move(job->text);
  return std::move(job->string);
}

void OneByteStringMaker::make(Job& job, std::unique_lock<std::mutex>& lock) {
  job.state = Job::State::making;
  lock.unlock();
  JSString string = oneByteString(job.text.get());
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
