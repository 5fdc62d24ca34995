// SPDX-License-Identifier: MIT
#include "quillantra/host/plugin_package.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

#include "quillantra/host/plugin_install.h"
#include "quillantra/host/plugin_provenance.h"
#include "quillantra/checksum/internal/checksum_file_loading.h"
#include "support/plugin_folder_fixture.h"

namespace quillantra {
namespace {

using ::testing::HasSubstr;

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every entry below a folder, hidden ones included, with its type, mode, size, time and
// content: two equal snapshots mean nothing was written.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat info {};
    ::lstat(path.c_str(), &info);
    std::ostringstream line;
    line << info.st_mode << " " << info.st_size << " " << info.st_mtim.tv_sec << "."
         << info.st_mtim.tv_nsec;
    if (S_ISREG(info.st_mode)) line << " " << contentOf(path);
    entries[name] = line.str();
    if (S_ISDIR(info.st_mode)) {
      for (const auto& [inner, value] : snapshot(path)) entries[name + "/" + inner] = value;
    }
  }
  ::closedir(dir);
  return entries;
}

void setTime(const std::string& path, std::int64_t seconds, long nanoseconds) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// One entry of a hand-made archive: what pack would never write.
struct RawEntry {
  RawEntry(std::string name, unsigned type = AE_IFREG, std::string content = {},
           std::string link = {}, bool hardLink = false)
      : name(std::move(name)),
        type(type),
        content(std::move(content)),
        link(std::move(link)),
        hardLink(hardLink) {}
  std::string name;
  unsigned type;
  std::string content;
  std::string link;  // a symbolic link's target, or a hard link's
  bool hardLink;
};

std::string rawArchive(const std::vector<RawEntry>& entries) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_set_format_pax(a);
  archive_write_open2(
      a, &out, nullptr,
      [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
      },
      nullptr, nullptr);
  for (const auto& raw : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_copy_pathname(entry, raw.name.c_str());
    archive_entry_set_filetype(entry, raw.type);
    archive_entry_set_perm(entry, 0644);
    if (raw.hardLink) archive_entry_copy_hardlink(entry, raw.link.c_str());
    if (raw.type == AE_IFLNK) archive_entry_copy_symlink(entry, raw.link.c_str());
    archive_entry_set_size(entry, raw.type == AE_IFREG && !raw.hardLink
                                      ? static_cast<la_int64_t>(raw.content.size())
                                      : 0);
    archive_write_header(a, entry);
    if (!raw.content.empty()) archive_write_data(a, raw.content.data(), raw.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

class PluginPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_.write("manifest.json", testsupport::validManifestJson("com.example.shared", "Shared"));
    plugin_.write("main.js", "output.insertText = 'hi';");
    plugin_.write("e\xcc\x81.txt", "caf\xc3\xa9");  // a decomposed name
    setTime(plugin_.pathOf("main.js"), 1600000000, 123456789);
    setTime(plugin_.pathOf("manifest.json"), 1600000001, 1);
    setTime(plugin_.pathOf("e\xcc\x81.txt"), 1600000002, 999999999);
  }

  std::string pack(const SigningKey* key = nullptr) {
    const std::string output = work_.pathOf("shared.qplugin");
    auto index = packPlugin(plugin_.path(), output, key);
    EXPECT_TRUE(index) << (index ? "" : index.error().describe());
    return output;
  }

  InstallOptions options(bool replace = false) {
    InstallOptions options;
    options.userFolder = user_.path();
    options.builtInFolders = {builtIn_.path()};
    options.replace = replace;
    return options;
  }

  testsupport::TemporaryFolder plugin_;
  testsupport::TemporaryFolder work_;
  testsupport::TemporaryFolder user_;
  testsupport::TemporaryFolder builtIn_;
};

TEST(ContentDigestTest, CoversNamesAndContentsButNotTimes) {
  std::vector<PluginFile> files = {{"main.js", "output.insertText = 1;", {5, 0}},
                                   {"e\xcc\x81.txt", "caf\xc3\xa9", {7, 3}}};
  // SHA-256 of "é.txt" (NFC) NUL 00..05 "café", then "main.js" NUL 00..16 and its content.
  const std::string expected = "98bfde2170b2b2daf8987d6bfa548d9eef572f376065bed26fc5b32ba8ba5c68";
  EXPECT_EQ(contentDigest(files), expected);
  files[0].modified = {99, 99};
  EXPECT_EQ(contentDigest(files), expected);
  files[0].name = "main2.js";
  EXPECT_NE(contentDigest(files), expected);
}

