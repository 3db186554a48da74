#pragma once

#include <string>

#include "tarnel/JPatch.h"

// An SVG picture of a patch, drawn as the host draws it: for every module
// what its paint() records (frame, pins from the area operations, the face
// from draw(), then what the module adds), its name under it, an invisible
// rect of class "pin" over each pin titled by its name (hostside/JPinNames.h),
// its kind, side and number; then, above the modules, the links from pin
// centre to pin centre, and under it all a legend (group "legend") of the
// colours of the value kinds. Canvas units
// are SVG user units. Each module is a group with the module's name as id;
// its frame is the rect of class "frame". Called holding the patch lock (the
// main thread, or the canvas's).
std::string patchSvg(JPatch& patch);

// Whether a face holds the invisible, titled square over each pin: a
// picture shown alone needs them to name its pins, while the canvas's page
// makes its own from the table of pins and may ask for the face without.
enum class PinTargets { included, leftOut };

// One module's group of patchSvg, alone: what the canvas shows as its face.
std::string moduleSvg(JModuleObj& module, PinTargets targets = PinTargets::included);

// Where a link on the pin ends in the picture: the centre of the pin's
// square, or the module's point for the link when the pin has no square.
JFPoint inputCentre(JModuleObj& module, int input, JLinkObj& link);
JFPoint outputCentre(JModuleObj& module, int output, JLinkObj& link);

// Writes patchSvg to a file; false with the reason.
bool writeSvgFile(JPatch& patch, const std::string& path, std::string& error);
