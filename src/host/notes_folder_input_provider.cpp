#include "host/notes_folder_input_provider.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <type_traits>

namespace quillantra {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !in.is_open()) return std::nullopt;
  return content;
}

const Note* findNote(const std::vector<Note>& notes, const std::string& filename) {
  const auto found = std::find_if(notes.begin(), notes.end(),
                                  [&](const Note& n) { return n.filename == filename; });
  return found == notes.end() ? nullptr : &*found;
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
          return "cannot list the notes folder " + name;
        } else if constexpr (std::is_same_v<K, Unreadable>) {
          return "cannot read " + k.path;
        } else {
          return "no note named \"" + k.filename + "\" in " + name;
        }
      },
      kind);
}

std::expected<NotesFolderInputProvider, NotesFolderError> NotesFolderInputProvider::load(
    const Options& options) {
  NotesFolderInputProvider provider;
  const std::string folderName = options.notesFolder.value_or("");
  const auto fail = [&](NotesFolderError::Kind kind) {
    return std::unexpected(NotesFolderError{folderName, std::move(kind)});
  };
  if (options.notesFolder) {
    std::error_code error;
    const fs::path folder = fs::absolute(*options.notesFolder, error);
    if (error || !fs::is_directory(folder, error)) return fail(NotesFolderError::NotAFolder{});
    fs::directory_iterator entries(folder, error);
    if (error) return fail(NotesFolderError::Unlistable{});
    for (const auto& entry : entries) {
      // Regular files only, no symbolic links, directly in the folder.
      if (!fs::is_regular_file(entry.symlink_status(error))) continue;
      const std::string extension = entry.path().extension().string();
      if (extension != ".md" && extension != ".txt") continue;
      auto content = readFile(entry.path());
      if (!content) return fail(NotesFolderError::Unreadable{entry.path().string()});
      provider.all_.push_back(Note{entry.path().lexically_normal().string(),
                                   entry.path().filename().string(), std::move(*content)});
    }
    std::sort(provider.all_.begin(), provider.all_.end(),
              [](const Note& a, const Note& b) { return a.filename < b.filename; });
  }
  for (const std::string& name : options.selected) {
    const Note* note = findNote(provider.all_, name);
    if (!note) {
      return fail(NotesFolderError::NoSuchNote{NotesFolderError::NoSuchNote::Role::selected, name});
    }
    provider.selected_.push_back(*note);
  }
  if (options.currentNote) {
    const Note* note = findNote(provider.all_, *options.currentNote);
    if (!note) {
      return fail(NotesFolderError::NoSuchNote{NotesFolderError::NoSuchNote::Role::current,
                                               *options.currentNote});
    }
    provider.currentText_ = note->content;
  }
  provider.selection_ = options.selection;
  return provider;
}

std::vector<Note> NotesFolderInputProvider::notes(Manifest::Input::Selection selection) {
  return selection == Manifest::Input::Selection::all ? all_ : selected_;
}

std::optional<std::string> NotesFolderInputProvider::text(Manifest::Input::Selection selection) {
  return selection == Manifest::Input::Selection::all ? currentText_ : selection_;
}

}  // namespace quillantra
