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

// Units per chunk string: large enough that the per-chunk calls vanish, small enough that
// building one costs little memory beside the notes (the text is copied twice on its way into
// the engine). UTF-16 chunks stay small, since the engine's large blocks come fresh from the
// system and each page costs a fault; one-byte chunks serve large inputs, where a bigger block
// wastes less of the engine's memory. A note longer than this gets a chunk of its own.
constexpr std::size_t kChunkUnits = std::size_t{1} << 15;
constexpr std::size_t kOneByteChunkUnits = std::size_t{1} << 18;

// A growing run of text units that is never zero-filled: every unit is written before use.
template <typename Unit, std::size_t kChunk>
class UnitBuffer {
 public:
  static constexpr std::size_t kLimit = kChunk;

  // Room for `more` units after those written; keeps what is written.
  Unit* reserve(std::size_t more) {
    if (used_ + more > capacity_) {
      const std::size_t capacity = std::max(used_ + more, kChunk);
      auto units = std::make_unique_for_overwrite<Unit[]>(capacity);
      if (used_ > 0) std::memcpy(units.get(), units_.get(), used_ * sizeof(Unit));
      units_ = std::move(units);
      capacity_ = capacity;
    }
    return units_.get() + used_;
  }
  void wrote(std::size_t units) { used_ += units; }
  [[nodiscard]] std::size_t used() const { return used_; }
  [[nodiscard]] const Unit* data() const { return units_.get(); }
  // Empties the buffer; one that a huge note made huge is given back.
  void clear() {
    used_ = 0;
    if (capacity_ > 2 * kChunk) {
      units_.reset();
      capacity_ = 0;
    }
  }

 private:
  std::unique_ptr<Unit[]> units_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

// The chunk being assembled: one per thread, reused for every chunk and every run. It holds
// either UTF-16 or, for notes that are ASCII throughout, one byte per character.
struct Chunk {
  bool oneByte = false;
  UnitBuffer<char16_t, kChunkUnits> units;
  UnitBuffer<char, kOneByteChunkUnits> bytes;
  std::vector<double> offsets;  // three per note, then the end

  [[nodiscard]] bool empty() const { return offsets.empty(); }
  [[nodiscard]] std::size_t used() const { return oneByte ? bytes.used() : units.used(); }
  [[nodiscard]] std::size_t limit() const { return oneByte ? bytes.kLimit : units.kLimit; }
  void clear() {
    units.clear();
    bytes.clear();
    offsets.clear();
  }
};

bool isAsciiWithoutNul(std::string_view text) {
  return allAscii(text) && text.find('\0') == std::string_view::npos;
}

// The engine string of the chunk's text. The engine keeps ASCII handed over as UTF-8 at one
// byte per character (it reads it up to a NUL, which such a chunk never holds).
JSString chunkString(Chunk& chunk) {
  if (chunk.oneByte) {
    *chunk.bytes.reserve(1) = '\0';
    return JSString::adopt(JSStringCreateWithUTF8CString(chunk.bytes.data()));
  }
  return JSString::adopt(JSStringCreateWithCharacters(
      reinterpret_cast<const JSChar*>(chunk.units.data()), chunk.units.used()));
}

// Hands the chunk's notes to `fill` as notes[first...], and empties the chunk.
bool flush(JSContextRef context, JSObjectRef fill, JSObjectRef notes, std::size_t first,
           Chunk& chunk) {
  const std::size_t count = chunk.offsets.size() / 3;
  chunk.offsets.push_back(static_cast<double>(chunk.used()));
  const JSString text = chunkString(chunk);
  JSValueRef exception = nullptr;
  JSObjectRef offsets = JSObjectMakeTypedArray(context, kJSTypedArrayTypeFloat64Array,
                                               chunk.offsets.size(), &exception);
  void* bytes = offsets && !exception ? JSObjectGetTypedArrayBytesPtr(context, offsets, &exception)
                                      : nullptr;
  if (bytes && !exception) {
    std::memcpy(bytes, chunk.offsets.data(), chunk.offsets.size() * sizeof(double));
  }
  chunk.clear();
  if (!text || !bytes || exception) return false;
  // Held in this frame, where the collector sees them, until the call returns.
  const JSValueRef arguments[] = {notes, JSValueMakeNumber(context, static_cast<double>(first)),
                                  JSValueMakeNumber(context, static_cast<double>(count)),
                                  JSValueMakeString(context, text.get()), offsets};
  JSObjectCallAsFunction(context, fill, nullptr, std::size(arguments), arguments, &exception);
  return exception == nullptr;
}

// Appends the note's three fields to the chunk, in its form.
void append(Chunk& chunk, const Note& note, std::size_t most) {
  std::size_t written = 0;
  if (chunk.oneByte) {
    char* out = chunk.bytes.reserve(most);
    for (const std::string* field : {&note.path, &note.filename, &note.content}) {
      chunk.offsets.push_back(static_cast<double>(chunk.bytes.used() + written));
      std::memcpy(out + written, field->data(), field->size());
      written += field->size();
    }
    chunk.bytes.wrote(written);
    return;
  }
  char16_t* out = chunk.units.reserve(most);
  for (const std::string* field : {&note.path, &note.filename, &note.content}) {
    chunk.offsets.push_back(static_cast<double>(chunk.units.used() + written));
    written += writeUtf8AsUtf16(*field, out + written);
  }
  chunk.units.wrote(written);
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
                                                  const std::vector<Note>& notes,
                                                  bool compact) const {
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
    const bool oneByte = compact && isAsciiWithoutNul(note.path) &&
                         isAsciiWithoutNul(note.filename) && isAsciiWithoutNul(note.content);
    if (!chunk.empty() && (oneByte != chunk.oneByte || chunk.used() + most > chunk.limit())) {
      const std::size_t count = chunk.offsets.size() / 3;
      if (!(filled = flush(context, fill, array, first, chunk))) break;
      first += count;
    }
    chunk.oneByte = oneByte;
    append(chunk, note, most);
  }
  if (filled && !chunk.empty()) filled = flush(context, fill, array, first, chunk);
  chunk.clear();
  if (chunk.offsets.capacity() > kChunkUnits) std::vector<double>().swap(chunk.offsets);
  JSObjectSetPrototype(context, array, prototype);
  if (!filled) return std::nullopt;
  return array;
}

}  // namespace quillantra
