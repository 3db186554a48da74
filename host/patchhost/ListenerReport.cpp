#include "ListenerReport.h"

#include <cstdio>
#include <cstring>

#include "fundor/JThread.h"
#include "hostside/JModuleHostSide.h"
#include "tarnel/JModuleObj.h"

namespace {

// An address with its port, as a URL or an error names it.
std::string withPort(const std::string& address, unsigned short port) {
    const bool isV6 = address.find(':') != std::string::npos;
    return (isV6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

// The address a client on this machine uses for the bind address.
std::string clientAddress(const std::string& bindAddress) {
    if (bindAddress == "0.0.0.0") return "127.0.0.1";
    if (bindAddress == "::") return "::1";
    return bindAddress;
}

// The module says what a person can do with its listener; the host knows
// only where it listens.
void tellWhereToConnect(JModuleObj* module, const std::string& name, const JListenerResult& result) {
    const std::string listening = withPort(result.address, result.port);
    const std::string advice =
        module ? module->whereToConnect(JString(withPort(clientAddress(result.address), result.port))).str()
               : std::string();
    if (advice.empty()) {
        std::fprintf(stderr, "%s listens on %s\n", name.c_str(), listening.c_str());
        return;
    }
    std::fprintf(stderr, "%s (%s) listens on %s. %s\n", name.c_str(), module->className(), listening.c_str(),
                 advice.c_str());
}

}  // namespace

ListenerReport::ListenerReport() {
    JServerSocket::setListenerObserver([this](const JListenerResult& result) { report(result); });
}

ListenerReport::~ListenerReport() { JServerSocket::setListenerObserver(nullptr); }

void ListenerReport::report(const JListenerResult& result) {
    // A server thread runs its module; the name was given before it started.
    auto* module = dynamic_cast<JModuleObj*>(JThread::currentTarget());
    const std::string name = module ? hostSide(*module).name() : "patchhost";
    std::lock_guard<std::mutex> lock(mutex_);
    if (result.error != 0) {
        told_.erase(name);
        std::fprintf(stderr, "%s: cannot listen on %s: %s\n", name.c_str(),
                     withPort(result.address, result.port).c_str(), std::strerror(result.error));
        return;
    }
    auto told = told_.find(name);
    if (told != told_.end() && told->second == result.port) return;
    told_[name] = result.port;
    tellWhereToConnect(module, name, result);
}
