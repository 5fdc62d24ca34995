#include "quillantra/script/note_list_builder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "quillantra/script/js_string.h"
#include "quillantra/text/utf16.h"

namespace quillantra {
namespace {

// fill(notes, first, count, text, offsets) sets notes[first + i] for the next `count` notes.
// offsets[3i], offsets[3i+1], offsets[3i+2] are where note i's path, filename and content start
// in `text`, and each field ends where the next begins (the last at offsets[3 * count]).
// Function.prototype.call bound to String.prototype.substring calls that function no matter
// what a script later does to either prototype.
constexpr char kFillSource[] = R"JS((function () {
  "use strict";
  const substring = Function.prototype.call.bind(String.prototype.substring);
  return function fill(notes, first, count, text, offsets) {
    for (let i = 0, k = 0; i < count; i++, k += 3) {
      notes[first + i] = {
        path: substring(text, offsets[k], offsets[k + 1]),
        filename: substring(text, offsets[k + 1], offsets[k + 2]),
        content: substring(text, offsets[k + 2], offsets[k + 3]),
      };
    }
  };
})())JS";

// UTF-16 units per chunk string: large enough that the per-chunk calls vanish, small enough
// that building one costs little memory beside the notes (the text is copied twice on its way
// into the engine). A note longer than this gets a chunk of its own.
constexpr std::size_t kChunkUnits = std::size_t{1} << 15;

// The chunk being assembled: one per thread, reused for every chunk and every run.
class ChunkBuffer {
 public:
  // Room for `more` units after those written; keeps what is written.
  char16_t* reserve(std::size_t more) {
    if (used_ + more > capacity_) {
      const std::size_t capacity = std::max(used_ + more, kChunkUnits);
      auto units = std::make_unique_for_overwrite<char16_t[]>(capacity);
      if (used_ > 0) std::memcpy(units.get(), units_.get(), used_ * sizeof(char16_t));
      units_ = std::move(units);
      capacity_ = capacity;
    }
    return units_.get() + used_;
  }
  void wrote(std::size_t units) { used_ += units; }
  [[nodiscard]] std::size_t used() const { return used_; }
  [[nodiscard]] const char16_t* data() const { return units_.get(); }
  // Empties the buffer; one that a huge note made huge is given back.
  void clear() {
    used_ = 0;
    if (capacity_ > 2 * kChunkUnits) {
      units_.reset();
      capacity_ = 0;
    }
  }

 private:
  std::unique_ptr<char16_t[]> units_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

struct Chunk {
  ChunkBuffer text;
  std::vector<double> offsets;  // three per note, then the end
};

// Hands the chunk's notes to `fill` as notes[first...], and empties the chunk.
bool flush(JSContextRef context, JSObjectRef fill, JSObjectRef notes, std::size_t first,
           Chunk& chunk) {
  const std::size_t count = chunk.offsets.size() / 3;
  chunk.offsets.push_back(static_cast<double>(chunk.text.used()));
  const JSString text = JSString::adopt(JSStringCreateWithCharacters(
      reinterpret_cast<const JSChar*>(chunk.text.data()), chunk.text.used()));
  JSValueRef exception = nullptr;
  JSObjectRef offsets = JSObjectMakeTypedArray(context, kJSTypedArrayTypeFloat64Array,
                                               chunk.offsets.size(), &exception);
  void* bytes = offsets && !exception ? JSObjectGetTypedArrayBytesPtr(context, offsets, &exception)
                                      : nullptr;
  if (bytes && !exception) {
    std::memcpy(bytes, chunk.offsets.data(), chunk.offsets.size() * sizeof(double));
  }
  chunk.text.clear();
  chunk.offsets.clear();
  if (!text || !bytes || exception) return false;
  // Held in this frame, where the collector sees them, until the call returns.
  const JSValueRef arguments[] = {notes, JSValueMakeNumber(context, static_cast<double>(first)),
                                  JSValueMakeNumber(context, static_cast<double>(count)),
                                  JSValueMakeString(context, text.get()), offsets};
  JSObjectCallAsFunction(context, fill, nullptr, std::size(arguments), arguments, &exception);
  return exception == nullptr;
}

}  // namespace

std::optional<NoteListBuilder> NoteListBuilder::make(JSContextRef context) {
  const JSString source = JSString::fromUtf8(kFillSource);
  JSValueRef exception = nullptr;
  JSValueRef fill = JSEvaluateScript(context, source.get(), nullptr, nullptr, 1, &exception);
  if (!fill || exception || !JSValueIsObject(context, fill) ||
      !JSObjectIsFunction(context, JSValueToObject(context, fill, nullptr))) {
    return std::nullopt;
  }
  return NoteListBuilder(JSProtectedValue(context, fill));
}

std::optional<JSObjectRef> NoteListBuilder::build(JSContextRef context,
                                                  const std::vector<Note>& notes) const {
  JSValueRef exception = nullptr;
  JSObjectRef fill = JSValueToObject(context, fill_.get(), &exception);
  JSObjectRef array = JSObjectMakeArray(context, 0, nullptr, &exception);
  if (!fill || !array || exception) return std::nullopt;
  // Without a prototype while it is filled: an index setter that a script planted on
  // Array.prototype or Object.prototype must not see (or swallow) the notes.
  const JSValueRef prototype = JSObjectGetPrototype(context, array);
  JSObjectSetPrototype(context, array, JSValueMakeNull(context));

  thread_local Chunk chunk;
  std::size_t first = 0;  // the index of the chunk's first note
  bool filled = true;
  for (const Note& note : notes) {
    // UTF-16 never needs more units than the UTF-8 has bytes.
    const std::size_t most = note.path.size() + note.filename.size() + note.content.size();
    if (!chunk.offsets.empty() && chunk.text.used() + most > kChunkUnits) {
      const std::size_t count = chunk.offsets.size() / 3;
      if (!(filled = flush(context, fill, array, first, chunk))) break;
      first += count;
    }
    char16_t* out = chunk.text.reserve(most);
    std::size_t written = 0;
    for (const std::string* field : {&note.path, &note.filename, &note.content}) {
      chunk.offsets.push_back(static_cast<double>(chunk.text.used() + written));
      written += writeUtf8AsUtf16(*field, out + written);
    }
    chunk.text.wrote(written);
  }
  if (filled && !chunk.offsets.empty()) filled = flush(context, fill, array, first, chunk);
  chunk.text.clear();
  chunk.offsets.clear();
  if (chunk.offsets.capacity() > kChunkUnits) std::vector<double>().swap(chunk.offsets);
  JSObjectSetPrototype(context, array, prototype);
  if (!filled) return std::nullopt;
  return array;
}

}  // namespace quillantra
