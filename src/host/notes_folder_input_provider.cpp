// SPDX-License-Identifier: MIT
#include "quillantra/host/notes_folder_input_provider.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "quillantra/files/internal/file_reading.h"
#include "quillantra/files/internal/open_folder.h"

namespace quillantra {
namespace {

namespace fs = std::filesystem;

bool isNoteName(std::string_view name) { return name.ends_with(".md") || name.ends_with(".txt"); }

// The bound in the unit a person would give it, and exactly.
std::string boundText(std::uint64_t bound) {
  if (bound % (std::uint64_t{1} << 20) == 0) {
    return std::to_string(bound >> 20) + " MiB (" + std::to_string(bound) + " bytes)";
  }
  return std::to_string(bound) + " bytes";
}

// Closes a directory stream when it goes out of scope.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The processors this process may run on: more reading threads than that only take turns.
std::size_t availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// The names of the regular note files directly in the open folder, from one pass over its
// entries: the entry type the listing reports decides, so no entry is examined twice.
std::expected<NoteNames, int> listNotes(const OpenFolder& folder) {
  // A descriptor of its own for the listing: the folder's stays at its start for reading.
  const int listingFd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listingFd < 0) return std::unexpected(errno);
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listingFd));
  if (!dir) {
    const int error = errno;
    ::close(listingFd);
    return std::unexpected(error);
  }
  // The names go into one buffer as they come (the listing reuses its entry), and are sorted
  // as views of it.
  std::string listed;
  std::vector<std::size_t> ends;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return std::unexpected(errno);
      break;
    }
    const std::string_view name = entry->d_name;
    // ".md" alone is a hidden file with no base name, as before; "." and ".." never match.
    if (!isNoteName(name) || name == ".md" || name == ".txt") continue;
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat status {};
      regular = ::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(status.st_mode);
    }
    if (regular) {
      listed += name;
      ends.push_back(listed.size());
    }
  }
  std::vector<std::string_view> names;
  names.reserve(ends.size());
  std::size_t start = 0;
  for (const std::size_t end : ends) {
    names.push_back(std::string_view(listed).substr(start, end - start));
    start = end;
  }
  return NoteNames::sorted(std::move(names), availableProcessors());
}

}  // namespace

std::string NotesFolderError::describe() const {
  const std::string name = folder.empty() ? "(no notes folder)" : folder;
  return std::visit(
      [&](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, NotAFolder>) {
          return "the notes folder " + name + " is not a folder";
        } else if constexpr (std::is_same_v<K, Unlistable>) {
          return "cannot list the notes folder " + name + ": " + errorNumberText(k.errorNumber);
        } else if constexpr (std::is_same_v<K, Unreadable>) {
          return k.error.describe();
        } else if constexpr (std::is_same_v<K, NoSuchNote>) {
          return "no note named \"" + k.filename + "\" in " + name;
        } else {
          return "the notes in " + name + " hold more than " + boundText(k.bound) + " in all";
        }
      },
      kind);
}

std::expected<NotesFolderInputProvider, NotesFolderError> NotesFolderInputProvider::load(
    const Options& options) {
  NotesFolderInputProvider provider;
  provider.folderName_ = options.notesFolder.value_or("");
  const auto fail = [&](NotesFolderError::Kind kind) {
    return std::unexpected(NotesFolderError{provider.folderName_, std::move(kind)});
  };
  if (options.notesFolder) {
    std::error_code error;
    const fs::path folder = fs::absolute(*options.notesFolder, error).lexically_normal();
    if (error || !fs::is_directory(folder, error)) return fail(NotesFolderError::NotAFolder{});
    auto open = OpenFolder::open(folder.string());
    if (!open) return fail(NotesFolderError::Unlistable{open.error().errorNumber});
    provider.folder_ = std::make_shared<const OpenFolder>(std::move(*open));
    auto names = listNotes(*provider.folder_);
    if (!names) return fail(NotesFolderError::Unlistable{names.error()});
    provider.filenames_ = std::move(*names);
  }
  const auto isNote = [&](const std::string& name) { return provider.filenames_.contains(name); };
  using Role = NotesFolderError::NoSuchNote::Role;
  for (const std::string& name : options.selected) {
    if (!isNote(name)) return fail(NotesFolderError::NoSuchNote{Role::selected, name});
  }
  if (options.currentNote && !isNote(*options.currentNote)) {
    return fail(NotesFolderError::NoSuchNote{Role::current, *options.currentNote});
  }
  provider.selected_ = options.selected;
  provider.currentNote_ = options.currentNote;
  provider.selection_ = options.selection;
  provider.bound_ = options.notesBound;
  return provider;
}

