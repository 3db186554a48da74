#pragma once

#include <string>
#include <vector>

#include "fundor/JPluginStamp.h"

// The stamps in a plug-in's library file, read from its ELF section headers
// without loading it, and only within the file's own size; none for a file
// that is not a 64-bit ELF library or holds no stamp (a library that
// registers no class through REGISTER_MODULE). False when the file cannot
// be read, or with the reason in badStamp when its stamp section is not
// within the file ("its stamp section of 1500000000 bytes at 12288 runs past
// the end of the file, at 16384"): such a library was not built against
// the SDK as it says, and must not be loaded.
bool readPluginStamps(const std::string& path, std::vector<JPluginStamp>& stamps, std::string& badStamp);

// Why a library with these stamps may not be loaded into this host, naming
// what differs and what to do ("was built with -D_GLIBCXX_USE_CXX11_ABI=0:
// remove the flag"); empty when every stamp matches.
std::string stampMismatch(const std::vector<JPluginStamp>& stamps);
