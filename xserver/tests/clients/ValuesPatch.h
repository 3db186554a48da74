#pragma once

#include <string>

// A patch whose XServer serves known values on its inputs, and a page that
// shows output values 0 and 3, on the port that ServedPatch gives it.
extern const char* const valuesPatch;

// The replies of that patch's server, byte for byte, before any "/set?".
namespace servedValues {
extern const std::string integers;
extern const std::string reals;
extern const std::string strings;
extern const std::string page;
}  // namespace servedValues
