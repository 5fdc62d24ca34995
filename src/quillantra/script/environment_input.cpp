#include "quillantra/script/environment_input.h"

#include "quillantra/script/js_keyed_set.h"
#include "quillantra/script/property_names.h"

namespace quillantra {
namespace {

using Selection = Manifest::Input::Selection;

// The note objects' keys as script values of this context, made once per list: setting a
// property by a key value skips turning a name into a key on every note.
struct NoteKeys {
  JSValueRef path, filename, content;
};

bool setByKey(JSContextRef context, JSObjectRef object, JSValueRef key, JSValueRef value) {
  JSValueRef exception = nullptr;
  JSObjectSetPropertyForKey(context, object, key, value, kJSPropertyAttributeNone, &exception);
  return exception == nullptr;
}

std::optional<JSObjectRef> noteObject(JSContextRef context, const NoteKeys& keys,
                                      const Note& note) {
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (!object) return std::nullopt;
  if (!setByKey(context, object, keys.path, makeScriptString(context, note.path)) ||
      !setByKey(context, object, keys.filename, makeScriptString(context, note.filename)) ||
      !setByKey(context, object, keys.content, makeScriptString(context, note.content))) {
    return std::nullopt;
  }
  return object;
}

// One array of note objects, filled in place. The array and the note being built are held in
// this frame, where the collector sees them, so nothing needs protecting meanwhile (holding the
// notes in a heap buffer for one JSObjectMakeArray would need a protection per note). No value
// when any note could not be made or stored: a list with notes missing must not reach the
// script.
std::optional<JSValueRef> noteArray(JSContextRef context, const std::vector<Note>& notes) {
  JSObjectRef array = JSObjectMakeArray(context, 0, nullptr, nullptr);
  if (!array) return std::nullopt;
  const PropertyNames& names = propertyNames();
  // Held in this frame, as the array is.
  const NoteKeys keys{JSValueMakeString(context, names.path.get()),
                      JSValueMakeString(context, names.filename.get()),
                      JSValueMakeString(context, names.content.get())};
  unsigned index = 0;
  for (const Note& note : notes) {
    const std::optional<JSObjectRef> object = noteObject(context, keys, note);
    if (!object) return std::nullopt;
    JSValueRef exception = nullptr;
    JSObjectSetPropertyAtIndex(context, array, index++, *object, &exception);
    if (exception) return std::nullopt;
  }
  return array;
}

}  // namespace

EnvironmentInput EnvironmentInput::gather(const Manifest::Input& declaration,
                                          InputProvider& provider) {
  std::optional<std::vector<Note>> selectedNotes;
  std::optional<std::vector<Note>> allNotes;
  for (Selection selection : declaration.notes()) {
    (selection == Selection::selected ? selectedNotes : allNotes) = provider.notes(selection);
  }
  std::optional<std::string> selectedText;
  std::optional<std::string> allText;
  for (Selection selection : declaration.text()) {
    (selection == Selection::selected ? selectedText : allText) = provider.text(selection);
  }
  std::optional<Notes> notes;
  if (!declaration.notes().empty()) notes.emplace(std::move(selectedNotes), std::move(allNotes));
  std::optional<Text> text;
  if (!declaration.text().empty()) text.emplace(std::move(selectedText), std::move(allText));
  return EnvironmentInput(std::move(notes), std::move(text));
}

std::optional<JSObjectRef> EnvironmentInput::Notes::jsValue(JSContextRef context) const {
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (!object) return std::nullopt;
  const PropertyNames& names = propertyNames();
  // An absent list reads undefined; a present one that could not be built fails the whole.
  const auto set = [&](JSStringRef name, const std::optional<std::vector<Note>>& notes) {
    std::optional<JSValueRef> array;
    if (notes && !(array = noteArray(context, *notes))) return false;
    return setProperty(context, object, name, array);
  };
  if (!set(names.all.get(), all_) || !set(names.selected.get(), selected_)) return std::nullopt;
  return object;
}

std::optional<JSObjectRef> EnvironmentInput::Text::jsValue(JSContextRef context) const {
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (!object) return std::nullopt;
  const PropertyNames& names = propertyNames();
  if (!setProperty(context, object, names.all.get(), all_) ||
      !setProperty(context, object, names.selected.get(), selected_)) {
    return std::nullopt;
  }
  return object;
}

std::optional<JSObjectRef> EnvironmentInput::jsValue(JSContextRef context) const {
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (!object) return std::nullopt;
  const PropertyNames& names = propertyNames();
  // An absent part reads undefined; a present one that could not be built fails the whole.
  const auto set = [&](JSStringRef name, const auto& part) {
    std::optional<JSValueRef> value;
    if (part) {
      const std::optional<JSObjectRef> made = part->jsValue(context);
      if (!made) return false;
      value = *made;
    }
    return setProperty(context, object, name, value);
  };
  if (!set(names.notes.get(), notes_) || !set(names.text.get(), text_)) return std::nullopt;
  return object;
}

}  // namespace quillantra
