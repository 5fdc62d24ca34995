// SPDX-License-Identifier: MIT
// The memory floor of a run that hands every note of a folder to a script: a program that
// links only the engine and ICU and makes the same engine strings as the library, the least
// way. It reads the notes one by one (open, fstat, read, close) and gathers them into chunks
// of about 64 K characters, each chunk one engine string (one byte per character when all of
// it is ASCII, the engine's least; UTF-16 converted by ICU otherwise), whose substrings are
// the notes' fields in one array of note objects; each note's bytes are freed once its chunk
// is made. Then a script reads every note's length, and the program exits. It never holds a
// note twice, so its peak resident size is what the engine alone needs for the notes.
//   note_strings_floor FOLDER

#include <JavaScriptCore/JavaScript.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

// fill(notes, first, text, offsets): notes[first + i] for each three offsets.
constexpr char kFill[] = R"JS((function (notes, first, text, offsets) {
  for (let i = 0, k = 0; k + 3 < offsets.length; i++, k += 3) {
    notes[first + i] = {
      path: text.substring(offsets[k], offsets[k + 1]),
      filename: text.substring(offsets[k + 1], offsets[k + 2]),
      content: text.substring(offsets[k + 2], offsets[k + 3]),
    };
  }
}))JS";

bool isAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; });
}

// The notes read but not yet in the engine, their fields back to back.
struct Chunk {
  std::vector<std::string> fields;
  std::size_t bytes = 0;
  std::size_t first = 0;  // the index of its first note
  bool ascii = true;
};

void handOver(JSContextRef context, JSObjectRef fill, JSObjectRef notes, Chunk& chunk) {
  std::vector<double> offsets;
  JSStringRef text = nullptr;
  if (chunk.ascii) {
    std::string joined;
    joined.reserve(chunk.bytes);
    for (const std::string& field : chunk.fields) {
      offsets.push_back(static_cast<double>(joined.size()));
      joined += field;
    }
    offsets.push_back(static_cast<double>(joined.size()));
    text = JSStringCreateWithUTF8CString(joined.c_str());
  } else {
    std::vector<UChar> joined(chunk.bytes);
    int32_t used = 0;
    for (const std::string& field : chunk.fields) {
      offsets.push_back(used);
      int32_t length = 0;
      UErrorCode status = U_ZERO_ERROR;
      u_strFromUTF8WithSub(joined.data() + used, static_cast<int32_t>(joined.size()) - used,
                           &length, field.data(), static_cast<int32_t>(field.size()), 0xFFFD,
                           nullptr, &status);
      used += length;
    }
    offsets.push_back(used);
    text = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(joined.data()),
                                        static_cast<std::size_t>(used));
  }
  chunk.fields.clear();
  chunk.fields.shrink_to_fit();
  JSObjectRef array =
      JSObjectMakeTypedArray(context, kJSTypedArrayTypeFloat64Array, offsets.size(), nullptr);
  std::copy(offsets.begin(), offsets.end(),
            static_cast<double*>(JSObjectGetTypedArrayBytesPtr(context, array, nullptr)));
  const JSValueRef arguments[] = {notes, JSValueMakeNumber(context, chunk.first),
                                  JSValueMakeString(context, text), array};
  JSObjectCallAsFunction(context, fill, nullptr, 4, arguments, nullptr);
  JSStringRelease(text);
  chunk.first += offsets.size() / 3;
  chunk.bytes = 0;
  chunk.ascii = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 1;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_type == DT_REG) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());

  JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
  JSStringRef fillSource = JSStringCreateWithUTF8CString(kFill);
  JSObjectRef fill = JSValueToObject(
      context, JSEvaluateScript(context, fillSource, nullptr, nullptr, 1, nullptr), nullptr);
  JSValueProtect(context, fill);
  JSObjectRef notes = JSObjectMakeArray(context, 0, nullptr, nullptr);
  JSValueProtect(context, notes);
  Chunk chunk;
  for (std::string& name : names) {
    std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) return 1;
    std::string content;
    content.resize_and_overwrite(static_cast<std::size_t>(status.st_size),
                                 [&](char* out, std::size_t size) {
                                   const ssize_t got = ::read(fd, out, size);
                                   return got > 0 ? static_cast<std::size_t>(got) : 0;
                                 });
    ::close(fd);
    const std::size_t bytes = path.size() + name.size() + content.size();
    const bool ascii = isAscii(path) && isAscii(name) && isAscii(content);
    if (!chunk.fields.empty() && (chunk.bytes + bytes > kChunkBytes || ascii != chunk.ascii)) {
      handOver(context, fill, notes, chunk);
    }
    chunk.ascii = chunk.ascii && ascii;
    chunk.bytes += bytes;
    chunk.fields.push_back(std::move(path));
    chunk.fields.push_back(std::move(name));
    chunk.fields.push_back(std::move(content));
  }
  if (!chunk.fields.empty()) handOver(context, fill, notes, chunk);
  JSStringRef name = JSStringCreateWithUTF8CString("notes");
  JSObjectSetProperty(context, JSContextGetGlobalObject(context), name, notes,
                      kJSPropertyAttributeNone, nullptr);
  JSStringRef script = JSStringCreateWithUTF8CString(
      "let n = 0; for (const note of notes) n += note.content.length; n");
  JSValueRef exception = nullptr;
  const JSValueRef result = JSEvaluateScript(context, script, nullptr, nullptr, 1, &exception);
  std::printf("%.0f\n", result && !exception ? JSValueToNumber(context, result, nullptr) : -1.0);
  return exception ? 1 : 0;
}
