// SPDX-License-Identifier: MIT
#include "quillantra/host/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>

#include "support/plugin_folder_fixture.h"

namespace quillantra {
namespace {

// Runs the reading, replacing, merging and locking of record files against real files in temporary
// folders. The small helpers here build records and look at the raw bytes and folder entries that
// a write leaves, so results are checked without relying on the reader alone. Where a test needs a
// killed writer, a system-call filter, other user rights or rival writers, it forks; the parent
// then waits for the child and judges the exit status or the file left behind. The merging tests
// work on lists in memory, and the last ones combine reading, changing, writing and the folder
// lock.
std::string hex(char digit) { return std::string(64, digit); }

// The digit is repeated to 64 characters, so two records with the same id but different digits
// differ only in their checksum.
InstalledPlugin record(std::string id, char digit) {
  return InstalledPlugin(PluginIdentifier(std::move(id)), Checksum(hex(digit)));
}

// Reads in binary mode so that comparisons are exact to the byte. A file that cannot be opened
// gives the same empty string as an empty file.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Hidden names are kept, so a forgotten ".state.json.XXXXXX" would show up. The names are sorted
// because readdir promises no order.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class RecordFileTest : public ::testing::Test {
 protected:
  // Must stay declared before path_, whose initialiser calls it: members are initialised in the
  // order of their declaration. GoogleTest makes a new fixture object for each test, so no test
  // sees another's files.
  testsupport::TemporaryFolder folder_;
  const std::string path_ = folder_.pathOf("state.json");
};

TEST_F(RecordFileTest, MissingFileHoldsNoRecords) {
  const auto records = readRecordFile(path_);
  ASSERT_TRUE(records) << records.error().describe();
  EXPECT_TRUE(records->empty());
}

TEST_F(RecordFileTest, ReadsRecordsInOrderIgnoringExtraKeysAndKeepingDuplicates) {
  // The id "a" comes twice, with digits 1 and 3, and both are expected back: reading merges
  // nothing. It is statesChangedSince that later lets the last record of an identifier count.
  folder_.write("state.json", R"([{"id": "a", "checksum": {"value": ")" + hex('1') +
                                  R"("}, "note": 1}, {"id": "b", "checksum": {"value": ")" +
                                  hex('2') + R"("}}, {"id": "a", "checksum": {"value": ")" +
                                  hex('3') + R"("}}])");
  const auto records = readRecordFile(path_);
  ASSERT_TRUE(records) << records.error().describe();
  EXPECT_EQ(*records, (std::vector{record("a", '1'), record("b", '2'), record("a", '3')}));
}

TEST_F(RecordFileTest, RefusesContentThatIsNotAListOfRecords) {
  using Kind = DecodingError::Kind;
  struct Case {
    std::string content;
    Kind kind;
    // Where decoding stopped, from the outside in: an index for an array element, then keys. {1,
    // "checksum"} is the key "checksum" of the second record; an empty path means the document as
    // a whole.
    CodingPath path;
  };
  // The case with three records has two faults, a missing "checksum" in record 1 and a missing
  // "value" in record 2; the first in file order is the one reported.
  const Case cases[] = {
      {"", Kind::dataCorrupted, {}},
      {"not json", Kind::dataCorrupted, {}},
      {"[", Kind::dataCorrupted, {}},
      {R"({"id": "a", "checksum": {"value": "00"}})", Kind::typeMismatch, {}},
      {R"([{"checksum": {"value": "00"}}])", Kind::keyNotFound, {std::size_t{0}, "id"}},
      {R"([{"id": "a", "checksum": {"value": "00"}}, {"id": "b"}])",
       Kind::keyNotFound,
       {std::size_t{1}, "checksum"}},
      {R"([{"id": "a", "checksum": {"value": "00"}}, {"id": "b"}, {"id": "c", "checksum": {}}])",
       Kind::keyNotFound,
       {std::size_t{1}, "checksum"}},
      {R"([{"id": "a", "checksum": {}}])",
       Kind::keyNotFound,
       {std::size_t{0}, "checksum", "value"}},
      {R"([null])", Kind::valueNotFound, {std::size_t{0}}},
  };
  for (const auto& c : cases) {
    folder_.write("state.json", c.content);
    const auto records = readRecordFile(path_);
    ASSERT_FALSE(records) << c.content;
    // get_if gives null for another kind of error, so the assertion after it must come before the
    // pointer is used.
    const auto* malformed = std::get_if<RecordFileError::Malformed>(&records.error().kind);
    ASSERT_NE(malformed, nullptr) << records.error().describe();
    EXPECT_EQ(malformed->error.kind, c.kind) << c.content << ": " << records.error().describe();
    EXPECT_EQ(malformed->error.codingPath, c.path)
        << c.content << ": " << records.error().describe();
    EXPECT_EQ(contentOf(path_), c.content) << "a refused file is left as it was";
  }
  // Builds the error by hand, which pins the wording of describe() apart from the decoder's own
  // messages: the index is shown as [2] and keys are joined with dots.
  EXPECT_EQ(RecordFileError({"s.json", RecordFileError::Malformed{DecodingError{
                                           Kind::keyNotFound,
                                           {std::size_t{2}, "checksum", "value"},
                                           "no value for required key \"value\""}}})
                .describe(),
            "s.json: not a valid record file, left unchanged: [2].checksum.value: no value for "
            "required key \"value\"");
}

