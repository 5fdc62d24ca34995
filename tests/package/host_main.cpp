// SPDX-License-Identifier: MIT
// A host built on the installed host kit alone: scans a plugins folder, enables the todo
// collector through the record file, runs it against a notes folder and applies its change
// effect; a change aimed outside the folder, or through a symbolic link, writes nothing.
// Usage: host_consumer PLUGINS_FOLDER SCRATCH_FOLDER
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "quillantra/host/file_effect_application.h"
#include "quillantra/host/notes_folder.h"
#include "quillantra/host/notes_folder_input_provider.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/record_file.h"
#include "quillantra/host/timestamp_note_id_extractor.h"
#include "quillantra/script/environment.h"
#include "quillantra/store/plugin_store.h"

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "host consumer: %s\n", what.c_str());
  return 1;
}

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillantra;
  if (argc != 3) return 2;
  const std::filesystem::path scratch = argv[2];
  const std::filesystem::path notes = scratch / "notes";
  const std::string records = (scratch / "records.json").string();
  std::filesystem::create_directories(notes);
  write(notes / "Todo.md", "nothing yet\n");
  write(notes / "202103041230 Errands.md", "- [ ] Buy milk\n- [x] Post the letter\n");
  write(scratch / "outside.md", "untouched\n");
  std::filesystem::create_symlink("../outside.md", notes / "Linked.md");

  // Scan, then enable through the record file.
  const PluginFolders folders = loadPluginFolders({}, {argv[1]});
  if (!folders.errors.empty()) return fail(folders.errors.front());
  const PluginIdentifier id("org.quillantra.examples.todo-collector");
  const auto updated = updateRecordFile(records, [&](const std::vector<InstalledPlugin>& onDisk) {
    auto store = PluginStore::make(folders.plugins, onDisk);
    store->enablePlugin(id);
    return updatedRecords(onDisk, store->all());
  });
  if (!updated) return fail(updated.error().describe());
  const auto read = readRecordFile(records);
  if (!read || read->size() != 1 || read->front().id() != id) return fail("no record written");

  // Run the enabled plugin against the notes folder.
  const AvailablePlugin* plugin = nullptr;
  for (const AvailablePlugin& available : folders.plugins) {
    if (available.id() == id) plugin = &available;
  }
  if (!plugin) return fail("the todo collector was not scanned");
  NotesFolderInputProvider::Options options;
  options.notesFolder = notes.string();
  auto provider = NotesFolderInputProvider::load(options);
  if (!provider) return fail(provider.error().describe());
  auto environment =
      Environment::make(std::make_shared<NotesFolderInputProvider>(std::move(*provider)),
                        std::make_shared<TimestampNoteIDExtractor>());
  auto context = environment->context(plugin->plugin().manifest());
  if (!context) return fail(context.error().describe());
  auto effects = (*context)->execute(plugin->plugin().javaScript());
  if (!effects) return fail(effects.error().describe());
  if (effects->fileEffects.size() != 1) return fail("expected one file effect");

  // Apply it through the kit.
  auto folder = NotesFolder::open(notes.string());
  if (!folder) return fail(folder.error().describe());
  const auto now = std::chrono::system_clock::now();
  auto applied = applyFileEffect(*folder, effects->fileEffects.front(), now);
  if (!applied) return fail(applied.error().describe());
  if (applied->fileName != "Todo.md" || contentOf(notes / "Todo.md").find("Buy milk") == std::string::npos) {
    return fail("the change did not reach Todo.md");
  }

  // A change aimed outside the folder, and one through a link, write nothing.
  for (const char* name : {"../outside", "Linked"}) {
    const FileEffect escape{FileMutation::change(*Filename::from(name), "overwritten\n"),
                            effects->fileEffects.front().completion};
    if (applyFileEffect(*folder, escape, now)) return fail(std::string("wrote ") + name);
  }
  if (contentOf(scratch / "outside.md") != "untouched\n") return fail("outside.md was written");
  std::printf("host consumer ok\n");
  return 0;
}
