// SPDX-License-Identifier: MIT
// quillantra keygen | pack | verify | install: sharing plugins as signed packages.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "error_line.h"
#include "quillantra/decoding/decoding_error.h"
#include "quillantra/host/plugin_install.h"
#include "quillantra/host/plugin_package.h"
#include "quillantra/host/signing_key.h"
#include "terminal_text.h"

namespace quillantra::tool {

namespace {

// Puts key generation, packing, verification and installation of plugins behind subcommands of a
// CLI11 app. addSharingCommands only registers options and callbacks; once a command line is
// parsed, the callback of the chosen subcommand hands the filled values to its function and stores
// the returned code in the caller's exitCode. Each function stops at the first failed step with an
// error and 1, and reports on standard output only after its work has succeeded. Report lines pass
// through terminalLine, so a control character in a name cannot split them.
void printLine(const std::string& line) { std::printf("%s\n", terminalLine(line).c_str()); }

// The keys of --trusted DIR, none without it; an unreadable folder or key is an error.
std::optional<TrustedKeys> trustedKeys(const std::string& folder) {
  // An empty set of keys is still a value, while nullopt means a failure that has already been
  // printed. Callers therefore just return 1 on nullopt.
  if (folder.empty()) return TrustedKeys();
  auto keys = TrustedKeys::readFolder(folder);
  if (!keys) {
    printError(keys.error().describe());
    return std::nullopt;
  }
  return std::move(*keys);
}

int keygen(const std::string& name, const std::string& folder) {
  auto key = SigningKey::generate();
  if (!key) {
    printError(key.error().describe());
    return 1;
  }
  if (auto written = key->writeFiles(folder, name); !written) {
    printError(written.error().describe());
    return 1;
  }
  // Built for the message only, as writeFiles takes folder and name separately. The folders "keys"
  // and "keys/" both give "keys/NAME".
  const std::string base = (folder.ends_with('/') ? folder : folder + "/") + name;
  printLine("wrote " + base + ".key (keep it secret) and " + base + ".pub");
  printLine("key fingerprint " + key->publicKey().fingerprint());
  return 0;
}

int pack(const std::string& folder, const std::string& output, const std::string& keyFile) {
  // Stays empty for an unsigned package. The key is read before packPlugin runs, so an unreadable
  // key file ends the command before packing starts.
  std::optional<SigningKey> key;
  if (!keyFile.empty()) {
    auto read = SigningKey::readFile(keyFile);
    if (!read) {
      printError(read.error().describe());
      return 1;
    }
    key.emplace(std::move(*read));
  }
  // A null pointer asks for an unsigned package. Otherwise it points into the local optional,
  // which outlives the call.
  auto index = packPlugin(folder, output, key ? &*key : nullptr);
  if (!index) {
    printError(index.error().describe());
    return 1;
  }
  printLine("packed " + index->name + " " + index->version + " into " + output);
  printLine("content digest " + index->contentDigest);
  printLine(key ? "signed with the key " + key->publicKey().fingerprint() : "not signed");
  return 0;
}

int verify(const std::string& file, const std::string& trustedFolder) {
  // Keys come first: a bad trusted folder ends the command before the package is opened.
  const auto trusted = trustedKeys(trustedFolder);
  if (!trusted) return 1;
  auto package = readPluginPackageFile(file);
  if (!package) {
    printError(package.error().describe());
    return 1;
  }
  // Reading and verifying are separate steps, and the name, version and digest from the index are
  // printed only once this one has succeeded.
  auto signer = verifyPluginPackage(*package, *trusted);
  if (!signer) {
    printError(file + ": " + signer.error().describe());
    return 1;
  }
  printLine(package->index.name + " " + package->index.version);
  printLine("content digest " + package->index.contentDigest);
  printLine(signer->describe());
  return 0;
}

// CLI11 writes straight into these fields while parsing. The source and user folder belong to
// required options; the others keep their defaults when not given.
struct InstallArguments {
  std::string source;
  std::string userFolder;
  std::vector<std::string> builtInFolders;
  std::string trustedFolder;
  bool replace = false;
};

int install(const InstallArguments& arguments) {
  const auto trusted = trustedKeys(arguments.trustedFolder);
  if (!trusted) return 1;
  // The values are matched by position, so a change to the order of the fields in InstallOptions
  // has to be repeated here.
  InstallOptions options{arguments.userFolder, arguments.builtInFolders, *trusted,
                         arguments.replace};
  auto result = installPlugin(arguments.source, options);
  if (!result) {
    // Only this kind of error can be answered with --replace, so the hint is left off the others.
    const bool installed = result.error().kind == PackageError::Kind::alreadyInstalled;
    printError(result.error().describe() +
               (installed ? " (--replace replaces it, the old one going into the trash)" : ""));
    return 1;
  }
  for (const auto& line : result->lines()) printLine(line);
  // A warning accompanies a finished installation: it goes to standard error and the exit code
  // stays 0.
  if (result->warning)
    std::fprintf(stderr, "warning: %s\n", terminalLine(*result->warning).c_str());
  return 0;
}

}  // namespace

// Parsing happens after this function has returned, so the option targets live in shared pointers
// that the callbacks capture by value; plain locals would dangle. exitCode is captured by
// reference and must outlive the parse. It is written only when one of these callbacks runs.
void addSharingCommands(CLI::App& app, int& exitCode) {
  {
    auto* command = app.add_subcommand(
        "keygen", "Make an Ed25519 signing key NAME.key (secret) and its public key NAME.pub");
    auto name = std::make_shared<std::string>();
    auto folder = std::make_shared<std::string>();
    command->add_option("NAME", *name, "The key's name")->required();
    command->add_option("--out", *folder, "Folder to write the two key files into")->required();
    command->callback([name, folder, &exitCode] { exitCode = keygen(*name, *folder); });
  }
  {
    auto* command = app.add_subcommand("pack", "Pack a plugin folder into a .qplugin package");
    auto folder = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    auto key = std::make_shared<std::string>();
    command->add_option("FOLDER", *folder, "The plugin folder")->required();
    command->add_option("-o,--output", *output, "The package file to write")->required();
    // Without this option the string stays empty, which pack takes as a request not to sign.
    command->add_option("--sign", *key, "Sign with the private key in this file");
    command->callback(
        [folder, output, key, &exitCode] { exitCode = pack(*folder, *output, *key); });
  }
  {
    auto* command = app.add_subcommand(
        "verify", "Check a package's files, index and signature, and name its signer");
    auto file = std::make_shared<std::string>();
    auto trusted = std::make_shared<std::string>();
    command->add_option("FILE", *file, "The .qplugin package")->required();
    command->add_option("--trusted", *trusted, "Folder of trusted public keys (NAME.pub)");
    command->callback([file, trusted, &exitCode] { exitCode = verify(*file, *trusted); });
  }
  {
    auto* command = app.add_subcommand(
        "install", "Install a package (or a plugin folder) into a user plugin folder");
    auto arguments = std::make_shared<InstallArguments>();
    command->add_option("FILE", arguments->source, "The .qplugin package or a plugin folder")
        ->required();
    command->add_option("--user", arguments->userFolder, "Folder of user-installed plugin folders")
        ->required();
    // Each --builtin takes exactly one folder and is repeated for more: "--builtin a --builtin b
    // p.qplugin" gives the folders a and b and leaves p.qplugin as FILE. A vector option may
    // otherwise collect several values after one flag.
    command
        ->add_option("--builtin", arguments->builtInFolders,
                     "Folder of built-in plugin folders, whose names are refused")
        ->type_size(1)
        ->allow_extra_args(false);
    command->add_option("--trusted", arguments->trustedFolder,
                        "Folder of trusted public keys (NAME.pub)");
    command->add_flag("--replace", arguments->replace,
                      "Replace an installed plugin of the same name (it goes into the trash)");
    command->callback([arguments, &exitCode] { exitCode = install(*arguments); });
  }
}

}  // namespace quillantra::tool
