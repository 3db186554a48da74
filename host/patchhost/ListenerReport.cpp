#include "ListenerReport.h"

#include <cstring>

#include "fundor/JLineQueue.h"
#include "fundor/JThread.h"
#include "hostside/JModuleHostSide.h"
#include "tarnel/JModuleObj.h"

namespace {

// The address a client on this machine uses for the bind address.
std::string clientAddress(const std::string& bindAddress) {
    if (bindAddress == "0.0.0.0") return "127.0.0.1";
    if (bindAddress == "::") return "::1";
    return bindAddress;
}

// The advice of a module may run over several lines: each is written as a
// line of its own.
void writeEachLine(const std::string& text) {
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        JLineQueue::standardError().writeLine(text.substr(start, end - start));
    JLineQueue::standardError().writeLine(text.substr(start));
}

// The module says what a person can do with its listener; the host knows
// only where it listens.
void tellWhereToConnect(JModuleObj* module, const std::string& name, const JListenerResult& result) {
    const std::string listening = withPort(result.address, result.port);
    const std::string advice =
        module ? module->whereToConnect(JString(withPort(clientAddress(result.address), result.port))).str()
               : std::string();
    if (advice.empty()) {
        JLineQueue::standardError().writeLine(name + " listens on " + listening);
        return;
    }
    writeEachLine(name + " (" + module->className() + ") listens on " + listening + ". " + advice);
}

}  // namespace

ListenerReport::ListenerReport() {
    setListenerObserver([this](const JListenerResult& result) { report(result); });
}

ListenerReport::~ListenerReport() { setListenerObserver(nullptr); }

void ListenerReport::report(const JListenerResult& result) {
    // A server thread runs its module; the name was given before it started.
    auto* module = dynamic_cast<JModuleObj*>(JThread::currentTarget());
    const std::string name = module ? hostSide(*module).name() : "patchhost";
    std::lock_guard<std::mutex> lock(mutex_);
    auto told = told_.find(name);
    if (told != told_.end() && told->second.port == result.port && told->second.error == result.error) return;
    told_[name] = Told{result.port, result.error};
    if (result.error != 0) {
        JLineQueue::standardError().writeLine(name + ": cannot listen on " +
                                              withPort(result.address, result.port) + ": " +
                                              std::strerror(result.error));
        return;
    }
    tellWhereToConnect(module, name, result);
}