// Only the refusal is checked, not which kind of error reports it.
TEST_F(RecordFileTest, AFolderInPlaceOfTheFileIsRefused) {
  folder_.makeFolder("state.json");
  EXPECT_FALSE(readRecordFile(path_));
}

TEST_F(RecordFileTest, WritesAPrettyArrayThatReadsBackAndLeavesNoTemporaryFile) {
  // "b" stands before "a" to show that the writer keeps the given order. The accent is a separate
  // combining character, and the byte comparison below requires it to be written as it is, neither
  // escaped nor composed into one character.
  const std::vector records = {record("b", '1'), record("a\u0301", '2')};
  ASSERT_TRUE(writeRecordFile(path_, records));
  EXPECT_EQ(contentOf(path_),
            "[\n  {\n    \"id\": \"b\",\n    \"checksum\": {\n      \"value\": \"" + hex('1') +
                "\"\n    }\n  },\n  {\n    \"id\": \"a\u0301\",\n" +
                "    \"checksum\": {\n      \"value\": \"" + hex('2') + "\"\n    }\n  }\n]\n");
  // An expected equals a plain value only when it holds one, so a read error fails this comparison
  // too.
  EXPECT_EQ(readRecordFile(path_), records);
  EXPECT_EQ(entriesOf(folder_.path()), std::vector<std::string>{"state.json"});

  // No records still means a JSON array in the file: a file of zero bytes would be refused as
  // Malformed at the next read.
  ASSERT_TRUE(writeRecordFile(path_, {}));
  EXPECT_EQ(contentOf(path_), "[]\n");
}

TEST_F(RecordFileTest, ReplacingKeepsTheModeAndTheSymbolicLink) {
  folder_.makeFolder("real");
  folder_.write("real/state.json", "[]");
  ASSERT_EQ(::chmod(folder_.pathOf("real/state.json").c_str(), 0600), 0);
  folder_.makeSymbolicLink("real/state.json", "state.json");

  ASSERT_TRUE(writeRecordFile(path_, {record("a", '1')}));
  struct stat info {};
  // lstat looks at the link itself, where stat would follow it. Had the rename gone to the link's
  // own path, a regular file would stand here.
  ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(::stat(folder_.pathOf("real/state.json").c_str(), &info), 0);
  // The mask leaves the permission and set-id bits and drops the file type that st_mode also
  // holds.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(readRecordFile(path_), std::vector{record("a", '1')});
  // The temporary file is made beside the link's target, so this is the folder where a leftover
  // would be.
  EXPECT_EQ(entriesOf(folder_.pathOf("real")), std::vector<std::string>{"state.json"});
}

