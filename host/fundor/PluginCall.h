#pragma once

#include <cxxabi.h>

#include <chrono>
#include <string>
#include <thread>

// The call of the host into a plug-in's code that runs on a thread now,
// kept so that what goes wrong in it can be told by the module, its class
// and the call: "srv (XServer) threw in engine(readInput): ...". The host's
// own code only; a plug-in never sees this header.
//
// Calls nest (an engine that broadcasts runs the engines of its receivers):
// each thread keeps a stack of records on its own stack, the innermost on
// top. A thread that a JThread starts begins with the record of the call
// that started it, as a call of run(). Other threads may ask what call a
// thread is in (innermostOf): the watch over the patch lock and the end of a
// run name the call that a thread is stuck in.
class PluginCall {
public:
    // Which pin the call is about, for the crash line, which cannot ask the
    // module for the pin's tag.
    enum class Pin { none, input, output };

    // module is the module's name in the patch ("" while a class is only
    // being registered), className its class, call the operation ("engine").
    // pinTag is the pin's tag when it is known without asking the module,
    // else null. The texts must outlive the record; none is copied.
    PluginCall(const char* module, const char* className, const char* call, Pin side = Pin::none,
               int pin = -1, const char* pinTag = nullptr);
    ~PluginCall();
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;

    // The innermost call of the calling thread, or null outside any.
    // Reads only this thread's memory: safe in a signal handler.
    static const PluginCall* current();

    // What another thread sees of a thread's innermost call.
    struct Seen {
        // The module's name, empty while a class is only registered.
        std::string module;
        std::string className;
        // "engine(in)": the call and its pin, by its tag when known.
        std::string call;
        std::chrono::steady_clock::time_point began;

        // "b (Blocks)", or the class alone while it is only registered.
        std::string who() const;
    };
    // The innermost call of the thread; false when it is in none. Any thread.
    static bool innermostOf(std::thread::id thread, Seen& seen);
    // This record as another thread would see it.
    Seen seen() const;

    const char* const module;
    const char* const className;
    const char* const call;
    const Pin side;
    const int pin;
    const char* const pinTag;
    const std::chrono::steady_clock::time_point began;

private:
    const PluginCall* const outer_;
};

// What the exception being handled says: a JThrowable's message (the object
// is deleted, as every handler of a host exception does), a std::exception's
// what(), or the type of anything else ("an exception of type int"). Only
// inside a catch block.
std::string caughtExceptionMessage();

// "WHO threw in CALL(PIN): MESSAGE": WHO is the module and its class,
// "srv (XServer)", or the class alone while it is only registered; the
// parentheses only when pin is not empty.
std::string pluginFaultLine(const PluginCall& call, const std::string& pin, const std::string& message);

// Runs body within the call, catching whatever it throws: false with the
// fault line in fault. pinTag() gives the pin's tag for the line, asked
// only when something was thrown. A thread's cancellation is let through.
template <typename Body, typename PinTag>
bool runPluginCall(const PluginCall& call, Body&& body, PinTag&& pinTag, std::string& fault) {
    try {
        body();
        return true;
    } catch (const abi::__forced_unwind&) {
        throw;
    } catch (...) {
        const std::string message = caughtExceptionMessage();
        fault = pluginFaultLine(call, pinTag(), message);
        return false;
    }
}
