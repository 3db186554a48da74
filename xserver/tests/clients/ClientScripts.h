#pragma once

#include <string>

// Where the Python scripts of these tests are.
inline std::string clientScript(const std::string& name) {
    return SOURCE_DIR "/xserver/tests/clients/" + name;
}
