#pragma once

#include <string>
#include <vector>

// Where plug-ins are found. Called on the main thread.

// The file to load for a load statement: a name (no '/') is folder/NAME.so,
// a path (with a '/') is used as it is.
std::string pluginPath(const std::string& nameOrPath, const std::string& folder);

// The folder "plugins" beside the running program, links resolved: where the
// build and an install both put the plug-ins.
std::string pluginFolderOfProgram();

// The names of the plug-ins in a folder (NAME for every NAME.so), sorted.
std::vector<std::string> pluginsIn(const std::string& folder);
