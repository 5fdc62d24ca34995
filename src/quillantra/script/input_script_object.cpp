// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/input_script_object.h"

#include "quillantra/script/internal/js_keyed_set.h"
#include "quillantra/script/internal/property_names.h"

namespace quillantra {
namespace {

// Builds a run's input object from the inside out: note lists become arrays, the arrays go into a
// notes object, the texts into a text object, and inputScriptObject joins the two. Each builder
// returns no value as soon as one step fails, and its caller passes that on, so a half-filled
// object never reaches the caller. Notes come either from lists held in memory or from a
// NoteSource, through two overloads that differ in where a list is read and in whether its texts
// can be released.
std::optional<JSObjectRef> notesObject(JSContextRef context, const EnvironmentInput::Notes& notes,
                                       const NoteListBuilder* noteLists, bool compact,
                                       ReleasedNotes released) {
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (!object || !noteLists) return std::nullopt;
  const PropertyNames& names = propertyNames();
  // An absent list reads undefined; a present one that could not be built fails the whole.
  const auto set = [&](JSStringRef name, const std::optional<std::vector<Note>>& list,
                       std::vector<Note>* release) {
    std::optional<JSValueRef> array;
    // A list with no notes still counts as present and is built; only a missing optional skips the
    // build and leaves `array` empty.
    if (list && !(array = noteLists->build(context, *list, compact, release))) return false;
    return setProperty(context, object, name, array);
  };
  if (!set(names.all.get(), notes.all(), released.all) ||
      !set(names.selected.get(), notes.selected(), released.selected)) {
    return std::nullopt;
  }
  return object;
}

// The same, each list read from the source.
std::optional<JSObjectRef> notesObject(JSContextRef context, const NoteSource& source,
                                       const NoteListBuilder* noteLists, bool compact) {
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (!object || !noteLists) return std::nullopt;
  const PropertyNames& names = propertyNames();
  const auto set = [&](JSStringRef name, std::unique_ptr<NoteSource::Reader> reader) {
    std::optional<JSValueRef> array;
    // A null reader stands for a list that is absent, as an empty optional does in the other
    // overload.
    if (reader && !(array = noteLists->build(context, *reader, compact))) return false;
    return setProperty(context, object, name, array);
  };
  // `selected` is asked of the source only once `all` has been built and set.
  if (!set(names.all.get(), source.all()) || !set(names.selected.get(), source.selected())) {
    return std::nullopt;
  }
  return object;
}

std::optional<JSObjectRef> textObject(JSContextRef context, const EnvironmentInput::Text& text) {
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (!object) return std::nullopt;
  const PropertyNames& names = propertyNames();
  if (!setProperty(context, object, names.all.get(), text.all()) ||
      !setProperty(context, object, names.selected.get(), text.selected())) {
    return std::nullopt;
  }
  return object;
}

}  // namespace

std::optional<JSObjectRef> inputScriptObject(JSContextRef context, const EnvironmentInput& input,
                                             const NoteListBuilder* noteLists, bool compactNotes,
                                             ReleasedNotes released, const NoteSource* noteSource) {
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (!object) return std::nullopt;
  const PropertyNames& names = propertyNames();
  // An absent part reads undefined; a present one that could not be built fails the whole.
  const auto set = [&](JSStringRef name, const std::optional<JSObjectRef>& made, bool present) {
    // Also guards the dereference below: past this line, a present part is known to have an
    // object.
    if (present && !made) return false;
    return setProperty(context, object, name,
                       present ? std::optional<JSValueRef>(*made) : std::nullopt);
  };
  const auto& notes = input.notes();
  const auto& text = input.text();
  // The source is checked first, so it wins if the input has notes as well; `released` is not used
  // on that path.
  const auto notesMade = noteSource ? notesObject(context, *noteSource, noteLists, compactNotes)
                         : notes ? notesObject(context, *notes, noteLists, compactNotes, released)
                                 : std::nullopt;
  // A given source counts as present even though the input has no notes of its own; otherwise a
  // failed read from it would show up in the script as undefined notes.
  if (!set(names.notes.get(), notesMade, notes.has_value() || noteSource) ||
      !set(names.text.get(), text ? textObject(context, *text) : std::nullopt, text.has_value())) {
    return std::nullopt;
  }
  return object;
}

}  // namespace quillantra
