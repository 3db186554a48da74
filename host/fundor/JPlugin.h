#pragma once

#include <string>
#include <vector>

// Loads a plug-in library, whose static initialisers register its classes.
// A loaded library stays loaded for the life of the process, since the
// registry keeps objects whose code lives in it; loading it again does
// nothing. False with the reason, also for a library that registers no
// class ("mine.so registered no module class"). A class whose name is taken
// already is ignored, with a line in warnings ("mine.so: the class 'Print'
// is already registered; this one is ignored"). Only a regular file (or a
// link to one) is loaded: a FIFO or a device is refused at once, without
// opening it. A library stamped for another SDK version or C++ library ABI
// (fundor/JPluginStamp.h) is refused before it is loaded, with what
// differs. On the main thread.
bool loadPlugin(const std::string& path, std::string& error, std::vector<std::string>& warnings);
// The same without the warnings.
bool loadPlugin(const std::string& path, std::string& error);
