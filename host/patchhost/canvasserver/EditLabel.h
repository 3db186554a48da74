#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "canvasserver/CanvasLimits.h"

// What an operation of POST /api/edit does, in a few words, for the history
// and the page's "undid: ..." ("move of 3 modules", "removal of srv"). Of an
// operation that editOfRequest took; an add that names no module is named
// by name, the host's name for it. At most mostLabelBytes bytes.
std::string editLabel(const nlohmann::ordered_json& operation, const std::string& name);
