#pragma once

#include <string>

// patchhost new-plugin NAME [DIR]: writes a plug-in's folder to start from
// (DIR, or NAME in the working folder): a CMake file that builds NAME.so
// against the installed SDK, one module source and one test. The folder
// must be new or empty; nothing is overwritten. sdkFolder is the folder of
// the SDK's CMake package beside the program, or empty when the program
// does not run from an install. 0, or 1 with the reason on stderr.
int newPluginCommand(const std::string& name, const std::string& folder, const std::string& sdkFolder);

// The folder of the SDK's CMake package of an installed program (PREFIX/
// lib/cmake/patchhost beside PREFIX/lib/patchhost/patchhost), or empty.
std::string sdkFolderOfProgram();
