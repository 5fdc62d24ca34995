/*
 * Loads the notes of one folder into memory and answers a plugin's input requests from that copy.
 * The static load does all the disk work: it gathers and sorts the notes, then looks up the
 * selected names and the current note among them, so those lookups must come after the gathering.
 * The first failure ends the load with a message, and no half-filled provider gets out. Afterwards
 * notes and text only hand out what load stored.
 */
#include "notes_folder_input_provider.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quillantra::tool {
namespace {

namespace fs = std::filesystem;

std::expected<std::string, std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that was never opened reads as empty content, so the open state is tested as well as
  // the bad bit.
  if (in.bad() || !in.is_open()) return std::unexpected("cannot read " + path.string());
  return content;
}

const Note* findNote(const std::vector<Note>& notes, const std::string& filename) {
  const auto found = std::find_if(notes.begin(), notes.end(),
                                  [&](const Note& n) { return n.filename == filename; });
  // The pointer leads into the vector, so it holds only while that vector is not changed; load
  // calls this after the last push_back and the sort.
  return found == notes.end() ? nullptr : &*found;
}

}  // namespace

std::expected<NotesFolderInputProvider, std::string> NotesFolderInputProvider::load(
    const Options& options) {
  NotesFolderInputProvider provider;
  std::string folderName = "(no notes folder)";
  if (options.notesFolder) {
    folderName = *options.notesFolder;
    std::error_code error;
    const fs::path folder = fs::absolute(*options.notesFolder, error);
    if (error || !fs::is_directory(folder, error)) {
      return std::unexpected("the notes folder " + *options.notesFolder + " is not a folder");
    }
    fs::directory_iterator entries(folder, error);
    if (error) return std::unexpected("cannot list the notes folder " + *options.notesFolder);
    for (const auto& entry : entries) {
      // Regular files only, no symbolic links, directly in the folder.
      if (!fs::is_regular_file(entry.symlink_status(error))) continue;
      // The comparison is case-sensitive: "a.md" is a note, "a.MD" is not.
      const std::string extension = entry.path().extension().string();
      if (extension != ".md" && extension != ".txt") continue;
      auto content = readFile(entry.path());
      if (!content) return std::unexpected(content.error());
      provider.all_.push_back(Note{entry.path().lexically_normal().string(),
                                   entry.path().filename().string(), std::move(*content)});
    }
    // A directory is listed in no specified order, so sorting makes runs repeatable.
    std::sort(provider.all_.begin(), provider.all_.end(),
              [](const Note& a, const Note& b) { return a.filename < b.filename; });
  }
  for (const std::string& name : options.selected) {
    const Note* note = findNote(provider.all_, name);
    if (!note) return std::unexpected("--select: no note named \"" + name + "\" in " + folderName);
    // Copies the note, in the order the names were given; a name given twice is selected twice.
    provider.selected_.push_back(*note);
  }
  if (options.currentNote) {
    const Note* note = findNote(provider.all_, *options.currentNote);
    if (!note) {
      return std::unexpected("--note: no note named \"" + *options.currentNote + "\" in " +
                             folderName);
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

}  // namespace quillantra::tool
