// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/sealed_memory_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quillantra {
namespace {

// The file holds the payload's pieces, long texts included, in order, however many; and no
// one who gets the descriptor (a runner) can change, grow, shrink or map it writable.
TEST(SealedMemoryFile, HoldsThePayloadAndCannotBeChanged) {
  const std::string long1(100000, 'a'), long2(70000, '\0');
  PayloadWriter payload;
  payload.u8(7);
  payload.bytes(long1);
  payload.bytes("short");
  payload.bytes(long2);
  // More pieces than one write takes.
  std::vector<std::string> many;
  for (int i = 0; i < 1500; ++i) many.push_back(std::string(300 + i % 7, static_cast<char>(i)));
  for (const std::string& text : many) payload.bytes(text);
  const auto file = SealedMemoryFile::of(payload);
  ASSERT_TRUE(file);
  const int fd = file->descriptor();
  struct stat info;
  ASSERT_EQ(fstat(fd, &info), 0);
  ASSERT_EQ(static_cast<std::uint64_t>(info.st_size), payload.size());
  void* mapped = mmap(nullptr, payload.size(), PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  EXPECT_EQ(std::string(static_cast<const char*>(mapped), payload.size()), payload.joined());
  munmap(mapped, payload.size());

  EXPECT_EQ(pwrite(fd, "x", 1, 0), -1);
  EXPECT_NE(ftruncate(fd, 1), 0);
  EXPECT_NE(ftruncate(fd, info.st_size + 4096), 0);
  EXPECT_EQ(mmap(nullptr, payload.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
  EXPECT_NE(fcntl(fd, F_ADD_SEALS, 0), 0) << "the seals themselves are sealed";
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "no program started inherits it";
}

}  // namespace
}  // namespace quillantra