TEST_F(RecordFileTest, WriteFailureLeavesTheOldFileAndNoLeftovers) {
  // The parent folder does not exist and the writer makes none, so this fails at its first step,
  // creating the temporary file.
  const std::string missing = folder_.pathOf("no/such/folder/state.json");
  const auto written = writeRecordFile(missing, {record("a", '1')});
  ASSERT_FALSE(written);
  EXPECT_TRUE(std::holds_alternative<RecordFileError::Unwritable>(written.error().kind));

  // The rename is the step that fails here: a folder stands where the file would go.
  folder_.write("state.json/kept", "x");
  // Everything before the rename succeeds, so a complete temporary file exists when the write
  // fails. It is the writer's cleanup guard, with `renamed` still false, that removes it.
  const auto renamed = writeRecordFile(path_, {record("a", '1')});
  ASSERT_FALSE(renamed);
  const auto* unwritable = std::get_if<RecordFileError::Unwritable>(&renamed.error().kind);
  ASSERT_NE(unwritable, nullptr);
  EXPECT_TRUE(unwritable->step.starts_with("rename ")) << renamed.error().describe();
  EXPECT_EQ(entriesOf(folder_.path()), std::vector<std::string>{"state.json"})
      << "the temporary file is removed";
  EXPECT_EQ(contentOf(folder_.pathOf("state.json/kept")), "x");
}

// A writer killed at random moments never leaves a file that is not one of the contents it
// was writing.
TEST_F(RecordFileTest, SurvivesAKillAtAnyMoment) {
  // 300 records make a long text, which gives the kill more chance to land in the middle of a
  // write; the single record of `small` makes the two contents easy to tell apart.
  std::vector<InstalledPlugin> big;
  for (int i = 0; i < 300; ++i)
    big.push_back(record("org.example.plugin" + std::to_string(i), 'a'));
  const std::vector<InstalledPlugin> small = {record("org.example.small", 'b')};
  ASSERT_TRUE(writeRecordFile(path_, small));

  // The fixed seed repeats the same delays, from 200 to 3199 microseconds, on every run; where in
  // a write the kill lands still depends on scheduling.
  std::mt19937 random(11);
  for (int round = 0; round < 30; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Never ends by itself, so the child cannot run on into the parent's part of the test. Even
      // rounds write `big`, odd ones `small`.
      for (int i = 0;; ++i) (void)writeRecordFile(path_, i % 2 ? small : big);
    }
    ::usleep(200 + random() % 3000);
    ::kill(child, SIGKILL);
    // The child must be gone before the file is read and the next child starts: no lock is taken
    // here, and a writer's removal of leftovers counts on no other writer being at work.
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto records = readRecordFile(path_);
    ASSERT_TRUE(records) << "round " << round << ": " << records.error().describe();
    // Either content is right, as the kill may fall before or after a rename. A vanished file
    // would read as an empty list, which equals neither.
    EXPECT_TRUE(*records == small || *records == big) << "round " << round;
  }

  // The next write removes what killed writers left, and nothing else.
  folder_.write(".state.json.a1B2c3", "[");
  // Starts with the right prefix, ".state.json.", but has four characters after it instead of six,
  // so it is not taken for a temporary file.
  folder_.write(".state.json.keep", "x");
  // Has the six characters, but the prefix belongs to another record file, whose leftovers are not
  // this writer's to remove.
  folder_.write(".other.json.a1B2c3", "x");
  ASSERT_TRUE(writeRecordFile(path_, small));
  EXPECT_EQ(entriesOf(folder_.path()),
            (std::vector<std::string>{".other.json.a1B2c3", ".state.json.keep", "state.json"}));
}

