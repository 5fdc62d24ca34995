// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/note_list_builder.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>

#include "quillantra/script/internal/js_string.h"
#include "quillantra/script/internal/one_byte_string_maker.h"
#include "quillantra/text/internal/utf16.h"

namespace quillantra {
namespace {

// fill(notes, first, count, text, offsets) sets notes[first + i] for the next `count` notes.
// offsets[3i], offsets[3i+1], offsets[3i+2] are where note i's path, filename and content start
// in `text`, and each field ends where the next begins (the last at offsets[3 * count]).
// String.prototype.substring as it was when the context was made is called, whatever a script
// later did to it or to Function.prototype.call. While String.prototype still holds it as a
// plain value, a method call reaches it, which the engine makes faster than a call through
// the bound `call`; otherwise the bound `call` does.
constexpr char kFillSource[] = R"JS((function () {
  "use strict";
  const original = String.prototype.substring;
  const substring = Function.prototype.call.bind(original);
  const describe = Reflect.getOwnPropertyDescriptor;
  const stringPrototype = String.prototype;
  return function fill(notes, first, count, text, offsets) {
    const own = describe(stringPrototype, "substring");
    if (own !== undefined && own.value === original) {
      for (let i = 0, k = 0; i < count; i++, k += 3) {
        notes[first + i] = {
          path: text.substring(offsets[k], offsets[k + 1]),
          filename: text.substring(offsets[k + 1], offsets[k + 2]),
          content: text.substring(offsets[k + 2], offsets[k + 3]),
        };
      }
      return;
    }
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
// system and each page costs a fault. One-byte chunks, which serve large inputs, are as small:
// many of them can then be on their way at once for little memory. A note longer than this
// gets a chunk of its own.
constexpr std::size_t kChunkUnits = std::size_t{1} << 15;
constexpr std::size_t kOneByteChunkUnits = std::size_t{1} << 16;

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
  [[nodiscard]] std::size_t capacity() const { return capacity_; }
  [[nodiscard]] const Unit* data() const { return units_.get(); }
  // Hands the written units over and leaves the buffer empty, without storage.
  [[nodiscard]] std::unique_ptr<Unit[]> take() {
    used_ = 0;
    capacity_ = 0;
    return std::move(units_);
  }
  // Takes storage of kChunk units that an earlier take() handed over, if it has none.
  void adopt(std::unique_ptr<Unit[]> units) {
    if (units_) return;
    units_ = std::move(units);
    capacity_ = kChunk;
  }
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
// UTF-16; or, for notes that are ASCII throughout, one byte per character; or, for the other
// notes of a large input, their UTF-8 fields as they are, which a helper thread converts.
struct Chunk {
  enum class Form { utf16, oneByte, utf8 };
  Form form = Form::utf16;
  UnitBuffer<char16_t, kChunkUnits> units;
  UnitBuffer<char, kOneByteChunkUnits> bytes;
  std::vector<double> offsets;          // three per note, then the end (UTF-16 and one-byte)
  std::vector<std::string_view> texts;  // three per note (UTF-8)
  std::size_t textBytes = 0;
  // The UTF-8 texts themselves, where the notes' own storage does not outlive their reading.
  std::unique_ptr<char[]> ownedText;
  std::size_t ownedCapacity = 0;

  [[nodiscard]] bool empty() const { return offsets.empty() && texts.empty(); }
  [[nodiscard]] std::size_t notes() const {
    return (form == Form::utf8 ? texts.size() : offsets.size()) / 3;
  }
  // Units written, or at most to be written.
  [[nodiscard]] std::size_t used() const {
    return form == Form::oneByte ? bytes.used() : form == Form::utf8 ? textBytes : units.used();
  }
  [[nodiscard]] std::size_t limit() const {
    return form == Form::oneByte ? bytes.kLimit : units.kLimit;
  }
  void clear() {
    units.clear();
    bytes.clear();
    offsets.clear();
    texts.clear();
    textBytes = 0;
    ownedText.reset();
    ownedCapacity = 0;
  }
};

bool isAsciiWithoutNul(std::string_view text) {
  return allAscii(text) && text.find('\0') == std::string_view::npos;
}

// A chunk on its way into the array: its text as an engine string (for one-byte text, perhaps
// still being made), and where its notes go.
struct Batch {
  OneByteStringMaker::Ticket pending;
  bool joined = false;       // pending is UTF-8 texts to be joined as UTF-16
  std::size_t capacity = 0;  // of the one-byte text's storage
  JSString text;
  std::vector<double> offsets;  // three per note, then the end
  std::size_t first = 0;        // the index of its first note in the array
};

// Hands a batch's notes to `fill` as notes[first...].
bool handOver(JSContextRef context, JSObjectRef fill, JSObjectRef notes, const Batch& batch) {
  const std::size_t count = batch.offsets.size() / 3;
  JSValueRef exception = nullptr;
  JSObjectRef offsets = JSObjectMakeTypedArray(context, kJSTypedArrayTypeFloat64Array,
                                               batch.offsets.size(), &exception);
  void* bytes =
      offsets && !exception ? JSObjectGetTypedArrayBytesPtr(context, offsets, &exception) : nullptr;
  if (!batch.text || !bytes || exception) return false;
  std::memcpy(bytes, batch.offsets.data(), batch.offsets.size() * sizeof(double));
  // Held in this frame, where the collector sees them, until the call returns.
  const JSValueRef arguments[] = {notes,
                                  JSValueMakeNumber(context, static_cast<double>(batch.first)),
                                  JSValueMakeNumber(context, static_cast<double>(count)),
                                  JSValueMakeString(context, batch.text.get()), offsets};
  JSObjectCallAsFunction(context, fill, nullptr, std::size(arguments), arguments, &exception);
  return exception == nullptr;
}

// Batches in order of their notes. The engine's check and conversion of one-byte text, and the
// conversion of other text to UTF-16, are the slow part of a large input: helper threads make
// those strings while this thread assembles the next chunks, and this thread makes what they
// have not begun when it needs it. At most
// kInFlight wait, which bounds the memory they hold (a few megabytes); their storage is used
// again. The queue is deep so that neither side waits for the other: with a few chunks in
// flight this thread caught up with the helpers at every chunk, and sleeping and waking each
// time made a run over 100 000 notes take two and a half times as long.
class BatchQueue {
 public:
  BatchQueue(JSContextRef context, JSObjectRef fill, JSObjectRef notes, bool helpers,
             std::vector<Note>* release)
      : context_(context), fill_(fill), notes_(notes), helpers_(helpers), release_(release) {}

  // Takes the chunk's notes, which follow those of the chunks before; false once a hand-over
  // failed.
  bool add(Chunk& chunk) {
    Batch batch;
    batch.first = nextIndex_;
    nextIndex_ += chunk.notes();
    if (chunk.form == Chunk::Form::utf8) {
      // Converted and made by a helper, which also finds where the fields start.
      batch.joined = true;
      batch.pending = maker().addJoined(std::move(chunk.texts), std::move(chunk.ownedText));
      chunk.texts = {};
      chunk.ownedCapacity = 0;
    } else {
      chunk.offsets.push_back(static_cast<double>(chunk.used()));
      batch.offsets = std::move(chunk.offsets);
      chunk.offsets.clear();
    }
    if (chunk.form == Chunk::Form::oneByte) {
      *chunk.bytes.reserve(1) = '\0';
      batch.capacity = chunk.bytes.capacity();
      batch.pending = maker().add(chunk.bytes.take());
      if (!spares_.empty()) {
        chunk.bytes.adopt(std::move(spares_.back()));
        spares_.pop_back();
      }
    } else if (chunk.form == Chunk::Form::utf16) {
      batch.text = JSString::adopt(JSStringCreateWithCharacters(
          reinterpret_cast<const JSChar*>(chunk.units.data()), chunk.units.used()));
    }
    chunk.clear();
    waiting_.push_back(std::move(batch));
    // Strings made here are ready: everything before them goes first, in order.
    const std::size_t keep = waiting_.back().pending ? kInFlight : 0;
    return handOverWhileMoreThan(keep);
  }

  // Hands over every batch still waiting; false if any failed. The pages the last batches
  // freed go back too: the engine's copies grow with every batch, so a run's peak comes when
  // the last is handed over, and what the notes left behind would count towards it.
  bool finish() {
    const bool ok = handOverWhileMoreThan(0);
    if (released_ > 0) {
      ::malloc_trim(0);
      released_ = 0;
    }
    return ok;
  }

 private:
  static constexpr std::size_t kInFlight = 64;
  static constexpr std::size_t kHelpers = 3;  // enough to keep up with this thread

  OneByteStringMaker& maker() {
    if (!maker_) {
      maker_.emplace(helpers_ ? OneByteStringMaker::helpersFor(kHelpers) : 0);
    }
    return *maker_;
  }

  bool handOverWhileMoreThan(std::size_t keep) {
    while (ok_ && waiting_.size() > keep) {
      Batch& batch = waiting_.front();
      if (batch.pending && batch.joined) {
        batch.text = maker_->takeJoined(batch.pending, batch.offsets);
        batch.pending.reset();
      } else if (batch.pending) {
        std::unique_ptr<char[]> storage;
        batch.text = maker_->take(batch.pending, storage);
        batch.pending.reset();
        if (batch.capacity == kOneByteChunkUnits && spares_.size() < kInFlight) {
          spares_.push_back(std::move(storage));
        }
      }
      ok_ = handOver(context_, fill_, notes_, batch);
      if (ok_ && release_) release(batch);
      waiting_.pop_front();
    }
    return ok_;
  }

  // Frees the batch's note texts: the engine's string holds them now, and no batch still
  // waiting reads these notes. The engine takes its memory from its own allocator, never from
  // what the notes' strings leave free, so the freed pages go back to the system every few
  // megabytes: what is freed but still held counts towards the run's peak, which comes as the
  // last batch goes in (trimmed every 32 MiB, a run over 200 MB of notes peaked 6% higher).
  void release(const Batch& batch) {
    const std::size_t count = batch.offsets.size() / 3;
    for (std::size_t i = batch.first; i < batch.first + count; ++i) {
      Note& note = (*release_)[i];
      for (std::string* field : {&note.path, &note.filename, &note.content}) {
        released_ += field->capacity();
        std::string().swap(*field);
      }
    }
    if (released_ >= kTrimBytes) {
      ::malloc_trim(0);
      released_ = 0;
    }
  }
  static constexpr std::size_t kTrimBytes = std::size_t{4} << 20;
  std::size_t released_ = 0;  // bytes freed since the last trim

  JSContextRef context_;
  JSObjectRef fill_;
  JSObjectRef notes_;
  bool helpers_;
  std::vector<Note>* release_;
  bool ok_ = true;
  std::size_t nextIndex_ = 0;  // the array index of the next chunk's first note
  std::deque<Batch> waiting_;
  std::vector<std::unique_ptr<char[]>> spares_;  // one-byte chunk storage to be used again
  // Declared last: ends first, joining its helpers before the batches they work on go.
  std::optional<OneByteStringMaker> maker_;
};

// Appends the note's three fields to the chunk, in its form. With `copy`, a UTF-8 chunk keeps
// its own copy of the texts, for notes whose storage is gone by the time a helper converts
// them.
void append(Chunk& chunk, const NoteFields& note, std::size_t most, bool copy) {
  const std::string_view fields[] = {note.path, note.filename, note.content};
  std::size_t written = 0;
  if (chunk.form == Chunk::Form::utf8) {
    if (copy && chunk.textBytes + most > chunk.ownedCapacity) {
      // Only an empty chunk lacks room: a fuller one is handed over before it would overflow.
      chunk.ownedCapacity = std::max(most, kChunkUnits);
      chunk.ownedText = std::make_unique_for_overwrite<char[]>(chunk.ownedCapacity);
    }
    for (const std::string_view field : fields) {
      if (!copy) {
        chunk.texts.push_back(field);
        continue;
      }
      char* at = chunk.ownedText.get() + chunk.textBytes + written;
      std::memcpy(at, field.data(), field.size());
      chunk.texts.emplace_back(at, field.size());
      written += field.size();
    }
    chunk.textBytes += most;
    return;
  }
  if (chunk.form == Chunk::Form::oneByte) {
    char* out = chunk.bytes.reserve(most);
    for (const std::string_view field : fields) {
      chunk.offsets.push_back(static_cast<double>(chunk.bytes.used() + written));
      std::memcpy(out + written, field.data(), field.size());
      written += field.size();
    }
    chunk.bytes.wrote(written);
    return;
  }
  char16_t* out = chunk.units.reserve(most);
  for (const std::string_view field : fields) {
    chunk.offsets.push_back(static_cast<double>(chunk.units.used() + written));
    written += writeUtf8AsUtf16(field, out + written);
  }
  chunk.units.wrote(written);
}

// Fills `array` with the notes that `next` gives, one at a time, until it gives none.
template <typename Next>
bool fillArray(JSContextRef context, JSObjectRef fill, JSObjectRef array, bool compact,
               std::vector<Note>* release, bool copy, Next next) {
  thread_local Chunk chunk;
  bool filled = true;
  {
    BatchQueue batches(context, fill, array, compact, release);
    while (const std::optional<NoteFields> note = next()) {
      // UTF-16 never needs more units than the UTF-8 has bytes.
      const std::size_t most = note->path.size() + note->filename.size() + note->content.size();
      // A large input's ASCII notes become one-byte text, its others UTF-16 made by the
      // helpers; a small input's notes are UTF-16 made here.
      const bool oneByte = compact && isAsciiWithoutNul(note->path) &&
                           isAsciiWithoutNul(note->filename) && isAsciiWithoutNul(note->content);
      const Chunk::Form form = oneByte   ? Chunk::Form::oneByte
                               : compact ? Chunk::Form::utf8
                                         : Chunk::Form::utf16;
      if (!chunk.empty() && (form != chunk.form || chunk.used() + most > chunk.limit()) &&
          !(filled = batches.add(chunk))) {
        break;
      }
      chunk.form = form;
      append(chunk, *note, most, copy);
    }
    if (filled && !chunk.empty()) filled = batches.add(chunk);
    filled = batches.finish() && filled;
  }
  chunk.clear();
  return filled;
}

// A fresh array without a prototype while it is filled, and its prototype to put back.
std::optional<std::pair<JSObjectRef, JSValueRef>> bareArray(JSContextRef context) {
  JSValueRef exception = nullptr;
  JSObjectRef array = JSObjectMakeArray(context, 0, nullptr, &exception);
  if (!array || exception) return std::nullopt;
  // An index setter that a script planted on Array.prototype or Object.prototype must not see
  // (or swallow) the notes.
  const JSValueRef prototype = JSObjectGetPrototype(context, array);
  JSObjectSetPrototype(context, array, JSValueMakeNull(context));
  return std::pair{array, prototype};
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
                                                  const std::vector<Note>& notes, bool compact,
                                                  std::vector<Note>* release) const {
  JSValueRef exception = nullptr;
  JSObjectRef fill = JSValueToObject(context, fill_.get(), &exception);
  const auto array = bareArray(context);
  if (!fill || !array || exception) return std::nullopt;
  std::size_t next = 0;
  const bool filled = fillArray(context, fill, array->first, compact, release, false,
                                [&]() -> std::optional<NoteFields> {
                                  if (next == notes.size()) return std::nullopt;
                                  const Note& note = notes[next++];
                                  return NoteFields{note.path, note.filename, note.content};
                                });
  JSObjectSetPrototype(context, array->first, array->second);
  if (!filled) return std::nullopt;
  return array->first;
}

std::optional<JSObjectRef> NoteListBuilder::build(JSContextRef context, NoteSource::Reader& notes,
                                                  bool compact) const {
  JSValueRef exception = nullptr;
  JSObjectRef fill = JSValueToObject(context, fill_.get(), &exception);
  const auto array = bareArray(context);
  if (!fill || !array || exception) return std::nullopt;
  const bool filled =
      fillArray(context, fill, array->first, compact, nullptr, true, [&] { return notes.next(); });
  JSObjectSetPrototype(context, array->first, array->second);
  if (!filled) return std::nullopt;
  return array->first;
}

}  // namespace quillantra
