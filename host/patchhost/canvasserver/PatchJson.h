#pragma once

#include <nlohmann/json.hpp>

#include "patch/PatchDocument.h"

// The patch as the canvas's JSON API gives it (README, "The canvas"). Called
// holding the patch lock: they read the modules through their own operations.

// {"modules": [...], "links": [...], "classes": [...]}.
nlohmann::ordered_json patchJson(JPatch& patch);
// One entry of "modules": place, face, pins with their centres and values.
nlohmann::ordered_json moduleJson(JModuleObj& module);
// {"name", "properties": [...], "value"}: the module's property sheet.
nlohmann::ordered_json sheetJson(JModuleObj& module);
// JSON as the canvas sends it: on one line, every byte that is not UTF-8 (a
// module's text may hold any) replaced, so that no value makes it fail.
std::string jsonText(const nlohmann::ordered_json& value);