void NotesFolderInputProvider::fail(NotesFolderError::Kind kind) {
  failure_ = NotesFolderError{folderName_, std::move(kind)};
  throw std::runtime_error(failure_->describe());
}

std::expected<Note, NotesFolderError::Kind> NotesFolderInputProvider::read(
    std::string_view filename, std::atomic<std::uint64_t>& used) const {
  try {
    std::string name(filename);
    const std::uint64_t before = used.load();
    const std::uint64_t left = before < bound_ ? bound_ - before : 0;
    auto content = readWholeFileIn(*folder_, name, static_cast<std::size_t>(left));
    if (!content) {
      if (content.error().errorNumber == EFBIG)
        return std::unexpected(NotesFolderError::TooLarge{bound_});
      return std::unexpected(NotesFolderError::Unreadable{std::move(content).error()});
    }
    // Readers at the same time may each have seen room for their note: the sum decides.
    if (used.fetch_add(content->size()) + content->size() > bound_) {
      return std::unexpected(NotesFolderError::TooLarge{bound_});
    }
    std::string path = folder_->pathOf(name);
    return Note{std::move(path), std::move(name), std::move(*content)};
  } catch (const std::bad_alloc&) {
    return std::unexpected(NotesFolderError::Unreadable{
        FileError{FileError::Operation::readFile, folder_->pathOf(filename), ENOMEM, {}}});
  }
}

std::vector<Note> NotesFolderInputProvider::notes(Manifest::Input::Selection selection) {
  const bool all = selection == Manifest::Input::Selection::all;
  const std::size_t count = all ? filenames_.size() : selected_.size();
  const auto nameAt = [&](std::size_t i) -> std::string_view {
    return all ? filenames_[i] : std::string_view(selected_[i]);
  };
  failure_.reset();
  std::vector<Note> notes(count);
  std::atomic<std::uint64_t> used = used_;

  // Notes are taken in blocks from a shared counter. Of several failures the one of the
  // earliest note is reported, so the same folder always gives the same error: once a note
  // fails, later blocks are skipped but earlier ones still read.
  constexpr std::size_t kBlock = 64;
  std::atomic<std::size_t> nextBlock = 0;
  std::atomic<std::size_t> firstFailure = count;
  std::mutex failureMutex;
  std::optional<NotesFolderError::Kind> failure;
  const auto work = [&] {
    for (;;) {
      const std::size_t begin = nextBlock.fetch_add(kBlock);
      if (begin >= count) return;
      const std::size_t end = std::min(begin + kBlock, count);
      for (std::size_t i = begin; i < end; ++i) {
        if (i > firstFailure.load()) return;
        auto note = read(nameAt(i), used);
        if (note) {
          notes[i] = std::move(*note);
          continue;
        }
        const std::lock_guard lock(failureMutex);
        if (i < firstFailure.load()) {
          firstFailure.store(i);
          failure = std::move(note).error();
        }
        return;
      }
    }
  };
  // A thread per 256 notes, up to eight: enough to keep the file system busy.
  const std::size_t threads = std::min<std::size_t>({count / 256, 8, availableProcessors()});
  {
    std::vector<std::jthread> helpers;
    try {
      for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // No more threads to be had: the ones there are do the work.
    }
    work();
  }
  if (failure) fail(std::move(*failure));
  used_ = used.load();
  return notes;
}

std::optional<std::string> NotesFolderInputProvider::text(Manifest::Input::Selection selection) {
  failure_.reset();
  if (selection == Manifest::Input::Selection::selected) return selection_;
  if (!currentNote_) return std::nullopt;
  std::atomic<std::uint64_t> used = used_;
  auto note = read(*currentNote_, used);
  if (!note) fail(std::move(note).error());
  used_ = used.load();
  return std::move(note->content);
}

}  // namespace quillantra
