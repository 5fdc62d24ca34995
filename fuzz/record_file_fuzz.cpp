// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the record file reader as a file's content: records or an error
// value, never a crash; records read back from the text the writer makes for them are the
// same records.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "quillantra/host/record_file.h"

namespace {

const std::string& scratchPath() {
  static const std::string path = "/tmp/quillantra-record-fuzz-" + std::to_string(getpid());
  return path;
}

void writeScratch(const char* data, size_t size) {
  std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeScratch(reinterpret_cast<const char*>(data), size);
  const auto records = quillantra::readRecordFile(scratchPath());
  if (!records) {
    if (records.error().describe().find('\n') != std::string::npos) std::abort();
    return 0;
  }
  const std::string text = quillantra::recordFileText(*records);
  writeScratch(text.data(), text.size());
  const auto again = quillantra::readRecordFile(scratchPath());
  if (!again || *again != *records) std::abort();
  return 0;
}
