#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/TempFolder.h"

// A patch that patchhost runs, with an XServer on a free port: the text's
// "PORT" stands for the port. Ready once patchhost has said where it serves;
// patchhost is interrupted and waited for at the end.
class ServedPatch {
public:
    // Runs in folder when one is given, so that relative file names in the
    // patch are found; options go to patchhost run after the patch.
    explicit ServedPatch(const std::string& patchText, const std::string& folder = std::string(),
                         const std::vector<std::string>& options = {});
    ~ServedPatch();
    ServedPatch(const ServedPatch&) = delete;
    ServedPatch& operator=(const ServedPatch&) = delete;

    bool ready() const { return ready_; }
    int port() const { return port_; }
    std::string url(const std::string& path) const;
    ChildProcess& host() { return *host_; }

private:
    TempFolder folder_;
    int port_;
    std::unique_ptr<ChildProcess> host_;
    bool ready_ = false;
};