// A failure after the rename must not claim that the old file is unchanged. The folder cannot
// be opened for its flush here: a system-call filter in a child process refuses every open of
// a folder.
TEST_F(RecordFileTest, AFailedFolderFlushSaysTheNewContentIsInPlace) {
#if defined(__x86_64__)
  // System-call numbers differ between architectures, so the filter compares this value before it
  // looks at a number.
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  GTEST_SKIP() << "no system-call filter for this architecture";
#endif
  ASSERT_TRUE(writeRecordFile(path_, {record("old", '1')}));
  // A filter cannot be taken off a process again, so it is installed in a child and the parent can
  // still open folders.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The last two numbers of a jump say how many instructions to skip when the test holds and
    // when it does not. Counting from 0, a wrong architecture at 1 skips 5 and lands on 7, which
    // allows the call; a call other than openat at 3 skips 3, also to 7. args[2] holds openat's
    // flags: with O_DIRECTORY set, 5 goes on to 6, which fails the call with EIO, otherwise it
    // skips to 7. Adding an instruction means recounting these distances.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{sizeof program / sizeof program[0], program};
    // The kernel lets a process without privileges install a filter only after it has set
    // no_new_privs, so the order of the two calls matters.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
      ::_exit(10);
    }
    // The filter also refuses the opendir in the search for leftovers, which then returns quietly.
    // Creating the temporary file uses no O_DIRECTORY, so the first failure that gets reported is
    // the folder's open after the rename.
    const auto written = writeRecordFile(path_, {record("new", '2')});
    // A failed expectation would be recorded only in the child's copy of the test, so each check
    // has an exit code of its own.
    if (written) ::_exit(11);
    const auto* unflushed = std::get_if<RecordFileError::Unflushed>(&written.error().kind);
    if (!unflushed || unflushed->step != "open " + folder_.path() ||
        unflushed->errorNumber != EIO) {
      ::_exit(12);
    }
    if (written.error().describe() !=
        path_ + ": the record file holds the new records, but they may not survive a crash (open " +
            folder_.path() + ": Input/output error)") {
      ::_exit(13);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so this comes before WEXITSTATUS.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no filter, 11: success, 12: wrong kind, 13: text";
  // The new record is there although the write returned an error, which is what sets Unflushed
  // apart from Unwritable.
  EXPECT_EQ(readRecordFile(path_), std::vector{record("new", '2')});
}

// Rewriting a file of another user (say, root tidying a user's records) leaves it that user's.
// A writer who may not give the file away keeps its group where they belong to it; where not,
// the file becomes theirs and loses the group bits, which would otherwise open it to their own
// group.
TEST_F(RecordFileTest, ReplacingKeepsTheOwnerAndGroupWhereTheWriterMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  // These ids, like 4321 and 8765 below, are used as plain numbers; chown and setuid need no
  // account of that number.
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  struct Case {
    const char* name;
    bool asNobody;  // written by an unprivileged user rather than root
    // The group and mode are what the file has before the write; the three `want` fields are what
    // it must have after it.
    gid_t group;
    mode_t mode;
    uid_t wantOwner;
    gid_t wantGroup;
    mode_t wantMode;
  };
  // In the first case root's fchown sets both ids. In the second, giving the owner fails, but the
  // retry with the group alone succeeds, so 0664 stays. In the third both calls fail, and 0660
  // without the bits 070 becomes 0600.
  const Case cases[] = {
      {"root gives it back", false, 8765, 0640, 4321, 8765, 0640},
      {"the writer's own group is kept", true, kNogroup, 0664, kNobody, kNogroup, 0664},
      {"a foreign group is dropped with its bits", true, 8765, 0660, kNobody, kNogroup, 0600},
  };
  // The unprivileged writer has to create its temporary file in this folder and rename it over a
  // file that belongs to someone else; both need write permission on the folder, not on the file.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets content, owner, group and mode anew, because the case before it left its own
    // result.
    folder_.write("state.json", "[]");
    ASSERT_EQ(::chown(path_.c_str(), 4321, c.group), 0);
    ASSERT_EQ(::chmod(path_.c_str(), c.mode), 0);
    if (c.asNobody) {
      // Giving up root cannot be undone, and the parent still needs it to prepare the next case.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // setuid comes last, as the two calls before it need the rights that it gives up. Clearing
        // the supplementary groups leaves kNogroup as the only group, so that no inherited one can
        // let the file's group be kept.
        const bool dropped =
            ::setgroups(0, nullptr) == 0 && ::setgid(kNogroup) == 0 && ::setuid(kNobody) == 0;
        ::_exit(!dropped ? 10 : writeRecordFile(path_, {record("a", '1')}) ? 0 : 11);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_EQ(WEXITSTATUS(status), 0) << "10: could not become nobody, 11: the write failed";
    } else {
      ASSERT_TRUE(writeRecordFile(path_, {record("a", '1')}));
    }
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.wantOwner);
    EXPECT_EQ(info.st_gid, c.wantGroup);
    EXPECT_EQ(info.st_mode & 07777, c.wantMode);
  }
}

