// SPDX-License-Identifier: MIT
#pragma once

// A folder's fingerprint computed the minimal way, for the baselines: plain system calls (one
// listing; per file one open relative to the folder, fstat on what was opened, one read), one
// digest context reused for every digest, ASCII names sorted as bytes. The benchmarks check
// its value against the library's.

#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace quillantra::bench {

// One digest context for every digest of a loop, as the library keeps one.
class Digester {
 public:
  // Fetched once, as the library does: EVP_sha256() in each call would look it up every time.
  static const EVP_MD* algorithm() {
    static const EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched;
  }

  Digester() : context_(EVP_MD_CTX_new()) {}
  Digester(const Digester&) = delete;
  Digester& operator=(const Digester&) = delete;
  ~Digester() { EVP_MD_CTX_free(context_); }

  // The digest's bytes; `length` of them are written.
  unsigned int digest(const void* data, std::size_t size, unsigned char* out) {
    unsigned int length = 0;
    EVP_DigestInit_ex(context_, algorithm(), nullptr);
    EVP_DigestUpdate(context_, data, size);
    EVP_DigestFinal_ex(context_, out, &length);
    return length;
  }

  std::string hex(const void* data, std::size_t size) {
    unsigned char value[EVP_MAX_MD_SIZE];
    const unsigned int length = digest(data, size, value);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(2 * length, '\0');
    for (unsigned int i = 0; i < length; ++i) {
      text[2 * i] = kHex[value[i] >> 4];
      text[2 * i + 1] = kHex[value[i] & 0x0F];
    }
    return text;
  }

 private:
  EVP_MD_CTX* context_;
};

// One file of the open folder: opened once relative to it, its status from what was opened,
// its content read into the buffer. The number of bytes read.
inline std::size_t readInto(int folderFd, const char* name, struct stat& status,
                            std::vector<char>& buffer) {
  const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  ::fstat(fd, &status);
  std::size_t used = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data() + used, buffer.size() - used)) > 0;) {
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return used;
}

// The folder fingerprint the minimal way: plain system calls, one digest context, ASCII names
// sorted as bytes. Its value is checked against the library's.
inline std::string plainFingerprint(const std::string& folder, std::vector<char>& buffer,
                                    Digester& digester) {
  std::vector<std::pair<std::string, std::string>> lines;
  DIR* dir = ::opendir(folder.c_str());
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat status {};
    const std::size_t used = readInto(::dirfd(dir), entry->d_name, status, buffer);
    const std::string content = digester.hex(buffer.data(), used);
    char time[64];
    const double seconds = static_cast<double>(status.st_mtim.tv_sec) +
                           static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
    char* end = std::to_chars(time, time + 60, seconds, std::chars_format::fixed).ptr;
    if (std::find(time, end, '.') == end) end = std::copy_n(".0", 2, end);
    const std::string joined =
        digester.hex(time, static_cast<std::size_t>(end - time)) + "," + content;
    lines.emplace_back(entry->d_name, digester.hex(joined.data(), joined.size()));
  }
  ::closedir(dir);
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& [name, value] : lines) {
    if (!text.empty()) text += '\n';
    text += name + "," + value;
  }
  return digester.hex(text.data(), text.size());
}

}  // namespace quillantra::bench
