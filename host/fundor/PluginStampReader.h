#pragma once

#include <string>
#include <vector>

#include "fundor/JPluginStamp.h"

// The stamps in a plug-in's library file, read from its ELF section headers
// without loading it; none for a file that is not a 64-bit ELF library or
// holds no stamp (a library that registers no class through
// REGISTER_MODULE). False only when the file cannot be read.
bool readPluginStamps(const std::string& path, std::vector<JPluginStamp>& stamps);

// Why a library with these stamps may not be loaded into this host, naming
// what differs and what to do ("was built with -D_GLIBCXX_USE_CXX11_ABI=0:
// remove the flag"); empty when every stamp matches.
std::string stampMismatch(const std::vector<JPluginStamp>& stamps);