// Plugins loaded here carry their own checksums, while record() makes one up, so a made-up record
// of a loaded plugin stands for an outdated one.
class UpdatedRecordsTest : public ::testing::Test {
 protected:
  const Plugin a_ = testsupport::loadPlugin("a");
  const Plugin b_ = testsupport::loadPlugin("b");
  const Plugin c_ = testsupport::loadPlugin("c");

  static InstalledPlugin installed(const Plugin& plugin) {
    return InstalledPlugin(plugin.id(), plugin.checksum());
  }
  // Only the installed state carries a checksum; with `enabled` false the plugin is available,
  // which for updatedRecords means that it gets no record.
  static PluginState state(const Plugin& plugin, bool enabled) {
    return PluginState(plugin, PluginType::userInstalled,
                       enabled ? PluginState::State(PluginState::Installed{plugin.checksum()})
                               : PluginState::State(PluginState::Available{}));
  }
};

TEST_F(UpdatedRecordsTest, KeepsRecordsOfPluginsNotLoadedAndReflectsTheOthers) {
  // "gone" and "broken" are in no state, so their records stay, both of "gone" included. The first
  // "b" is replaced by the current record in its place and the second is dropped, "a" is available
  // and disappears, and "c" is new and goes to the end.
  const std::vector earlier = {record("gone", '1'), record("b", '2'),    record("broken", '3'),
                               record("a", '4'),    record("gone", '5'), record("b", '6')};
  const auto updated =
      updatedRecords(earlier, {state(c_, true), state(b_, true), state(a_, false)});
  EXPECT_EQ(updated, (std::vector{record("gone", '1'), installed(b_), record("broken", '3'),
                                  record("gone", '5'), installed(c_)}));
}

TEST_F(UpdatedRecordsTest, NewRecordsFollowInIdentifierOrderAndEquivalentSpellingsMatch) {
  // The identifier here has one composed character, the record below an "e" with a combining
  // accent. They must match for the available state to remove the record; otherwise it would be
  // kept as that of a plugin not loaded.
  const Plugin nfc = testsupport::loadPlugin("caf\u00E9");
  const auto updated = updatedRecords({record("cafe\u0301", '1')},
                                      {state(c_, true), state(nfc, false), state(a_, true)});
  EXPECT_EQ(updated, (std::vector{installed(a_), installed(c_)}));
  EXPECT_TRUE(updatedRecords({}, {}).empty());
}

// A window writes only what it changed: another writer's change since the window read the
// file is kept.
TEST_F(UpdatedRecordsTest, OnlyTheStatesChangedSinceTheRecordsAreWritten) {
  const std::vector read = {installed(a_), record("b", '9')};
  const std::vector states = {state(a_, true), state(b_, true), state(c_, true)};
  // b's checksum differs from its record (re-enabled) and c has none (enabled).
  EXPECT_EQ(statesChangedSince(read, states), (std::vector{state(b_, true), state(c_, true)}));
  // An available plugin counts as changed only if it has a record: "a" has one, "c" does not.
  EXPECT_EQ(statesChangedSince(read, {state(a_, false), state(c_, false)}),
            std::vector{state(a_, false)});
  // Meanwhile another writer disabled a and enabled "gamma"; the window enables c.
  const std::vector onDisk = {record("gamma", '3')};
  // "a" still agrees with `read`, so only "c" is passed on. Passing every state would add "a"
  // again and undo the other writer's change.
  EXPECT_EQ(updatedRecords(onDisk, statesChangedSince(read, {state(a_, true), state(c_, true)})),
            (std::vector{record("gamma", '3'), installed(c_)}));
}

}  // namespace
}  // namespace quillantra

