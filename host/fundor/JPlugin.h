#pragma once

#include <string>

// Loads a plug-in library, whose static initialisers register its classes.
// A loaded library stays loaded for the life of the process, since the
// registry keeps objects whose code lives in it. False with the reason.
bool loadPlugin(const std::string& path, std::string& error);
