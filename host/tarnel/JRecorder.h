#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "tarnel/JModuleObj.h"
#include "tarnel/JValue.h"

// Records every broadcast of one module, with the value it carried, in the
// order made. Safe when broadcasts come from several threads. It is the
// module's broadcast observer while it lives.
class JRecorder {
public:
    struct Broadcast {
        int output;
        JValue value;
        bool operator==(const Broadcast& o) const { return output == o.output && value == o.value; }
    };

    explicit JRecorder(JModuleObj& module);
    ~JRecorder();
    JRecorder(const JRecorder&) = delete;
    JRecorder& operator=(const JRecorder&) = delete;

    std::vector<Broadcast> broadcasts() const;
    std::vector<int> outputs() const;
    // Waits until at least count broadcasts have been recorded.
    bool waitForCount(size_t count, std::chrono::milliseconds timeout);
    void clear();

private:
    // Shared with the observer, which a broadcast on another thread may
    // still hold for a moment after the recorder has gone.
    struct Record {
        std::mutex mutex;
        std::condition_variable recorded;
        std::vector<Broadcast> broadcasts;
    };

    JModuleObj& module_;
    std::shared_ptr<Record> record_;
};