namespace quillantra {
namespace {

// Processes that each read, extend and write back the records under the lock lose nothing.
TEST(RecordFileLockTest, SerialisesReadChangeWriteAcrossProcesses) {
  testsupport::TemporaryFolder folder;
  const std::string path = folder.pathOf("state.json");
  constexpr int kProcesses = 6;
  constexpr int kRounds = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int round = 0; round < kRounds; ++round) {
        // Held until the end of the round, so it covers the read and the write together. The
        // polling keeps no queue and a process can lose its turn repeatedly, hence a wait far
        // longer than the default.
        auto lock = RecordFileLock::acquire(path, std::chrono::minutes(2));
        if (!lock) ::_exit(2);
        auto records = readRecordFile(path);
        if (!records) ::_exit(3);
        // Ids run from "p0r0" to "p5r14", each used once. The first process to get the lock finds
        // no file and starts from an empty list.
        records->push_back(record("p" + std::to_string(p) + "r" + std::to_string(round), 'c'));
        if (!writeRecordFile(path, *records)) ::_exit(4);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    // An expectation rather than an assertion, so that the loop still waits for the remaining
    // children after one has failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const auto records = readRecordFile(path);
  ASSERT_TRUE(records) << records.error().describe();
  // 6 processes times 15 rounds make 90. If two had read the same list, the later write would have
  // dropped the other's record and the count would be lower.
  EXPECT_EQ(records->size(), std::size_t{kProcesses * kRounds});
}

}  // namespace
}  // namespace quillantra

namespace quillantra {
namespace {

// The lock as another program holds it: its own open file description of the folder.
class HeldLock {
 public:
  // flock locks belong to the open file description, so this one conflicts with the one
  // RecordFileLock opens even though both are in the same process.
  explicit HeldLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  // A copy would close the same descriptor a second time.
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { ::close(fd_); }

 private:
  int fd_;
};

TEST(RecordFileUpdateTest, AppliesTheChangeToTheRecordsOnDiskNow) {
  testsupport::TemporaryFolder folder;
  const std::string path = folder.pathOf("state.json");
  ASSERT_TRUE(writeRecordFile(path, {record("alpha", '1')}));
  // Another writer changed the file after this one last read it.
  ASSERT_TRUE(writeRecordFile(path, {record("gamma", '3')}));
  std::vector<InstalledPlugin> seen;
  const auto updated = updateRecordFile(path, [&](const std::vector<InstalledPlugin>& onDisk) {
    // Keeps the list the callback was given, to show below that it came from the file and not from
    // the first write.
    seen = onDisk;
    auto records = onDisk;
    records.push_back(record("beta", '2'));
    return records;
  });
  ASSERT_TRUE(updated) << updated.error().describe();
  EXPECT_EQ(seen, std::vector{record("gamma", '3')});
  EXPECT_EQ(*updated, (std::vector{record("gamma", '3'), record("beta", '2')}));
  EXPECT_EQ(readRecordFile(path).value(), *updated);
}

TEST(RecordFileUpdateTest, AHeldLockIsWaitedForAWhileThenNothingIsWritten) {
  testsupport::TemporaryFolder folder;
  const std::string path = folder.pathOf("state.json");
  ASSERT_TRUE(writeRecordFile(path, {record("alpha", '1')}));
  const std::string before = contentOf(path);
  bool changed = false;
  {
    // The inner block ends this lock before the last check, which acquires it with no waiting
    // time.
    HeldLock held(folder.path());
    const auto started = std::chrono::steady_clock::now();
    const auto updated = updateRecordFile(
        path,
        [&](const std::vector<InstalledPlugin>& onDisk) {
          changed = true;
          return onDisk;
        },
        std::chrono::milliseconds(200));
    ASSERT_FALSE(updated);
    // For 200 ms the pauses double from 1 to 32 ms, 63 in all, then two of 50 bring them to 163,
    // and the last is cut to the 37 or so that remain. Only the lower bound is checked, as a busy
    // machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    EXPECT_TRUE(std::holds_alternative<RecordFileError::Locked>(updated.error().kind));
    EXPECT_EQ(updated.error().describe(), path + ": the record file is locked by another program");
  }
  // The lock is taken before the file is read, so without it the callback is not reached.
  EXPECT_FALSE(changed);
  EXPECT_EQ(contentOf(path), before);
  // Once the other program lets go, the lock is had at once.
  EXPECT_TRUE(RecordFileLock::acquire(path, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace quillantra
