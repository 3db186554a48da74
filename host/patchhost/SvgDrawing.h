#pragma once

#include <string>

#include "tarnel/JPatch.h"

// An SVG picture of a patch, drawn as the host draws it: for every module
// what its paint() records (frame, pins from the area operations, the face
// from draw(), then what the module adds), its name under it, and the links
// between the pins' points. Canvas units are SVG user units. Each module is a
// group with the module's name as id; its frame is the rect of class "frame".
// Called on the main thread.
std::string patchSvg(JPatch& patch);

// Writes patchSvg to a file; false with the reason.
bool writeSvgFile(JPatch& patch, const std::string& path, std::string& error);
