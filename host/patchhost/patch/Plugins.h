#pragma once

#include <string>
#include <vector>

// Where plug-ins are found. Called on the main thread.

// The file to load for a load statement: a path (with a '/') as it is; a
// name, NAME.so in the first of the folders that holds one, or an empty
// path when none does.
std::string pluginPath(const std::string& nameOrPath, const std::vector<std::string>& folders);

// The folder "plugins" beside the running program, links resolved: where the
// build and an install both put the plug-ins.
std::string pluginFolderOfProgram();

// Whether a folder stands at the path (links followed).
bool isFolder(const std::string& path);

// Whether the library at the path is loaded in this process.
bool isPluginLoaded(const std::string& path);

// The names of the plug-ins in the folders (NAME for every regular file, or
// link to one, NAME.so), sorted, each once.
std::vector<std::string> pluginsIn(const std::vector<std::string>& folders);
