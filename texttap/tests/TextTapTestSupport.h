#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tarnel/JPatch.h"
#include "tarnel/JRecorder.h"

// Whether this process holds a descriptor open on the file at path.
bool isOpenHere(const std::string& path);

// A JTextTapObj made by its class name in a patch of its own, as the host
// makes one. The class must be registered.
class TapPatch {
public:
    TapPatch();

    void setFileName(const std::string& name);
    std::string fileName();
    void send(int input, const JValue& value) { JPatch::send(tap, input, value); }
    std::string text() { return std::get<std::string>(readOutput(tap, 0)); }
    int fileIsOpen() { return std::get<int>(readOutput(tap, 1)); }

    JPatch patch;
    JModuleObj& tap;
};

using Broadcasts = std::vector<JRecorder::Broadcast>;

inline JRecorder::Broadcast textSent(std::string text) { return {0, std::move(text)}; }
inline JRecorder::Broadcast fileIsOpenSent(int value) { return {1, value}; }

// Long texts are shown by their length and ends, so a failure stays readable.
void PrintTo(const JRecorder::Broadcast& broadcast, std::ostream* out);
