#pragma once

#include <string>
#include <vector>

// What the host suggests for a name that a patch got wrong. On the main
// thread; the texts follow the reason they complete.

// The number of single-character insertions, deletions and replacements
// that turn one text into the other.
size_t editDistance(const std::string& from, const std::string& to);

// " (did you mean 'NAME'?)" for the known name nearest to typed, ignoring
// case, when it lies near enough to be a slip of the keys; an empty text
// otherwise.
std::string didYouMean(const std::string& typed, const std::vector<std::string>& known);

// Why a module of className cannot be made, when no class of that name is
// registered: "unknown class 'NAME'", then why the class was left out when
// its plug-in loaded, the registered class of that name in another case
// ("did you mean 'Counter'?"), where to find it (a plug-in of that name in
// one of the folders, not loaded: "NAME is in the plug-in PLUGIN: add `load
// PLUGIN`"), or the nearest registered class.
std::string unknownClassReason(const std::string& className, const std::vector<std::string>& pluginFolders);