TEST_F(PluginPackageTest, FingerprintOfFilesIsTheFolderFingerprint) {
  auto files = readPluginFiles(plugin_.path());
  ASSERT_TRUE(files);
  EXPECT_EQ(fingerprintOf(*files), fingerprintFolder(plugin_.folder())->value());
}

TEST_F(PluginPackageTest, PackThenInstallKeepsFingerprintContentDigestAndTimes) {
  const auto key = SigningKey::generate();
  ASSERT_TRUE(key);
  const std::string package = pack(&*key);
  const Checksum original = *fingerprintFolder(plugin_.folder());

  auto read = readPluginPackageFile(package);
  ASSERT_TRUE(read) << read.error().describe();
  EXPECT_EQ(read->index.name, "com.example.shared");
  EXPECT_EQ(read->index.version, "1.0.0");
  EXPECT_EQ(read->index.fingerprint, original.value());
  EXPECT_EQ(read->index.contentDigest, contentDigest(*readPluginFiles(plugin_.path())));

  auto installed = installPlugin(package, options());
  ASSERT_TRUE(installed) << installed.error().describe();
  EXPECT_EQ(installed->folder, user_.pathOf("com.example.shared"));
  EXPECT_TRUE(installed->fingerprintKept);
  EXPECT_EQ(installed->signer.kind, PackageSigner::Kind::unknownKey);
  EXPECT_EQ(installed->signer.keyFingerprint, key->publicKey().fingerprint());
  EXPECT_EQ(fingerprintFolder(Folder::atPath(installed->folder + "/"))->value(), original.value());
  struct stat info {};
  ASSERT_EQ(::stat((installed->folder + "/main.js").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_nsec, 123456789);

  // The provenance sits outside the plugin's folder and speaks for the installed plugin.
  const auto plugin = Plugin::load(Folder::atPath(installed->folder + "/"));
  ASSERT_TRUE(plugin);
  const auto book = ProvenanceBook::read({user_.path()});
  ASSERT_TRUE(book.of(*plugin));
  EXPECT_EQ(book.of(*plugin)->signer, installed->signer);
  EXPECT_EQ(book.lineFor(*plugin, PluginType::userInstalled),
            "Signed by an unknown key (" + key->publicKey().fingerprint() + ")");
  EXPECT_EQ(book.lineFor(*plugin, PluginType::builtIn), std::nullopt);
}

TEST_F(PluginPackageTest, VerifyNamesTheSigner) {
  auto key = SigningKey::generate();
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->writeFiles(work_.path(), "alice"));
  auto trusted = TrustedKeys::readFolder(work_.path());
  ASSERT_TRUE(trusted) << trusted.error().describe();

  const auto signerOf = [&](const SigningKey* with, const TrustedKeys& keys) {
    auto package = readPluginPackageFile(pack(with));
    EXPECT_TRUE(package);
    auto signer = verifyPluginPackage(*package, keys);
    EXPECT_TRUE(signer) << signer.error().describe();
    return signer->describe();
  };
  EXPECT_EQ(signerOf(&*key, *trusted), "signed by alice");
  EXPECT_EQ(signerOf(&*key, TrustedKeys()),
            "signed by an unknown key " + key->publicKey().fingerprint());
  EXPECT_EQ(signerOf(nullptr, *trusted), "not signed");
}

