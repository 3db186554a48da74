#pragma once

#include <nlohmann/json.hpp>

#include "canvasserver/MappedPages.h"
#include "drawing/SvgDrawing.h"
#include "patch/PatchChange.h"
#include "patch/PatchDocument.h"

// The patch as the canvas's JSON API gives it (README, "The canvas"). Called
// holding the patch lock: they read the modules through their own operations.

// How a module's face comes in its JSON: drawn whole, with the pins' own
// targets left out (the page makes them from the table of pins), or left
// out, for a page that asks for the faces it shows later.
enum class FaceForm { whole, bare, leftOut };

// {"modules": [...], "links": [...], "classes": [...]} and then the fields
// of more, as JSON text (as jsonText writes it), written a module and a
// link at a time: a JSON tree of the whole patch would take many times the
// text's size. sizeHint, what the text took the last time, saves growing it.
// The classes are the registered ones and patchFileClasses.
MappedText patchJsonText(JPatch& patch, FaceForm faces, const nlohmann::ordered_json& more, size_t sizeHint,
                         const std::vector<std::string>& patchFileClasses = {});
// One entry of "modules": place, face, pins with their centres and values.
nlohmann::ordered_json moduleJson(JModuleObj& module, FaceForm face = FaceForm::whole);
// {"faces": {NAME: face, ...}}: the bare faces of the modules that touch the
// box, for GET /api/faces (which adds the revision that they show).
nlohmann::ordered_json facesJson(JPatch& patch, double left, double top, double right, double bottom);
// {"name", "properties": [...], "value"}: the module's property sheet.
nlohmann::ordered_json sheetJson(JModuleObj& module);
// JSON as the canvas sends it: on one line, every byte that is not UTF-8 (a
// module's text may hold any) replaced, so that no value makes it fail.
std::string jsonText(const nlohmann::ordered_json& value);
// The classes that make modules, sorted, as "classes" of GET /api/patch has them.
nlohmann::ordered_json classesJson(const std::vector<std::string>& patchFileClasses = {});
// What an edit changed, as the "change" event carries it: {"modules": [each
// changed module as in "modules"], "removed": [names], "linked": [links as in
// "links"], "unlinked": [{"from", "to"}]}.
nlohmann::ordered_json changeJson(JPatch& patch, const PatchChange& change);
