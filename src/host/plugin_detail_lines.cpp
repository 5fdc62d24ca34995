// SPDX-License-Identifier: MIT
#include "quillantra/host/plugin_detail_lines.h"

#include "quillantra/host/app_version_note.h"
#include "quillantra/host/enabled_files.h"
#include "quillantra/host/plugin_provenance.h"

namespace quillantra {

// Gathers the lines from three sources in turn, and a source with nothing to say adds no line. The
// provenance is read from the user folders on each call, and so is the record file's data when a
// path is given. A host without a version gets no version note, and an empty record path skips the
// file changes.
std::vector<std::string> pluginDetailLines(const PluginState& state, const PluginFolders& folders,
                                           const std::vector<std::string>& userFolders,
                                           const std::string& recordFile,
                                           const std::optional<Version>& hostVersion) {
  std::vector<std::string> lines;
  if (auto line = ProvenanceBook::read(userFolders).lineFor(state.plugin(), state.type())) {
    lines.push_back(std::move(*line));
  }
  if (hostVersion) {
    if (auto note = appVersionNote(state.plugin().manifest().appVersion(), *hostVersion)) {
      lines.push_back(std::move(*note));
    }
  }
  if (!recordFile.empty()) {
    for (const auto& change : changesSinceEnabled(readEnabledFiles(recordFile), state, folders)) {
      lines.push_back(change.text());
    }
  }
  return lines;
}

}  // namespace quillantra
