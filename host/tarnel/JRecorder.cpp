/*
 * Listens to one module's broadcasts and stores each output with its value in a record that the
 * observer and the recorder share. The record's mutex guards every access, and readers get copies.
 */
#include "tarnel/JRecorder.h"

#include "hostside/JModuleHostSide.h"

JRecorder::JRecorder(JModuleObj& module) : module_(module), record_(std::make_shared<Record>()) {
    // Captures the record and not this, so a late call never touches a recorder that has gone.
    hostSide(module_).setBroadcastObserver([record = record_](JModuleObj& from, int output) {
        // Read before locking, so the module's code does not run under the record's mutex.
        JValue value = readOutput(from, output);
        std::lock_guard<std::mutex> lock(record->mutex);
        record->broadcasts.push_back({output, std::move(value)});
        record->recorded.notify_all();
    });
}

JRecorder::~JRecorder() { hostSide(module_).setBroadcastObserver(nullptr); }

std::vector<JRecorder::Broadcast> JRecorder::broadcasts() const {
    std::lock_guard<std::mutex> lock(record_->mutex);
    return record_->broadcasts;
}

std::vector<int> JRecorder::outputs() const {
    std::vector<int> outputs;
    for (const Broadcast& broadcast : broadcasts()) outputs.push_back(broadcast.output);
    return outputs;
}

// False on timeout; clear() starts the count again from zero.
bool JRecorder::waitForCount(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(record_->mutex);
    return record_->recorded.wait_for(lock, timeout, [&] { return record_->broadcasts.size() >= count; });
}

void JRecorder::clear() {
    std::lock_guard<std::mutex> lock(record_->mutex);
    record_->broadcasts.clear();
}
