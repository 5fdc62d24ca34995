// SPDX-License-Identifier: MIT
// The memory floor of a run that hands every note of a folder to a script: a program that
// links only the engine and ICU, reads each note (open, fstat, read, close), makes its three
// engine strings (one byte per character where the text is ASCII, the engine's least; UTF-16
// converted by ICU otherwise) and its object in one array, frees the note's bytes at once,
// then lets a script read every note's length, and exits. It never holds a note twice, so its
// peak resident size is what the engine alone needs for the notes.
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

bool isAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; });
}

JSStringRef engineString(const std::string& text, std::vector<UChar>& buffer) {
  if (isAscii(text)) return JSStringCreateWithUTF8CString(text.c_str());
  if (buffer.size() < text.size()) buffer.resize(text.size());
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(buffer.data(), static_cast<int32_t>(buffer.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  return JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(buffer.data()),
                                      static_cast<std::size_t>(length));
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
  JSObjectRef notes = JSObjectMakeArray(context, 0, nullptr, nullptr);
  JSValueProtect(context, notes);
  JSStringRef keys[] = {JSStringCreateWithUTF8CString("path"),
                        JSStringCreateWithUTF8CString("filename"),
                        JSStringCreateWithUTF8CString("content")};
  std::vector<UChar> buffer;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string path = folder + "/" + names[i];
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
    JSObjectRef note = JSObjectMake(context, nullptr, nullptr);
    const std::string* fields[] = {&path, &names[i], &content};
    for (int k = 0; k < 3; ++k) {
      JSStringRef text = engineString(*fields[k], buffer);
      JSObjectSetProperty(context, note, keys[k], JSValueMakeString(context, text),
                          kJSPropertyAttributeNone, nullptr);
      JSStringRelease(text);
    }
    JSObjectSetPropertyAtIndex(context, notes, static_cast<unsigned>(i), note, nullptr);
    std::string().swap(names[i]);
  }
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
