// SPDX-License-Identifier: MIT
#include "quillantra/host/plugin_provenance.h"

#include <nlohmann/json.hpp>

#include "quillantra/files/internal/file_reading.h"
#include "quillantra/host/internal/atomic_file.h"
#include "quillantra/presentation/localized_strings.h"

namespace quillantra {

namespace {

constexpr std::size_t kMaxProvenanceBytes = 16 * 1024 * 1024;

nlohmann::json readFile(const std::string& path) {
  auto text = readWholeFile(path);
  if (!text || text->size() > kMaxProvenanceBytes) return nlohmann::json::object();
  auto json = nlohmann::json::parse(*text, nullptr, false);
  return json.is_object() ? json : nlohmann::json::object();
}

std::string stringField(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<PluginProvenance> entryOf(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  PluginProvenance provenance;
  const std::string signer = stringField(value, "signer");
  if (signer == "trusted") {
    provenance.signer.kind = PackageSigner::Kind::trusted;
  } else if (signer == "unknownKey") {
    provenance.signer.kind = PackageSigner::Kind::unknownKey;
  } else if (signer != "notSigned") {
    return std::nullopt;
  }
  provenance.signer.name = stringField(value, "name");
  provenance.signer.keyFingerprint = stringField(value, "key");
  provenance.contentDigest = stringField(value, "contentDigest");
  provenance.fingerprint = stringField(value, "fingerprint");
  return provenance;
}

}  // namespace

std::string provenanceFilePath(const std::string& userFolder) {
  return (userFolder.ends_with('/') ? userFolder : userFolder + "/") +
         ".quillantra-provenance.json";
}

std::expected<void, PackageError> recordProvenance(const std::string& userFolder,
                                                   const std::string& pluginName,
                                                   const PluginProvenance& provenance) {
  const std::string path = provenanceFilePath(userFolder);
  nlohmann::json file = readFile(path);
  static constexpr const char* kSigners[] = {"notSigned", "trusted", "unknownKey"};
  file[pluginName] = {{"signer", kSigners[static_cast<int>(provenance.signer.kind)]},
                      {"name", provenance.signer.name},
                      {"key", provenance.signer.keyFingerprint},
                      {"contentDigest", provenance.contentDigest},
                      {"fingerprint", provenance.fingerprint}};
  return replaceFileAtomically(
      path, file.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

ProvenanceBook ProvenanceBook::read(const std::vector<std::string>& userFolders) {
  ProvenanceBook book;
  for (const auto& folder : userFolders) {
    const nlohmann::json file = readFile(provenanceFilePath(folder));
    for (const auto& [name, value] : file.items()) {
      if (auto entry = entryOf(value)) book.entries_.insert_or_assign(name, std::move(*entry));
    }
  }
  return book;
}

std::optional<PluginProvenance> ProvenanceBook::of(const Plugin& plugin) const {
  const auto found = entries_.find(plugin.name());
  if (found == entries_.end() || found->second.fingerprint != plugin.checksum().value()) {
    return std::nullopt;
  }
  return found->second;
}

std::optional<std::string> ProvenanceBook::lineFor(const Plugin& plugin, PluginType type) const {
  if (type == PluginType::builtIn) return std::nullopt;
  const auto provenance = of(plugin);
  const PackageSigner::Kind kind =
      provenance ? provenance->signer.kind : PackageSigner::Kind::notSigned;
  switch (kind) {
    case PackageSigner::Kind::trusted:
      return formatWithObject(
          localizedString("Signed by %@", "Provenance line of a plugin signed by a trusted key"),
          provenance->signer.name);
    case PackageSigner::Kind::unknownKey:
      return formatWithObject(
          localizedString("Signed by an unknown key (%@)",
                          "Provenance line of a plugin signed by a key that is not trusted; the "
                          "placeholder is the key's fingerprint"),
          provenance->signer.keyFingerprint);
    case PackageSigner::Kind::notSigned:
      break;
  }
  return localizedString("Not signed", "Provenance line of a plugin without a signature");
}

}  // namespace quillantra