TEST_F(PluginPackageTest, KeyFilesHaveTheirModesAndAreNeverReplaced) {
  auto key = SigningKey::generate();
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->writeFiles(work_.path(), "alice"));
  struct stat info {};
  ASSERT_EQ(::stat(work_.pathOf("alice.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(work_.pathOf("alice.pub").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_THAT(contentOf(work_.pathOf("alice.key")), HasSubstr("-----BEGIN PRIVATE KEY-----"));
  EXPECT_THAT(contentOf(work_.pathOf("alice.pub")), HasSubstr("-----BEGIN PUBLIC KEY-----"));

  const std::string before = contentOf(work_.pathOf("alice.key"));
  auto other = SigningKey::generate();
  EXPECT_FALSE(other->writeFiles(work_.path(), "alice"));
  EXPECT_EQ(contentOf(work_.pathOf("alice.key")), before);

  auto read = SigningKey::readFile(work_.pathOf("alice.key"));
  ASSERT_TRUE(read) << read.error().describe();
  EXPECT_EQ(read->publicKey(), key->publicKey());
  EXPECT_EQ(SigningKey::readFile(work_.pathOf("alice.pub")).error().kind,
            PackageError::Kind::badKey);
}

TEST_F(PluginPackageTest, VerifyRefusesTamperedPackages) {
  auto key = SigningKey::generate();
  auto other = SigningKey::generate();
  ASSERT_TRUE(key && other);
  const std::string bytes = contentOf(pack(&*key));
  auto good = readPluginPackage(bytes);
  ASSERT_TRUE(good);

  struct Case {
    const char* what;
    std::function<std::expected<PluginPackage, PackageError>()> make;
    PackageError::Kind kind;
  };
  const std::vector<Case> cases = {
      {"a flipped byte in a file",
       [&] {
         std::string flipped = bytes;
         flipped[flipped.find("output.insertText")] ^= 0x20;
         return readPluginPackage(flipped);
       },
       PackageError::Kind::indexMismatch},
      {"two files' contents swapped",
       [&] {
         PluginPackage swapped = *good;
         std::swap(swapped.files[0].content, swapped.files[1].content);
         return readPluginPackage(*packageBytes(swapped.index, swapped.files));
       },
       PackageError::Kind::indexMismatch},
      {"a changed time",
       [&] {
         PluginPackage touched = *good;
         touched.files[0].modified.seconds += 1;
         return readPluginPackage(*packageBytes(touched.index, touched.files));
       },
       PackageError::Kind::indexMismatch},
      {"a changed index",
       [&] {
         PluginPackage renamed = *good;
         renamed.index.version = "9.9.9";
         return readPluginPackage(*packageBytes(renamed.index, renamed.files));
       },
       PackageError::Kind::indexMismatch},
      {"a signature by another key",
       [&] {
         PluginPackage resigned = *good;
         resigned.index.signature->value = other->sign(resigned.index.signedText());
         return readPluginPackage(*packageBytes(resigned.index, resigned.files));
       },
       PackageError::Kind::badSignature},
      {"a truncated archive", [&] { return readPluginPackage(bytes.substr(0, bytes.size() / 2)); },
       PackageError::Kind::malformed},
      {"no archive at all", [&] { return readPluginPackage("hello"); },
       PackageError::Kind::malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto package = c.make();
    const auto result = package ? verifyPluginPackage(*package, TrustedKeys())
                                : std::expected<PackageSigner, PackageError>(
                                      std::unexpected(package.error()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.kind) << result.error().describe();
    EXPECT_EQ(result.error().describe().find('\n'), std::string::npos);
  }
}

TEST_F(PluginPackageTest, HostilePackagesAreRefusedWithNothingWritten) {
  const std::string manifest = testsupport::validManifestJson("com.example.hostile");
  const auto plugin = [&](std::vector<RawEntry> extra) {
    std::vector<PluginFile> files = {{"manifest.json", manifest, {1, 0}},
                                     {"main.js", "", {1, 0}}};
    PackageIndex index{"com.example.hostile", "1.0.0", fingerprintOf(files), contentDigest(files),
                       std::nullopt};
    std::vector<RawEntry> entries = {{std::string(kPackageIndexName), AE_IFREG, index.jsonText()},
                                     {"plugin/manifest.json", AE_IFREG, manifest},
                                     {"plugin/main.js"}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return rawArchive(entries);
  };
  std::vector<RawEntry> many;
  for (int i = 0; i < 1000; ++i) many.push_back({"plugin/f" + std::to_string(i)});

  builtIn_.write("builtin/manifest.json", testsupport::validManifestJson("com.example.builtin"));
  builtIn_.write("builtin/main.js", "");
  testsupport::PluginFolder builtInCopy("com.example.builtin");
  const std::string builtInPackage = work_.pathOf("builtin.qplugin");
  ASSERT_TRUE(packPlugin(builtInCopy.path(), builtInPackage, nullptr));
  testsupport::PluginFolder installedCopy("com.example.shared");
  ASSERT_TRUE(installPlugin(installedCopy.path(), options()));
  const std::string packaged = pack();

  struct Case {
    const char* what;
    std::string bytes;  // the package, or empty to install `path`
    std::string path;
    PackageError::Kind kind;
  };
  const std::vector<Case> cases = {
      {"an absolute name", plugin({{"/tmp/evil"}}), "", PackageError::Kind::unsafeEntry},
      {"a name with ..", plugin({{"plugin/../../evil"}}), "", PackageError::Kind::unsafeEntry},
      {"a sub-folder", plugin({{"plugin/sub/file"}}), "", PackageError::Kind::unsafeEntry},
      {"a folder entry", plugin({{"plugin/sub", AE_IFDIR}}), "", PackageError::Kind::unsafeEntry},
      {"a symbolic link", plugin({{"plugin/link", AE_IFLNK, "", "/etc/passwd"}}), "",
       PackageError::Kind::unsafeEntry},
      {"a hard link", plugin({{"plugin/link", AE_IFREG, "", "plugin/main.js", true}}), "",
       PackageError::Kind::unsafeEntry},
      {"a device", plugin({{"plugin/null", AE_IFCHR}}), "", PackageError::Kind::unsafeEntry},
      {"a FIFO", plugin({{"plugin/fifo", AE_IFIFO}}), "", PackageError::Kind::unsafeEntry},
      {"a name that is not UTF-8", plugin({{"plugin/\xff\xfe"}}), "",
       PackageError::Kind::unsafeEntry},
      {"an entry beside plugin/", plugin({{"other"}}), "", PackageError::Kind::unsafeEntry},
      {"a file given twice", plugin({{"plugin/main.js"}}), "", PackageError::Kind::unsafeEntry},
      {"over 1000 files", plugin(many), "", PackageError::Kind::tooLarge},
      {"over 64 MiB", plugin({{"plugin/big", AE_IFREG, std::string(kMaxPluginBytes, 'x')}}), "",
       PackageError::Kind::tooLarge},
      {"an index that names other files", plugin({{"plugin/extra.txt", AE_IFREG, "x"}}), "",
       PackageError::Kind::indexMismatch},
      {"no index", rawArchive({{"plugin/main.js"}}), "", PackageError::Kind::malformed},
      {"a built-in plugin's name", "", builtInPackage, PackageError::Kind::builtInName},
      {"an installed plugin's name", "", packaged, PackageError::Kind::alreadyInstalled},
  };
  const auto before = snapshot(user_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = c.path;
    if (path.empty()) {
      path = work_.pathOf("hostile.qplugin");
      writeBytes(path, c.bytes);
    }
    const auto result = installPlugin(path, options());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.kind) << result.error().describe();
    EXPECT_EQ(result.error().describe().find('\n'), std::string::npos);
    EXPECT_EQ(snapshot(user_.path()), before);
  }
}

TEST_F(PluginPackageTest, ReplacingMovesTheOldPluginIntoTheTrash) {
  ASSERT_TRUE(installPlugin(pack(), options()));
  plugin_.write("main.js", "output.insertText = 'new';");
  auto replaced = installPlugin(pack(), options(true));
  ASSERT_TRUE(replaced) << replaced.error().describe();
  EXPECT_EQ(replaced->replacedInto, user_.pathOf(".trash/com.example.shared"));
  EXPECT_EQ(contentOf(user_.pathOf("com.example.shared/main.js")), "output.insertText = 'new';");
  EXPECT_EQ(contentOf(user_.pathOf(".trash/com.example.shared/main.js")),
            "output.insertText = 'hi';");
}

TEST_F(PluginPackageTest, FolderWithALinkIsRefused) {
  plugin_.makeSymbolicLink("/etc/passwd", "passwd");
  const auto files = readPluginFiles(plugin_.path());
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error(), (PackageError{PackageError::Kind::unsafeEntry,
                                         plugin_.pathOf("passwd") + ": a symbolic link"}));
}

}  // namespace
}  // namespace quillantra
