#include "fundor/PluginCall.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "fundor/JException.h"

namespace {

// Initial-exec: the library is linked to the program, so the record sits in
// the thread's static TLS block and a signal handler reads it without a call
// that might allocate.
__attribute__((tls_model("initial-exec"))) thread_local const PluginCall* innermost = nullptr;

std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? readable.get() : name;
}

}  // namespace

PluginCall::PluginCall(const char* module, const char* className, const char* call, Pin side, int pin)
    : module(module), className(className), call(call), side(side), pin(pin), outer_(innermost) {
    innermost = this;
}

PluginCall::~PluginCall() { innermost = outer_; }

const PluginCall* PluginCall::current() { return innermost; }

std::string caughtExceptionMessage() {
    try {
        throw;
    } catch (JThrowable* thrown) {
        std::unique_ptr<JThrowable> owned(thrown);
        return owned ? owned->getMessage().str() : "a null exception";
    } catch (const JThrowable& thrown) {
        return thrown.getMessage().str();
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return "an exception of type " + (type ? demangled(type->name()) : std::string("unknown"));
    }
}

std::string pluginFaultLine(const PluginCall& call, const std::string& pin, const std::string& message) {
    std::string who = *call.module ? std::string(call.module) + " (" + call.className + ")" : call.className;
    return who + " threw in " + call.call + (pin.empty() ? "" : "(" + pin + ")") + ": " + message;
}
