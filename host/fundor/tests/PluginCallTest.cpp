// What a call into a plug-in throws, as the host names it, and the record of
// the call that each thread keeps (the crash report reads it).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "fundor/JException.h"
#include "fundor/JThread.h"
#include "fundor/PluginCall.h"

namespace {

// Runs body as input 0's engine call of a module "sm" of class "Smoother" and gives back the fault
// text. The call has to fail: a body that returned normally would trip the EXPECT_FALSE rather
// than give an empty fault unnoticed.
std::string faultOf(const std::function<void()>& body) {
    PluginCall call("sm", "Smoother", "engine", PluginCall::Pin::input, 0);
    std::string fault;
    EXPECT_FALSE(runPluginCall(
        call, body, [] { return std::string("in"); }, fault));
    return fault;
}

// Its place in the unnamed namespace is part of the test: the expected message spells the type
// with "(anonymous namespace)::" before it.
struct Unusual {};

TEST(PluginCallFaults, whateverIsThrownIsOneLineWithItsMessage) {
    const struct {
        const char* what;
        std::function<void()> body;
        // Only the end of the line; the loop puts "sm (Smoother) threw in engine(in): " before it,
        // where "in" is what faultOf's second lambda returns.
        const char* message;
    } throws[] = {
        {"a host exception by pointer", [] { throw new JSocketException("listen"); }, "listen"},
        {"a host exception by value", [] { throw JException("by value"); }, "by value"},
        {"a null host exception", [] { throw static_cast<JException*>(nullptr); }, "a null exception"},
        {"a standard exception", [] { throw std::runtime_error("bad factor"); }, "bad factor"},
        {"an int", [] { throw 42; }, "an exception of type int"},
        {"a class of the plug-in's own", [] { throw Unusual(); },
         "an exception of type (anonymous namespace)::Unusual"},
    };
    for (const auto& thrown : throws)
        EXPECT_EQ(faultOf(thrown.body), std::string("sm (Smoother) threw in engine(in): ") + thrown.message)
            << thrown.what;
}

TEST(PluginCallFaults, aThreadStartedInACallIsNamedAfterItsModuleAndItsRecordsNest) {
    struct Target : JObject {
        void run() override {
            const PluginCall* call = PluginCall::current();
            // Copied into a string on the new thread, so that the test can compare it after that
            // thread and its record are gone.
            seen = call ? std::string(call->module) + " " + call->className + " " + call->call : "none";
        }
        std::string seen;
    } target;
    EXPECT_EQ(PluginCall::current(), nullptr);
    {
        PluginCall outer("srv", "XServer", "engine", PluginCall::Pin::input, 31);
        {
            PluginCall inner("p", "Print", "engine");
            EXPECT_EQ(PluginCall::current(), &inner);
        }
        EXPECT_EQ(PluginCall::current(), &outer);
        // Started while outer is the current record, hence the expected "srv XServer run": module
        // and class come from outer, the call is the thread's own.
        JThread thread(&target);
        thread.start();
        // The join comes before seen is read, so the two threads never touch it at once.
        thread.waitFor();
    }
    EXPECT_EQ(PluginCall::current(), nullptr);
    EXPECT_EQ(target.seen, "srv XServer run");
}

}  // namespace
