#include "host/notes_folder_input_provider.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "quillantra/files/file_reading.h"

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

// The names of the regular note files directly in the folder, from one pass over its entries:
// the entry type the listing reports decides, so no entry is examined twice.
std::expected<std::vector<std::string>, int> listNotes(const std::string& folder) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return std::unexpected(errno);
  std::vector<std::string> names;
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
    if (regular) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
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
    provider.base_ = folder.string();
    if (!provider.base_.ends_with('/')) provider.base_ += '/';
    auto names = listNotes(provider.base_);
    if (!names) return fail(NotesFolderError::Unlistable{names.error()});
    provider.filenames_ = std::move(*names);
  }
  const auto isNote = [&](const std::string& name) {
    return std::binary_search(provider.filenames_.begin(), provider.filenames_.end(), name);
  };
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

Note NotesFolderInputProvider::read(const std::string& filename) {
  std::string path = base_ + filename;
  FileAttributes regular;
  regular.type = FileAttributes::Type::regular;  // as listed; the reader checks it again
  const std::uint64_t left = used_ < bound_ ? bound_ - used_ : 0;
  auto content = readWholeFile(path, regular, static_cast<std::size_t>(left));
  if (!content) {
    if (content.error().errorNumber == EFBIG) fail(NotesFolderError::TooLarge{bound_});
    fail(NotesFolderError::Unreadable{std::move(content).error()});
  }
  used_ += content->size();
  return Note{std::move(path), filename, std::move(*content)};
}

std::vector<Note> NotesFolderInputProvider::notes(Manifest::Input::Selection selection) {
  const std::vector<std::string>& names =
      selection == Manifest::Input::Selection::all ? filenames_ : selected_;
  std::vector<Note> notes;
  notes.reserve(names.size());
  for (const std::string& name : names) notes.push_back(read(name));
  return notes;
}

std::optional<std::string> NotesFolderInputProvider::text(Manifest::Input::Selection selection) {
  if (selection == Manifest::Input::Selection::selected) return selection_;
  if (!currentNote_) return std::nullopt;
  return std::move(read(*currentNote_).content);
}

}  // namespace quillantra
