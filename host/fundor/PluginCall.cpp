#include "fundor/PluginCall.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "fundor/JException.h"

namespace {

// Initial-exec: the library is linked to the program, so the record sits in
// the thread's static TLS block and a signal handler reads it without a call
// that might allocate.
__attribute__((tls_model("initial-exec"))) thread_local const PluginCall* innermost = nullptr;

// A thread's innermost call as other threads read it: under the thread's own
// mutex, so that the record it points to is not gone while it is read.
struct PublishedCalls {
    std::mutex mutex;
    const PluginCall* innermost = nullptr;
    std::thread::id thread = std::this_thread::get_id();
};

// Every thread that has made a call; never destroyed, as threads may still
// end while the program does.
struct PublishedThreads {
    std::mutex mutex;
    std::vector<PublishedCalls*> threads;
};

PublishedThreads& publishedThreads() {
    static PublishedThreads* threads = new PublishedThreads;
    return *threads;
}

// This thread's entry among the published threads, from its first call to its end.
class ThreadEntry {
public:
    ThreadEntry() {
        PublishedThreads& all = publishedThreads();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.threads.push_back(&calls);
    }
    ~ThreadEntry() {
        PublishedThreads& all = publishedThreads();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.threads.erase(std::find(all.threads.begin(), all.threads.end(), &calls));
    }
    PublishedCalls calls;
};

void publish(const PluginCall* call) {
    thread_local ThreadEntry entry;
    std::lock_guard<std::mutex> lock(entry.calls.mutex);
    entry.calls.innermost = call;
}

std::string callText(const PluginCall& call) {
    std::string pin;
    if (call.pinTag && *call.pinTag) {
        pin = call.pinTag;
    } else if (call.side != PluginCall::Pin::none) {
        pin = (call.side == PluginCall::Pin::input ? "input " : "output ") + std::to_string(call.pin);
    }
    return call.call + (pin.empty() ? "" : "(" + pin + ")");
}

std::string whoText(const std::string& module, const std::string& className) {
    return module.empty() ? className : module + " (" + className + ")";
}

std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? readable.get() : name;
}

}  // namespace

PluginCall::PluginCall(const char* module, const char* className, const char* call, Pin side, int pin,
                       const char* pinTag)
    : module(module),
      className(className),
      call(call),
      side(side),
      pin(pin),
      pinTag(pinTag),
      began(std::chrono::steady_clock::now()),
      outer_(innermost) {
    innermost = this;
    publish(this);
}

PluginCall::~PluginCall() {
    innermost = outer_;
    publish(outer_);
}

const PluginCall* PluginCall::current() { return innermost; }

PluginCall::Seen PluginCall::seen() const { return {module, className, callText(*this), began}; }

std::string PluginCall::Seen::who() const { return whoText(module, className); }

bool PluginCall::innermostOf(std::thread::id thread, Seen& seen) {
    PublishedThreads& all = publishedThreads();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (PublishedCalls* calls : all.threads) {
        if (calls->thread != thread) continue;
        std::lock_guard<std::mutex> callsLock(calls->mutex);
        if (!calls->innermost) return false;
        seen = calls->innermost->seen();
        return true;
    }
    return false;
}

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
    return whoText(call.module, call.className) + " threw in " + call.call +
           (pin.empty() ? "" : "(" + pin + ")") + ": " + message;
}
