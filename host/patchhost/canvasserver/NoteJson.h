#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "patch/PatchChange.h"
#include "patch/PatchNote.h"

// The canvas's notes as its JSON API gives them (README, "The canvas"), on
// the thread that holds the patch lock.

// {"name", "x", "y", "width", "height", "text"}.
nlohmann::ordered_json noteJson(const NamedNote& note);
// Every note, in the document's order: "notes" of GET /api/patch.
nlohmann::ordered_json notesJson(const std::vector<NamedNote>& notes);
// What a change event says of the notes that the change names, when it
// names any: "notes", those that are now (as in "notes"), and
// "removedNotes", the names of those gone.
void addNoteChanges(nlohmann::ordered_json& body, std::vector<NamedNote>& notes, const PatchChange& change);
