#include "quillantra/script/environment_input.h"

#include "quillantra/script/js_keyed_set.h"
#include "quillantra/script/property_names.h"

namespace quillantra {
namespace {

using Selection = Manifest::Input::Selection;

std::optional<JSObjectRef> noteObject(JSContextRef context, const Note& note) {
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (!object) return std::nullopt;
  const PropertyNames& names = propertyNames();
  setProperty(context, object, names.path.get(), makeScriptString(context, note.path));
  setProperty(context, object, names.filename.get(), makeScriptString(context, note.filename));
  setProperty(context, object, names.content.get(), makeScriptString(context, note.content));
  return object;
}

// One array of note objects, filled in place. The array and the note being built are held in
// this frame, where the collector sees them, so nothing needs protecting meanwhile (holding the
// notes in a heap buffer for one JSObjectMakeArray would need a protection per note).
std::optional<JSValueRef> noteArray(JSContextRef context, const std::vector<Note>& notes) {
  JSObjectRef array = JSObjectMakeArray(context, 0, nullptr, nullptr);
  if (!array) return std::nullopt;
  unsigned index = 0;
  for (const Note& note : notes) {
    const std::optional<JSObjectRef> object = noteObject(context, note);
    if (!object) continue;  // a note the engine made no object for is left out
    JSObjectSetPropertyAtIndex(context, array, index++, *object, nullptr);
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
  const auto list = [&](const std::optional<std::vector<Note>>& notes) {
    return notes ? noteArray(context, *notes) : std::nullopt;
  };
  setProperty(context, object, names.all.get(), list(all_));
  setProperty(context, object, names.selected.get(), list(selected_));
  return object;
}

std::optional<JSObjectRef> EnvironmentInput::Text::jsValue(JSContextRef context) const {
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (!object) return std::nullopt;
  const PropertyNames& names = propertyNames();
  setProperty(context, object, names.all.get(), all_);
  setProperty(context, object, names.selected.get(), selected_);
  return object;
}

std::optional<JSObjectRef> EnvironmentInput::jsValue(JSContextRef context) const {
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (!object) return std::nullopt;
  const PropertyNames& names = propertyNames();
  const auto asValue = [](std::optional<JSObjectRef> o) -> std::optional<JSValueRef> {
    if (!o) return std::nullopt;
    return *o;
  };
  setProperty(context, object, names.notes.get(),
              notes_ ? asValue(notes_->jsValue(context)) : std::nullopt);
  setProperty(context, object, names.text.get(),
              text_ ? asValue(text_->jsValue(context)) : std::nullopt);
  return object;
}

}  // namespace quillantra
