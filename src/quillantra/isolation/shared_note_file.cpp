// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/shared_note_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "quillantra/isolation/internal/channel_frame.h"

namespace quillantra {
namespace {

std::unexpected<ChannelError> invalid(const std::string& what) {
  return std::unexpected(ChannelError{"the shared notes: " + what});
}

// Exactly `size` bytes at `offset`; false when the file has fewer.
bool readAt(int fd, std::uint64_t offset, char* out, std::size_t size) {
  if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
  while (size > 0) {
    const ssize_t got = read(fd, out, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// A stretch of the file as a payload's source, read from its start. (Reading at an offset in
// one call is not among the system calls a runner may make; a seek and a read are.)
class FileStretch : public PayloadSource {
 public:
  FileStretch(int fd, std::uint64_t begin) : fd_(fd), at_(begin) {}
  std::size_t readSome(char* out, std::size_t size) override {
    if (lseek(fd_, static_cast<off_t>(at_), SEEK_SET) < 0) return 0;
    for (;;) {
      const ssize_t got = read(fd_, out, size);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return 0;
      at_ += static_cast<std::uint64_t>(got);
      return static_cast<std::size_t>(got);
    }
  }

 private:
  int fd_;
  std::uint64_t at_;
};

class ListReader : public NoteSource::Reader {
 public:
  ListReader(int fd, const SharedNoteFile::List& list, std::atomic<bool>& malformed)
      : source_(fd, list.begin), in_(source_, list.end - list.begin), malformed_(malformed) {
    // Every note takes at least its three lengths.
    auto count = in_.count("notes", 24);
    if (!count) {
      malformed_.store(true);
      return;
    }
    left_ = *count;
  }

  std::optional<NoteFields> next() override {
    if (left_ == 0) {
      // The list ends with its last note.
      if (!ended_ && !in_.finish()) malformed_.store(true);
      ended_ = true;
      return std::nullopt;
    }
    if (!in_.bytesInto(path_, "a note's path") || !in_.bytesInto(filename_, "a note's filename") ||
        !in_.bytesInto(content_, "a note's content")) {
      malformed_.store(true);
      left_ = 0;
      ended_ = true;
      return std::nullopt;
    }
    --left_;
    return NoteFields{path_, filename_, content_};
  }

 private:
  FileStretch source_;
  PayloadReader in_;
  std::atomic<bool>& malformed_;
  std::uint64_t left_ = 0;
  bool ended_ = false;
  std::string path_, filename_, content_;  // the latest note's, their storage used again
};

std::uint64_t littleEndian(const char* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

std::expected<std::shared_ptr<SharedNoteFile>, ChannelError> SharedNoteFile::open(int fd) {
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 0) {
    if (fd >= 0) close(fd);
    return invalid("the file cannot be read");
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // From here the file object owns the descriptor, whatever the outcome.
  auto file = std::shared_ptr<SharedNoteFile>(new SharedNoteFile(fd, size, {}, {}));
  // The notes flag, the size of the list of all notes, that list's presence byte.
  char head[10];
  if (size < sizeof head || !readAt(fd, 0, head, sizeof head)) return invalid("the file is cut");
  if (head[0] != 1) return invalid("the notes flag is not 1");
  const std::uint64_t allBytes = littleEndian(head + 1);
  if (allBytes < 1 || allBytes > size - 9) return invalid("the list of all notes is cut");
  const std::uint64_t selectedAt = 9 + allBytes;
  char selectedFlag = 0;
  if (selectedAt >= size || !readAt(fd, selectedAt, &selectedFlag, 1)) {
    return invalid("the list of selected notes is cut");
  }
  const auto list = [](char flag, std::uint64_t at,
                       std::uint64_t end) -> std::expected<List, ChannelError> {
    if (flag != 0 && flag != 1) return invalid("a presence flag of a note list is not 0 or 1");
    if (flag == 0 && end != at + 1) return invalid("an absent note list is followed by bytes");
    return List{flag == 1, at + 1, end};
  };
  auto all = list(head[9], 9, selectedAt);
  if (!all) return std::unexpected(std::move(all).error());
  auto selected = list(selectedFlag, selectedAt, size);
  if (!selected) return std::unexpected(std::move(selected).error());
  file->all_ = *all;
  file->selected_ = *selected;
  return file;
}

SharedNoteFile::~SharedNoteFile() { close(fd_); }

std::unique_ptr<NoteSource::Reader> SharedNoteFile::all() const { return readerOf(all_); }

std::unique_ptr<NoteSource::Reader> SharedNoteFile::selected() const { return readerOf(selected_); }

std::unique_ptr<NoteSource::Reader> SharedNoteFile::readerOf(const List& list) const {
  if (!list.present) return nullptr;
  return std::make_unique<ListReader>(fd_, list, malformed_);
}

}  // namespace quillantra
