// The registering of a class, whose clone() and constructor are a
// plug-in's code: each runs as a guarded call (PluginCall), and a class
// whose call throws is left out with a line that says why.
#include <memory>
#include <string>

#include "fundor/JClassRegistry.h"
#include "fundor/JObject.h"
#include "fundor/PluginCall.h"

namespace {

// The name that the REGISTER_MODULE being run on this thread gives its
// class, which the class's className() must give too; null outside one.
thread_local const char* registeringAs = nullptr;

std::string noPin() { return std::string(); }

}  // namespace

char* JObject::Register() {
    const std::string ownName = className();
    std::unique_ptr<JObject> prototype;
    PluginCall call("", ownName.c_str(), "clone");
    std::string fault;
    // A patch names the class as REGISTER_MODULE does, which is also the
    // name that says why it was left out.
    if (registeringAs && ownName != registeringAs) {
        leaveClassOut(registeringAs, std::string("the class '") + registeringAs + "' gives '" + ownName +
                                         "' as its className(): make className() return \"" + registeringAs +
                                         "\", the name REGISTER_MODULE gives it");
        return nullptr;
    }
    if (!runPluginCall(
            call, [&] { prototype.reset(clone()); }, noPin, fault)) {
        leaveClassOut(ownName, fault);
        return nullptr;
    }
    if (!isWholeCopy(prototype.get(), *this)) {
        leaveClassOut(ownName, "the class '" + ownName +
                                   "' has no clone() of its own, which the host makes every module with");
        return nullptr;
    }
    return keepPrototype(std::move(prototype));
}

char* registerModuleClass(const char* className, char* (*makeAndRegister)()) {
    PluginCall call("", className, "construction");
    char* registered = nullptr;
    std::string fault;
    registeringAs = className;
    if (!runPluginCall(
            call, [&] { registered = makeAndRegister(); }, noPin, fault))
        leaveClassOut(className, fault);
    registeringAs = nullptr;
    return registered;
}

JModuleRegistration::JModuleRegistration(const char* className, char* (*makeAndRegister)()) {
    registerModuleClass(className, makeAndRegister);
}
