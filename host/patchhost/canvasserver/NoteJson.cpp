/*
 * Builds each note's JSON in one place, so that the full list and a change's list give the same
 * fields.
 */
#include "canvasserver/NoteJson.h"

using json = nlohmann::ordered_json;

json noteJson(const NamedNote& note) {
    const PatchPlace& place = note.note.place;
    return {{"name", note.name},    {"x", place.x},           {"y", place.y},
            {"width", place.width}, {"height", place.height}, {"text", note.note.text}};
}

json notesJson(const std::vector<NamedNote>& notes) {
    json all = json::array();
    for (const NamedNote& note : notes) all.push_back(noteJson(note));
    return all;
}

void addNoteChanges(json& body, std::vector<NamedNote>& notes, const PatchChange& change) {
    // A change that names no note leaves body without either key.
    if (change.notes.empty()) return;
    json now = json::array(), removed = json::array();
    for (const std::string& name : change.notes) {
        const NamedNote* note = findNote(notes, name);
        // The lookup alone decides: if the change names A and B and only A is still in notes, A
        // goes to "notes" and B to "removedNotes".
        if (note)
            now.push_back(noteJson(*note));
        else
            removed.push_back(name);
    }
    body["notes"] = std::move(now);
    body["removedNotes"] = std::move(removed);
}
