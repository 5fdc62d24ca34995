// SPDX-License-Identifier: MIT
#include "quillantra/presentation/consent_text.h"

#include "quillantra/presentation/localized_strings.h"

namespace quillantra {

// Builds the text a user is asked to agree to before a plugin is enabled, and turns it into plain
// lines. consentText picks the wording from the plugin's enablement state and fills sections with
// what the plugin reads, may change and, where it applies, which files changed. FileChange::text
// supplies the lines of that last section, and ConsentText::lines flattens all sections for
// display as a list.
std::string FileChange::text() const {
  std::string what;
  // There is no default case: a new Kind needs its own, or the line would end after the colon.
  switch (kind) {
    case Kind::contentChanged:
      what = localizedString("content changed", "Change of a plugin file: its bytes differ");
      break;
    case Kind::onlyTouched:
      what = localizedString("only touched",
                             "Change of a plugin file: same bytes, another modification time");
      break;
    case Kind::added:
      what = localizedString("added", "Change of a plugin file: it is new");
      break;
    case Kind::removed:
      what = localizedString("removed", "Change of a plugin file: it is gone");
      break;
  }
  return filename + ": " + what;
}

std::vector<std::string> ConsentText::lines() const {
  std::vector<std::string> out;
  for (const auto& section : sections) {
    // The colon and the two-space indent are added only here, so the sections themselves hold bare
    // headings and lines.
    out.push_back(section.heading + ":");
    for (const auto& line : section.lines) out.push_back("  " + line);
  }
  return out;
}

ConsentText consentText(const PluginViewModel& plugin, const std::vector<FileChange>& changes) {
  // This one flag selects the question, the button title and whether changed files are listed, so
  // the three agree.
  const bool reenabling = plugin.enablement() == PluginViewModel::Enablement::needsReenabling;
  ConsentText text;
  text.question = formatWithObject(
      reenabling ? localizedString("Re-enable “%@”?",
                                   "Question before a plugin that changed is enabled again")
                 : localizedString("Enable “%@”?", "Question before a plugin is enabled"),
      plugin.title());
  text.confirmTitle =
      reenabling ? localizedString("Re-Enable",
                                   "Quillantra.plugin.enableButton title when re-enabling needed")
                 : localizedString("Enable", "Quillantra.plugin.enableButton regular title");
  const std::string nothing =
      localizedString("Nothing",
                      "Shown for a plugin that reads or changes nothing: a consent line, and the "
                      "empty Reads or May Change row of the detail view");

  ConsentText::Section reads{
      localizedString("Reads",
                      "Quillantra.plugin.inputs caption before the data that a plugin reads"),
      {}};
  for (const auto& input : plugin.inputs()) reads.lines.push_back(input.string());
  // An empty list is stated as a line of its own, so that the heading does not stand over a blank.
  if (reads.lines.empty()) reads.lines.push_back(nothing);
  ConsentText::Section mayChange{
      localizedString("May Change",
                      "Quillantra.plugin.outputs caption before the changes a plugin may ask for"),
      {}};
  for (const auto& output : plugin.outputs()) mayChange.lines.push_back(output.string());
  if (mayChange.lines.empty()) mayChange.lines.push_back(nothing);
  // This assignment replaces the whole list, so the changed files can only be appended after it;
  // both locals are moved from and must not be used below.
  text.sections = {std::move(reads), std::move(mayChange)};

  // Changes passed for a plugin that does not need re-enabling are ignored, and an empty list adds
  // no section, unlike the two above with their "Nothing" line.
  if (reenabling && !changes.empty()) {
    ConsentText::Section changed{
        localizedString("Changed files",
                        "Consent heading above the files of a plugin that changed since it was "
                        "enabled"),
        {}};
    for (const auto& change : changes) changed.lines.push_back(change.text());
    text.sections.push_back(std::move(changed));
  }
  return text;
}

}  // namespace quillantra
